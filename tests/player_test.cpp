// talemill-player: the styling functions, errors, the transcript mode, the
// command line, the input history and the window.
#include "player/command_line.h"
#include "player/game.h"
#include "player/history.h"
#include "player/player_win.h"
#include "player/transcript.h"
#include "shell/text.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "tests/test_app.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// A stand-in game: it greets, echoes what parse gets, and saves and loads a
// word; enough to drive the player without the world library.
const char *const EchoGame =
    "print ('Начало')\n"
    "function parse (text) last = text print ('Вы сказали: ' .. text) end\n"
    "function save (file) local f = io.open (file, 'wb') f:write (last or '') f:close () end\n"
    "function load (file) local f = io.open (file, 'rb') print ('Загружено: ' .. f:read ('*a')) "
    "f:close () end\n";

// Gives each test its own temporary folder, removed with the fixture, so files of the same name in
// different tests do not meet.
class GameFile : public ::testing::Test
{
protected:
    // Writes the bytes exactly as given, so the caller chooses the encoding: a game goes through
    // toCp1251 or is left in UTF-8 on purpose. An existing file is emptied first. The path comes
    // back in the file system's encoding, ready for the player's functions; the data is on disk
    // once the QFile closes at the return.
    std::string write(const char *name, const std::string &text)
    {
        const QString path = folder.filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), qint64(text.size()));
        return QFile::encodeName(path).toStdString();
    }
    QTemporaryDir folder;
};

// Runs statements straight in the host without opening a file, so no parse function is needed. The
// callback refers to lines, which is declared before the game and so outlives it.
std::vector<OutputLine> linesOf(const std::string &statements)
{
    std::vector<OutputLine> lines;
    PlayerGame game([&lines](const OutputLine &line) { lines.push_back(line); });
    game.host().RunLua(statements);
    return lines;
}

struct StyleCase {
    // Becomes part of the test's name, so it may hold just letters, digits and underscores and
    // must be unique within its suite.
    const char *name;
    const char *statements;
    TextStyle style;
};

// GoogleTest finds this by the type's namespace and uses it to show the parameter in messages.
// Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const StyleCase &c, std::ostream *os)
{
    *os << c.name;
}

class Styling : public ::testing::TestWithParam<StyleCase>
{
};

TEST_P(Styling, PrintTakesTheStyleSetBeforeIt)
{
    // The setters and the print run in one chunk, so the style has to be in force at once for the
    // next line. Getting exactly one line also shows that the setters print nothing themselves.
    const std::vector<OutputLine> lines = linesOf(std::string(GetParam().statements) + " print ('x')");
    ASSERT_EQ(lines.size(), 1u);
    const TextStyle &got = lines[0].style, &want = GetParam().style;
    EXPECT_EQ(got.size, want.size);
    // The three colours are compared as one vector, and the five flags likewise below, so a
    // failure shows the whole group and not a single number without its neighbours.
    EXPECT_EQ(std::vector<int>({got.red, got.green, got.blue}), std::vector<int>({want.red, want.green, want.blue}));
    EXPECT_EQ(std::vector<bool>({got.bold, got.italic, got.underline, got.center, got.right}),
              std::vector<bool>({want.bold, want.italic, want.underline, want.center, want.right}));
}

// Builds an expected style from the defaults plus one change, so a case also checks that its
// setter left the other fields alone. It takes a plain function pointer, which a lambda can become
// if it captures nothing.
TextStyle styled(void (*change)(TextStyle &))
{
    TextStyle style;
    change(style);
    return style;
}

// The table fixes the less obvious rules. A colour part above 255 is cut, so 300 becomes 255. The
// number 0 switches bold off, although Lua itself treats 0 as true. Setting right alignment after
// centring replaces it, so the expected style has right set and center clear.
INSTANTIATE_TEST_SUITE_P(
    Functions, Styling,
    ::testing::Values(StyleCase{"Plain", "", TextStyle{}},
                      StyleCase{"Size", "setfontsize (14)", styled([](TextStyle &s) { s.size = 14; })},
                      StyleCase{"SizeZeroIsDefault", "setfontsize (0)", TextStyle{}},
                      StyleCase{"ColourClamped", "setfontcolor (0, 128, 300)",
                                styled([](TextStyle &s) { s.green = 128, s.blue = 255; })},
                      StyleCase{"Bold", "setfontbold (true)", styled([](TextStyle &s) { s.bold = true; })},
                      StyleCase{"BoldOff", "setfontbold (true) setfontbold (false)", TextStyle{}},
                      StyleCase{"BoldByNumbers", "setfontbold (1) setfontbold (0)", TextStyle{}},
                      StyleCase{"Italic", "setfontitalic (true)", styled([](TextStyle &s) { s.italic = true; })},
                      StyleCase{"Underline", "setfontunderline (true)",
                                styled([](TextStyle &s) { s.underline = true; })},
                      StyleCase{"Center", "setcenteralign (true)", styled([](TextStyle &s) { s.center = true; })},
                      StyleCase{"RightAfterCenter", "setcenteralign (true) setrightalign (true)",
                                styled([](TextStyle &s) { s.right = true; })},
                      StyleCase{"RightOff", "setrightalign (true) setrightalign (false)", TextStyle{}}),
    [](const ::testing::TestParamInfo<StyleCase> &info) { return std::string(info.param.name); });

TEST(PlayerGame, PrintLineLosesTheHostsLastTab)
{
    // Print leaves a tab after its last argument, and exactly one is removed. The text 'b\t'
    // arrives with two tabs and keeps its own, while an empty print has no tab to lose and gives
    // an empty line.
    const std::vector<OutputLine> lines = linesOf("print ('a', 1, true) print () print ('b\\t')");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "a\t1\ttrue");
    EXPECT_EQ(lines[1].text, "");
    EXPECT_EQ(lines[2].text, "b\t");
}

