#include "shell/main.h"

#include "errors/errors.h"
#include "help/about.h"
#include "help/help.h"
#include "help/help_source.h"
#include "objects/items_tree.h"
#include "properties/properties.h"
#include "shell/console.h"
#include "shell/menu_item.h"
#include "shell/text.h"
#include "vocabulary/vocabulary.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QShortcut>

const char *const BuilderTitle = "IF builder 'Talemill'";

TMainWin::TMainWin() : host_(std::make_unique<LuaHost>()), b{*host_}
{
    b.main = this;
    setObjectName(QStringLiteral("MainWin"));
    setWindowTitle(QString::fromLatin1(BuilderTitle));
    setDockNestingEnabled(true);
    // The style's own focus mark is faint: a keyboard user must see at once
    // which list, tree or editor has the focus.
    setStyleSheet(QStringLiteral(
        "QAbstractItemView:focus, QPlainTextEdit:focus, QLineEdit:focus { border: 2px solid palette(highlight); }"));

    HelpKeeper = new QPlainTextEdit(this);
    HelpKeeper->setObjectName(QStringLiteral("HelpKeeper"));
    HelpKeeper->setLineWrapMode(QPlainTextEdit::NoWrap);
    HelpKeeper->setPlainText(fromCp1251(helpKeeperText()));
    HelpKeeper->setAccessibleName(QStringLiteral("Текст справки"));
    HelpKeeper->setFocusPolicy(Qt::NoFocus); // a store of text, never shown
    HelpKeeper->hide();

    createMenu();
    createDialogs();
    auto *next = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(next, &QShortcut::activated, this, [this] { focusToolWindow(1); });
    auto *previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
    connect(previous, &QShortcut::activated, this, [this] { focusToolWindow(-1); });
    qApp->installEventFilter(this);
}

TMainWin::~TMainWin()
{
    // FormDestroy: the windows go first, then the Lua state they talk to.
    qApp->removeEventFilter(this);
    const QList<QWidget *> children = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children)
        delete child;
    host_.reset();
}

std::unique_ptr<TMainWin> TMainWin::create()
{
    std::unique_ptr<TMainWin> main(new TMainWin);
    main->createToolWindows();
    return main;
}

void TMainWin::createToolWindows()
{
    b.console = new TConsoleWin(b, this);
    // What startup.lua prints at the console's first showing belongs in it.
    b.host.setConsoleWrite(
        [this](const std::string &text, int kind) { b.ConsoleWrite(withPathsShown(text, namedFiles_), kind); });
    b.console->FormShow();
    b.errors = new TErrorsWin(b, this);
    b.errors->FormShow();
    b.properties = new TPropertiesWin(b, this);
    b.properties->FormShow();
    b.items = new TItemsWin(b, this);
    b.host.setUpdateItems([this] { b.items->RefreshWorld("player"); });
    b.items->FormShow();
    b.vocabulary = new TVocabularyWin(b, this);
    b.vocabulary->FormShow();
    b.about = new TAboutWin(this);
    b.help = new THelpWin(b, this);
}

void TMainWin::createMenu()
{
    QMenuBar *menu = menuBar();
    menu->setObjectName(QStringLiteral("MainMenu1"));
    menu->setAccessibleName(QStringLiteral("Главное меню"));

    createFileMenu(menu->addMenu(QStringLiteral("&Файл")));

    QMenu *view = menu->addMenu(QStringLiteral("&Вид"));
    const QString captions[5] = {QStringLiteral("&Консоль"), QStringLiteral("&Словарь"),
                                 QStringLiteral("&Дерево объектов"), QStringLiteral("&Свойства объекта"),
                                 QStringLiteral("Ошибки")};
    for (int tag = 0; tag < 5; ++tag) {
        view_[tag] = view->addAction(captions[tag], this, [this, tag] { N10Click(tag); });
        view_[tag]->setCheckable(true);
        view_[tag]->setChecked(true);
        view_[tag]->setData(tag);
    }

    QMenu *help = menu->addMenu(QStringLiteral("&Помощь"));
    addMenuItem(help, "N17", QStringLiteral("Справка"), QKeySequence(Qt::Key_F1), [this] { N17Click(); });
    help->addSeparator();
    addMenuItem(help, "N14", QStringLiteral("О программе"), QKeySequence(), [this] { N14Click(); });
}

