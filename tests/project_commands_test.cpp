/*
 * Drives the main window's commands (N1Click opens, N4Click saves, N8Click saves as, N7Click
 * compiles, N13Click starts a new project, N5Click exits) and checks what they leave in Lua, the
 * object tree, the console and on disk. No dialog appears for a window passed to answer(): its
 * hooks take their replies from fixture fields, so a test sets saveAs, openPath or exitAnswer
 * first and calls the command after. Replies stay in force until changed, while questions and
 * errors add up until a test resets them. Console checks see what was printed after the last
 * markConsole(), which therefore comes just before the command under test.
 */
#include "tests/builder_fixture.h"

#include "errors/errors.h"
#include "objects/items_tree.h"
#include "properties/properties.h"
#include "shell/main.h"
#include "shell/project.h"
#include "shell/text.h"
#include "vocabulary/vocabulary.h"
#include "vocabulary/word_grid_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

// Gives an empty array both for an empty file and for one that cannot be opened. Tests that need
// the difference check first that the result is not empty, or ask QFile::exists.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stands in for the person at the dialogs. The hooks are lambdas that hold this fixture and read
// its fields when called, so changing a field changes the next reply without installing the hooks
// again.
class ProjectCommandsTest : public BuilderFixture {
protected:
    void SetUp() override
    {
        // The base class sets up first, because answer() then writes its hooks into the window
        // that mainWin() returns.
        BuilderFixture::SetUp();
        answer(mainWin());
    }
    // Dialog answers for a builder's main window.
    void answer(TMainWin &main)
    {
        // An empty string from either file hook means that the dialog was cancelled; a cleared
        // saveAs or openPath is how a test cancels.
        main.chooseSaveFile = [this] { return saveAs; };
        main.chooseOpenFile = [this] { return openPath; };
        // The window is captured by reference, which holds because the hook is stored in that same
        // window. The title is taken while the error is being shown, so a test can tell a title
        // changed too early from one changed afterwards.
        main.showError = [this, &main](const QString &text) {
            errors << text;
            titlesAtErrors << main.windowTitle();
        };
        main.askToSave = [this] {
            ++questions;
            return exitAnswer;
        };
    }
    // Makes a world with one of each kind of value a save has to carry: Cyrillic text, a fraction,
    // a boolean, a nested list of mixed types, a reference to another object (home = room), method
    // texts with quotes in them and a changed parser message.
    void buildSampleWorld()
    {
        // The pieces join into a single Lua line with no line breaks, so the semicolons between
        // statements keep them apart. The constructor is only stored as text here; desk.data.n
        // stays unset until something calls it.
        lua(QStringLiteral(
            "world:create ('room', 'комната'); room:create ('desk', 'деревянный стол'); player:moveto (room);"
            "room:create ('apple', 'красное яблоко'); player:add (desk);"
            "desk.ide_data = {look = 'print \"Стол.\"', hooks = 'return true', constructor = 'self.data.n = 1'};"
            "apple.data = {colour = 'красный', weight = 2.5, seeds = {1, 2, 'три'}, fresh = true, home = room};"
            "PARSE_ERROR [5] = 'Здесь нет ничего похожего.'; dofile 'postload.lua'; update_items ()"));
    }
    QString saveAs, openPath;
    QStringList errors, titlesAtErrors;
    int questions = 0;
    // Cancel is the default, so a question that a test did not expect stops the command instead of
    // letting it go on.
    int exitAnswer = QMessageBox::Cancel;
};

