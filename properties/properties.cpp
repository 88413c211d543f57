/*
 * Shows the selected object's name and list of properties, and adds or deletes properties by
 * running Lua statements on the object. ShowObject rebuilds the list from the object's ide_data;
 * making a row current only swaps the method and data panes, and ShowProperty then loads the
 * content. Keys, mouse, drags and loss of focus arrive through one eventFilter, which passes them
 * to a handler for each widget. A change to the list runs its Lua first and then calls ShowObject,
 * so the rows are read back from Lua. Typing in the name field fills pendingEdit_, and leaving the
 * field writes it.
 */
#include "properties/properties.h"

#include "objects/items_tree.h"
#include "properties/keywords.h"
#include "properties/object_lua.h"
#include "properties/property_images.h"
#include "properties/property_text.h"
#include "shell/menu_item.h"
#include "shell/text.h"
#include "vocabulary/vocabulary.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

// The image's number is stored beside the icon because a QIcon cannot tell which PropertyImage it
// was made from.
QTreeWidgetItem *listItem(const std::string &caption, PropertyImage image)
{
    auto *item = new QTreeWidgetItem(QStringList(fromCp1251(caption)));
    item->setIcon(0, propertyIcon(image));
    item->setData(0, Qt::UserRole, int(image));
    return item;
}

// The list changes its current property each time the tree shows another
// object. Without the focus it keeps that from a screen reader, which would
// take it for the focus leaving the tree: all QTreeView adds to the base's
// handling here is that event.
class PropertyList : public QTreeWidget
{
protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        if (hasFocus())
            QTreeWidget::currentChanged(current, previous);
        else
            QAbstractItemView::currentChanged(current, previous);
    }
};

} // namespace

TPropertiesWin::TPropertiesWin(Builder &builder, QWidget *parent) : QDockWidget(parent), b(builder)
{
    setObjectName(QStringLiteral("PropertiesWin"));
    setWindowTitle(QStringLiteral("Свойства объекта"));
    resize(696, 480);

    // The ok flag keeps a cancelled dialog (nothing) apart from a confirmed empty text; addAction
    // goes on to test the name only for the latter.
    inputText = [this](const QString &title, const QString &prompt) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, QString(), &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    showMessage = [this](const QString &title, const QString &text) { QMessageBox::warning(this, title, text); };

    auto *form = new QWidget(this);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *nameStrip = new QHBoxLayout;
    auto *nameLabel = new QLabel(QStringLiteral("Имя"), form);
    ObjName = new QLineEdit(form);
    ObjName->setObjectName(QStringLiteral("ObjName"));
    ObjName->setAccessibleName(QStringLiteral("Имя объекта"));
    nameLabel->setBuddy(ObjName);
    nameStrip->addWidget(nameLabel);
    nameStrip->addWidget(ObjName, 1);
    layout->addLayout(nameStrip);

    Splitter = new QSplitter(Qt::Horizontal, form);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(6);
    Splitter->setAccessibleName(QStringLiteral("Разделитель списка и редактора"));
    // The order of adding fixes the indexes: the list is 0 and the editor pane 1, so the stretch
    // factor below gives extra width to the editor.
    Splitter->addWidget(createListPane());
    Splitter->addWidget(createMethodPane());
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({152, 538});
    layout->addWidget(Splitter, 1);

    // No layout holds this widget, so the position FormShow gives it stays; without a focus policy
    // Tab cannot land on it.
    KeyWords = new QPlainTextEdit(form);
    KeyWords->setObjectName(QStringLiteral("KeyWords"));
    KeyWords->setAccessibleName(QStringLiteral("Служебные слова Lua"));
    KeyWords->setPlainText(luaKeywords().join(u'\n'));
    KeyWords->setFocusPolicy(Qt::NoFocus);
    setWidget(form);

    // textEdited reports typing only, not setText, so ShowObject can fill in a name without
    // recording it as an edit.
    connect(ObjName, &QLineEdit::textEdited, this, [this] { ObjNameChange(true); });
    connect(ObjName, &QLineEdit::returnPressed, this, [this] { ObjNameExit(); });
    // Installed last, since eventFilter follows PropNames and Data on the way to handling an event
    // of ObjName; both must exist by then.
    ObjName->installEventFilter(this);
}

// The window given the focus (F6) hands it to the list. A focus proxy would
// do that too, but Tab into the window would then jump past the name field.
void TPropertiesWin::focusInEvent(QFocusEvent *event)
{
    QDockWidget::focusInEvent(event);
    PropNames->setFocus(event->reason());
}

