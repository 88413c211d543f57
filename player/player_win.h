// The player's window: the game's styled output, an input line with history
// and the game menu.
#pragma once

#include "player/game.h"
#include "player/history.h"

#include <QApplication>
#include <QMainWindow>
#include <QTextCharFormat>

#include <memory>

class QAction;
class QLineEdit;
class QTextEdit;

class TPlayerWin : public QMainWindow
{
    Q_OBJECT
public:
    TPlayerWin();
    ~TPlayerWin() override;

    // Starts the game in `path` afresh in a new state; its output replaces the old.
    void openGame(const QString &path);
    // Enter in the input line: the line goes to the game's parse.
    void InputReturn();
    void OpenGameClick();
    void SaveGameClick();
    void LoadGameClick();
    void QuitClick();
    // Save and restore with a file chosen by the caller (the menu asks for it);
    // a line says so when the game's save or load succeeded.
    void saveGame(const QString &path);
    void loadGame(const QString &path);

    QTextEdit *Output;
    QLineEdit *Input;
    QAction *OpenGame, *SaveGame, *LoadGame, *Quit;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createMenu();
    void appendLine(const OutputLine &line);
    // A line of the player's own, in the plain style.
    void appendPlayerLine(const QString &text);
    void showEnd();
    void enableGameActions();

    std::unique_ptr<PlayerGame> game_;
    InputHistory history_;
    bool outputEmpty_ = true;
    // Where the dialogs start: the folder of the game being played, and of
    // the last save saved or restored (the game's until there is one).
    QString gameFolder_, saveFolder_;
};

// The character format of an output line: an Error line is regular red, a
// Phrase line bold green, a Print line in the style the game set.
QTextCharFormat outputCharFormat(const OutputLine &line);
// The paragraph alignment of a style.
Qt::Alignment outputAlignment(const TextStyle &style);