// A round trip: save from the first builder, open in a second one, save again and compare the
// bytes. Values are also read back from Lua in between, since two equal files alone would not show
// that the data had been loaded.
TEST_F(ProjectCommandsTest, SaveOpenAndSaveAgainGiveTheSameProject)
{
    buildSampleWorld();
    saveAs = inFolder(QStringLiteral("game.tlm"));
    markConsole();
    EXPECT_TRUE(mainWin().N4Click()); // nothing chosen yet: Save As
    const QByteArray first = readAll(saveAs);
    ASSERT_FALSE(first.isEmpty());
    // Pins the CRLF line ends and the clearing of world.items that comes before the first object.
    // The prefix stops at the opening quote of the caption, so it does not depend on how the
    // Cyrillic is encoded.
    EXPECT_TRUE(first.startsWith("world.items = {}\r\nworld:create (\"room\", \""));
    EXPECT_EQ(mainWin().windowTitle(), QStringLiteral("IF builder 'Talemill' - ") + saveAs);
    int checks = 0;
    for (const ConsoleLine &line : consoleLinesSinceMark())
        checks += line.text == QStringLiteral("world:check()");
    EXPECT_EQ(checks, 2); // Save and Save As each refresh first

    // A fresh builder opens it and saves it again.
    std::unique_ptr<TMainWin> second = TMainWin::create();
    // The second window gets the same hooks and so shares the fields with the first: an error in
    // either one lands in the same list, which is checked at the end.
    answer(*second);
    second->builder().host.setProgramFolder(folder().toStdString() + "/");
    second->show();
    openPath = saveAs;
    second->N1Click();
    Builder &b2 = second->builder();
    // Lua lists count from 1, so seeds[3] is the string after the numbers 1 and 2. LuaValueText
    // gives Cyrillic as cp1251 bytes, hence the conversion before comparing.
    EXPECT_EQ(fromCp1251(b2.host.LuaValueText("apple.data.seeds[3]")), QStringLiteral("три"));
    // Reading uid through home shows that the reference came back as an object; a plain string
    // "room" would have no such field.
    EXPECT_EQ(b2.host.LuaValueText("apple.data.home.uid"), "room");
    EXPECT_EQ(b2.host.LuaValueText("desk.parent.uid"), "room");
    EXPECT_EQ(fromCp1251(b2.host.LuaValueText("PARSE_ERROR [5]")), QStringLiteral("Здесь нет ничего похожего."));
    // Opening a project must not run the constructors it holds: n is empty after the load and
    // becomes 1 only with the explicit call below.
    EXPECT_EQ(b2.host.LuaValueText("desk.data.n"), "");
    b2.RunLua("desk:constructor ()");
    EXPECT_EQ(b2.host.LuaValueText("desk.data.n"), "1");
    saveAs = inFolder(QStringLiteral("again.tlm"));
    // The constructor call has added n = 1 to the desk's data. It is taken out again, or the
    // second file would hold a field that the first lacks and the byte comparison would fail.
    b2.RunLua("desk.data.n = nil");
    EXPECT_TRUE(second->N8Click());
    EXPECT_EQ(readAll(saveAs), first);
    b2.modified = false;
    // Destroyed here and not at the end of the scope, so that an error shown while the window goes
    // down is still counted by the check below.
    second.reset();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ProjectCommandsTest, AFailedSaveSaysWhyAndChangesNothing)
{
    // The parent folders do not exist, so the file cannot be created. The two checks on the
    // message pin its start and its reason and leave the part between them open.
    saveAs = inFolder(QStringLiteral("no/such/folder/game.tlm"));
    EXPECT_FALSE(mainWin().N8Click());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Не удалось записать проект"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral(": нет такого файла или папки"))) << errors[0].toStdString();
    // The path and the title change only after a successful write; here both must still be what
    // they were before the command.
    EXPECT_EQ(b().host.ProjectPath, "test.tlm");
    EXPECT_EQ(mainWin().windowTitle(), QStringLiteral("IF builder 'Talemill'"));
}

// Open and Save As start in the project's folder once the project has one,
// not in the program's, which is the current folder.
TEST_F(ProjectCommandsTest, FileDialogsStartInTheProjectsFolder)
{
    std::unique_ptr<TMainWin> own = TMainWin::create(); // with its real dialogs
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral("мои игры")));
    const QString projects = inFolder(QStringLiteral("мои игры"));
    // ProjectPath holds the bytes of the file name as the system stores them, not UTF-16 text, so
    // the Cyrillic folder goes through encodeName. Only the folder exists; game.tlm itself is not
    // needed.
    own->builder().host.ProjectPath = QFile::encodeName(projects + QStringLiteral("/game.tlm")).toStdString();
    // Goes through the two hooks by pointer to member, so the same steps check Open and Save As.
    for (std::function<QString()> TMainWin::*choose : {&TMainWin::chooseOpenFile, &TMainWin::chooseSaveFile}) {
        QString shown;
        // The dialog blocks inside the call below and runs its own event loop, so the timer has to
        // be set beforehand. It fires in that loop, notes the folder and rejects the dialog;
        // without the reject the call would not return.
        QTimer::singleShot(0, [&shown] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                shown = dialog->directory().absolutePath();
                dialog->reject();
            }
        });
        // A rejected dialog gives an empty path. If no QFileDialog was found, shown stays empty
        // and the next check fails.
        EXPECT_TRUE(((*own).*choose)().isEmpty());
        EXPECT_EQ(shown, projects);
    }
}