QWidget *TPropertiesWin::createListPane()
{
    PropNames = new PropertyList;
    PropNames->setObjectName(QStringLiteral("PropNames"));
    PropNames->setAccessibleName(QStringLiteral("Свойства объекта"));
    PropNames->setColumnCount(1);
    PropNames->setHeaderLabels({QStringLiteral("Свойства объекта")});
    PropNames->header()->setSectionsClickable(false);
    PropNames->setRootIsDecorated(false);
    PropNames->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PropNames->setIconSize(QSize(16, 16));
    PropNames->setDragEnabled(true);
    PropNames->setDragDropMode(QAbstractItemView::DragDrop);
    // A drag that ended as a move would make Qt take the dragged row out of the list; a copy
    // leaves it there.
    PropNames->setDefaultDropAction(Qt::CopyAction);
    PropNames->setContextMenuPolicy(Qt::CustomContextMenu);
    // Two filters are needed: keys and resizing reach the list itself, while mouse and drag events
    // go to its viewport.
    PropNames->installEventFilter(this);
    PropNames->viewport()->installEventFilter(this);
    createPopupMenu1();

    // A change of the current row only switches the panes; the press below loads the content. Code
    // that calls setCurrentItem therefore has to call ShowProperty as well.
    connect(PropNames, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { PropNamesSelectItem(current); });
    connect(PropNames, &QTreeWidget::itemPressed, this, [this] { showSelectedProperty(); });
    // The property is loaded before the menu opens, so its commands act on what the editors show.
    // The position comes in viewport coordinates, hence the mapping through the viewport.
    connect(PropNames, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        showSelectedProperty(); // PopupMenu1Popup
        PopupMenu1->exec(PropNames->viewport()->mapToGlobal(at));
    });
    return PropNames;
}

void TPropertiesWin::createPopupMenu1()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    addMenuItem(PopupMenu1, "N1", QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete), [this] { N1Click(); });
    addMenuItem(PopupMenu1, "N2", QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert), [this] { N2Click(); });
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N3"));
    addMenuItem(PopupMenu1, "N10", QStringLiteral("Конструктор"), QKeySequence(), [this] { N10Click(); });
    addMenuItem(PopupMenu1, "N4", QStringLiteral("Отлавливатель"), QKeySequence(), [this] { N4Click(); });
    // The drag of a property onto an object, from the keyboard: Ctrl+X here,
    // then Ctrl+Shift+V on the object in the tree.
    auto *take = new QAction(QStringLiteral("Взять для переноса"), PropNames);
    take->setObjectName(QStringLiteral("TakeProperty"));
    take->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    // Works only while the list itself has the focus, which leaves Ctrl+X as Cut in the text
    // editors.
    take->setShortcutContext(Qt::WidgetShortcut);
    connect(take, &QAction::triggered, this,
            [this] { b.items->takeProperty(selectedObject(), selectedPropertyCaption()); });
    PropNames->addAction(take);
}

void TPropertiesWin::FormShow()
{
    // Only the first call has an effect: it moves the word list far to the right, out of sight.
    if (shown_)
        return;
    shown_ = true;
    KeyWords->move(10000, KeyWords->y());
}

// A true result from a handler stops the event there; false lets the widget treat it as usual, so
// most handlers act first and then return false.
bool TPropertiesWin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PropNames)
        return listEvent(event);
    if (watched == PropNames->viewport())
        return listViewportEvent(event);
    if (watched == ObjName && event->type() == QEvent::FocusOut) {
        // Opening a popup menu or switching to another window does not count as leaving the field,
        // so the name is not written then. The event still goes on to the line edit, which needs
        // it to hide its cursor.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            ObjNameExit();
        return false;
    }
    if (watched == Method)
        return methodEvent(event);
    if (watched == Data)
        return dataEvent(event);
    if (watched == Data->viewport())
        return dataViewportEvent(event);
    if (watched == Field)
        return fieldEvent(event);
    return QDockWidget::eventFilter(watched, event);
}

bool TPropertiesWin::listEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Taken here so that the tree widget does not see these two keys as well.
        if (key == Qt::Key_Delete || key == Qt::Key_Insert) {
            PropNamesKeyDown(key);
            return true;
        }
        return false;
    }
    // A filter runs before its widget, so at the key press the current row has not moved yet; by
    // the release it has, and the right property is loaded.
    case QEvent::KeyRelease: // PropNamesKeyUp: the arrows load each property
        showSelectedProperty();
        return false;
    case QEvent::Resize: // PropNamesResize
        // The single column follows the list's width less 4 pixels: a list 152 wide gets a column
        // of 148.
        PropNames->setColumnWidth(0, PropNames->width() - 4);
        return false;
    default:
        return false;
    }
}