TEST(PlayerGame, LuaErrorsAreRedLinesAndCounted)
{
    std::vector<OutputLine> lines;
    PlayerGame game([&lines](const OutputLine &line) { lines.push_back(line); });
    // Level 0 keeps Lua from putting a file and line before the message, so the text can be
    // compared whole.
    game.host().RunLua(toCp1251(QStringLiteral("error ('сломалось', 0)")));
    game.host().RunLua("this is not lua");
    game.play("x"); // no parse defined
    EXPECT_EQ(game.errors(), 3);
    // Three errors give four lines: the raise, the chunk that does not compile, the echo of the
    // phrase "x", and the error from the absent parse. The echo comes before the error it led to
    // and is not counted as one.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].kind, Error);
    EXPECT_EQ(fromCp1251(lines[0].text), QStringLiteral("сломалось"));
    EXPECT_EQ(lines[2].kind, Phrase);
    EXPECT_EQ(lines[3].kind, Error);
}

TEST_F(GameFile, OpenRunsTheGameAndTellsWhetherItRaised)
{
    // A null callback is allowed: these games run with nobody listening for their output, and
    // errors are still counted.
    PlayerGame good(nullptr), bad(nullptr), missing(nullptr);
    EXPECT_TRUE(good.open(write("good.lua", toCp1251(QString::fromUtf8(EchoGame)))));
    // This file raises before any parse is defined, so there is no game to play and open gives
    // false.
    EXPECT_FALSE(bad.open(write("bad.lua", "print ('a')\nerror ('b')\n")));
    EXPECT_FALSE(missing.open(QFile::encodeName(folder.filePath(QStringLiteral("none.lua"))).toStdString()));
    EXPECT_EQ(missing.errors(), 1);
}

// Messages that name the game's file or a save file name it as it is spelt,
// in a game that raises while it plays and a restore that cannot read.
TEST_F(GameFile, MessagesNameCyrillicFilesAsSpelt)
{
    std::vector<OutputLine> lines;
    PlayerGame game([&lines](const OutputLine &line) { lines.push_back(line); });
    ASSERT_TRUE(game.open(write("игра.lua", "function parse (p) error ('broke') end\n"
                                            "function load (file) local f, m = io.open (file, 'rb') "
                                            "if not f then error_print (m) end end\n")));
    game.play("x");
    game.restore(QFile::encodeName(folder.filePath(QStringLiteral("сохранение.sav"))).toStdString());
    // The first line is the echo of "x"; the error from parse and the report from load follow it
    // in that order.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(fromCp1251(lines[1].text).contains(QStringLiteral("/игра.lua:1: broke"))) << lines[1].text;
    EXPECT_TRUE(fromCp1251(lines[2].text).contains(QStringLiteral("/сохранение.sav: "))) << lines[2].text;
}

// Whether the game's save and load succeeded, as the player tells it from
// what they return and report.
struct FileFunction {
    const char *name;
    // placeholder
    const char *body; // of function (file)
    bool succeeded;
};

void PrintTo(const FileFunction &c, std::ostream *os)
{
    *os << c.name;
}

// Takes the parameter through WithParamInterface because GameFile already brings in the test base
// class; TestWithParam would bring it in a second time.
class SaveAndLoad : public GameFile, public ::testing::WithParamInterface<FileFunction>
{
};

TEST_P(SaveAndLoad, SucceedWhenTheGameSaysSo)
{
    const std::string body = GetParam().body;
    PlayerGame game(nullptr);
    // One body serves both functions through load = save, so each case checks the same rule for
    // saving and restoring. An empty body leaves both undefined. The parse function does nothing
    // but is needed for open to accept the file.
    ASSERT_TRUE(
        game.open(write("game.lua", "function parse () end\n" +
                                        (body.empty() ? "" : "function save (file) " + body + " end load = save\n"))));
    // The player reads return values from the Lua stack. The same height after both calls shows
    // that success, failure and a raise all clean up; otherwise each save would leave something
    // behind.
    const int top = lua_gettop(game.host().state());
    // The save file is created empty before the call, because the ReturnsNothing body opens it for
    // reading and would raise on a missing file.
    EXPECT_EQ(game.save(write("game.sav", "")), GetParam().succeeded);
    EXPECT_EQ(game.restore(write("game.sav", "")), GetParam().succeeded);
    EXPECT_EQ(lua_gettop(game.host().state()), top);
}

// A true or false returned by the game decides the result, even if it reported something on the
// way. When it returns nothing or nil, the result is success unless an error was reported. A raise
// or an undefined function is a failure.
INSTANTIATE_TEST_SUITE_P(
    GameFile, SaveAndLoad,
    ::testing::Values(FileFunction{"ReturnsTrue", "return true", true},
                      FileFunction{"ReturnsNothing", "local f = io.open (file, 'rb') f:close ()", true},
                      FileFunction{"ReportsButReturnsTrue", "error_print ('old format') return true", true},
                      FileFunction{"ReturnsFalse", "return false", false},
                      FileFunction{"ReportsAndReturnsNothing", "error_print ('cannot')", false},
                      FileFunction{"ReportsAndReturnsNil", "error_print ('cannot') return nil", false},
                      FileFunction{"Raises", "error ('broken')", false}, FileFunction{"NotDefined", "", false}),
    [](const ::testing::TestParamInfo<FileFunction> &info) { return std::string(info.param.name); });

