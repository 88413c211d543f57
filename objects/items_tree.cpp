#include "objects/items_tree.h"

#include "errors/errors.h"
#include "objects/object_walk.h"
#include "properties/properties.h"
#include "properties/property_text.h"
#include "shell/menu_item.h"
#include "shell/text.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <vector>

namespace {

const int ImageRole = Qt::UserRole;

QIcon nodeIcon(int image)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter paint(&picture);
    if (image == OwnedNode) {
        paint.fillRect(2, 2, 12, 12, QColor(0, 0, 200));
    } else {
        paint.setPen(QColor(120, 140, 200));
        paint.fillRect(2, 2, 12, 12, QColor(225, 232, 250));
        // A one-pixel pen draws a rectangle one pixel larger than the size given, so 11 covers
        // pixels 2 to 13, the same as the fill of 12.
        paint.drawRect(2, 2, 11, 11);
    }
    return QIcon(picture);
}

const QIcon &imageIcon(int image)
{
    // Made on the first call rather than at program start, because a QPixmap needs the application
    // object. After that the nodes share these two icons.
    static const QIcon owned = nodeIcon(OwnedNode), reference = nodeIcon(ReferenceNode);
    return image == OwnedNode ? owned : reference;
}

// A node keeps its image index itself and draws its icon from it, so a
// rebuild of a large world allocates no per-node icon or role data.
class ObjectNode : public QTreeWidgetItem {
public:
    ObjectNode(const QString &caption, int image) : caption(caption), image(image) {}
    QVariant data(int column, int role) const override
    {
        if (column != 0)
            return QTreeWidgetItem::data(column, role);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return caption;
        case ImageRole:
            return image;
        case Qt::DecorationRole:
            return imageIcon(image);
        case Qt::AccessibleDescriptionRole: // the icon alone tells a reference from the object
            return image == ReferenceNode ? QStringLiteral("ссылка") : QString();
        default:
            return QTreeWidgetItem::data(column, role);
        }
    }
    void setData(int column, int role, const QVariant &value) override
    {
        // Only the caption is taken over here. The image stays as constructed, since data answers
        // ImageRole from the const member; another image needs a new node.
        if (column != 0 || (role != Qt::DisplayRole && role != Qt::EditRole)) {
            QTreeWidgetItem::setData(column, role, value);
            return;
        }
        caption = value.toString();
        // The base class is bypassed, so the view has to be told of the change here or it would
        // not repaint.
        emitDataChanged();
    }

private:
    // Kept here rather than in the item's table of roles: a world of many
    // thousands of objects makes fewer, smaller blocks to build and free.
    QString caption;
    const int image;
};

// Builds the nodes of the walk detached from the view; children are added
// to their parent in one call when the parent is left.
class NodeBuilder : public ObjectTreeSink {
public:
    // The bottom level is the root. For the calls child(a), enter, child(b), leave, finish, the
    // node b is added to a on leave, and a to the root on finish.
    explicit NodeBuilder(QTreeWidgetItem *root) { stack.push_back({root, {}}); }

    void child(const std::string &caption, bool owned) override
    {
        stack.back().children.append(newObjectNode(caption, owned ? OwnedNode : ReferenceNode));
    }
    // Goes down into the child reported last, so a call of child must come first on this level.
    void enter() override { stack.push_back({stack.back().children.back(), {}}); }
    void leave() override
    {
        flush();
        stack.pop_back();
    }
    // The root's level has no leave of its own; without this call its children would never reach
    // the tree.
    void finish() { flush(); }

private:
    void flush() { stack.back().node->addChildren(stack.back().children); }

    struct Level {
        QTreeWidgetItem *node;
        QList<QTreeWidgetItem *> children;
    };
    std::vector<Level> stack;
};

} // namespace

std::string nodeCaption(const QTreeWidgetItem *node)
{
    return node ? toCp1251(node->text(0)) : std::string();
}

// Null gives -1, which a test for "not OwnedNode" would take for a reference, so callers check for
// null as well.
int nodeImage(const QTreeWidgetItem *node)
{
    return node ? node->data(0, ImageRole).toInt() : -1;
}

// "world" and "player" can never be renamed.
QTreeWidgetItem *newObjectNode(const std::string &caption, int image)
{
    auto *node = new ObjectNode(fromCp1251(caption), image);
    Qt::ItemFlags flags = node->flags() | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (caption != "world" && caption != "player")
        flags |= Qt::ItemIsEditable;
    node->setFlags(flags);
    return node;
}