bool TPropertiesWin::listViewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease: // PropNamesClick
        showSelectedProperty();
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // True is returned whether the drag is accepted or ignored, so the tree widget's own drop
        // rules never get to change the answer.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (PropNamesDragOver(drag->source()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        drop->acceptProposedAction();
        PropNamesDragDrop(drop->source());
        return true;
    }
    default:
        return false;
    }
}

// The tree's caption serves as the object's id: the handlers below paste it into Lua statements as
// the name of a global. It is empty when there is no object to act on, and they check for that.
std::string TPropertiesWin::selectedObject() const
{
    return b.items->selectedCaption();
}

std::string TPropertiesWin::selectedPropertyCaption() const
{
    const QTreeWidgetItem *item = PropNames->currentItem();
    return item ? toCp1251(item->text(0)) : std::string();
}

void TPropertiesWin::ShowObject(const std::string &id)
{
    // Must come first: the exit handlers write what was typed for the object shown until now,
    // before the name and the list are replaced.
    commitFocusedEdits();
    b.items->setSearchTextSilently(id);
    PropNames->clear();
    // The data row is added before the object is looked up, so it is always row 0, and it is the
    // only row when the object does not exist.
    PropNames->addTopLevelItem(listItem(DataCaption, DataImage));
    lua_State *L = b.host.state();
    if (!objectExists(L, id))
        return;
    ObjName->setText(fromCp1251(objectFieldText(L, id, "name")));
    const std::optional<std::vector<std::string>> keys = ideDataKeys(L, id);
    // No keys at all means ide_data is nil, so an empty table is made for later statements to
    // write into. An empty list is a different case: it goes on below and loads the data row.
    if (!keys) {
        b.RunLua(id + ".ide_data = {}");
        PropNames->setCurrentItem(PropNames->topLevelItem(0));
        return;
    }
    for (const std::string &key : *keys)
        PropNames->addTopLevelItem(listItem(keyToCaption(key), keyImage(key)));
    // This shows the data pane; the call after it fills the pane.
    PropNames->setCurrentItem(PropNames->topLevelItem(0));
    ShowProperty(id, DataCaption);
}

// Edits in progress are written first: the exit handlers of the method
// editor, the name field and the value field, in this order.
void TPropertiesWin::commitFocusedEdits()
{
    // clearFocus sends a FocusOut whose reason is neither a popup nor a window switch, so
    // eventFilter treats it as a real exit and the edit is written.
    for (QWidget *control :
         {static_cast<QWidget *>(Method), static_cast<QWidget *>(ObjName), static_cast<QWidget *>(Field)})
        if (control->hasFocus())
            control->clearFocus();
}

// A focus held outside this window is left alone.
void TPropertiesWin::giveUpFocus()
{
    QWidget *focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused))
        focused->clearFocus();
}

// The editor's text is fetched before the record is handed out. The reference is to the live
// record, so a later clearPendingEdit empties what the caller sees.
const PendingEditRecord &TPropertiesWin::PendingEdit()
{
    takePendingMethodText();
    return pendingEdit_;
}

// Has to run before the editor's text is replaced, or the edit would be recorded with the new
// text. Dropping the flag makes a second call harmless: it copies nothing.
void TPropertiesWin::takePendingMethodText()
{
    if (methodTextPending_)
        pendingEdit_.methodText = b.authorText(Method->toPlainText());
    methodTextPending_ = false;
}

void TPropertiesWin::clearPendingEdit()
{
    forgetRecordedEdit();
    // The value field keeps its pending edit apart from the record, so it is reset separately.
    fieldModified_ = false;
    pendingPath_.clear();
}

// Drops only the name and method edit; a pending change in the value field stays.
void TPropertiesWin::forgetPendingEditOf(const std::string &id, const std::string &caption)
{
    if (pendingEdit_.objectId == id && (caption.empty() || pendingEdit_.propertyCaption == caption))
        forgetRecordedEdit();
}

void TPropertiesWin::forgetRecordedEdit()
{
    pendingEdit_ = PendingEditRecord();
    // The flag goes with the record; left set, it would copy the editor's text into the emptied
    // record at the next read.
    methodTextPending_ = false;
}

// The first row with exactly this caption is selected and loaded. When none matches, the selection
// and the editors stay as they are.
void TPropertiesWin::SelectProperty(const std::string &caption)
{
    const QString wanted = fromCp1251(caption);
    for (int i = 0; i < PropNames->topLevelItemCount(); ++i) {
        if (PropNames->topLevelItem(i)->text(0) == wanted) {
            PropNames->setCurrentItem(PropNames->topLevelItem(i));
            ShowProperty(selectedObject(), caption);
            return;
        }
    }
}

