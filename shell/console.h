// The console: the log of every statement run on the author's behalf, what
// the game prints, and a command line for Lua statements or phrases.
#pragma once

#include "shell/builder.h"

#include <QDockWidget>
#include <QTextCursor>

class QComboBox;
class QPlainTextEdit;
class QToolButton;

class TConsoleWin : public QDockWidget {
    Q_OBJECT
public:
    TConsoleWin(Builder &builder, QWidget *parent);

    // Appends one line (CP1251) in the style of `kind`; other kinds append nothing.
    void ConsoleWrite(const std::string &text, int kind);
    // The first showing runs startup.lua; later showings run nothing.
    void FormShow();

    QPlainTextEdit *Output;
    QComboBox *Input;
    QToolButton *Parsing;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void InputKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void InputKeyUp(int key);
    void recallHistory(bool older);
    void releaseLostCtrl();
    void OutputChange();
    void beginBatch();
    void endBatch();

    Builder &b;
    QTextCursor end_;
    QTextCharFormat format_; // the format at the end, where only end_ writes
    bool empty_ = true;
    bool batching_ = false;
    bool shown_ = false;
    bool parsingHeldByCtrl_ = false; // the parse mode lasts only while Ctrl is down
};

// The bold flag and colour of a console line kind; false for other kinds.
struct ConsoleStyle {
    bool bold;
    int red, green, blue;
};
bool consoleStyle(int kind, ConsoleStyle *style);
