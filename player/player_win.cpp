/*
 * Puts a game's output on screen as styled paragraphs and sends it the lines typed below. Input
 * goes from InputReturn through the history to the game's play, and printed lines come back
 * through the callback given to PlayerGame, which appends each as a paragraph. The menu handlers
 * only ask for a file name; openGame, saveGame and loadGame do the work and need no dialog. The
 * text crosses to the game in Windows-1251, so it is converted on the way in and on the way out. A
 * method that prints calls showEnd last, since appending does not scroll.
 */
#include "player/player_win.h"

#include "shell/menu_item.h"
#include "shell/text.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

#include <vector>

TPlayerWin::TPlayerWin()
{
    setWindowTitle(QStringLiteral("Talemill: игра"));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    Output = new QTextEdit(central);
    Output->setObjectName(QStringLiteral("Output"));
    Output->setAccessibleName(QStringLiteral("Текст игры"));
    Output->setReadOnly(true);
    // Set after setReadOnly, which puts flags of its own in place. Keyboard selection lets the
    // text be read and copied without a mouse.
    Output->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Input = new QLineEdit(central);
    Input->setObjectName(QStringLiteral("Input"));
    Input->setAccessibleName(QStringLiteral("Ваша команда"));
    Input->installEventFilter(this);
    layout->addWidget(Output);
    layout->addWidget(Input);
    setCentralWidget(central);
    // Needs Output and Input to exist: it ends in enableGameActions, which sets the state of both.
    createMenu();
    connect(Input, &QLineEdit::returnPressed, this, &TPlayerWin::InputReturn);
    resize(800, 600);
    Input->setFocus();
}

TPlayerWin::~TPlayerWin() = default;

void TPlayerWin::createMenu()
{
    menuBar()->setAccessibleName(QStringLiteral("Главное меню"));
    QMenu *menu = menuBar()->addMenu(QStringLiteral("&Игра"));
    menu->setObjectName(QStringLiteral("GameMenu"));
    OpenGame = addMenuItem(menu, "OpenGame", QStringLiteral("&Открыть игру…"), QKeySequence::Open,
                           [this] { OpenGameClick(); });
    SaveGame =
        addMenuItem(menu, "SaveGame", QStringLiteral("&Сохранить…"), QKeySequence::Save, [this] { SaveGameClick(); });
    LoadGame = addMenuItem(menu, "LoadGame", QStringLiteral("&Восстановить…"), QKeySequence(Qt::CTRL | Qt::Key_R),
                           [this] { LoadGameClick(); });
    menu->addSeparator();
    Quit = addMenuItem(menu, "Quit", QStringLiteral("В&ыход"), QKeySequence::Quit, [this] { QuitClick(); });
    enableGameActions();
}

void TPlayerWin::QuitClick()
{
    close();
}

// Phrases, save and restore need a game that was loaded.
void TPlayerWin::enableGameActions()
{
    // A game that failed to load can stay in game_ when there was none to keep, so a non-null
    // pointer alone does not mean that one is being played.
    const bool playing = game_ && !game_->loadFailed();
    SaveGame->setEnabled(playing);
    LoadGame->setEnabled(playing);
    Input->setEnabled(playing);
    // The hint is a description too: a screen reader does not read a placeholder.
    const QString hint = playing ? QString() : QStringLiteral("Откройте игру: меню «Игра» → «Открыть игру…» (Ctrl+O).");
    Output->setPlaceholderText(hint);
    Output->setAccessibleDescription(hint);
    if (playing)
        Input->setFocus();
}

void TPlayerWin::openGame(const QString &path)
{
    // The new game's first lines wait until it is known to be a game: a file
    // that is none leaves the game being played, and its text, as they were.
    auto game = std::make_unique<PlayerGame>([this](const OutputLine &line) { appendLine(line); });
    // The lines printed while opening are returned here instead of going to the callback, so
    // nothing has touched the window when the choice below is made.
    const std::vector<OutputLine> opening = game->openHeld(QFile::encodeName(path).toStdString());
    // With game A running, a bad file gives true: A, its text and the title stay, and the new
    // object dies at the end of this method. With no game, or only a failed one, it gives false
    // and the failed game takes the window over.
    const bool keepPlaying = game->loadFailed() && game_ && !game_->loadFailed();
    if (!keepPlaying) {
        Output->clear();
        outputEmpty_ = true;
        game_ = std::move(game);
        setWindowTitle(QStringLiteral("Talemill: ") + QFileInfo(path).fileName());
        // The local pointer is null after the move, so game_ is asked from here on. The folders
        // follow only a game that loaded; a failed file leaves the dialogs where they were.
        if (!game_->loadFailed())
            gameFolder_ = saveFolder_ = QFileInfo(path).absolutePath();
        if (!game_->notice().empty())
            appendLine(OutputLine{game_->notice(), Error, TextStyle{}});
    }
    // Runs in both cases: for a kept game these lines tell, below its text, why the other file was
    // refused.
    for (const OutputLine &line : opening)
        appendLine(line);
    enableGameActions();
    showEnd();
}

