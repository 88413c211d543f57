// The console: the log of every statement run on the author's behalf, what
// the game prints, and a command line for Lua statements or phrases.
#pragma once

#include "shell/builder.h"
#include "shell/console_output.h"

#include <QDockWidget>

class QComboBox;
class QToolButton;

class TConsoleWin : public QDockWidget {
    Q_OBJECT
public:
    TConsoleWin(Builder &builder, QWidget *parent);

    // Appends the text (CP1251) in the style of `kind`, cut into lines at its
    // line breaks, and shows the end; other kinds append nothing.
    void ConsoleWrite(const std::string &text, int kind);
    // The first showing runs startup.lua; later showings run nothing.
    void FormShow();

    TConsoleOutput *Output;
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

    Builder &b;
    bool shown_ = false;
    bool parsingHeldByCtrl_ = false; // the parse mode lasts only while Ctrl is down
};