// The game saves as the world library does, putting a new file in place of
// the old one: a link chosen in the dialog is written through and stays, the
// file keeps its permissions, and a pipe is refused with the reason and
// stays a pipe.
TEST_F(GameFile, ASaveWritesThroughALinkAndRefusesAPipe)
{
    std::vector<OutputLine> lines;
    PlayerGame game([&lines](const OutputLine &line) { lines.push_back(line); });
    // This save writes a neighbouring file and renames it over the path it was given. A rename
    // onto link.sav itself would replace the link and leave "old" in real.sav, which the checks on
    // both names would catch.
    ASSERT_TRUE(
        game.open(write("game.lua", "function parse () end\n"
                                    "function save (file) local f = io.open (file .. '.new', 'wb')\n"
                                    "  f:write ('state') f:close () return os.rename (file .. '.new', file) end")));
    const std::string real = write("real.sav", "old"),
                      link = QFile::encodeName(folder.filePath(QStringLiteral("link.sav"))).toStdString();
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    // The mode 0600 is stricter than a newly created file gets under the usual umask, so a save
    // that lost the old permissions would show up as a different mode.
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    EXPECT_TRUE(game.save(link));
    struct stat saved_mode;
    ASSERT_EQ(stat(real.c_str(), &saved_mode), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also carries.
    EXPECT_EQ(saved_mode.st_mode & 07777, 0600u) << "the new file keeps what the old one let others do";
    QFile saved(QString::fromStdString(real));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "state");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());

    // The same save function would put an ordinary file in the pipe's place by its rename. The
    // player therefore has to refuse before the game gets to do that.
    const std::string pipe = QFile::encodeName(folder.filePath(QStringLiteral("pipe.sav"))).toStdString();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    // Drops what came earlier, so the single line expected next must be the refusal.
    lines.clear();
    EXPECT_FALSE(game.save(pipe));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, Error);
    EXPECT_EQ(lines[0].text, toCp1251(QStringLiteral("Не удалось записать сохранение ")) + pipe +
                                 toCp1251(QStringLiteral(": это не обычный файл")));
    struct stat there;
    // lstat looks at the entry itself, so this proves that the name still belongs to a pipe after
    // the refused save.
    ASSERT_EQ(lstat(pipe.c_str(), &there), 0);
    EXPECT_TRUE(S_ISFIFO(there.st_mode));
}

// A game file that is missing or is not Lua: one Russian line with the
// reason, the file named as the file system spells it, and the game refuses
// phrases, save and restore.
struct UnloadableGame {
    const char *name;
    const char *file;   // UTF-8
    const char *text;   // nullptr: no file
    const char *reason; // UTF-8
};

void PrintTo(const UnloadableGame &c, std::ostream *os)
{
    *os << c.name;
}

class Unloadable : public GameFile, public ::testing::WithParamInterface<UnloadableGame>
{
protected:
    // With text the file is written. Without it just the path is built, and nothing is created
    // there: "none.lua" stays missing, while "." leads to the test's own folder.
    std::string gamePath()
    {
        if (GetParam().text)
            return write(GetParam().file, GetParam().text);
        return QFile::encodeName(folder.filePath(QString::fromUtf8(GetParam().file))).toStdString();
    }
};

TEST_P(Unloadable, GameReportsOnceAndRefusesToPlay)
{
    std::vector<OutputLine> lines;
    PlayerGame game([&lines](const OutputLine &line) { lines.push_back(line); });
    const std::string path = gamePath();
    EXPECT_FALSE(game.open(path));
    EXPECT_TRUE(game.loadFailed());
    // None of these three calls may add a line, so the count of one below covers the echo of the
    // phrase as well as messages from save and restore.
    game.play("look");
    game.save(path + ".sav");
    game.restore(path + ".sav");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, Error);
    const QString message = fromCp1251(lines[0].text);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Не удалось загрузить игру: "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(GetParam().reason))) << message.toStdString();
    // A refused save must not leave even an empty file behind.
    EXPECT_FALSE(QFile::exists(QFile::decodeName(QByteArray::fromStdString(path + ".sav"))));
}

// Why the file is no game goes to the error stream: the transcript stays empty.
TEST_P(Unloadable, TranscriptStopsAtOnce)
{
    // The game's text and the player's own messages go to separate streams, which lets the test
    // tell a silent transcript from one that holds the reason.
    std::ostringstream out, err;
    EXPECT_EQ(playTranscript(gamePath(), {"look", "take"}, out, err), 2);
    EXPECT_EQ(out.str(), "");
    const std::string text = err.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    // Searching with rfind from position 0 can match just at the start, so a result of 0 means
    // that the text begins with this phrase.
    EXPECT_EQ(text.rfind("Не удалось загрузить игру: ", 0), 0u) << text;
}

INSTANTIATE_TEST_SUITE_P(
    GameFile, Unloadable,
    ::testing::Values(UnloadableGame{"Missing", "none.lua", nullptr, "/none.lua: нет файла"},
                      UnloadableGame{"Folder", ".", nullptr, "/.: это папка"},
                      UnloadableGame{"NotLua", "broken.lua", "print ('a')\nnot lua (\n", "broken.lua:2"},
                      UnloadableGame{"MissingCyrillicName", "моя игра.lua", nullptr, "/моя игра.lua"},
                      UnloadableGame{"NotLuaCyrillicName", "игра.lua", "not lua (\n", "/игра.lua:1"}),
    [](const ::testing::TestParamInfo<UnloadableGame> &info) { return std::string(info.param.name); });

struct Arguments {
    const char *name;
    std::vector<std::string> arguments;
    CommandLine::Mode mode;
    // Both are empty when the mode is Wrong or Help, even if the arguments did name files.
    const char *walkthrough, *game;
    const char *problem; // UTF-8; the whole line
};

void PrintTo(const Arguments &c, std::ostream *os)
{
    *os << c.name;
}

class CommandLineArguments : public ::testing::TestWithParam<Arguments>
{
};

// Calls the parser directly, without starting the program, and compares the whole problem text, so
// the wording of each message is fixed by the table below.
TEST_P(CommandLineArguments, ChooseTheModeAndFiles)
{
    const CommandLine command = parseCommandLine(GetParam().arguments);
    EXPECT_EQ(command.mode, GetParam().mode);
    EXPECT_EQ(command.walkthrough, GetParam().walkthrough);
    EXPECT_EQ(command.game, GetParam().game);
    EXPECT_EQ(command.problem.toStdString(), GetParam().problem);
}

// Short names for the modes, so that the rows of the table stay readable.
const CommandLine::Mode Window = CommandLine::Window, Transcript = CommandLine::Transcript, Help = CommandLine::Help,
                        Wrong = CommandLine::Wrong;