TItemsWin::TItemsWin(Builder &builder, QWidget *parent) : QDockWidget(parent), b(builder)
{
    setObjectName(QStringLiteral("ItemsWin"));
    setWindowTitle(QStringLiteral("Дерево объектов"));
    resize(503, 480);

    auto *body = new QWidget(this);
    Items = new TItemsView(body);
    Items->setObjectName(QStringLiteral("Items"));
    Items->setAccessibleName(QStringLiteral("Дерево объектов мира"));
    Items->setHeaderHidden(true);
    Items->setHeaderLabel(QStringLiteral("Объекты мира")); // hidden, but screen readers name the column by it
    Items->setIndentation(20);
    Items->setUniformRowHeights(true);
    Items->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    Items->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse presses arrive at the viewport, not at the tree widget itself.
    Items->viewport()->installEventFilter(this);

    Search = new QLineEdit(body);
    Search->setObjectName(QStringLiteral("Search"));
    Search->setAccessibleName(QStringLiteral("Поиск объекта по имени"));
    Search->resize(79, 21);
    setWidget(body);
    setFocusProxy(Items);

    warn = [this](const QString &text) { QMessageBox::warning(this, windowTitle(), text); };
    Items->dragOver = [this](const QString &source, QTreeWidgetItem *target, bool *multiple) {
        // Asks for the keys held at this moment, so the drop mode can follow them while the drag
        // is under way.
        const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
        const bool accepted = ItemsDragOver(source, target, keys & Qt::ControlModifier, keys & Qt::AltModifier);
        *multiple = DropMode_ != Move;
        return accepted;
    };
    Items->dragDrop = [this](const QString &source, QTreeWidgetItem *target) { ItemsDragDrop(source, target); };
    Items->edited = [this](QTreeWidgetItem *node, const QString &text) { ItemsEdited(node, text); };
    createPopupMenu();
    connect(Items, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) { ItemsChange(current); });
    // A click on the node that is already current changes nothing, so currentItemChanged stays
    // silent and the click is handled separately.
    connect(Items, &QTreeWidget::itemClicked, this, [this] { ItemsClick(); });
    connect(Items, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(Items->viewport()->mapToGlobal(at)); });
    connect(Search, &QLineEdit::textChanged, this, [this] { SearchChange(); });
}

