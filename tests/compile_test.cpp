// compile.lua through the host as the builder runs it, and the game it writes
// played by talemill-player's transcript mode and by a stock lua5.1.
#include "shell/lua50.h"
#include "shell/lua_host.h"
#include "shell/text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{

// A folder from the environment CTest sets, else the one the build knows.
QString fixturePath(const char *name)
{
    return QStringLiteral(TALEMILL_SOURCE_DIR) + QStringLiteral("/tests/fixtures/player/") +
           QString::fromLatin1(name);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Builds a world as the builder does (startup.lua, the world's statements,
// postload.lua) and runs compile.lua for `target`. Returns the red lines.
std::vector<std::string> compileWorld(const QByteArray &worldUtf8, const QString &target)
{
    std::vector<std::string> errors;
    LuaHost host;
    host.setConsoleWrite([&errors](const std::string &text, int kind) {
        if (kind == Error)
            errors.push_back(fromCp1251(text).toStdString());
    });
    host.RunLua("dofile 'startup.lua'");
    host.RunLua(toCp1251(QString::fromUtf8(worldUtf8)));
    host.RunLua("dofile 'postload.lua'");
    host.RunLua("filename = " + luaQuoted(QFile::encodeName(target).toStdString(), '\'') + "; dofile 'compile.lua'");
    return errors;
}

struct Finished {
    std::string out;
    int status;
};

// Runs a shell command in `folder`, its standard output collected.
Finished runIn(const QString &folder, const std::string &command)
{
    const std::string line = "cd '" + folder.toStdString() + "' && " + command + " 2>/dev/null";
    FILE *pipe = popen(line.c_str(), "r");
    Finished run{{}, -1};
    if (!pipe)
        return run;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string quoted(const QString &path)
{
    return "'" + path.toStdString() + "'";
}

// The transcript without the typed phrases: what a terminal shows on stdout.
std::string withoutPhrases(const std::string &transcript)
{
    std::string out;
    size_t start = 0;
    while (start < transcript.size()) {
        size_t end = transcript.find('\n', start);
        end = end == std::string::npos ? transcript.size() : end + 1;
        if (transcript.compare(start, 2, "> ") != 0)
            out += transcript.substr(start, end - start);
        start = end;
    }
    return out;
}

// A temporary folder holding nothing but the compiled game, so that the game
// can find no world script beside it.
class CompiledGame : public ::testing::Test
{
protected:
    void compile(const QByteArray &world)
    {
        ASSERT_TRUE(folder.isValid());
        errors = compileWorld(world, gamePath());
        ASSERT_TRUE(QFile::exists(gamePath()));
    }
    QString gamePath() const { return folder.filePath(QStringLiteral("game.lua")); }
    Finished transcript(const QString &walkthrough)
    {
        const QString player = QStringLiteral(TALEMILL_BIN_DIR) + QStringLiteral("/talemill-player");
        return runIn(folder.path(), quoted(player) + " --transcript " + quoted(walkthrough) + " game.lua");
    }
    Finished terminal(const QString &walkthrough)
    {
        return runIn(folder.path(), "/usr/bin/lua5.1 game.lua < " + quoted(walkthrough));
    }
    QString walkthroughOf(const QByteArray &phrases)
    {
        const QString path = folder.filePath(QStringLiteral("walkthrough.txt"));
        writeFile(path, phrases);
        return path;
    }

    QTemporaryDir folder;
    std::vector<std::string> errors;
};

TEST_F(CompiledGame, WalkthroughInTranscriptModeGivesTheExpectedTranscript)
{
    compile(readFile(fixturePath("world.lua")));
    EXPECT_TRUE(errors.empty()) << errors.front();
    const Finished run = transcript(fixturePath("walkthrough.txt"));
    EXPECT_EQ(run.out, readFile(fixturePath("expected.txt")).toStdString());
    EXPECT_EQ(run.status, 0);
}

TEST_F(CompiledGame, WalkthroughUnderLua51GivesTheSameTranscript)
{
    compile(readFile(fixturePath("world.lua")));
    const Finished run = terminal(fixturePath("walkthrough.txt"));
    EXPECT_EQ(run.out, withoutPhrases(readFile(fixturePath("expected.txt")).toStdString()));
    EXPECT_EQ(run.status, 0);
}

TEST_F(CompiledGame, LuacheckFindsNoSyntaxErrorNorUndefinedGlobal)
{
    compile(readFile(fixturePath("world.lua")));
    const Finished run = runIn(folder.path(), "luacheck --std lua51 --allow-defined --codes --no-color "
                                              "--formatter plain game.lua");
    ASSERT_NE(run.status, -1);
    std::string faults;
    size_t start = 0;
    while (start < run.out.size()) {
        const size_t end = run.out.find('\n', start);
        const std::string line = run.out.substr(start, end - start);
        if (line.find("(E") != std::string::npos || line.find("(W113)") != std::string::npos)
            faults += line + '\n';
        start = end == std::string::npos ? run.out.size() : end + 1;
    }
    EXPECT_EQ(faults, "");
    EXPECT_NE(run.out.find("game.lua"), std::string::npos) << "luacheck gave no report: " << run.out;
}

// An existing file is replaced only by a game compiled before: a project
// named like a world script must not overwrite the library.
TEST_F(CompiledGame, OnlyAGameCompiledBeforeIsOverwritten)
{
    const QByteArray world("room = world:create (\"room\", \"комната\")\n");
    compile(world);
    const QByteArray game = readFile(gamePath());
    const struct {
        QByteArray before;
        bool replaced;
    } cases[] = {{"-- the author's own script\nprint ('mine')\n", false}, {game, true}, {"", true}};
    for (const auto &c : cases) {
        writeFile(gamePath(), c.before);
        errors = compileWorld(world, gamePath());
        EXPECT_EQ(readFile(gamePath()), c.replaced ? game : c.before) << c.before.left(30).toStdString();
        EXPECT_EQ(errors.empty(), c.replaced) << c.before.left(30).toStdString();
        if (!c.replaced && !errors.empty()) {
            EXPECT_EQ(errors.front().rfind("Компиляция остановлена: ", 0), 0u) << errors.front();
        }
    }
}

// A source that does not compile is named in red and left out; the rest of
// the game is written and plays.
TEST_F(CompiledGame, MethodThatDoesNotCompileIsReportedAndLeftOut)
{
    compile("room = world:create (\"room\", \"комната\")\n"
            "player:moveto (room)\n"
            "room.ide_data = {look = [[print (\"Пусто.\")]], take = [[print (\"сломано\" ]]}\n"
            "PARSE_ERROR [6] = \"Нельзя.\"\n");
    bool named = false;
    for (const std::string &line : errors)
        named |= line.rfind("Компиляция: объект room, свойство take:", 0) == 0;
    EXPECT_TRUE(named);
    const QString walkthrough = walkthroughOf("осмотреть\nвзять комнату\n");
    const Finished played = transcript(walkthrough);
    EXPECT_EQ(played.out, "Пусто.\n> осмотреть\nПусто.\n> взять комнату\nНельзя.\n");
    EXPECT_EQ(played.status, 0);
    EXPECT_EQ(terminal(walkthrough).out, withoutPhrases(played.out));
}

// An error raised in the game is shown and makes both runs exit non-zero.
TEST_F(CompiledGame, ErrorInTheGameMakesBothRunsFail)
{
    compile("room = world:create (\"room\", \"комната\")\n"
            "player:moveto (room)\n"
            "room.ide_data = {look = [[error (\"потолок рухнул\", 0)]]}\n");
    const QString walkthrough = walkthroughOf("");
    const Finished played = transcript(walkthrough);
    EXPECT_EQ(played.status, 1);
    EXPECT_NE(played.out.find("потолок рухнул"), std::string::npos) << played.out;
    const Finished terminalRun = terminal(walkthrough);
    EXPECT_EQ(terminalRun.status, 1);
    EXPECT_EQ(terminalRun.out, played.out);
}

// Texts that need escaping or level brackets come back exactly.
TEST_F(CompiledGame, AwkwardTextsComeBackExactly)
{
    compile("room = world:create (\"room\", \"комната\")\n"
            "player:moveto (room)\n"
            "room.data = {text = \"a]]b]=]c\\r\\nd\\\"'\\\\\"}\n"
            "room.ide_data = {look = [[print (self.data.text == \"a]\" .. \"]b]=]c\\r\\nd\\\"'\\\\\")\n"
            "print ([[a [[b]] ]=] c]])\n"
            "for i = 1, 2do print (i) end]]}\n");
    EXPECT_TRUE(errors.empty()) << errors.front();
    const Finished played = transcript(walkthroughOf(""));
    EXPECT_EQ(played.out, "true\na [[b]] ]=] c\n1\n2\n");
    EXPECT_EQ(terminal(walkthroughOf("")).out, played.out);
}

struct RewriteCase {
    const char *name, *source50, *text51;
};

void PrintTo(const RewriteCase &c, std::ostream *os)
{
    *os << c.name;
}

class Lua51Text : public ::testing::TestWithParam<RewriteCase>
{
};

// portable_lua51, as compile.lua writes each part of the game: 5.0 source as
// 5.1 text of the same meaning that also reads back through the 5.0 layer.
TEST_P(Lua51Text, GivesTheSameMeaningIn51)
{
    LuaHost host;
    EXPECT_EQ(host.LuaValueText("portable_lua51 (" + luaQuoted(GetParam().source50, '"') + ")"), GetParam().text51);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lua51Text,
    ::testing::Values(RewriteCase{"Plain", "x = [[plain]]", "x = [[plain]]"},
                      RewriteCase{"Nested", "x = [[a [[b]] c]]", "x = [=[a [[b]] c]=]"},
                      RewriteCase{"NestedEndingInBracket", "x = [[a [[b]]]]", "x = [=[a [[b]]]=]"},
                      RewriteCase{"BodyHoldsLevelOne", "x = [[a [[b]] ]=] c]]", "x = [==[a [[b]] ]=] c]==]"},
                      RewriteCase{"LoneBracketInside", "x = [[[x]]", "x = [[[x]]"},
                      RewriteCase{"NestedCommentDropped", "x = 1 --[[ a [[b]]\n c ]] y = 2", "x = 1  \n y = 2"},
                      RewriteCase{"PlainLongComment", "--[[ a ]] x = 1", "--[[ a ]] x = 1"},
                      RewriteCase{"LevelCommentIsShortIn50", "--[=[ short\nx = 1", "-- [=[ short\nx = 1"},
                      RewriteCase{"NumberTouchingWord", "for i = 1, 2do end", "for i = 1, 2 do end"},
                      RewriteCase{"NumberInName", "x2do = 2.5e3", "x2do = 2.5e3"},
                      RewriteCase{"BracketsInQuotes", "s = '[[' .. \"]]\\\"[[\"", "s = '[[' .. \"]]\\\"[[\""},
                      RewriteCase{"LevelStringKept", "s = [==[a]]b]==]", "s = [==[a]]b]==]"}),
    [](const ::testing::TestParamInfo<RewriteCase> &info) { return std::string(info.param.name); });

} // namespace