// A bare -- ends the options: what follows is a file even if it starts with a dash, so "--help"
// after it is a game. It may stand before both transcript files or between them. Help must be
// alone, whether it comes first or last, and --transcript must come once and before the files.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineArguments,
    ::testing::Values(
        Arguments{"None", {}, Window, "", "", ""}, Arguments{"Game", {"игра.lua"}, Window, "", "игра.lua", ""},
        Arguments{"NoGameAfterDashes", {"--"}, Window, "", "", ""},
        Arguments{"DashedGameAfterDashes", {"--", "-game.lua"}, Window, "", "-game.lua", ""},
        Arguments{"HelpAfterDashesIsAGame", {"--", "--help"}, Window, "", "--help", ""},
        Arguments{"Help", {"--help"}, Help, "", "", ""}, Arguments{"ShortHelp", {"-h"}, Help, "", "", ""},
        Arguments{"Transcript", {"--transcript", "walk.txt", "game.lua"}, Transcript, "walk.txt", "game.lua", ""},
        Arguments{"TranscriptOfADashedGame",
                  {"--transcript", "walk.txt", "--", "-game.lua"},
                  Transcript,
                  "walk.txt",
                  "-game.lua",
                  ""},
        Arguments{"TranscriptOfDashedFiles",
                  {"--transcript", "--", "-walk.txt", "-game.lua"},
                  Transcript,
                  "-walk.txt",
                  "-game.lua",
                  ""},
        Arguments{"TranscriptAlone",
                  {"--transcript"},
                  Wrong,
                  "",
                  "",
                  "После --transcript не указаны файлы прохождения и игры"},
        Arguments{"TranscriptWithoutGame",
                  {"--transcript", "walk.txt"},
                  Wrong,
                  "",
                  "",
                  "После --transcript не указан файл игры"},
        Arguments{"TranscriptWithTooMany",
                  {"--transcript", "walk.txt", "game.lua", "more"},
                  Wrong,
                  "",
                  "",
                  "Лишний аргумент: more"},
        Arguments{"TranscriptTwice",
                  {"--transcript", "--transcript", "walk.txt", "game.lua"},
                  Wrong,
                  "",
                  "",
                  "--transcript указан дважды"},
        Arguments{"TranscriptAfterFiles",
                  {"walk.txt", "--transcript", "game.lua"},
                  Wrong,
                  "",
                  "",
                  "--transcript пишется перед файлами"},
        Arguments{"Unknown", {"--bogus"}, Wrong, "", "", "Неизвестный параметр: --bogus"},
        Arguments{"UnknownBeforeAGame", {"-x", "game.lua"}, Wrong, "", "", "Неизвестный параметр: -x"},
        Arguments{"UnknownInATranscript",
                  {"--transcript", "--bogus", "walk.txt", "game.lua"},
                  Wrong,
                  "",
                  "",
                  "Неизвестный параметр: --bogus"},
        Arguments{"SingleDash", {"-"}, Wrong, "", "", "Неизвестный параметр: -"},
        Arguments{"HelpWithMore", {"--help", "extra"}, Wrong, "", "", "--help пишется без других аргументов"},
        Arguments{"ShortHelpAfterAGame", {"game.lua", "-h"}, Wrong, "", "", "-h пишется без других аргументов"},
        Arguments{"TwoGames", {"a.lua", "b.lua"}, Wrong, "", "", "Лишний аргумент: b.lua"}),
    [](const ::testing::TestParamInfo<Arguments> &info) { return std::string(info.param.name); });

// The player run as a program with the arguments, in the folder given; it
// must finish (a hang fails the wait).
struct PlayerRun {
    // Stays -1 when the player did not start, did not finish in time or crashed, so such a run
    // matches none of the statuses the tests expect.
    int status = -1;
    QString out, err;
};

// An empty folder leaves the player in the test's own working directory. Relative file names in
// the arguments are looked up in the folder given.
PlayerRun runPlayer(const QStringList &arguments, const QString &folder = QString())
{
    QProcess player;
    player.setWorkingDirectory(folder);
    player.start(QStringLiteral(TALEMILL_BIN_DIR) + QStringLiteral("/talemill-player"), arguments);
    PlayerRun run;
    // The wait also fails if the program could not be started. After a crash the exit code has no
    // meaning, so it is not read. A player still running is killed when the QProcess is destroyed
    // at the return.
    if (!player.waitForFinished(30000) || player.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = player.exitCode();
    run.out = QString::fromUtf8(player.readAllStandardOutput());
    run.err = QString::fromUtf8(player.readAllStandardError());
    return run;
}

struct WrongArguments {
    const char *name;
    std::vector<std::string> arguments;
};

void PrintTo(const WrongArguments &c, std::ostream *os)
{
    *os << c.name;
}

class WrongCommandLine : public ::testing::TestWithParam<WrongArguments>
{
};

// Without a window: the problem and the usage on standard error, status 2.
TEST_P(WrongCommandLine, ExitsWithTheProblemAndTheUsage)
{
    QStringList arguments;
    for (const std::string &argument : GetParam().arguments)
        arguments << QString::fromStdString(argument);
    const PlayerRun run = runPlayer(arguments);
    EXPECT_EQ(run.status, 2) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    // The expected problem is taken from the parser, whose wording the table above checks. What
    // this test adds is that the program prints that line, then the usage and nothing more.
    const QString problem = parseCommandLine(GetParam().arguments).problem;
    // With no problem found, the arguments would be valid and the comparison after this would be
    // pointless.
    ASSERT_FALSE(problem.isEmpty());
    EXPECT_EQ(run.err.toStdString(), problem.toStdString() + "\n" + usageText());
}

// A few rows are enough here, because each one starts a process; the full set of wrong arguments
// is covered without one.
INSTANTIATE_TEST_SUITE_P(CommandLine, WrongCommandLine,
                         ::testing::Values(WrongArguments{"TranscriptAlone", {"--transcript"}},
                                           WrongArguments{"TranscriptWithoutGame", {"--transcript", "walk.txt"}},
                                           WrongArguments{"Unknown", {"--bogus"}},
                                           WrongArguments{"HelpWithMore", {"--help", "extra"}}),
                         [](const ::testing::TestParamInfo<WrongArguments> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(GameFile, CommandLineTakesADashedGameAfterDashes)
{
    // The names are given to the player without a folder, as a user would type them, so the game's
    // argument really begins with a dash. That works because the run has the temporary folder as
    // its working directory.
    write("-game.lua", toCp1251(QString::fromUtf8(EchoGame)));
    write("walk.txt", "привет\n");
    const PlayerRun run = runPlayer(
        {QStringLiteral("--transcript"), QStringLiteral("walk.txt"), QStringLiteral("--"), QStringLiteral("-game.lua")},
        folder.path());
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), "Начало\n> привет\nВы сказали: привет\n");
}

TEST(CommandLine, HelpPrintsTheUsageAndExits)
{
    QProcess player;
    player.start(QStringLiteral(TALEMILL_BIN_DIR) + QStringLiteral("/talemill-player"), {QStringLiteral("--help")});
    // Returning within 30 seconds shows that help does not stay open waiting for a user.
    ASSERT_TRUE(player.waitForFinished(30000));
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0);
    const QString usage = QString::fromUtf8(player.readAllStandardOutput());
    EXPECT_TRUE(usage.startsWith(QStringLiteral("Использование:"))) << usage.toStdString();
    EXPECT_TRUE(usage.contains(QStringLiteral("--transcript"))) << usage.toStdString();
}