// New and Open leave the focused control to write an edit in it before they
// ask; the keyboard then goes on in the tree, which shows the new world, or
// where it was when the dialog is cancelled.
TEST_F(ProjectCommandsTest, NewAndOpenLeaveTheKeyboardInTheTree)
{
    buildSampleWorld();
    saveAs = inFolder(QStringLiteral("focus.tlm"));
    // This save makes focus.tlm, the file that the first two cases open.
    ASSERT_TRUE(mainWin().N8Click());
    mainWin().show();
    mainWin().activateWindow();
    // QApplication::focusWidget() reports a widget only in an active window, so the focus checks
    // would mean nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWin()));
    // Each case names the control focused before Open and the one expected after it. Only the
    // cancelled dialog gives the focus back to the vocabulary; a project that opens moves it to
    // the tree.
    const struct {
        const char *name;
        QString open; // empty: the dialog is cancelled
        QWidget *focusedBefore, *focusedAfter;
    } cases[] = {
        {"Open", saveAs, b().items->Items, b().items->Items},
        {"OpenFromTheVocabulary", saveAs, b().vocabulary->Vocabulary, b().items->Items},
        {"OpenCancelled", QString(), b().vocabulary->Vocabulary, b().vocabulary->Vocabulary},
    };
    for (const auto &c : cases) {
        c.focusedBefore->setFocus();
        openPath = c.open;
        mainWin().N1Click();
        EXPECT_EQ(QApplication::focusWidget(), c.focusedAfter) << c.name;
    }
    // New has no file dialog to cancel, so it gets the one check: from the vocabulary to the tree.
    b().vocabulary->Vocabulary->setFocus();
    mainWin().N13Click();
    EXPECT_EQ(QApplication::focusWidget(), b().items->Items);
}

TEST_F(ProjectCommandsTest, CancelledSaveAsWritesNothing)
{
    saveAs.clear();
    EXPECT_FALSE(mainWin().N8Click());
    EXPECT_EQ(b().host.ProjectPath, "test.tlm");
    // test.tlm is the path the project already has. A cancelled dialog must not fall back to
    // writing there.
    EXPECT_FALSE(QFile::exists(inFolder(QStringLiteral("test.tlm"))));
}

