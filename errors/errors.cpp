/*
 * Lists nine kinds of parse error and lets the user edit the message of the chosen one, held in
 * the Lua table PARSE_ERROR. Choosing a row reads its message from the Lua host into the text box,
 * a text change there records the row's index, and losing the focus writes the text back by
 * running an assignment. The index is stored apart from the selection because the selection has
 * already moved on when a pending edit is written. The context menu copies through a script and
 * pastes by running the clipboard as Lua.
 */
#include "errors/errors.h"

#include "shell/hot_track.h"
#include "shell/lua50.h"
#include "shell/menu_item.h"
#include "shell/text.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeWidget>

namespace
{

const int ListWidth = 279;

// Index "3" gives PARSE_ERROR [3], which serves both as an expression to read and as the left side
// of an assignment.
std::string messageEntry(const std::string &index)
{
    return "PARSE_ERROR [" + index + "]";
}

// Whether `entry` already holds the string written as `literal`; without a
// PARSE_ERROR table nothing is held.
bool holdsMessage(LuaHost &host, const std::string &entry, const std::string &literal)
{
    // The `and` stops before the table is indexed when there is none, and `or nil` turns a false
    // comparison into nil, so the expression yields true or nil but not false.
    return host.LuaValueExists("type (PARSE_ERROR) == 'table' and " + entry + " == " + literal + " or nil");
}

} // namespace

TErrorsWin::TErrorsWin(Builder &builder, QWidget *parent) : QDockWidget(parent), b(builder)
{
    setObjectName(QStringLiteral("ErrorsWin"));
    setWindowTitle(QStringLiteral("Ошибки парсинга"));
    setGeometry(301, 140, 616, 284);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setAccessibleName(QStringLiteral("Граница списка ошибок"));
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    // The splitter takes its children in the order they are created: the list becomes index 0 and
    // the text box index 1, which the stretch factor and the sizes below rely on.
    createErrors(Splitter1);

    ErrorMes = new QPlainTextEdit(Splitter1);
    ErrorMes->setObjectName(QStringLiteral("ErrorMes"));
    ErrorMes->setAccessibleName(QStringLiteral("Сообщение об ошибке парсинга"));
    ErrorMes->setTabChangesFocus(true);
    ErrorMes->installEventFilter(this);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({ListWidth, 616 - ListWidth});
    setWidget(Splitter1);
    // Focus given to the dock goes to the list, not to the text box.
    setFocusProxy(Errors);
    createPopupMenu();

    connect(Errors->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                // When the selection is merely cleared, `selected` is empty and the row comes from
                // `deselected`, so the entry just left is loaded again. Rows count from 0 and Lua
                // indices from 1: row 2 loads PARSE_ERROR [3].
                const QItemSelection &changed = selected.isEmpty() ? deselected : selected;
                if (!changed.isEmpty())
                    ErrorsSelectItem(changed.indexes().first().row() + 1);
            });
    connect(ErrorMes, &QPlainTextEdit::textChanged, this, &TErrorsWin::ErrorMesChange);
}

void TErrorsWin::createErrors(QWidget *parent)
{
    Errors = new QTreeWidget(parent);
    Errors->setObjectName(QStringLiteral("Errors"));
    Errors->setAccessibleName(QStringLiteral("Ошибки парсинга"));
    Errors->setAccessibleDescription(QStringLiteral("Виды ошибок парсинга; выбранный вид показывает своё сообщение"));
    Errors->setColumnCount(1);
    Errors->setHeaderLabels({QStringLiteral("Ошибки парсинга")});
    Errors->header()->setSectionsClickable(false);
    Errors->header()->setStretchLastSection(false);
    Errors->setRootIsDecorated(false);
    Errors->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Errors->setSelectionMode(QAbstractItemView::SingleSelection);
    // The selection stays visible while the list has no focus.
    QPalette palette = Errors->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    Errors->setPalette(palette);
    enableHotTracking(Errors);
    // The order is the link to Lua: the first caption stands for PARSE_ERROR [1], the ninth for
    // PARSE_ERROR [9]. Moving a caption would put it beside another kind's message.
    const QString captions[] = {QStringLiteral("Ожидается глагол"),
                                QStringLiteral("Неизвестное слово"),
                                QStringLiteral("Неопределенное местоимение"),
                                QStringLiteral("Неправильное использование союза \"и\""),
                                QStringLiteral("На сцене нет указанного объекта"),
                                QStringLiteral("Для указанного объекта не определено действие"),
                                QStringLiteral("Слишком много объектов с таким именем на сцене"),
                                QStringLiteral("Неопределенное действие по команде \"опять\""),
                                QStringLiteral("Неправильный синтаксис")};
    for (const QString &caption : captions)
        (new QTreeWidgetItem(Errors, {caption}))->setToolTip(0, caption); // the whole caption when cut short
    Errors->setMinimumWidth(40);
    Errors->resize(ListWidth, Errors->height());
    Errors->installEventFilter(this);
    // Fits the column to the width just set, without waiting for a Resize event.
    ErrorsResize();
}