TEST(Transcript, PhrasesAreLinesWithoutBlanksOrCarriageReturns)
{
    // The three line ends \r\n, \n and a lone \r all separate phrases: "осмотреть\rждать" gives
    // two. The empty line and the line of two spaces give none.
    EXPECT_EQ(walkthroughPhrases("взять\r\n\r\n  \nосмотреть\rждать"),
              QList<QByteArray>({"взять", "осмотреть", "ждать"}));
}

TEST_F(GameFile, TranscriptMarksPhrasesAndIsUtf8)
{
    // The game file is in CP1251, while the phrases and the expected output are in UTF-8. The echo
    // comes out right just if the phrase is converted on its way in and the answer on its way out.
    const std::string game = write("game.lua", toCp1251(QString::fromUtf8(EchoGame)));
    std::ostringstream out, err;
    EXPECT_EQ(playTranscript(game, {"привет", "ещё раз"}, out, err), 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), "Начало\n> привет\nВы сказали: привет\n> ещё раз\nВы сказали: ещё раз\n");
}

// A game a text editor saved in UTF-8 plays in CP1251 as compiled; what
// CP1251 has not becomes "?", and the player says so.
TEST_F(GameFile, AGameInUtf8PlaysAsCompiled)
{
    std::ostringstream out, err;
    // EchoGame is written here without toCp1251, so the file holds UTF-8 bytes. The output must
    // equal that of the CP1251 file, which includes comparing text from the game with the echoed
    // phrase.
    EXPECT_EQ(playTranscript(write("game.lua", EchoGame), {"привет"}, out, err), 0);
    EXPECT_EQ(out.str(), "Начало\n> привет\nВы сказали: привет\n");
    std::ostringstream starred, said;
    // The star has no place in CP1251. The game still plays and the status stays 0; the notice
    // goes to the error stream, so the transcript holds nothing but the game's text. With no
    // phrases, the transcript is what the file prints when loaded.
    const std::string game = write("star.lua", std::string(EchoGame) + "print ('★ Конец')\n");
    EXPECT_EQ(playTranscript(game, {}, starred, said), 0);
    EXPECT_EQ(starred.str(), "Начало\n? Конец\n");
    EXPECT_EQ(said.str(), "В игре есть знаки, которых нет в кодировке Windows-1251; они заменены знаком «?».\n");
}

// A file that runs but makes no parse is refused as no game, with exit 2.
TEST_F(GameFile, AFileWithoutParseIsNoGame)
{
    // One file is empty and the other runs without an error, so neither fails in Lua. It is the
    // check for parse that turns them away, before the phrase "a" is echoed.
    for (const char *text : {"", "x = 1\n"}) {
        std::ostringstream out, err;
        EXPECT_EQ(playTranscript(write("x.lua", text), {"a"}, out, err), 2) << text;
        EXPECT_EQ(out.str(), "") << text;
        EXPECT_EQ(err.str(), "Не удалось загрузить игру: " + QFile::encodeName(folder.path()).toStdString() +
                                 "/x.lua: это не игра, в ней нет функции parse\n")
            << text;
    }
}

TEST_F(GameFile, TranscriptFailsWhenTheGameRaises)
{
    const std::string game = write("game.lua", "function parse (text) if text == 'x' then error ('boom', 0) end end\n");
    std::ostringstream out, err;
    // The game raises just for "x", so the same file gives status 0 here and 1 in the next run.
    EXPECT_EQ(playTranscript(game, {"a"}, out, err), 0);
    std::ostringstream failing;
    EXPECT_EQ(playTranscript(game, {"a", "x", "b"}, failing, err), 1);
    EXPECT_EQ(err.str(), ""); // the game's own errors are part of its transcript
    // The phrase "b" is still played after the raise: an error changes the final status but does
    // not stop the walkthrough.
    EXPECT_EQ(failing.str(), "> a\n> x\nboom\n> b\n");
}

// A walkthrough that cannot be read: one Russian line on the error stream
// naming it, status 2, nothing played.
struct UnreadableWalkthrough {
    const char *name;
    // Puts the obstacle at the path: nothing at all, a folder, or a file without the right to
    // read. It is a plain function pointer, so the lambdas in the table capture nothing.
    void (*prepare)(const QString &path);
    const char *reason;
};

void PrintTo(const UnreadableWalkthrough &c, std::ostream *os)
{
    *os << c.name;
}

class Walkthrough : public GameFile, public ::testing::WithParamInterface<UnreadableWalkthrough>
{
};