TEST_F(ProjectCommandsTest, OpenReadsAUtf8ProjectAndReportsAMissingFile)
{
    const QString path = inFolder(QStringLiteral("utf8.tlm"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text is UTF-8 with bare LF line ends, unlike the CRLF that a save writes. Reading
    // room.name back as Cyrillic shows that the encoding was recognised.
    file.write(QStringLiteral("world.items = {}\nworld:create (\"room\", \"комната\")\nworld:create (\"player\", \"\")\n"
                              "update_items()\n")
                   .toUtf8());
    // Closed before Open runs, so that the buffered bytes are on disk when the builder reads them.
    file.close();
    openPath = path;
    mainWin().N1Click();
    EXPECT_EQ(luaText(QStringLiteral("room.name")), QStringLiteral("комната"));
    EXPECT_EQ(mainWin().windowTitle(), QStringLiteral("IF builder 'Talemill' - ") + path);

    openPath = inFolder(QStringLiteral("missing.tlm"));
    mainWin().N1Click();
    // Exactly one error after both commands also proves that opening the UTF-8 file raised none.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Не удалось открыть проект")));
}

// A file that does not open (missing, or not Lua) leaves the world and the
// project's path as they were, so Save writes the project, not over that file.
TEST_F(ProjectCommandsTest, AFileThatDoesNotOpenLeavesTheProjectWhereItWas)
{
    saveAs = inFolder(QStringLiteral("mine.tlm"));
    lua(QStringLiteral("world:create ('room', 'комната'); update_items ()"));
    // Gives the project a name of its own, so that the loop can tell whether a failed Open moved
    // the path away from mine.tlm.
    ASSERT_TRUE(mainWin().N4Click());
    const QString title = mainWin().windowTitle();
    const struct {
        const char *name;
        bool exists;
        // The binary case gives its length, 10, because its zero bytes would otherwise end the
        // array early. Its literal is split after \x7f because a hex escape takes in every hex
        // digit that follows, and E is one.
        QByteArray bytes;
    } cases[] = {{"missing.tlm", false, {}},
                 {"empty.tlm", true, {}},
                 {"notes.tlm", true, QStringLiteral("Это не проект, а просто текст.\n").toUtf8()},
                 {"binary.tlm", true,
                  QByteArray("\x7f"
                             "ELF\x02\x01\x01\0\0\0",
                             10)},
                 // A compiled game is Lua, but running it would replace the world with the game's.
                 {"game.tlm", true, "-- A Talemill game: run it in talemill-player\nroom = nil\n"}};
    for (const auto &c : cases) {
        openPath = inFolder(QString::fromLatin1(c.name));
        // The missing case skips this block. For the others the QFile goes out of scope at the
        // closing brace, which writes the bytes out before N1Click reads them.
        if (c.exists) {
            QFile file(openPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        errors.clear();
        titlesAtErrors.clear();
        mainWin().N1Click();
        EXPECT_EQ(errors.size(), 1) << c.name;
        // Compares the titles recorded inside showError: one error, shown while the old title
        // still stood.
        EXPECT_EQ(titlesAtErrors, QStringList{title}) << c.name << ": the title names the file only once it is open";
        EXPECT_EQ(mainWin().windowTitle(), title) << c.name;
        EXPECT_EQ(luaText(QStringLiteral("room.name")), QStringLiteral("комната")) << c.name;
        // Saving straight after the failed Open is the real test of the path: if it had moved,
        // this save would overwrite the file that did not open.
        ASSERT_TRUE(mainWin().N4Click()) << c.name;
        EXPECT_EQ(readAll(openPath), c.bytes) << c.name;
        EXPECT_TRUE(readAll(saveAs).contains("room")) << c.name;
    }
}

// A project whose text stops on an error has made part of its world: the
// tree shows that part, the author is told, and the file is not the
// project's any more, so that a save asks where to write it and the file,
// or the project opened before, is never written over with the part.
TEST_F(ProjectCommandsTest, AProjectThatStopsHalfwayIsShownAndLeftWithoutAName)
{
    saveAs = inFolder(QStringLiteral("before.tlm"));
    lua(QStringLiteral("world:create ('kitchen', 'кухня'); update_items ()"));
    ASSERT_TRUE(mainWin().N4Click());
    const QByteArray before = readAll(saveAs);
    openPath = inFolder(QStringLiteral("half.tlm"));
    // The fourth line indexes nosuch, which is nil, so the text compiles but stops while running.
    // By then player and room exist, and garden, on the next line, is not reached.
    const QByteArray half = "world.items = {}\r\nworld:create (\"player\", \"\")\r\n"
                            "world:create (\"room\", \"\")\r\nroom:add (nosuch.x)\r\n"
                            "world:create (\"garden\", \"\")\r\nupdate_items()\r\n";
    {
        QFile file(openPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(half);
    }
    errors.clear();
    mainWin().N1Click();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Проект %1 открыт не полностью").arg(openPath)))
        << errors[0].toStdString();
    // The kitchen is gone because the first line of the file emptied world.items. What remains is
    // the two objects made before the error, both without children.
    EXPECT_EQ(treeShape(b().items->root()), QStringLiteral("world:0[player:0 room:0]"));
    // With the project's name dropped, N4Click has to ask, and this is the reply it gets. The
    // checks after it cover both files that it could have written over.
    saveAs = inFolder(QStringLiteral("part.tlm"));
    ASSERT_TRUE(mainWin().N4Click()) << "a save asks for a name, and writes there";
    EXPECT_EQ(readAll(openPath), half);
    EXPECT_TRUE(readAll(saveAs).contains("room"));
    EXPECT_EQ(readAll(inFolder(QStringLiteral("before.tlm"))), before);
}

// What the saved file will not hold is named in red: a reference to a
// removed object, a function, a table as a key. The rest is written.
TEST_F(ProjectCommandsTest, SaveNamesTheDataItLeavesOut)
{
    // The reference is stored while desk is still in the world and desk is removed afterwards,
    // which leaves ref pointing at an object that the saved text could not create.
    lua(QStringLiteral("world:create ('room', ''); room:create ('desk', ''); update_items ()\n"
                       "room.data = {ref = desk, f = print, [{}] = 1, n = 2}\n"
                       "desk:remove ()"));
    saveAs = inFolder(QStringLiteral("left.tlm"));
    markConsole();
    // Data left out is reported but does not fail the save, so the command still returns true.
    ASSERT_TRUE(mainWin().N4Click());
    QStringList red;
    for (const ConsoleLine &line : consoleLinesSinceMark())
        if (line.kind == Error)
            red << line.text;
    // The list is compared whole, so it also fixes the order of the messages: f, then ref, then
    // the table key, which has no printable name and is reported against room.data itself.
    EXPECT_EQ(red, QStringList({QStringLiteral("Не сохранено room.data.f: значение типа function не записывается"),
                                QStringLiteral("Не сохранено room.data.ref: объект desk удалён или не входит в мир, "
                                               "ссылка на него не записывается"),
                                QStringLiteral("Не сохранено room.data: ключ типа table не записывается")}));
    const QByteArray saved = readAll(saveAs);
    EXPECT_TRUE(saved.contains("  n = 2,")) << saved.toStdString();
    // Searches the whole file, so neither the field nor its name may appear anywhere in it.
    EXPECT_FALSE(saved.contains("ref")) << saved.toStdString();
}

// Data that postsave.lua cannot write fails the whole save: the file saved
// before comes back, the work still counts as unsaved, and Copy stops too
// instead of handing out an older temp.lua.
TEST_F(ProjectCommandsTest, DataThatCannotBeWrittenFailsTheSaveAndKeepsThePreviousFile)
{
    buildSampleWorld();
    saveAs = inFolder(QStringLiteral("game.tlm"));
    ASSERT_TRUE(mainWin().N4Click());
    const QByteArray saved = readAll(saveAs);
    const std::string path = b().host.ProjectPath;
    QTreeWidgetItem *room = b().items->FindObjectNode(b().items->root(), "room");
    ASSERT_TRUE(room);
    b().items->Items->setCurrentItem(room);
    // Copies the branch selected in the tree. The text is kept to show later that a failed copy
    // leaves the clipboard alone.
    mainWin().CopySubtree();
    const QString copied = QGuiApplication::clipboard()->text();
    ASSERT_TRUE(copied.startsWith(QStringLiteral("world:create (\"room\""))) << copied.toStdString();
    // Each pass wraps the last table in a new one: after the first pass t is {{}}, after the last
    // there are 601 tables one inside another, too deep for postsave.lua to write.
    lua(QStringLiteral("local t = {} for i = 1, 600 do t = {t} end apple.data.deep = t"));
    // Raises the flag outright, so that the later check shows the failed save did not clear it.
    b().markModified();

    EXPECT_FALSE(mainWin().N4Click());
    // The shared part of the message; each save adds its own ending. A file that existed before is
    // said to be unchanged, while one that did not is said not to have been written.
    const QString failed = QStringLiteral("Не удалось записать проект в файл %1: postsave.lua не дописал в него данные "
                                          "объектов (причина — в консоли). ");
    EXPECT_EQ(errors, QStringList({failed.arg(saveAs) + QStringLiteral("Файл остался прежним.")}));
    EXPECT_EQ(readAll(saveAs), saved);
    EXPECT_TRUE(b().modified);
    // A failed save must also clear away its side files, game.tlm.new and game.tlm.old.
    for (const char *left : {".new", ".old"})
        EXPECT_FALSE(QFile::exists(saveAs + QLatin1String(left))) << left;

    errors.clear();
    // Save As to a fresh name has no earlier file to bring back, so nothing may be left under that
    // name, and the project keeps its former path.
    saveAs = inFolder(QStringLiteral("other.tlm"));
    EXPECT_FALSE(mainWin().N8Click());
    EXPECT_EQ(errors, QStringList({failed.arg(saveAs) + QStringLiteral("Файл не записан.")}));
    EXPECT_FALSE(QFile::exists(saveAs));
    EXPECT_EQ(b().host.ProjectPath, path);

    errors.clear();
    // The node is looked up again because a save refreshes first, and the earlier pointer need not
    // have outlived that.
    b().items->Items->setCurrentItem(b().items->FindObjectNode(b().items->root(), "room"));
    mainWin().CopySubtree();
    EXPECT_EQ(errors, QStringList({QStringLiteral("Не удалось скопировать room: copynode.lua не записал данные "
                                                  "(причина — в консоли).")}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), copied);
}

// An object in the tree that its uid's global does not hold cannot be named
// by the text: Save and Copy refuse, and the file and clipboard stay as they were.
TEST_F(ProjectCommandsTest, ObjectsTheirGlobalsDoNotHoldFailTheSaveAndTheCopy)
{
    // Each case breaks the link between an object and the global named by its uid. A second
    // variable does not help (hall = cell), nor does a global that holds some other object (cell =
    // yard).
    const struct {
        // lost is the Lua that breaks the link, named is what the save must list, and namedInRoom
        // what a copy of room must list. They differ only in the last case: yard stands outside
        // room, so the copy does not mention it.
        const char *lost, *named, *namedInRoom;
    } cases[] = {
        {"cell = nil", "cell", "cell"},
        {"hall = cell; cell = nil", "cell", "cell"},
        {"cell = yard", "cell", "cell"},
        {"bed.uid = 42", "42", "42"},
        // The writer never evaluates a caption: this one would call mark.
        {"function mark () marked = true end; bed.uid = 'mark ()'", "mark ()", "mark ()"},
        {"cell, yard = nil, nil", "cell, yard", "cell"},
    };
    const QString why = QStringLiteral("текст проекта называет каждый объект переменной с его именем, а эти объекты "
                                       "дерева не хранятся в переменных со своими именами: %1. Верните каждый "
                                       "объект в его переменную или уберите его из дерева.");
    saveAs = inFolder(QStringLiteral("game.tlm"));
    for (const auto &c : cases) {
        // The tree is room with cell in it and bed in cell, and yard beside room. It is built anew
        // in each round, as the cases damage it in different ways.
        lua(QStringLiteral("world:create ('room', 'R'); room:create ('cell', 'C'); cell:create ('bed', 'B');"
                           "world:create ('yard', 'Y'); update_items ()"));
        ASSERT_TRUE(mainWin().N8Click()) << c.lost;
        const QByteArray saved = readAll(saveAs);
        b().items->Items->setCurrentItem(b().items->FindObjectNode(b().items->root(), "room"));
        // A known text on the clipboard makes any write by the refused copy visible.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // update_items runs after the damage, so the tree is refreshed while the globals are
        // already wrong.
        lua(QString::fromUtf8(c.lost) + QStringLiteral("; update_items ()"));
        b().markModified();
        errors.clear();

        EXPECT_FALSE(mainWin().N4Click()) << c.lost;
        // Selected again because the attempted save may have rebuilt the tree, and CopySubtree
        // works on the current item.
        b().items->Items->setCurrentItem(b().items->FindObjectNode(b().items->root(), "room"));
        mainWin().CopySubtree();

        // Both messages are compared whole and in order, the save's first. The two-argument arg()
        // fills %1 and %2 in one pass, so a percent sign in the path is not taken for a
        // placeholder.
        EXPECT_EQ(
            errors,
            QStringList(
                {QStringLiteral("Не удалось записать проект в файл %1: %2 Файл остался прежним.")
                     .arg(saveAs, why.arg(QString::fromUtf8(c.named))),
                 QStringLiteral("Не удалось скопировать room: %1").arg(why.arg(QString::fromUtf8(c.namedInRoom)))}))
            << c.lost;
        EXPECT_EQ(readAll(saveAs), saved) << c.lost;
        EXPECT_TRUE(b().modified) << c.lost;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before")) << c.lost;
        // The global marked is set only by mark(), so nil here means that the caption was not run
        // as code.
        EXPECT_EQ(luaText(QStringLiteral("tostring (marked)")), QStringLiteral("nil")) << c.lost;
        // Runs the startup script again before the next round, since the cases leave globals
        // missing or swapped.
        lua(QStringLiteral("dofile 'startup.lua'"));
    }
}

TEST_F(ProjectCommandsTest, CompileEchoesTheTargetAndRunsCompile)
{
    // Replaces dofile with a recorder, so compile.lua does not run and the test sees only what it
    // would have been given.
    lua(QStringLiteral("compiled = nil; function dofile (name) compiled = filename .. '|' .. name end"));
    markConsole();
    mainWin().N7Click();
    const auto lines = consoleLinesSinceMark();
    // Exactly two echoed lines: the target, made from test.tlm by changing the extension, and then
    // the script that reads it.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (ConsoleLine{QStringLiteral("filename = [[test.lua]]"), Command}));
    EXPECT_EQ(lines[1], (ConsoleLine{QStringLiteral("dofile 'compile.lua'"), Command}));
    // The recorder joined filename and its argument at the moment of the call, which proves that
    // filename was set before dofile ran.
    EXPECT_EQ(luaText(QStringLiteral("compiled")), QStringLiteral("test.lua|compile.lua"));
}

// A project in a folder with a Cyrillic name: Lua names the files by their
// bytes on disk, and the console shows those names as they read.
TEST_F(ProjectCommandsTest, MessagesNameTheProjectsFilesAsTheyRead)
{
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("Документы")));
    saveAs = inFolder(QStringLiteral("Документы/игра.tlm"));
    ASSERT_TRUE(mainWin().N4Click());
    // The project is игра.tlm, so the compile target is игра.lua. A script of the author's own
    // already stands there, and the one red line must name it by its full readable path.
    QFile mine(inFolder(QStringLiteral("Документы/игра.lua")));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("-- the author's own script\n");
    mine.close();
    markConsole();
    mainWin().N7Click();
    QStringList red;
    for (const ConsoleLine &line : consoleLinesSinceMark())
        if (line.kind == Error)
            red << line.text;
    ASSERT_EQ(red.size(), 1);
    EXPECT_TRUE(red[0].contains(inFolder(QStringLiteral("Документы/игра.lua")))) << red[0].toStdString();
}

TEST_F(ProjectCommandsTest, ExitAsksOnlyWhenSomethingWasRun)
{
    // Cleared by hand, so that closing has nothing to ask about whatever the set-up ran.
    b().modified = false;
    mainWin().N5Click();
    EXPECT_EQ(questions, 0);
    EXPECT_FALSE(mainWin().isVisible());

    // Closing only hides the window here, so the same one can be shown and closed again.
    mainWin().show();
    typeInConsole(QStringLiteral("world:create ('room', '')"));
    exitAnswer = QMessageBox::Cancel;
    mainWin().N5Click();
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(mainWin().isVisible());
    exitAnswer = QMessageBox::Discard;
    // 27 is the code of Esc, which takes the same way out as the Exit command. The count goes on
    // from the Cancel above, so one more question makes 2.
    mainWin().FormKeyPress(27);
    EXPECT_EQ(questions, 2);
    EXPECT_FALSE(mainWin().isVisible());
}

// A method being typed when the author closes the program, or starts a new
// or another project, is written first and so asked about; after Cancel the
// author types on where they were.
TEST_F(ProjectCommandsTest, AnEditInProgressIsWrittenAndAskedAbout)
{
    lua(QStringLiteral("world:create ('room', ''); room.ide_data = {look = ''}; update_items ()"));
    openPath = inFolder(QStringLiteral("other.tlm"));
    // The commands are stored as callables so that four ways of leaving the project go through the
    // same steps. Cancel stops Open before it reads anything, so other.tlm does not have to exist.
    const std::pair<const char *, std::function<void()>> commands[] = {
        {"exit", [this] { mainWin().N5Click(); }},
        {"escape", [this] { mainWin().FormKeyPress(27); }},
        {"new", [this] { mainWin().N13Click(); }},
        {"open", [this] { mainWin().N1Click(); }},
    };
    for (const auto &[name, command] : commands) {
        // Empties the method first, otherwise the "x = 1" written in the round before would
        // satisfy the check by itself.
        lua(QStringLiteral("room.ide_data.look = ''"));
        b().items->Items->setCurrentItem(b().items->FindObjectNode(b().items->root(), "room"));
        b().properties->SelectProperty("look");
        QPlainTextEdit *method = b().properties->Method;
        method->setFocus();
        ASSERT_TRUE(method->hasFocus()) << name;
        QTest::keyClicks(method, QStringLiteral("x = 1"));
        // Cleared after the typing and just before the command, so the question can come only from
        // the command writing the edit, which marks the work as changed.
        b().modified = false;
        questions = 0;
        exitAnswer = QMessageBox::Cancel;
        command();
        EXPECT_EQ(questions, 1) << name;
        EXPECT_EQ(luaText(QStringLiteral("room.ide_data.look")), QStringLiteral("x = 1")) << name;
        EXPECT_TRUE(mainWin().isVisible()) << name;
        EXPECT_TRUE(method->hasFocus()) << name;
    }
}

// Words typed into the vocabulary are written to their file only by
// "Применить": closing the builder over them asks first, a word still being
// typed included.
TEST_F(ProjectCommandsTest, ExitAsksAboutVocabularyWordsNotWritten)
{
    TVocabularyWin &vocabulary = *b().vocabulary;
    const QString verbs = inFolder(QStringLiteral("verbs.lua"));
    // The word must be absent at the start, or finding it later would prove nothing.
    ASSERT_FALSE(readAll(verbs).contains("squeeze"));
    int asked = 0, answer = QMessageBox::Cancel;
    mainWin().askToApplyVocabulary = [&] {
        ++asked;
        return answer;
    };
    // Keeps the question about unsaved project work out of the way; its default reply, Cancel,
    // would hold the window open and spoil the checks.
    b().modified = false;
    mainWin().N5Click();
    EXPECT_EQ(asked, 0); // nothing typed: no question
    mainWin().show();
    mainWin().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWin()));

    vocabulary.Vocabulary->setFocus();
    // Rows count from 0, so this is the last row of the grid.
    vocabulary.Vocabulary->setCurrentDirectly(Cell(0, vocabulary.Vocabulary->grid().rowCount() - 1));
    // The focused widget is asked for again at each letter, so if the first one opens an editor in
    // the cell, the rest go there. No key ends the entry, which leaves the word still being typed
    // when the builder is closed.
    for (const QChar c : QStringLiteral("squeeze"))
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    // The order matters: Cancel and Discard leave the word unwritten, so each next case still has
    // something to ask about. Apply comes last because it writes the word and ends that state.
    const struct {
        int answer;
        bool closes, written;
    } cases[] = {
        {QMessageBox::Cancel, false, false}, {QMessageBox::Discard, true, false}, {QMessageBox::Apply, true, true}};
    for (const auto &c : cases) {
        answer = c.answer;
        asked = 0;
        mainWin().N5Click();
        EXPECT_EQ(asked, 1) << c.answer;
        EXPECT_EQ(mainWin().isVisible(), !c.closes) << c.answer;
        EXPECT_EQ(readAll(verbs).contains("squeeze"), c.written) << c.answer;
        mainWin().show(); // the words stay in the grid after Discard
    }
    mainWin().show();
    asked = 0;
    mainWin().N5Click(); // written: nothing left to ask about
    EXPECT_EQ(asked, 0);
}

// Compile writes a parse-error message still being typed, as Save does, and
// gives the focus back to it.
TEST_F(ProjectCommandsTest, CompileWritesTheMessageBeingTyped)
{
    // Hides the fixture's list of the same name: within this test errors is the window with the
    // parser's messages.
    TErrorsWin &errors = *b().errors;
    errors.ErrorMes->setFocus();
    ASSERT_TRUE(errors.ErrorMes->hasFocus());
    // With everything selected, the typed text replaces the old message instead of being added to
    // it.
    errors.ErrorMes->selectAll();
    QTest::keyClicks(errors.ErrorMes, QStringLiteral("new text"));
    markConsole();
    mainWin().N7Click();
    const std::vector<QString> echoed = commandsSinceMark();
    ASSERT_FALSE(echoed.empty());
    // The edit comes first and the compile script last, so the compiled game gets the new message.
    // Other commands may stand between them, and their number is left open.
    EXPECT_EQ(echoed.front(), QStringLiteral("PARSE_ERROR [1] = [[new text]]"));
    EXPECT_EQ(echoed.back(), QStringLiteral("dofile 'compile.lua'"));
    EXPECT_EQ(luaText(QStringLiteral("PARSE_ERROR [1]")), QStringLiteral("new text"));
    EXPECT_TRUE(errors.ErrorMes->hasFocus());
}

// The properties window gives up the focus, so that a name or a method
// being typed is written; the keyboard then goes on where it was.
TEST_F(ProjectCommandsTest, CompileWritesTheNameBeingTypedAndKeepsItsField)
{
    lua(QStringLiteral("world:create ('room', 'комната'); update_items ()"));
    b().items->Items->setCurrentItem(b().items->FindObjectNode(b().items->root(), "room"));
    QLineEdit *name = b().properties->ObjName;
    name->setFocus();
    ASSERT_TRUE(name->hasFocus());
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("hall"));
    mainWin().N7Click();
    // Only the caption changes. The uid stays room, so the object is still reached through that
    // global.
    EXPECT_EQ(luaText(QStringLiteral("room.name")), QStringLiteral("hall"));
    EXPECT_TRUE(name->hasFocus());
}