void TPlayerWin::InputReturn()
{
    // The line is taken and the field cleared before the game runs. A blank line is no turn, but
    // it is still offered to the history; any other goes to the game with its outer spaces.
    const QString line = Input->text();
    history_.add(line);
    Input->clear();
    if (!game_ || line.trimmed().isEmpty())
        return;
    game_->play(toCp1251(line));
    showEnd();
}

void TPlayerWin::OpenGameClick()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Открыть игру"), gameFolder_,
                                                      QStringLiteral("Игры (*.lua);;Все файлы (*)"));
    // A cancelled dialog returns an empty path, and nothing changes; the save and restore dialogs
    // below work the same way.
    if (!path.isEmpty())
        openGame(path);
}

void TPlayerWin::SaveGameClick()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить игру"), saveFolder_);
    if (!path.isEmpty())
        saveGame(path);
}

void TPlayerWin::LoadGameClick()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Восстановить игру"), saveFolder_);
    if (!path.isEmpty())
        loadGame(path);
}

void TPlayerWin::saveGame(const QString &path)
{
    if (!game_)
        return;
    // The path is passed in the file system's encoding, not in the game's code page. Only a
    // successful save moves the folder where the next dialog starts.
    if (game_->save(QFile::encodeName(path).toStdString())) {
        appendPlayerLine(QStringLiteral("Игра сохранена: ") + path);
        saveFolder_ = QFileInfo(path).absolutePath();
    }
    showEnd();
}

void TPlayerWin::loadGame(const QString &path)
{
    if (!game_)
        return;
    if (game_->restore(QFile::encodeName(path).toStdString())) {
        appendPlayerLine(QStringLiteral("Игра восстановлена: ") + path);
        saveFolder_ = QFileInfo(path).absolutePath();
    }
    showEnd();
}

bool TPlayerWin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Input && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // The unfinished text goes along to the history with either key. Returning true keeps
            // the key from the line edit; other keys and events take the usual way.
            Input->setText(key == Qt::Key_Up ? history_.older(Input->text()) : history_.newer(Input->text()));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TPlayerWin::appendLine(const OutputLine &line)
{
    // A cursor of its own writes at the end wherever the reader's caret or selection stands.
    QTextCursor cursor(Output->document());
    cursor.movePosition(QTextCursor::End);
    // A cleared document already holds one empty paragraph, which the first line fills. The flag
    // is needed because the text cannot tell: after a first line that is empty the document still
    // looks empty, yet the second line must start a new paragraph.
    if (!outputEmpty_)
        cursor.insertBlock();
    outputEmpty_ = false;
    // A new block inherits the format of the one before, so it is set for every line; otherwise an
    // error after a centred line would be centred too.
    QTextBlockFormat block;
    block.setAlignment(line.kind == Print ? outputAlignment(line.style) : Qt::AlignLeft);
    cursor.setBlockFormat(block);
    const QString text = fromCp1251(line.text);
    cursor.insertText(line.kind == Phrase ? QStringLiteral("> ") + text : text, outputCharFormat(line));
}

void TPlayerWin::appendPlayerLine(const QString &text)
{
    // Encoded only because appendLine decodes what it is given, as it does for the game's own
    // lines.
    appendLine(OutputLine{toCp1251(text), Print, TextStyle{}});
}

void TPlayerWin::showEnd()
{
    Output->moveCursor(QTextCursor::End);
    Output->ensureCursorVisible();
}

QTextCharFormat outputCharFormat(const OutputLine &line)
{
    QTextCharFormat format;
    if (line.kind == Error) {
        format.setForeground(QColor(255, 0, 0));
        return format;
    }
    if (line.kind == Phrase) {
        format.setForeground(QColor(0, 128, 0));
        format.setFontWeight(QFont::Bold);
        return format;
    }
    const TextStyle &style = line.style;
    format.setForeground(QColor(style.red, style.green, style.blue));
    format.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style.italic);
    format.setFontUnderline(style.underline);
    // A size of zero or less sets none, and the text keeps the default font size; Qt wants a point
    // size above zero.
    if (style.size > 0)
        format.setFontPointSize(style.size);
    return format;
}

Qt::Alignment outputAlignment(const TextStyle &style)
{
    // Centring wins when a style asks for both centre and right.
    if (style.center)
        return Qt::AlignHCenter;
    return style.right ? Qt::AlignRight : Qt::AlignLeft;
}
