#include "shell/console.h"

#include "shell/lua50.h"
#include "shell/text.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TConsoleWin::TConsoleWin(Builder &builder, QWidget *parent) : QDockWidget(parent), b(builder)
{
    setObjectName(QStringLiteral("ConsoleWin"));
    setWindowTitle(QStringLiteral("Консоль"));
    resize(609, 456);

    auto *body = new QWidget(this);
    Output = new TConsoleOutput(body);
    Output->setObjectName(QStringLiteral("Output"));
    Output->setAccessibleName(QStringLiteral("Журнал консоли"));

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
}

void TConsoleWin::ConsoleWrite(const std::string &text, int kind)
{
    ConsoleStyle style;
    if (!consoleStyle(kind, &style))
        return;
    for (const QString &line : consoleTextLines(fromCp1251(text)))
        Output->appendLine(line, style);
    OutputChange();
}

// The caret goes back to the end, wherever the author had put it, and the
// newest line comes into view.
void TConsoleWin::OutputChange()
{
    Output->setCaret(Output->textLength());
    Output->scrollToEnd();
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