void TPropertiesWin::PropNamesSelectItem(QTreeWidgetItem *item)
{
    // There is no current item while the list is being emptied; the panes then stay as they were.
    if (!item)
        return;
    const bool dataMode = toCp1251(item->text(0)) == DataCaption;
    Begin->setVisible(!dataMode);
    Method->setVisible(!dataMode);
    End->setVisible(!dataMode);
    Data->setVisible(dataMode);
    Field->setVisible(dataMode);
    if (dataMode)
        showDataMode();
}

// PropNamesClick, PropNamesMouseDown, PropNamesKeyUp, PopupMenu1Popup.
void TPropertiesWin::showSelectedProperty()
{
    // A click on a row comes here twice, on the press and on the release, so loading the same
    // property again must do no harm. With no current row, the first one is taken.
    const std::string id = selectedObject();
    if (id.empty() || PropNames->topLevelItemCount() == 0)
        return;
    if (!PropNames->currentItem())
        PropNames->setCurrentItem(PropNames->topLevelItem(0));
    ShowProperty(id, selectedPropertyCaption());
}

void TPropertiesWin::PropNamesKeyDown(int key)
{
    if (key == Qt::Key_Delete)
        deleteProperty();
    else if (key == Qt::Key_Insert)
        addAction();
}

// The menu takes the same path as the key, so both delete in the same way.
void TPropertiesWin::N1Click()
{
    PropNamesKeyDown(Qt::Key_Delete);
}

void TPropertiesWin::N2Click()
{
    PropNamesKeyDown(Qt::Key_Insert);
}

void TPropertiesWin::deleteProperty()
{
    const std::string id = selectedObject();
    const std::string caption = selectedPropertyCaption();
    // The data row stands for the whole of ide_data and cannot be deleted.
    if (id.empty() || caption.empty() || caption == DataCaption)
        return;
    const std::string key = captionToKey(caption);
    // Forgotten before anything is run, so that no exit handler triggered by ShowObject writes the
    // deleted property back.
    forgetPendingEditOf(id, caption);
    // The property lives in two places: its entry in ide_data, from which the list is built, and
    // the field of the object itself. For object lamp and key take this runs lamp.ide_data.take =
    // nil, then lamp.take = nil.
    b.RunLua(id + ".ide_data." + key + " = nil");
    b.echoAndRun(id + "." + key + " = nil");
    // The list may have been rebuilt meanwhile: read it afresh.
    int index = PropNames->currentItem() ? PropNames->indexOfTopLevelItem(PropNames->currentItem()) : 0;
    // Keeps the selection near the deleted row. With rows 0 to 3, deleting row 3 selects row 2,
    // while deleting row 1 keeps index 1, where the following row moves up. An index of -1 finds
    // no item, and the test below skips it.
    if (index == PropNames->topLevelItemCount() - 1)
        --index;
    ShowObject(id);
    if (QTreeWidgetItem *item = PropNames->topLevelItem(index)) {
        PropNames->setCurrentItem(item);
        ShowProperty(id, selectedPropertyCaption());
    }
}

void TPropertiesWin::addAction()
{
    const std::string id = selectedObject();
    if (id.empty())
        return;
    const std::optional<QString> typed = inputText(QStringLiteral("Добавление действия к объекту ") + fromCp1251(id),
                                                   QStringLiteral("Введите добавляемое действие"));
    // Cancelling runs no Lua, and a refused name does not mark the world as modified; the list is
    // rebuilt in either case.
    if (typed) {
        const std::string name = trimmed(toCp1251(*typed));
        if (acceptActionName(id, name)) {
            b.markModified();
            b.RunLua(emptyPropertyStatement(id, name));
        }
    }
    ShowObject(id);
    SelectProperty(typed ? toCp1251(*typed) : std::string());
}

// An action becomes a method named after it, so its name must be one Lua
// accepts, and one the object does not use already: an action called
// remove or items would take the place of what the world relies on. The
// constructor is meant to be written by the author. Otherwise the author is
// told and nothing is run.
bool TPropertiesWin::acceptActionName(const std::string &id, const std::string &name)
{
    // Stays empty as long as the name is acceptable, so it serves as the result as well as the
    // text of the message.
    QString why;
    // Tested first because the second test builds a Lua expression from the name, and only a valid
    // identifier may get that far. The word constructor skips the search for existing members but
    // not the isObjectField test.
    if (!isLuaIdentifier(name))
        why = QStringLiteral("имя пишется латинскими буквами, цифрами и знаком подчёркивания, не начинается с цифры и "
                             "не совпадает со служебным словом Lua.");
    else if (isObjectField(name) ||
             (name != "constructor" && b.host.LuaValueExists(memberNotActionExpression(id, name))))
        why = QStringLiteral("у объекта %1 уже есть поле или метод с этим именем, и действие заняло бы его место.")
                  .arg(fromCp1251(id));
    if (why.isEmpty())
        return true;
    // Both values go in with one arg call, so a percent sign typed in the name is not taken for a
    // place marker.
    showMessage(QStringLiteral("Добавление действия"),
                QStringLiteral("«%1» не годится в имя действия: %2").arg(fromCp1251(name), why));
    return false;
}