TEST_F(ProjectCommandsTest, NewAndOpenAskBeforeThrowingAwayUnsavedWork)
{
    openPath = inFolder(QStringLiteral("other.tlm"));
    // Saves the starting world straight to the path, without a dialog. As it has no room, the
    // presence of room later tells whether Open replaced the world.
    ASSERT_TRUE(mainWin().SaveProject(QFile::encodeName(openPath).toStdString())); // a project without the room
    // goesOn says that New or Open was carried out, and saved that the old world was written
    // first. Discard goes on without saving, Save does both, and Cancel does neither.
    const struct {
        bool open; // else New
        int answer;
        bool goesOn, saved;
    } cases[] = {{false, QMessageBox::Cancel, false, false}, {false, QMessageBox::Discard, true, false},
                 {false, QMessageBox::Save, true, true},     {true, QMessageBox::Cancel, false, false},
                 {true, QMessageBox::Discard, true, false},  {true, QMessageBox::Save, true, true}};
    for (const auto &c : cases) {
        const std::string label = std::string(c.open ? "open" : "new") + " answered " + std::to_string(c.answer);
        // Back to the starting name, under which a save asks for a file. After an Open the path
        // would be other.tlm, and the answer Save would write there instead of to saved.tlm.
        b().host.ProjectPath = "test.tlm";
        saveAs = inFolder(QStringLiteral("saved.tlm"));
        // Removes the file of an earlier round, so that finding the room in it can only be the
        // work of this one.
        QFile::remove(saveAs);
        typeInConsole(QStringLiteral("world:create ('room', ''); update_items ()"));
        questions = 0;
        exitAnswer = c.answer;
        if (c.open)
            mainWin().N1Click();
        else
            mainWin().N13Click();
        EXPECT_EQ(questions, 1) << label;
        EXPECT_EQ(b().items->FindObjectNode(b().items->root(), "room") != nullptr, !c.goesOn) << label;
        EXPECT_EQ(readAll(saveAs).contains("world:create (\"room\""), c.saved) << label;
        b().modified = false;
        // Besides checking that an unchanged project is dropped without a question, this gives the
        // next round a world without the room.
        mainWin().N13Click(); // nothing changed since: New asks nothing
        EXPECT_EQ(questions, 1) << label;
    }
}