void TErrorsWin::createPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setAccessibleName(QStringLiteral("Меню ошибок парсинга"));
    QAction *copy = addMenuItem(PopupMenu1, "N1", QStringLiteral("Копировать"), QKeySequence(Qt::CTRL | Qt::Key_C),
                                [this] { N1Click(); });
    QAction *paste = addMenuItem(PopupMenu1, "N2", QStringLiteral("Вставить"), QKeySequence(Qt::CTRL | Qt::Key_V),
                                 [this] { N2Click(); });
    // The shortcuts belong to the list, so the text box keeps its own copy and paste.
    for (QAction *action : {copy, paste}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        // A widget shortcut fires only while a widget holding the action has the focus, so being
        // in the menu is not enough.
        Errors->addAction(action);
    }
    Errors->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Errors, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        PopupMenu1Popup();
        // The requested point is in the coordinates of the viewport, not of the whole list with
        // its header, so it is mapped from there.
        PopupMenu1->popup(Errors->viewport()->mapToGlobal(at));
    });
}

void TErrorsWin::FormShow()
{
    SelectFirstErrorKind();
}

// Making the first item current selects it, and the selection signal loads the message. If it is
// already current and selected, no signal would come, so the message is loaded directly. N2Click
// needs this, as the Lua it runs may have changed the message on show.
void TErrorsWin::SelectFirstErrorKind()
{
    QTreeWidgetItem *first = Errors->topLevelItem(0);
    if (Errors->currentItem() != first || !first->isSelected())
        Errors->setCurrentItem(first);
    else
        ErrorsSelectItem(1);
}

// Moving the focus to the list sends FocusOut to the text box at once, and eventFilter then calls
// ErrorMesExit. That must happen while editedErrorIndex_ still names the previous entry, because
// loading the new text changes the index.
void TErrorsWin::ErrorsSelectItem(int position)
{
    // A pending edit is written back before the text box is overwritten.
    if (ErrorMes->hasFocus())
        Errors->setFocus();
    QString text = fromCp1251(b.host.LuaValueText(messageEntry(std::to_string(position))));
    // The text box gives its line breaks back as a bare \n, so a message with \r\n would otherwise
    // differ in the comparison below each time.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Setting equal text would still emit textChanged, reset the cursor and drop the undo history.
    if (ErrorMes->toPlainText() != text)
        ErrorMes->setPlainText(text);
}

int TErrorsWin::selectedPosition() const
{
    const QList<QTreeWidgetItem *> selected = Errors->selectedItems();
    return selected.isEmpty() ? 0 : Errors->indexOfTopLevelItem(selected.first()) + 1;
}

// Runs for typing and also for the setPlainText of ErrorsSelectItem, so loading a differing
// message already moves the index to the selected entry. Position 0, nothing selected, leaves the
// index as it was.
void TErrorsWin::ErrorMesChange()
{
    if (const int position = selectedPosition())
        editedErrorIndex_ = std::to_string(position);
}

// The index is not cleared after writing, so each later loss of focus runs the assignment again.
// The comparison with the stored message is evaluated before echoAndRun is entered, hence against
// the old value.
void TErrorsWin::ErrorMesExit()
{
    if (editedErrorIndex_.empty())
        return;
    const std::string entry = messageEntry(editedErrorIndex_);
    const std::string literal = luaLongString(b.authorText(ErrorMes->toPlainText()));
    // Writing back the message it already holds changes nothing in the project.
    b.echoAndRun(entry + " = " + literal, !holdsMessage(b.host, entry, literal));
}

void TErrorsWin::ErrorsResize()
{
    // The last section does not stretch, so the column follows the list only through this call: a
    // width of 279 gives 275.
    Errors->header()->resizeSection(0, Errors->width() - 4);
}

void TErrorsWin::PopupMenu1Popup()
{
    // Taking the focus from the text box writes its pending edit to Lua before a menu command
    // runs, so copying sees the new message.
    Errors->setFocus();
}

void TErrorsWin::N1Click()
{
    // The script hands over its result in the global `temp`, which is read right after it has run.
    b.RunLua("dofile 'copyerrors.lua'");
    QApplication::clipboard()->setText(fromCp1251(b.host.LuaValueText("temp")));
}

// The clipboard text is run as a Lua chunk, not inserted into the message. The project is marked
// as modified beforehand, whatever the chunk does.
void TErrorsWin::N2Click()
{
    b.markModified();
    b.RunLua(toCp1251(QApplication::clipboard()->text()));
    SelectFirstErrorKind();
}

bool TErrorsWin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ErrorMes && event->type() == QEvent::FocusOut)
        ErrorMesExit();
    else if (watched == Errors && event->type() == QEvent::Resize)
        ErrorsResize();
    // The filter only observes: the base class's answer lets the widgets still handle their own
    // FocusOut and Resize.
    return QDockWidget::eventFilter(watched, event);
}
