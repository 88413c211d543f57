#include "shell/console.h"

#include "shell/lua50.h"
#include "shell/text.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

bool consoleStyle(int kind, ConsoleStyle *style)
{
    switch (kind) {
    case Command:
        *style = {true, 0, 0, 0};
        return true;
    case Print:
        *style = {false, 0, 0, 0};
        return true;
    case Error:
        *style = {false, 255, 0, 0};
        return true;
    case Phrase:
        *style = {true, 0, 128, 0};
        return true;
    default:
        return false;
    }
}

TConsoleWin::TConsoleWin(Builder &builder, QWidget *parent) : QDockWidget(parent), b(builder)
{
    setObjectName(QStringLiteral("ConsoleWin"));
    setWindowTitle(QStringLiteral("Консоль"));
    resize(609, 456);

    auto *body = new QWidget(this);
    Output = new QPlainTextEdit(body);
    Output->setObjectName(QStringLiteral("Output"));
    Output->setAccessibleName(QStringLiteral("Журнал консоли"));
    Output->setReadOnly(true);
    Output->setUndoRedoEnabled(false);
    Output->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    Input = new QComboBox(body);
    Input->setObjectName(QStringLiteral("Input"));
    Input->setAccessibleName(QStringLiteral("Строка ввода консоли"));
    Input->setEditable(true);
    Input->setInsertPolicy(QComboBox::NoInsert);
    Input->setCompleter(nullptr); // a line runs as typed, never finished from the history
    Input->setFont(QFont(QStringLiteral("MS Sans Serif"), 10));
    Input->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    Parsing = new QToolButton(body);
    Parsing->setObjectName(QStringLiteral("Parsing"));
    Parsing->setAccessibleName(QStringLiteral("Парсить"));
    Parsing->setAccessibleDescription(QStringLiteral("Строки уходят парсеру игры, а не в Lua"));
    Parsing->setText(QStringLiteral("Парсить"));
    Parsing->setCheckable(true);
    connect(Parsing, &QToolButton::clicked, this, [this] { parsingHeldByCtrl_ = false; }); // a lasting mode

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Input);
    bottom->addWidget(Parsing);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(Output);
    layout->addLayout(bottom);
    setWidget(body);
    setTabOrder(Input, Parsing);

    // Real keys reach the combo box, which hands them to its line directly;
    // keys sent to the line itself pass the line's filter.
    Input->installEventFilter(this);
    Input->lineEdit()->installEventFilter(this);
    end_ = QTextCursor(Output->document());
    format_ = end_.charFormat();
    Output->moveCursor(QTextCursor::End);
    b.host.setChunkHooks([this] { beginBatch(); }, [this] { endBatch(); });
}

void TConsoleWin::ConsoleWrite(const std::string &text, int kind)
{
    // Only this cursor writes into the read-only output, so it stays at the end.
    ConsoleStyle style;
    if (!consoleStyle(kind, &style))
        return;
    QTextCharFormat format = format_;
    format.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
    format.setForeground(QColor(style.red, style.green, style.blue));
    // One edit: the view lays the new line out once, not once per step.
    end_.beginEditBlock();
    if (empty_)
        end_.setBlockCharFormat(format);
    else
        end_.insertBlock(QTextBlockFormat(), format);
    empty_ = false;
    end_.insertText(fromCp1251(text), format);
    end_.endEditBlock();
    format_ = format;
    if (!batching_)
        OutputChange();
}

void TConsoleWin::OutputChange()
{
    // The view's caret stays at the end by itself as lines are appended (it
    // is cheaper to leave it there than to set it anew); a caret the user has
    // moved, or a selection, is put back to the end first.
    const QTextCursor caret = Output->textCursor();
    if (caret.position() != end_.position() || caret.hasSelection())
        Output->setTextCursor(end_); // which also scrolls it into view
    else                             // the caret is on the last line: showing the end shows it
        Output->verticalScrollBar()->setValue(Output->verticalScrollBar()->maximum());
}

// Output written while a chunk runs is laid out once, when it ends: a chatty
// script costs no more per line at the end of a long run than at its start.
void TConsoleWin::beginBatch()
{
    batching_ = true;
    end_.beginEditBlock();
}

void TConsoleWin::endBatch()
{
    end_.endEditBlock();
    batching_ = false;
    OutputChange();
}

void TConsoleWin::FormShow()
{
    if (shown_)
        return;
    shown_ = true;
    ConsoleWrite("dofile 'startup.lua'", Command);
    b.RunLua("dofile 'startup.lua'");
}

// The window given the focus (F6) hands it to the input line. A focus proxy
// would do that too, but Tab into the window would then jump past the output.
void TConsoleWin::focusInEvent(QFocusEvent *event)
{
    QDockWidget::focusInEvent(event);
    Input->setFocus(event->reason());
}

bool TConsoleWin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && !(key->modifiers() & Qt::AltModifier)) {
            recallHistory(key->key() == Qt::Key_Up);
            return true;
        }
        InputKeyDown(key->key(), key->modifiers());
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return true;
    } else if (event->type() == QEvent::KeyRelease) {
        InputKeyUp(static_cast<QKeyEvent *>(event)->key());
    } else if (event->type() == QEvent::FocusIn) {
        releaseLostCtrl();
    }
    return QDockWidget::eventFilter(watched, event);
}

// Up goes back to older lines and Down forward to newer ones, as in a shell;
// past the newest line the input is empty again. Alt+Down still opens the list.
void TConsoleWin::recallHistory(bool older)
{
    const int index = Input->currentIndex() + (older ? 1 : -1);
    if (index >= Input->count())
        return;
    Input->setCurrentIndex(std::max(index, -1));
    if (index < 0)
        Input->clearEditText();
}

// Ctrl+S or Ctrl+O from the input opens a dialog, which takes the release
// of Ctrl: a parse mode that Ctrl turned on would stay on, and the next
// statement would go to the parser. Back in the input, it ends.
void TConsoleWin::releaseLostCtrl()
{
    if (parsingHeldByCtrl_ && !(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier)) {
        Parsing->setChecked(false);
        parsingHeldByCtrl_ = false;
    }
}

void TConsoleWin::InputKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Control) {
        parsingHeldByCtrl_ = !Parsing->isChecked() || parsingHeldByCtrl_;
        Parsing->setChecked(true);
        return;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    const QString line = Input->currentText();
    const std::string text = b.authorText(line);
    if (Parsing->isChecked() || (modifiers & Qt::ControlModifier)) {
        b.markModified();
        ConsoleWrite(text, Phrase);
        b.RunLua("parse (" + luaLongString(text) + ")");
    } else {
        b.echoAndRun(text);
    }
    Input->insertItem(0, line);
    Input->setCurrentIndex(-1);
    Input->clearEditText();
}

void TConsoleWin::InputKeyUp(int key)
{
    if (key != Qt::Key_Control)
        return;
    Parsing->setChecked(false);
    parsingHeldByCtrl_ = false;
}