void TItemsWin::createPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The shortcuts work while the tree has the focus, not in its caption editor.
    const auto item = [this](const char *name, const QString &caption, const QKeySequence &shortcut,
                             std::function<void()> handler) {
        QAction *action = addMenuItem(PopupMenu1, name, caption, shortcut, std::move(handler));
        if (!shortcut.isEmpty()) {
            // A widget shortcut fires while a widget that owns the action has the focus. The menu
            // is closed then, so the action is added to the tree too.
            action->setShortcutContext(Qt::WidgetShortcut);
            Items->addAction(action);
        }
    };
    item("N1", QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert), [this] { ItemsKeyDown(Qt::Key_Insert); });
    item("N2", QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete), [this] { ItemsKeyDown(Qt::Key_Delete); });
    item("N3", QStringLiteral("Сравнять"), QKeySequence(), [this] { N3Click(); });
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N4"));
    item("N5", QStringLiteral("Копировать"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { N5Click(); });
    item("N6", QStringLiteral("Вставить"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] { N6Click(); });
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N7"));
    item("N8", QStringLiteral("Обновить"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { N8Click(); });
    createDragKeys();
}

// What a drag with the mouse does, from the keyboard: keys of the tree, not
// items of its menu.
void TItemsWin::createDragKeys()
{
    const auto key = [this](const char *name, const QString &caption, const QKeySequence &shortcut,
                            std::function<void()> handler) {
        auto *action = new QAction(caption, Items);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, std::move(handler));
        Items->addAction(action);
    };
    key("TakeForMoving", QStringLiteral("Взять для переноса"), QKeySequence(Qt::CTRL | Qt::Key_X),
        [this] { takeForMoving(); });
    key("PutMoved", QStringLiteral("Перенести сюда"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
        [this] { putTaken(Move); });
    key("PutCloned", QStringLiteral("Клонировать сюда"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
        [this] { putTaken(Clone); });
    key("PutReference", QStringLiteral("Добавить ссылку сюда"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
        [this] { putTaken(AddReference); });
}

void TItemsWin::resizeEvent(QResizeEvent *event)
{
    QDockWidget::resizeEvent(event);
    placeSearch();
}

// The tree fills the window; the search box lies over its lower right corner.
void TItemsWin::placeSearch()
{
    QWidget *body = widget();
    Items->setGeometry(body->rect());
    // Neither widget is in a layout, so both are placed by hand. In a body of 500 by 460 the box
    // of 79 by 21 goes to 421, 439.
    Search->move(body->width() - Search->width(), body->height() - Search->height());
    Search->raise();
}

void TItemsWin::FormShow()
{
    RefreshWorld("player");
}

// Null while the tree is empty, which FindObjectNode accepts as its start.
QTreeWidgetItem *TItemsWin::root() const
{
    return Items->topLevelItem(0);
}

void TItemsWin::RefreshWorld(const std::string &name)
{
    Items->commitOpenEdit();
    b.ConsoleWrite("world:check()", Command);
    b.RunLua("world:check()");
    Items->clear();
    QTreeWidgetItem *world = newObjectNode("world", OwnedNode);
    NodeBuilder nodes(world);
    walkObjectTree(b.host.state(), "world", nodes);
    nodes.finish();
    Items->addTopLevelItem(world);
    Items->expandEveryParent();
    Items->setCurrentItem(FindObjectNode(world, name));
    showObject(name);
    b.errors->SelectFirstErrorKind();
}

// The name is converted once; each node's caption is compared as it stands.
static QTreeWidgetItem *findNode(QTreeWidgetItem *start, const QString &name)
{
    if (start->text(0) == name)
        return start;
    for (int i = 0; i < start->childCount(); ++i) {
        QTreeWidgetItem *found = findNode(start->child(i), name);
        // Below the start a reference does not count as a find, and the search goes on: with a
        // reference to key under chest and key itself later under room, the node under room is
        // returned. The start node matches whatever its image.
        if (found && nodeImage(found) == OwnedNode)
            return found;
    }
    return nullptr;
}

QTreeWidgetItem *TItemsWin::FindObjectNode(QTreeWidgetItem *start, const std::string &name) const
{
    return start ? findNode(start, fromCp1251(name)) : nullptr;
}

std::string TItemsWin::selectedCaption() const
{
    return nodeCaption(Items->currentItem());
}

void TItemsWin::setSearchTextSilently(const std::string &id)
{
    // Otherwise textChanged would run SearchChange and move the selection.
    const QSignalBlocker quiet(Search);
    Search->setText(fromCp1251(id));
}

void TItemsWin::showObject(const std::string &id)
{
    b.properties->ShowObject(id);
    b.properties->ShowProperty(id, DataCaption);
}

void TItemsWin::ItemsChange(QTreeWidgetItem *current)
{
    // Null arrives when the tree loses its current node, and the property window is then left as
    // it is.
    if (current)
        showObject(nodeCaption(current));
}

void TItemsWin::ItemsClick()
{
    if (Items->currentItem())
        showObject(selectedCaption());
}

void TItemsWin::ItemsMouseDown(const QPoint &at)
{
    // A press on empty space keeps the selection.
    if (QTreeWidgetItem *node = Items->itemAt(at))
        Items->setCurrentItem(node);
}

bool TItemsWin::eventFilter(QObject *watched, QEvent *event)
{
    // The view selects on a left press itself; selecting first would make that
    // press look like a click on the selected node and start editing it.
    if (watched == Items->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        ItemsMouseDown(static_cast<QMouseEvent *>(event)->position().toPoint());
    // The press is passed on, so the view still handles it after the selection.
    return QDockWidget::eventFilter(watched, event);
}

void TItemsWin::SearchChange()
{
    const std::string text = toCp1251(Search->text());
    // Runs at each change of the text and compares whole captions, so a half-typed name finds
    // nothing and leaves the selection alone.
    if (QTreeWidgetItem *found = FindObjectNode(root(), text)) {
        Items->setCurrentItem(found);
        b.properties->ShowObject(text);
    }
}

// Copies captions depth first, references included and not marked as such: world holding room
// holding key gives three nested entries. The node must not be null, as its children are counted
// without a test.
ProjectNode TItemsWin::projectNode(const QTreeWidgetItem *node) const
{
    ProjectNode result{nodeCaption(node), {}};
    result.children.reserve(size_t(node->childCount()));
    for (int i = 0; i < node->childCount(); ++i)
        result.children.push_back(projectNode(node->child(i)));
    return result;
}
