// The data editor of the properties window: the object's data table as an
// expanded tree, and the field that edits a value as a Lua literal.
#include "properties/properties.h"

#include "properties/data_tree.h"
#include "properties/data_tree_model.h"
#include "shell/lua50.h"
#include "shell/menu_item.h"
#include "shell/text.h"

#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>

namespace
{

// The field's text for the value at `path`: its literal, a string quoted
// with its quotes, backslashes and line breaks escaped, so that the field
// written back as it stands (or edited) gives the same string, and a
// one-line field can hold it.
std::string fieldLiteral(LuaHost &host, const std::string &path)
{
    if (host.LuaValueText("type(" + path + ")") == "string")
        return luaQuoted(host.LuaValueText(path), '\'');
    return host.LuaValueLiteral(path);
}

// The node at `position` becomes the selected and the current one; with a
// position out of range, neither is any node. Setting "no current node"
// explicitly also keeps the view from making the first row current when it
// next gets the focus: a current row that is not selected is no selection.
void selectDataNode(QTreeView *tree, const DataTreeModel *nodes, int position)
{
    tree->setCurrentIndex(nodes->indexAt(position));
}

} // namespace

void TPropertiesWin::createDataPane(QWidget *pane)
{
    Data = new QTreeView(pane);
    DataNodes = new DataTreeModel(this);
    Data->setModel(DataNodes);
    Data->setObjectName(QStringLiteral("Data"));
    Data->setAccessibleName(QStringLiteral("Данные объекта"));
    Data->setHeaderHidden(true);
    Data->setIndentation(19);
    Data->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Data->setSelectionMode(QAbstractItemView::SingleSelection);
    Data->setMouseTracking(true); // items light up under the mouse
    Data->setIconSize(QSize(16, 16));
    Data->setUniformRowHeights(true);
    Data->setContextMenuPolicy(Qt::CustomContextMenu);
    Data->installEventFilter(this);
    Data->viewport()->installEventFilter(this);
    Data->hide();
    Field = new QLineEdit(pane);
    Field->setObjectName(QStringLiteral("Field"));
    Field->setAccessibleName(QStringLiteral("Значение поля"));
    Field->setEnabled(false);
    Field->installEventFilter(this);
    Field->hide();
    // The tree takes the place of Begin (and the editor), the field that of End.
    auto *layout = static_cast<QBoxLayout *>(pane->layout());
    layout->insertWidget(1, Data, 1);
    layout->addWidget(Field);
    createPopupMenu3();

    connect(Field, &QLineEdit::textChanged, this, [this] {
        if (fieldChangeAttached_)
            FieldChange();
    });
    connect(Data, &QTreeView::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu3->exec(Data->viewport()->mapToGlobal(at)); });
}

void TPropertiesWin::createPopupMenu3()
{
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    addMenuItem(PopupMenu3, "N9", QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert), [this] { N9Click(); });
    addMenuItem(PopupMenu3, "N11", QStringLiteral("Удалить"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
                [this] { N11Click(); });
}

bool TPropertiesWin::dataEvent(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        keyDownInData_ = key->key();
        if (key->key() == Qt::Key_Insert) {
            N9Click();
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() & Qt::ControlModifier) {
            N11Click();
            return true;
        }
    }
    // DataKeyDown: the field follows the node the key has selected. Only a
    // key pressed in the tree counts: the release of Tab or Shift+Tab that
    // brought the focus here from elsewhere leaves the focus in the tree.
    if (event->type() == QEvent::KeyRelease && Data->hasFocus()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != keyDownInData_)
            return false;
        if (!key->isAutoRepeat())
            keyDownInData_ = 0;
        DataClick();
    }
    return false;
}

bool TPropertiesWin::dataViewportEvent(QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (event->type() == QEvent::MouseButtonPress) { // DataMouseDown
        const QModelIndex node = Data->indexAt(mouse->position().toPoint());
        if (node.isValid()) {
            Data->setCurrentIndex(node);
            if (mouse->button() == Qt::RightButton)
                DataClick();
        }
    } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
        DataClick();
    }
    return false;
}