// Esc in the main window is also the way out of the program, so the cell editor has to keep the
// key to itself.
TEST_F(ProjectCommandsTest, EscInAnInPlaceEditEndsOnlyTheEdit)
{
    QTreeWidget *tree = b().items->Items;
    lua(QStringLiteral("world:create ('room', ''); update_items ()"));
    tree->setCurrentItem(b().items->FindObjectNode(b().items->root(), "room"));
    tree->setFocus();
    tree->editItem(tree->currentItem());
    QWidget *editor = QApplication::focusWidget();
    // If no editor had opened, the focus would still be on the tree and the key would go there,
    // testing something else.
    ASSERT_NE(editor, tree);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(mainWin().isVisible());
    EXPECT_EQ(questions, 0);
}

TEST_F(ProjectCommandsTest, TheFileMenuHoldsItsCommands)
{
    QStringList captions;
    const QList<QAction *> menus = mainWin().menuBar()->actions();
    ASSERT_EQ(menus.size(), 3);
    // Each command becomes its caption, a bar and its shortcut, and a separator becomes "-". A
    // command without a shortcut ends in the bar, as in "&Новый|", so a shortcut added or lost
    // shows up as well as a change of order.
    for (QAction *action : menus[0]->menu()->actions())
        captions << (action->isSeparator() ? QStringLiteral("-")
                                           : action->text() + QLatin1Char('|') + action->shortcut().toString());
    EXPECT_EQ(captions, (QStringList{QStringLiteral("&Новый|"), QStringLiteral("&Открыть|Ctrl+O"),
                                     QStringLiteral("&Сохранить|Ctrl+S"), QStringLiteral("С&охранить как...|"),
                                     QStringLiteral("&Компилить|F9"), QStringLiteral("-"), QStringLiteral("&Выход|")}));
}

} // namespace