void TMainWin::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TMainWin::FormShow()
{
    // Without a window manager nothing maximises: take the screen's room first.
    if (screen())
        setGeometry(screen()->availableGeometry());
    showMaximized();
    dockToolWindows();
    b.RunLua(toCp1251(HelpKeeper->toPlainText()));
    // The author starts at the console's command line.
    b.console->Input->setFocus();
}

void TMainWin::dockToolWindows()
{
    addDockWidget(Qt::LeftDockWidgetArea, b.items);
    addDockWidget(Qt::RightDockWidgetArea, b.properties);
    addDockWidget(Qt::BottomDockWidgetArea, b.vocabulary);
    splitDockWidget(b.vocabulary, b.errors, Qt::Horizontal);
    splitDockWidget(b.errors, b.console, Qt::Vertical);
    for (QDockWidget *dock : dockedWindows())
        dock->show();
    const int width = this->width(), height = this->height();
    resizeDocks({b.items, b.properties}, {width * 2 / 5, width * 3 / 5}, Qt::Horizontal);
    resizeDocks({b.vocabulary, b.errors}, {width / 2, width / 2}, Qt::Horizontal);
    resizeDocks({b.items, b.vocabulary}, {height * 11 / 20, height * 9 / 20}, Qt::Vertical);
}

QDockWidget *TMainWin::toolWindow(int tag) const
{
    switch (tag) {
    case 0:
        return b.console;
    case 1:
        return b.vocabulary;
    case 2:
        return b.items;
    case 3:
        return b.properties;
    case 4:
        return b.errors;
    default:
        return nullptr;
    }
}

QList<QDockWidget *> TMainWin::dockedWindows() const
{
    return {b.items, b.properties, b.vocabulary, b.errors, b.console};
}

void TMainWin::focusToolWindow(int step)
{
    const QList<QDockWidget *> order = dockedWindows();
    int at = 0;
    for (int i = 0; i < order.size(); ++i)
        if (order[i]->isAncestorOf(QApplication::focusWidget()))
            at = i;
    focusToolWindowAfter(at, step);
}