bool TPropertiesWin::fieldEvent(QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (!reloadingField_ && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            FieldExit();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (FieldKeyDown(key->key(), key->modifiers()))
        return true;
    return key->text().size() == 1 && FieldKeyPress(key->text()[0]);
}

void TPropertiesWin::ShowDataTree(const std::string &id, int select)
{
    DataNodes->setNodes(readDataTree(b.host.state(), id, DataNodes->takeSpareNodes()));
    Data->expandAll();
    selectDataNode(Data, DataNodes, select);
    // With no node selected, no value is loaded: the field holds nothing that
    // could be written to whichever node is selected next.
    if (selectedDataPosition() < 0)
        emptyField();
}

// The selected node, not Qt's current row: Ctrl+Space or Ctrl+click leaves
// the current row on a node whose selection it has taken away.
int TPropertiesWin::selectedDataPosition() const
{
    const QModelIndexList selected = Data->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : DataNodes->position(selected.front());
}

std::string TPropertiesWin::dataNodePath(int position, bool containerOnly) const
{
    return DataNodePath(selectedObject(), DataNodes->captionsTo(position), containerOnly);
}

// The field emptied and disabled, its change handler detached; disabling
// it while it has the focus is not an exit. An edit not written by now goes
// with the text: written later, the path of its node would get the value of
// whatever the field holds then.
void TPropertiesWin::emptyField()
{
    fieldChangeAttached_ = false;
    fieldModified_ = false;
    reloadingField_ = true;
    Field->clear();
    // A disabled field hands the focus on down the window's chain, out to the
    // object tree, where the next Delete would fall: it stays with the data.
    if (Field->hasFocus())
        Data->setFocus(Qt::OtherFocusReason);
    Field->setEnabled(false);
    Field->setAccessibleName(QStringLiteral("Значение поля"));
    reloadingField_ = false;
}

// The list's switch to data mode: the tree rebuilt, the field emptied with it.
void TPropertiesWin::showDataMode()
{
    ShowDataTree(selectedObject(), -1);
}

void TPropertiesWin::DataClick()
{
    emptyField();
    const int node = selectedDataPosition();
    if (node < 0)
        return;
    const std::string path = dataNodePath(node, false);
    if (DataNodes->childCount(node) == 0 && b.host.LuaValueText("type(" + path + ")") != "table") {
        Field->setText(fromCp1251(fieldLiteral(b.host, path)));
        Field->setEnabled(true);
        // A screen reader names the entry being edited, not only its value.
        Field->setAccessibleName(QStringLiteral("Значение поля %1").arg(fromCp1251(path)));
        Field->setFocus();
        fieldChangeAttached_ = true;
        return;
    }
    Field->setText(QStringLiteral("(таблица)"));
    Data->setFocus();
}

void TPropertiesWin::FieldChange()
{
    pendingPath_ = dataNodePath(selectedDataPosition(), false);
    fieldModified_ = true;
}

void TPropertiesWin::FieldExit()
{
    if (!fieldModified_)
        return;
    // Cleared first: a statement that refreshes the world takes the focus
    // from the field while it runs, and that exit must not write it again.
    fieldModified_ = false;
    b.echoAndRun(pendingPath_ + " = " + b.authorText(Field->text()));
    ShowDataTree(selectedObject(), selectedDataPosition());
}

bool TPropertiesWin::FieldKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FieldExit();
        return false;
    case Qt::Key_Up:
        moveDataSelection(-1);
        return true;
    case Qt::Key_Down:
        moveDataSelection(+1);
        return true;
    case Qt::Key_Insert:
        N9Click();
        return true;
    case Qt::Key_Delete:
        if (!(modifiers & Qt::ControlModifier))
            return false;
        N11Click();
        return true;
    default:
        return false;
    }
}

// Up and Down in the field: a pending edit is written to its own node
// first, then the node before or after it in the shown order is loaded.
void TPropertiesWin::moveDataSelection(int step)
{
    FieldExit();
    const int position = selectedDataPosition();
    if (position < 0)
        return;
    const int target = position + step;
    if (target >= 0 && target < DataNodes->nodeCount())
        selectDataNode(Data, DataNodes, target);
    DataClick();
}

bool TPropertiesWin::FieldKeyPress(QChar typed)
{
    const std::optional<PairedInsert> pair = fieldPairing(typed);
    if (!pair)
        return false;
    Field->insert(pair->text);
    Field->setCursorPosition(Field->cursorPosition() - int(pair->text.size()) + pair->caret);
    return true;
}

void TPropertiesWin::N9Click()
{
    const std::string id = selectedObject();
    if (id.empty())
        return;
    const std::optional<QString> input =
        inputText(QStringLiteral("Добавление поля"), QStringLiteral("Введите <имя добавляемого поля> = <Значение>"));
    if (!input)
        return;
    FieldExit(); // a pending edit of the field goes to its own entry first
    const int node = selectedDataPosition();
    const std::string selected = dataNodePath(node, false);
    const bool table = b.host.LuaValueText("type(" + selected + ")") == "table";
    const std::string base = dataNodePath(node, !table);
    b.echoAndRun(base + "." + b.authorText(*input));
    ShowDataTree(id, node);
    if (node < 0)
        return;
    // A new key may change the table's order: the same entry is selected
    // again wherever it now stands, and the field shows its value.
    selectDataEntry(selected);
    DataClick();
}

void TPropertiesWin::selectDataEntry(const std::string &path)
{
    for (int i = 0; i < DataNodes->nodeCount(); ++i) {
        if (dataNodePath(i, false) == path) {
            selectDataNode(Data, DataNodes, i);
            return;
        }
    }
}

void TPropertiesWin::N11Click()
{
    const int node = selectedDataPosition();
    const std::string id = selectedObject();
    if (node < 0 || id.empty())
        return;
    // A pending edit of the field belongs to this entry: it goes with it.
    fieldModified_ = false;
    b.echoAndRun(dataNodePath(node, false) + " = nil");
    const int position = DataNodes->nodeCount() >= 2 ? selectedDataPosition() : -1;
    ShowDataTree(id, position);
    DataClick();
}