TEST_P(Walkthrough, ThatCannotBeReadIsNamedWithTheReason)
{
    const std::string game = write("game.lua", toCp1251(QString::fromUtf8(EchoGame)));
    const QString path = folder.filePath(QStringLiteral("прохождение.txt"));
    // The path has a Cyrillic name, so the message is also checked for naming the file as it is
    // spelt.
    GetParam().prepare(path);
    // Root may read a file whatever its permissions say, and then there is no failure to test.
    // Trying to open the file asks this directly; a missing file or a folder does not open and
    // goes on to the checks.
    if (QFile(path).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "the file can be read anyway (run as root)";
    std::ostringstream out, err;
    EXPECT_EQ(runTranscript(QFile::encodeName(path).toStdString(), game, out, err), 2);
    // EchoGame prints a greeting as soon as it loads, so an empty output shows that the game was
    // not started at all.
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "Не удалось прочитать прохождение " + path.toStdString() + ": " + GetParam().reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Transcript, Walkthrough,
    ::testing::Values(UnreadableWalkthrough{"Missing", [](const QString &) {}, "нет файла"},
                      UnreadableWalkthrough{"Folder", [](const QString &path) { QDir().mkdir(path); }, "это папка"},
                      UnreadableWalkthrough{"NoRightToRead",
                                            [](const QString &path) {
                                                // The file is closed before its rights are changed,
                                                // so its text is already written when reading is
                                                // taken away. An ASSERT in this lambda returns from
                                                // the lambda and not from the test.
                                                QFile file(path);
                                                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                                                file.write("look\n");
                                                file.close();
                                                file.setPermissions(QFileDevice::WriteOwner);
                                            },
                                            "нет прав на чтение"}),
    [](const ::testing::TestParamInfo<UnreadableWalkthrough> &info) { return std::string(info.param.name); });

TEST_F(GameFile, TranscriptOfAReadableWalkthroughGoesToTheOutput)
{
    // The plain case beside the failures above: a file in UTF-8 plays with status 0 and without
    // any notice.
    const std::string game = write("game.lua", toCp1251(QString::fromUtf8(EchoGame)));
    std::ostringstream out, err;
    EXPECT_EQ(runTranscript(write("walk.txt", "ещё\n"), game, out, err), 0);
    EXPECT_EQ(out.str(), "Начало\n> ещё\nВы сказали: ещё\n");
    EXPECT_EQ(err.str(), "");
}

// A walkthrough written in the games' Windows-1251 plays as the same one in
// UTF-8 does; the error output says how it was read.
TEST_F(GameFile, AWalkthroughInWindows1251IsReadAsSuch)
{
    const std::string game = write("game.lua", toCp1251(QString::fromUtf8(EchoGame)));
    // These bytes cannot be taken for UTF-8: «е» is E5 in Windows-1251, which in UTF-8 opens a
    // sequence of three bytes, and the F9 of «щ» cannot continue it.
    const std::string walk = write("walk1251.txt", toCp1251(QStringLiteral("ещё раз\n")));
    std::ostringstream out, err;
    EXPECT_EQ(runTranscript(walk, game, out, err), 0);
    EXPECT_EQ(out.str(), "Начало\n> ещё раз\nВы сказали: ещё раз\n");
    // The notice does not make the run a failure: the status above is still 0, and the notice
    // stays out of the transcript.
    EXPECT_EQ(err.str(), "Прохождение " + walk + " не в UTF-8: оно прочитано как текст в Windows-1251.\n");
}

TEST(InputHistory, UpAndDownWalkTheSentLines)
{
    InputHistory history;
    // With nothing sent yet, going up returns the text it was given, so the input line does not
    // change.
    EXPECT_EQ(history.older(QStringLiteral("typed")), QStringLiteral("typed"));
    history.add(QStringLiteral("один"));
    history.add(QStringLiteral("два"));
    // A line equal to the one before it is stored once, and the line of blanks below is not stored
    // at all, so the history holds «один» and «два».
    history.add(QStringLiteral("два"));
    history.add(QStringLiteral("  "));
    EXPECT_EQ(history.older({}), QStringLiteral("два"));
    EXPECT_EQ(history.older({}), QStringLiteral("один"));
    // At the oldest line, going up again stays there and does not wrap round to the newest.
    EXPECT_EQ(history.older({}), QStringLiteral("один"));
    EXPECT_EQ(history.newer({}), QStringLiteral("два"));
    // One step past the newest line gives back the draft that the first step up was handed, here
    // an empty string. A further step down finds nothing newer and returns its own argument, as
    // the next line shows.
    EXPECT_EQ(history.newer({}), QString());
    EXPECT_EQ(history.newer(QStringLiteral("x")), QStringLiteral("x"));
}

TEST(InputHistory, ALineBeingTypedComesBackPastTheNewest)
{
    InputHistory history;
    history.add(QStringLiteral("толкнуть стол"));
    // The first step up stores its argument as the draft. The text passed to newer is the recalled
    // line, and it must not take the draft's place.
    EXPECT_EQ(history.older(QStringLiteral("черновик")), QStringLiteral("толкнуть стол"));
    EXPECT_EQ(history.newer(QStringLiteral("толкнуть стол")), QStringLiteral("черновик"));
    // Sending a line drops the stored draft and puts the position back at the end, so the next
    // walk starts from the newest line.
    history.add(QStringLiteral("черновик"));
    history.older({});
    EXPECT_EQ(history.newer({}), QString()); // sent: nothing is left to bring back
}

TEST(OutputFormat, KindsAndStylesShapeTheText)
{
    TextStyle style;
    style.size = 16;
    style.red = 10, style.green = 20, style.blue = 30;
    style.italic = style.underline = true;
    // The same style is used for all three kinds below. A print takes its size, colour, italics
    // and underline, with normal weight since bold is not set.
    const QTextCharFormat print = outputCharFormat(OutputLine{"x", Print, style});
    EXPECT_EQ(print.fontPointSize(), 16);
    EXPECT_EQ(print.foreground().color(), QColor(10, 20, 30));
    EXPECT_TRUE(print.fontItalic() && print.fontUnderline());
    EXPECT_EQ(print.fontWeight(), QFont::Normal);
    // An error does not take the style of the game: it is red instead of the 10, 20, 30 set above,
    // and upright although italic is set. This way a game's styling cannot hide it.
    const QTextCharFormat error = outputCharFormat(OutputLine{"x", Error, style});
    EXPECT_EQ(error.foreground().color(), QColor(255, 0, 0));
    EXPECT_FALSE(error.fontItalic());
    EXPECT_EQ(outputCharFormat(OutputLine{"x", Phrase, style}).fontWeight(), QFont::Bold);
    EXPECT_EQ(outputAlignment(TextStyle{}), Qt::AlignLeft);
    style.right = true;
    EXPECT_EQ(outputAlignment(style), Qt::AlignRight);
    // The right flag is still set at this point, so this checks that centring wins when both are
    // given.
    style.center = true;
    EXPECT_EQ(outputAlignment(style), Qt::AlignHCenter);
}

// Opens a shown window on the echo game for each test, so the output starts with «Начало» unless
// the test opens another file.
class PlayerWindow : public GameFile
{
protected:
    void SetUp() override
    {
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window. An ASSERT that fails in SetUp keeps the test's
        // body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Turns the encoded path from write back into the QString that the window takes.
        window.openGame(
            QFile::decodeName(QByteArray::fromStdString(write("game.lua", toCp1251(QString::fromUtf8(EchoGame))))));
    }
    // Sends one key event per character that carries the character as text. Cyrillic letters are
    // entered this way whatever keyboard layout the machine has, and the key code itself is marked
    // unknown.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, window.Input, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Lists the paragraphs of the output as plain text, one string for each. The tests read it as
    // one string per printed line; formats have to be checked on the blocks themselves.
    QStringList blocks() const
    {
        QStringList list;
        for (QTextBlock b = window.Output->document()->begin(); b.isValid(); b = b.next())
            list << b.text();
        return list;
    }
    // Members are built in the order of their declaration, and a widget cannot be made before the
    // QApplication. This member must therefore stay above window; placed below it, the application
    // would come too late.
    struct ApplicationFirst {
        ApplicationFirst() { testApplication<QApplication>(); }
    } applicationFirst;
    TPlayerWin window;
};

TEST_F(PlayerWindow, EnterSendsTheLineAndUpRecallsIt)
{
    window.Input->setFocus();
    type(QStringLiteral("привет"));
    QTest::keyClick(window.Input, Qt::Key_Return);
    // The three paragraphs are the greeting, the echo of the phrase and the game's answer, so
    // Enter went through the window to parse.
    EXPECT_EQ(blocks(), QStringList({QStringLiteral("Начало"), QStringLiteral("> привет"),
                                     QStringLiteral("Вы сказали: привет")}));
    EXPECT_TRUE(window.Input->text().isEmpty());
    QTest::keyClick(window.Input, Qt::Key_Up);
    EXPECT_EQ(window.Input->text(), QStringLiteral("привет"));
    // Going down past the newest line brings back the draft, which was empty because Enter had
    // cleared the input.
    QTest::keyClick(window.Input, Qt::Key_Down);
    EXPECT_TRUE(window.Input->text().isEmpty());
}

TEST_F(PlayerWindow, StyledAndErrorLinesKeepTheirFormat)
{
    window.Input->setText(QStringLiteral("x"));
    // The file raises at its end, but parse is defined by then, so it still counts as a game: its
    // title and its error are shown with no refusal. It replaces the echo game, whose greeting is
    // gone from the output.
    window.openGame(QFile::decodeName(QByteArray::fromStdString(
        write("styled.lua",
              "function parse () end setcenteralign (true) setfontbold (true) print ('title') error ('oops', 0)"))));
    EXPECT_EQ(blocks(), QStringList({QStringLiteral("title"), QStringLiteral("oops")}));
    const QTextBlock title = window.Output->document()->begin();
    EXPECT_EQ(title.blockFormat().alignment(), Qt::AlignHCenter);
    // The character format is read from the first fragment of the paragraph, since alignment
    // belongs to the block but weight and colour belong to the text inside it.
    EXPECT_EQ(title.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(title.next().begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));
}

TEST_F(PlayerWindow, SaveAndRestoreGoThroughTheGame)
{
    const QString saved = folder.filePath(QStringLiteral("state.sav"));
    // The echo game saves the last phrase it was given, so a word has to be sent first. It is that
    // word which shows after restoring that the file was really written and read.
    window.Input->setText(QStringLiteral("слово"));
    window.InputReturn();
    window.saveGame(saved);
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(blocks().last(), QStringLiteral("Игра сохранена: ") + saved);
    window.loadGame(saved);
    // The game's own line comes first and the player's confirmation last, because the confirmation
    // waits for the game's function to return.
    EXPECT_EQ(blocks().mid(blocks().size() - 2),
              QStringList({QStringLiteral("Загружено: слово"), QStringLiteral("Игра восстановлена: ") + saved}));
    EXPECT_TRUE(window.SaveGame->isEnabled());
}

// A save or restore that the game reports as failed ends with the game's
// red line, and the player claims nothing.
TEST_F(PlayerWindow, AFailedSaveOrRestoreShowsOnlyTheGamesMessage)
{
    // The two functions fail in different ways: save reports and returns false, load raises. The
    // game prints nothing when opened, so a confirmation from the player would be an extra line in
    // the comparison below.
    window.openGame(QFile::decodeName(QByteArray::fromStdString(
        write("failing.lua", "function parse () end\n"
                             "function save (file) error_print ('not saved') return false end\n"
                             "function load (file) error ('not restored', 0) end\n"))));
    const QString file = folder.filePath(QStringLiteral("state.sav"));
    window.saveGame(file);
    window.loadGame(file);
    EXPECT_EQ(blocks(), QStringList({QStringLiteral("not saved"), QStringLiteral("not restored")}));
}

// The window says in red, above the game's text, that characters became "?".
TEST_F(PlayerWindow, AGameInUtf8WithoutCp1251CharactersSaysSo)
{
    window.openGame(
        QFile::decodeName(QByteArray::fromStdString(write("star.lua", "function parse () end print ('★ Начало')\n"))));
    // The notice counts as a paragraph of its own and precedes the greeting, although it concerns
    // characters found in the file that printed it.
    EXPECT_EQ(blocks(), QStringList({QStringLiteral("В игре есть знаки, которых нет в кодировке Windows-1251; они "
                                                    "заменены знаком «?»."),
                                     QStringLiteral("? Начало")}));
    EXPECT_EQ(window.Output->document()->begin().begin().fragment().charFormat().foreground().color(),
              QColor(255, 0, 0));
}

// A file that is no game, opened while a game is played, is reported below
// the game's text; the game goes on.
TEST_F(PlayerWindow, AFileThatIsNoGameLeavesTheGameBeingPlayed)
{
    // One phrase is played first, so there is text and a running game that a bad file could spoil.
    type(QStringLiteral("привет"));
    QTest::keyClick(window.Input, Qt::Key_Return);
    QStringList played = blocks();
    const QString title = window.windowTitle();
    // The script.lua case prints a word when run, yet adds one line: what a refused file prints is
    // not shown. In project.tlm the name world is nil, so its first statement raises; the Lua
    // error and the refusal make two lines.
    const struct {
        const char *file, *text; // no text: no such file
        int lines;               // what it adds below the game: its errors and the refusal
        const char *why;         // how the refusal ends
    } cases[] = {
        {"none.lua", nullptr, 1, "нет файла"},
        {"broken.lua", "x = (", 1, "unexpected symbol near '<eof>'"},
        {"empty.lua", "", 1, "это не игра, в ней нет функции parse"},
        {"script.lua", "print ('привет') x = 1", 1, "это не игра, в ней нет функции parse"},
        {"project.tlm", "world.items = {}\r\nworld:create (\"room\", \"\")\r\n", 2,
         "это не игра: файл остановился на ошибке, не определив функции parse"},
    };
    for (const auto &c : cases) {
        const char *file = c.file;
        if (c.text)
            write(file, c.text);
        window.openGame(folder.filePath(QString::fromLatin1(file)));
        const QStringList now = blocks();
        // The checks below split the output at the old size, so they need the exact count. This
        // one stops the test if it differs.
        ASSERT_EQ(now.size(), played.size() + c.lines) << file;
        EXPECT_EQ(now.mid(0, played.size()), played) << file;
        EXPECT_TRUE(now.last().startsWith(QStringLiteral("Не удалось загрузить игру: "))) << now.last().toStdString();
        EXPECT_TRUE(now.last().endsWith(QString::fromUtf8(c.why))) << now.last().toStdString();
        EXPECT_EQ(window.windowTitle(), title) << file;
        EXPECT_TRUE(window.Input->isEnabled()) << file;
        EXPECT_TRUE(window.SaveGame->isEnabled()) << file;
        EXPECT_TRUE(window.Output->placeholderText().isEmpty()) << file;
        // The answer comes from the echo game's own parse, which shows that the refused file did
        // not replace or overwrite the functions of the game being played.
        type(QStringLiteral("ещё"));
        QTest::keyClick(window.Input, Qt::Key_Return);
        EXPECT_EQ(blocks().last(), QStringLiteral("Вы сказали: ещё")) << file;
        played = blocks(); // the next file is opened over the same game
    }
}

// Without a game being played, a file that is no game leaves only its message.
TEST(PlayerWindowWithoutGame, AGameThatCannotBeLoadedLeavesOnlyItsMessage)
{
    // Has to come before the window is built, since this test has no fixture to put the
    // application first.
    testApplication<QApplication>();
    QTemporaryDir folder;
    TPlayerWin window;
    window.openGame(folder.filePath(QStringLiteral("none.lua")));
    const QString message = window.Output->toPlainText();
    // With no game to protect, the refusal is the whole text of the window. Input, save and
    // restore stay disabled, and the hint for opening a game remains.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Не удалось загрузить игру: "))) << message.toStdString();
    EXPECT_FALSE(message.contains(QLatin1Char('\n'))) << message.toStdString();
    EXPECT_FALSE(window.Input->isEnabled());
    EXPECT_FALSE(window.SaveGame->isEnabled());
    EXPECT_FALSE(window.LoadGame->isEnabled());
    EXPECT_FALSE(window.Output->placeholderText().isEmpty());
    // A game that loads takes its place.
    const QString game = folder.filePath(QStringLiteral("game.lua"));
    QFile file(game);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(toCp1251(QString::fromUtf8(EchoGame)).c_str());
    // Closing writes out the buffered text; without it openGame could read an empty or incomplete
    // file.
    file.close();
    window.openGame(game);
    // The whole text is compared, so the earlier refusal must be gone and not just followed by the
    // greeting.
    EXPECT_EQ(window.Output->toPlainText(), QStringLiteral("Начало"));
    EXPECT_TRUE(window.Input->isEnabled());
    EXPECT_TRUE(window.SaveGame->isEnabled());
    EXPECT_TRUE(window.LoadGame->isEnabled());
    EXPECT_TRUE(window.Output->placeholderText().isEmpty());
}

TEST(PlayerWindowWithoutGame, MenuWaitsForAGame)
{
    testApplication<QApplication>();
    TPlayerWin window;
    EXPECT_FALSE(window.SaveGame->isEnabled());
    EXPECT_FALSE(window.LoadGame->isEnabled());
    window.Input->setText(QStringLiteral("взять"));
    // Sends the line directly, past the disabled state of the input. With no game the phrase must
    // not be echoed either, so the output stays empty and the hint stays visible.
    window.InputReturn();
    EXPECT_TRUE(window.Output->toPlainText().isEmpty());
    EXPECT_EQ(window.Output->placeholderText(),
              QStringLiteral("Откройте игру: меню «Игра» → «Открыть игру…» (Ctrl+O)."));
    EXPECT_EQ(window.Output->accessibleDescription(), window.Output->placeholderText()); // read by a screen reader
    EXPECT_EQ(window.OpenGame->objectName(), QStringLiteral("OpenGame"));
    EXPECT_EQ(window.Output->accessibleName(), QStringLiteral("Текст игры"));
    EXPECT_EQ(window.Input->accessibleName(), QStringLiteral("Ваша команда"));
    EXPECT_EQ(window.menuBar()->accessibleName(), QStringLiteral("Главное меню"));
}

} // namespace