// The key goes into the Lua statement, the caption finds the new row afterwards. The callers pass
// fixed keys, so no name check is made.
void TPropertiesWin::addEmptyProperty(const std::string &key, const std::string &caption)
{
    const std::string id = selectedObject();
    if (id.empty())
        return;
    b.markModified();
    b.RunLua(emptyPropertyStatement(id, key));
    ShowObject(id);
    SelectProperty(caption);
}

void TPropertiesWin::N10Click()
{
    addEmptyProperty("constructor", ConstructorCaption);
}

void TPropertiesWin::N4Click()
{
    addEmptyProperty("hooks", HooksCaption);
}

bool TPropertiesWin::PropNamesDragOver(QObject *source) const
{
    // The source is null when the drag comes from another program, and the vocabulary window may
    // not exist; both refuse the drag.
    if (!source || source->objectName() != QStringLiteral("Vocabulary") || !b.vocabulary)
        return false;
    const std::string word = b.vocabulary->DraggedKeyWord();
    return !word.empty() && b.vocabulary->tabIndex() == 0 && word != "again";
}

void TPropertiesWin::PropNamesDragDrop(QObject *source)
{
    if (!source || source->objectName() != QStringLiteral("Vocabulary") || !b.vocabulary)
        return;
    const std::string id = selectedObject();
    const std::string word = b.vocabulary->DraggedKeyWord();
    // A word from the vocabulary is checked like a typed one, since the object may already have a
    // member of that name.
    if (id.empty() || !acceptActionName(id, word))
        return;
    b.markModified();
    b.RunLua(emptyPropertyStatement(id, word));
    ShowObject(id);
    SelectProperty(word);
}

void TPropertiesWin::ObjNameChange(bool modifiedByUser)
{
    if (!restoringStep_)
        MarkWordAtCaret();
    const QTreeWidgetItem *node = b.items->Items->currentItem();
    // A change made by the program is not recorded, nor is one made with no object selected or an
    // empty list.
    if (!modifiedByUser || !node || PropNames->topLevelItemCount() == 0)
        return;
    if (!PropNames->currentItem())
        PropNames->setCurrentItem(PropNames->topLevelItem(0));
    // The edit is tied to the object and property selected now, because the selection may have
    // moved on by the time it is written.
    pendingEdit_.objectId = selectedObject();
    pendingEdit_.propertyCaption = selectedPropertyCaption();
    pendingEdit_.nameText = toCp1251(ObjName->text());
    // The method's text is recorded together with the name, but copied only when the record is
    // next read.
    methodTextPending_ = true;
    // A constructor's head contains the object's name, so it is rebuilt as the name is typed. It
    // also needs the parent's caption, so a node without a parent keeps its head. Only the head
    // gets the trimmed name here; the record keeps the spaces until ObjNameExit.
    if (pendingEdit_.propertyCaption == ConstructorCaption && node->parent())
        showMethodFrame(fromCp1251(constructorHead(nodeCaption(node->parent()), pendingEdit_.objectId,
                                                   trimmed(pendingEdit_.nameText))),
                        End->text());
}

// The labels around the source; a screen reader hears them, and the editor
// is described by its function's head, which names the object and the verb.
void TPropertiesWin::showMethodFrame(const QString &begin, const QString &end)
{
    Begin->setText(begin);
    End->setText(end);
    Begin->setAccessibleName(QStringLiteral("Заголовок функции: ") + begin);
    End->setAccessibleName(QStringLiteral("Конец функции: ") + end);
    Method->setAccessibleDescription(begin);
}

// Writes to the recorded object, not the selected one. The record is kept afterwards, so another
// exit runs the same statement again until the record is replaced or forgotten.
void TPropertiesWin::ObjNameExit()
{
    if (pendingEdit_.objectId.empty())
        return;
    pendingEdit_.nameText = trimmed(pendingEdit_.nameText);
    b.echoAndRun(nameStatement(pendingEdit_.objectId, pendingEdit_.nameText));
}