void TMainWin::focusToolWindowAfter(int at, int step)
{
    const QList<QDockWidget *> order = dockedWindows();
    for (int n = 1; n <= order.size(); ++n) {
        QDockWidget *window = order[(at + n * step + n * order.size()) % order.size()];
        if (window->isVisible()) {
            window->activateWindow(); // a floating tool window is a window of its own
            window->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
}

QAction *TMainWin::viewAction(int tag) const
{
    return tag >= 0 && tag < 5 ? view_[tag] : nullptr;
}

void TMainWin::N10Click(int tag)
{
    QDockWidget *window = toolWindow(tag);
    if (!window)
        return;
    // A window hidden with the focus hands it to the object tree (or, when
    // that is the one hidden, to the next window), rather than leave it to
    // whichever control Qt picks: typing in the word grid would edit a word.
    const bool focused = window->isAncestorOf(QApplication::focusWidget());
    window->setVisible(!window->isVisible());
    view_[tag]->setChecked(window->isVisible());
    if (window->isVisible())
        showToolWindow(tag);
    else if (focused && b.items->isVisible())
        b.items->setFocus(Qt::OtherFocusReason);
    else if (focused)
        focusToolWindowAfter(int(dockedWindows().indexOf(window)), 1);
}

void TMainWin::showToolWindow(int tag)
{
    switch (tag) {
    case 0:
        b.console->FormShow();
        break;
    case 1:
        b.vocabulary->FormShow();
        break;
    case 2:
        b.items->FormShow();
        break;
    case 3:
        b.properties->FormShow();
        break;
    case 4:
        b.errors->FormShow();
        break;
    }
}

void TMainWin::N13Click()
{
    if (!mayDiscardWork())
        return;
    b.properties->clearPendingEdit();
    b.echoAndRun("dofile 'startup.lua'; update_items()");
    b.errors->SelectFirstErrorKind();
    b.items->Items->setFocus(); // asking left the focused control: the keyboard goes on in the new world
    b.modified = false;
}

void TMainWin::N5Click()
{
    close();
}

// Unsaved work is never thrown away without a question: true when nothing
// was changed, or the author lets it go, or saves it. An edit in progress
// is work too: its control is left first, which writes it as leaving it by
// hand would; when the author cancels, the focus goes back to it.
bool TMainWin::mayDiscardWork()
{
    const QPointer<QWidget> editing = leaveEditInProgress();
    if (!b.modified)
        return true;
    const int answer = askToSave();
    if (answer == QMessageBox::Cancel && editing)
        editing->setFocus();
    return answer == QMessageBox::Discard || (answer == QMessageBox::Save && N4Click());
}

// The focused control is left, which writes an edit in progress as leaving
// it by hand would; the control is returned, to be focused again.
QPointer<QWidget> TMainWin::leaveEditInProgress()
{
    const QPointer<QWidget> editing = QApplication::focusWidget();
    b.items->Items->commitOpenEdit();
    if (editing)
        editing->clearFocus();
    return editing;
}

// Vocabulary words are written to their files only by "Применить": the
// builder does not close over words the author has typed without asking.
bool TMainWin::mayDiscardVocabularyEdits()
{
    if (!b.vocabulary->hasUnwrittenEdits())
        return true;
    const int answer = askToApplyVocabulary();
    return answer == QMessageBox::Discard || (answer == QMessageBox::Apply && b.vocabulary->writeVocabulary());
}

void TMainWin::closeEvent(QCloseEvent *event)
{
    if (!mayDiscardWork() || !mayDiscardVocabularyEdits()) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

void TMainWin::N17Click()
{
    b.help->show();
    b.help->raise();
    b.help->activateWindow();
}

void TMainWin::N14Click()
{
    b.about->show();
    b.about->raise();
    b.about->activateWindow();
}

void TMainWin::FormKeyPress(int key)
{
    if (key == 27)
        close();
}

// Esc that closes an in-place edit or an open list does only that.
bool TMainWin::endsInPlace(QObject *watched) const
{
    // The menu bar, left with Esc after a menu closed, ends its own keyboard mode.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget() || qobject_cast<QMenuBar *>(watched))
        return true;
    for (QObject *o = watched; o; o = o->parent())
        if (qobject_cast<QAbstractItemView *>(o) && o != watched)
            return true;
    return false;
}

// Where no window manager hands the keyboard back when a dialog closes (a
// bare X server), the window that opened it would stay inactive: its editors
// would get no focus-out, so their edits would not be written, while keys
// still reach it. That window is activated anew.
void TMainWin::reactivateAfterDialog(QObject *watched)
{
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (!dialog || !dialog->isModal() || !dialog->parentWidget())
        return;
    QWidget *opener = dialog->parentWidget()->window();
    if (opener->isVisible())
        opener->activateWindow();
}

// Shift+F10 opens the context menu of the focused control, as the Menu key
// does: many keyboards have no Menu key.
bool TMainWin::opensContextMenu(const QKeyEvent &key, QObject *watched)
{
    QWidget *focus = QApplication::focusWidget();
    if (key.key() != Qt::Key_F10 || key.modifiers() != Qt::ShiftModifier || watched != focus || focus->window() != this)
        return false;
    QPoint at = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    if (!focus->rect().contains(at))
        at = focus->rect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at));
    QCoreApplication::sendEvent(focus, &menu);
    return true;
}

// Key preview: Esc in the main window or a tool window docked in it. Every
// dialog's closing gives the keyboard back to the window that opened it.
// F6 and Shift+F6 in a tool window taken out of the frame: the frame's own
// shortcuts reach only what it holds.
bool TMainWin::movesOnFromFloatingWindow(const QKeyEvent &key, QObject *watched)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (key.key() != Qt::Key_F6 || (key.modifiers() & ~Qt::ShiftModifier) || !widget ||
        !dockedWindows().contains(qobject_cast<QDockWidget *>(widget->window())))
        return false;
    focusToolWindow(key.modifiers() & Qt::ShiftModifier ? -1 : 1);
    return true;
}

bool TMainWin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide)
        reactivateAfterDialog(watched);
    if (event->type() == QEvent::KeyPress && opensContextMenu(*static_cast<QKeyEvent *>(event), watched))
        return true;
    if (event->type() == QEvent::KeyPress && movesOnFromFloatingWindow(*static_cast<QKeyEvent *>(event), watched))
        return true;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->isWidgetType() && widget->window() == this && !endsInPlace(watched)) {
            FormKeyPress(27);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
