#include "shell/project.h"

#include "shell/lua_host.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Russian literals as the CP1251 bytes Lua holds.
const std::string Table = "\xF1\xF2\xEE\xEB";          // стол
const std::string Room = "\xEA\xEE\xEC\xED\xE0\xF2\xE0"; // комната

// The script as one text, joined from the pieces the writer hands on.
std::string projectScript(LuaHost &host, const ProjectNode &world, int *pieces = nullptr)
{
    std::string text;
    // The callback empties the piece after copying it, the same state WriteBehind::take leaves its
    // piece in. Joining the pieces in order of arrival gives the full script, so callers need not
    // care where the cuts fall.
    writeProjectScript(host, world, nullptr, [&text, pieces](std::string &piece) {
        text.append(piece);
        piece.clear();
        if (pieces)
            ++*pieces;
    });
    return text;
}

// Gives each test a Lua state of its own in which startup.lua has already run, so objects made by
// one test cannot leak into the next.
class ProjectTest : public ::testing::Test {
protected:
    ProjectTest()
    {
        // Set before startup.lua runs, so that an error raised while it loads is caught in
        // `errors` as well.
        host.setConsoleWrite([this](const std::string &text, int kind) {
            if (kind == Error)
                errors.push_back(text);
        });
        // The name has no folder, so the stock dofile looks for it in the working directory of the
        // test run.
        host.RunLua("dofile 'startup.lua'");
    }
    std::string script(const ProjectNode &world) { return projectScript(host, world); }
    LuaHost host;
    // Console texts of kind Error in the order they came; texts of other kinds are dropped.
    std::vector<std::string> errors;
};

// Joins the lines with the CRLF the script uses, after the last one too: {"a", "b"} gives
// "a\r\nb\r\n", and an empty list gives an empty text.
std::string lines(std::initializer_list<std::string> list)
{
    std::string text;
    for (const std::string &line : list)
        text += line + "\r\n";
    return text;
}

TEST_F(ProjectTest, TheWorldWithAReferencedTableWritesTwelveLines)
{
    // The player is used here without being created, since it exists once startup.lua has run. The
    // table lies in the room and is also added to the player, so one object is reachable from two
    // places.
    host.RunLua("world:create ('room', '" + Room + "'); room:create ('_table', '" + Table +
                "'); player:moveto (room); player:add (_table);"
                "_table.ide_data = {look = 'print \"\xCF\xE5\xF0\xE5\xE4 \xE2\xE0\xEC\xE8.\"'}");
    // A node is a caption and its children. `_table` stands in the tree twice: the first place
    // yields a create line, the second, under the player, an add line, and the ide_data block is
    // written after both.
    const ProjectNode world{"world", {{"room", {{"_table", {}}, {"player", {{"_table", {}}}}}}}};
    const std::string look = "look = [[print \"\xCF\xE5\xF0\xE5\xE4 \xE2\xE0\xEC\xE8.\"]],";
    EXPECT_EQ(script(world), lines({"world.items = {}", "world:create (\"room\", \"" + Room + "\")",
                                    "room:create (\"_table\", \"" + Table + "\")", "_table.ide_data = {", look, "}",
                                    "room:create (\"player\", \"\")", "player:add (_table)", "_table.ide_data = {",
                                    look, "}", "update_items()"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ProjectTest, AFreshWorldWritesThreeLines)
{
    // The player gets a create line although startup.lua already made it, with "" for the name.
    EXPECT_EQ(script({"world", {{"player", {}}}}),
              lines({"world.items = {}", "world:create (\"player\", \"\")", "update_items()"}));
}

TEST_F(ProjectTest, TextsThatThePlainFormCannotHoldAreWrittenToReadBack)
{
    struct Case {
        const char *setup;
        std::string line;
    };
    const Case cases[] = {
        {"x.name = nil", "world:create (\"x\", \"\")"},
        {"x.name = {}", "world:create (\"x\", \"\")"},
        {"x.name = 12", "world:create (\"x\", \"12\")"},
        {"x.name = 'say \"hi\" \\\\'", "world:create (\"x\", \"say \\\"hi\\\" \\\\\")"},
        {"x.ide_data = {n = 1/3}", "n = [[0.33333333333333]],"},
        {"x.ide_data = {t = {}}", "t = [[]],"},
        {"x.ide_data = {look = 'a ]] b'}", "look = [=[a ]] b]=],"},
        {"x.ide_data = {look = 'a [[b]] c'}", "look = [[a [[b]] c]],"},
        {"x.ide_data = {['my key'] = 'v'}", "[\"my key\"] = [[v]],"},
    };
    for (const Case &c : cases) {
        host.RunLua("world:create ('x', ''); " + std::string(c.setup));
        const std::string text = script({"world", {{"player", {}}, {"x", {}}}});
        // The CRLF is part of the search, so the expected text must reach the end of its line;
        // what stands before it is not checked. The whole script is printed on failure.
        EXPECT_NE(text.find(c.line + "\r\n"), std::string::npos) << c.setup << "\n" << text;
        // Both steps are needed before the next round creates x again: remove takes the object out
        // of the world, and nil clears the global that still holds it.
        host.RunLua("x:remove (); x = nil");
    }
}

TEST_F(ProjectTest, ASavedProjectReadsBackToTheSameText)
{
    // The box holds the texts that are hard to quote: quotes in its name, a ]] inside a string,
    // and a nested [[z]] over several lines. It is placed in the room and added to the world, so
    // an add line is read back too.
    host.RunLua("world:create ('room', 'big " + Room + "'); room:create ('box', 'say \"no\"');"
                "box.ide_data = {look = 'print (\"]]\")', take = 'if x then\\n  y [[z]]\\nend', hooks = 'return true'};"
                "player:moveto (room); world:add (box)");
    const ProjectNode world{"world", {{"room", {{"box", {}}, {"player", {}}}}, {"box", {}}}};
    const std::string first = script(world);

    // A second host knows nothing of the first one's objects, so whatever it holds afterwards came
    // from startup.lua or from the script.
    LuaHost fresh;
    fresh.RunLua("dofile 'startup.lua'");
    fresh.RunLoadedText(first);
    EXPECT_EQ(fresh.LuaValueText("box.ide_data.look"), "print (\"]]\")");
    EXPECT_EQ(fresh.LuaValueText("box.name"), "say \"no\"");
    // Writing the loaded world again must give the same bytes, which covers the lines that the two
    // spot checks above do not look at.
    EXPECT_EQ(projectScript(fresh, world), first);
}

// A project of many pieces: no line is split between two, and the add lines,
// which come last, still follow the whole tree.
TEST_F(ProjectTest, AProjectOfManyPiecesReadsBackWhole)
{
    // One source line is 18 bytes, so 200 of them make 3600 bytes, and 300 things carry over a
    // megabyte. That is what makes the writer hand on more than two pieces. The number appended to
    // each source makes the texts differ, so a mix-up between things would show.
    host.RunLua("local source = string.rep ('print (\"\xF1\xF2\xEE\xEB ]]\")\\n', 200)\n"
                "world:create ('room', ''); for i = 1, 300 do room:create ('thing' .. i, 'n' .. i)"
                ".ide_data = {look = source .. i} end; player:add (thing1)");
    ProjectNode room{"room", {}};
    for (int i = 1; i <= 300; ++i)
        room.children.push_back({"thing" + std::to_string(i), {}});
    // thing1 is already a child of the room, so its place under the player yields an add line. It
    // can only work if thing1 has been created by then, which the check of player.items [1]
    // confirms.
    const ProjectNode world{"world", {room, {"player", {{"thing1", {}}}}}};
    int pieces = 0;
    const std::string first = projectScript(host, world, &pieces);
    EXPECT_GT(pieces, 2);

    LuaHost fresh;
    fresh.RunLua("dofile 'startup.lua'");
    EXPECT_EQ(fresh.RunLoadedText(first), LuaHost::Loaded::Ran);
    // thing300 is the last one created, so its text shows that the far end of the script arrived
    // undamaged.
    EXPECT_EQ(fresh.LuaValueText("thing300.ide_data.look"), host.LuaValueText("thing300.ide_data.look"));
    EXPECT_EQ(fresh.LuaValueText("player.items [1].uid"), "thing1");
    EXPECT_EQ(projectScript(fresh, world), first);
}

// The script is written in pieces, straight or from a thread behind the
// writer: a write that fails halfway through is remembered, and the previous
// file stays as it was, with nothing beside it.
class PiecesTest : public ::testing::TestWithParam<bool>
{
protected:
    // A file of this test's own: the two kinds run at once under ctest.
    static std::string path(const char *name)
    {
        return testing::TempDir() + name + (GetParam() ? "_behind.tlm" : "_straight.tlm");
    }
    // Writes the pieces into a NewFile at `path` and commits it.
    static bool write(const std::string &path, std::vector<std::string> pieces, std::string *error)
    {
        NewFile file(path);
        if (GetParam()) {
            // The inner block matters: `behind` is destroyed at its end, before commit runs, so
            // the pieces it took must have reached the file by then. The pieces come in by value,
            // which lets take empty them without touching the caller's.
            WriteBehind behind(file);
            for (std::string &piece : pieces) {
                behind.take(piece);
                EXPECT_TRUE(piece.empty()) << "a piece taken is left empty";
            }
        } else {
            for (const std::string &piece : pieces)
                file.write(piece);
        }
        return file.commit(error);
    }
};

TEST_P(PiecesTest, ArriveWholeAndInOrder)
{
    const std::string path = PiecesTest::path("project_pieces_order");
    std::vector<std::string> pieces;
    std::string whole, error;
    for (int i = 0; i < 300; ++i) {
        // The lengths jump about between 0 and 69999 to mix tiny and large writes: i = 0 gives
        // just "0", i = 74 gives 69338 letters, i = 75 only 275. The letter and the trailing
        // number tie each piece to its place, so a swapped or lost piece changes the whole.
        pieces.push_back(std::string(size_t(i * 937 % 70000), char('a' + i % 26)) + std::to_string(i));
        whole += pieces.back();
    }
    ASSERT_TRUE(write(path, pieces, &error)) << error;
    std::string bytes;
    ASSERT_TRUE(readFile(path, &bytes, &error)) << error;
    // Compared as a bool, so that a failure prints two sizes instead of megabytes of letters.
    EXPECT_TRUE(bytes == whole) << bytes.size() << " bytes instead of " << whole.size();
    std::remove(path.c_str());
}

TEST_P(PiecesTest, ThatCannotBeWrittenWholeLeaveTheOldFile)
{
    const std::string path = PiecesTest::path("project_pieces");
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, "old\r\n", &error)) << error;
    {
        // A NewFile destroyed without commit must leave no trace: the checks at the end expect the
        // old text under `path` and no ".new" beside it.
        NewFile never(path);
        never.write("not committed");
    }
    rlimit limit, small{4096, 4096};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN); // a full file fails the write instead
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Four pieces of 2000 bytes against a limit of 4096: two fit, and the third would take the
    // file from 4000 to 6000 bytes. The result is kept in a variable so that the limit and signal
    // calls below run before anything is checked.
    const bool committed = write(path, std::vector<std::string>(4, std::string(2000, 'x')), &error);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(committed);
    // The reason of the failed write has to survive until commit reports it, also when the write
    // happened on the other thread.
    EXPECT_EQ(error, std::strerror(EFBIG));
    std::string bytes;
    ASSERT_TRUE(readFile(path, &bytes, &error));
    EXPECT_EQ(bytes, "old\r\n");
    EXPECT_FALSE(readFile(path + ".new", &bytes, &error));
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Files, PiecesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Behind" : "Straight");
                         });

TEST_F(ProjectTest, AProjectThatDoesNotCompileSaysWhy)
{
    // Routes the message to error_print, whose output reaches the console as kind Error and so
    // lands in `errors`. The second line breaks off after a comma, so the parser meets the end of
    // the text where it wants a value.
    host.RunLua("_ALERT = error_print");
    host.RunLoadedText(lines({"world.items = {}", "world:create (\"a\", "}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("unexpected symbol"), std::string::npos) << errors[0];
}

TEST_F(ProjectTest, ACaptionThatIsNoGlobalNameStillClosesItsBlock)
{
    // "odd.b" is a path into a table, not the name of a global, so looking it up as a global finds
    // nothing. The block is still opened and closed, but the field x is not written into it.
    host.RunLua("odd = {b = {uid = 'odd.b', parent = world, ide_data = {x = 'y'}}}");
    lua_State *L = host.state();
    const int top = lua_gettop(L);
    std::string out;
    SerializeObject(host, {"odd.b", {{"child", {}}}}, "world", out);
    // The failed lookup must not leave values behind on the Lua stack, or they would pile up over
    // a large tree.
    EXPECT_EQ(lua_gettop(L), top);
    // rfind with position 0 tests only whether the text starts with these lines; what follows for
    // the child is left open.
    EXPECT_EQ(out.rfind(lines({"world:create (\"odd.b\", \"\")", "odd.b.ide_data = {", "}"}), 0), 0u) << out;
}

TEST(ProjectText, CompileTargets)
{
    // The extension is replaced, or added when there is none; the dot in the folder of
    // /home/a.b/game does not count as one. Backslashes come out doubled, as a quoted Lua string
    // needs them: C:\games\a.tlm gives C:\\games\\a.lua.
    const std::pair<std::string, std::string> cases[] = {
        {"test.tlm", "test.lua"},
        {"C:\\games\\a.tlm", "C:\\\\games\\\\a.lua"},
        {"abc", "abc.lua"},
        {"noext", "noext.lua"},
        {"проект", "проект.lua"},
        {"/home/a.b/game", "/home/a.b/game.lua"},
        {"/home/a/b.tlm", "/home/a/b.lua"},
    };
    for (const auto &[path, target] : cases)
        EXPECT_EQ(compileTarget(path), target) << path;
    // The file compile.lua writes keeps the path as it is.
    EXPECT_EQ(compiledPath("C:\\games\\a.tlm"), "C:\\games\\a.lua");
    EXPECT_EQ(compiledPath("abc"), "abc.lua");
}

TEST(ProjectText, CreatedUidsAreThoseOfTheCreateLines)
{
    // The uids come in the order of their lines, with the escapes undone: a\"b\\c in the text is
    // the uid a"b\c. Create calls inside a long bracket are part of an object's source, not of the
    // project, and must not be counted.
    const struct {
        const char *text;
        std::vector<std::string> uids;
    } cases[] = {
        {"room:create (\"box\", \"\xFF\xF9\xE8\xEA\")\r\nbox.ide_data = {\r\n}\r\nbox:create (\"apple\", \"\")\r\n",
         {"box", "apple"}},
        {"w:create (\"a\\\"b\\\\c\", \"\")", {"a\"b\\c"}}, // quoted as the writer quotes
        {"box.ide_data = {\r\nlook = [[  self:create (\"coin\", \"\")\r\n  x:create (\"y\", \"\")]],\r\n}\r\n", {}},
        {"box.data = {}\r\n", {}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(createdUids(c.text), c.uids) << c.text;
}

TEST(ProjectText, PasteReplacesEverythingBeforeTheFirstColon)
{
    EXPECT_EQ(pasteText("room:create (\"a\", \"\")\r\n", "box"), "box:create (\"a\", \"\")\r\n");
    EXPECT_EQ(pasteText(":x", "box"), "box:x");
    // With no colon to cut at, the whole text is kept and the new name is put in front of it.
    EXPECT_EQ(pasteText("no colon", "box"), "boxno colon");
}

// A CRLF, a lone LF and a lone CR each count as one break, and a last line without one gets it; an
// empty text stays empty. "01234567\n\n\r\r\n" holds four breaks, LF, LF, CR and CRLF, so four
// CRLFs come out. In "0123456\r\n" the CR is the eighth byte and the LF the ninth, so the pair
// straddles a bound and must still count once.
TEST(ProjectText, LinesAreRejoinedWithCrLf)
{
    // Texts longer than a word put breaks at and across eight-byte bounds.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\nb\r\nc\rd", "a\r\nb\r\nc\r\nd\r\n"},
        {"", ""},
        {"x\r\n", "x\r\n"},
        {"0123456\r\n89abcdef\n", "0123456\r\n89abcdef\r\n"},
        {"01234567\n\n\r\r\n", "01234567\r\n\r\n\r\n\r\n"},
        {"0123456789abcdef\r", "0123456789abcdef\r\n"},
        {"no break in these twenty-nine", "no break in these twenty-nine\r\n"},
        {"abcdefgh\rijklmnop\nq", "abcdefgh\r\nijklmnop\r\nq\r\n"},
        {"0123456789\r\nabcdefghij\r\n\r\nk\r\n", "0123456789\r\nabcdefghij\r\n\r\nk\r\n"},
        {"aaaaaaaaa\r\nbbbbbbbbb\nc\r\n", "aaaaaaaaa\r\nbbbbbbbbb\r\nc\r\n"},
        {"a\r\nb", "a\r\nb\r\n"},
        {"a\r\n\r", "a\r\n\r\n"},
    };
    for (const auto &[text, joined] : cases)
        EXPECT_EQ(withCrLfLines(text), joined) << text;
}

// A single bare LF or CR is found wherever it falls in a long CR LF text:
// in a block of sixteen bytes, across two, or in the bytes after the last.
TEST(ProjectText, ABareBreakIsFoundAtEveryPlace)
{
    std::string lines;
    for (int i = 0; i < 7; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    EXPECT_EQ(withCrLfLines(lines), lines);
    for (size_t at = 0; at < lines.size(); ++at) {
        if (lines[at] == '\r' || lines[at] == '\n')
            continue;
        for (const char bare : {'\n', '\r'}) {
            std::string text = lines, joined = lines;
            text[at] = bare;
            joined.replace(at, 1, "\r\n");
            EXPECT_EQ(withCrLfLines(text), joined) << at;
        }
    }
}

// Runs of bare breaks: several in one block of sixteen bytes, and more than
// a byte can count over many blocks.
TEST(ProjectText, RunsOfBareBreaksAreAllJoined)
{
    const auto repeated = [](const std::string &piece, size_t times) {
        std::string text;
        for (size_t k = 0; k < times; ++k)
            text += piece;
        return text;
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string(5000, '\n'), repeated("\r\n", 5000)},
        {std::string(4099, '\r'), repeated("\r\n", 4099)},
        {repeated("a\nb\r\n", 3000), repeated("a\r\nb\r\n", 3000)},
        {"x" + repeated("\n\r", 40) + "y", "x" + repeated("\r\n", 41) + "y\r\n"}, // pairs between are CR LF
    };
    for (const auto &[text, joined] : cases)
        EXPECT_EQ(withCrLfLines(text), joined) << text.size();
}

// A text of megabytes, joined in parts side by side, is joined as one read
// byte by byte would join it, whichever bytes the parts meet at.
TEST(ProjectText, ALongTextIsJoinedAsWhole)
{
    std::mt19937 random(7);
    const char pieces[][3] = {"\r\n", "\n", "\r", "\n\r", "ab", "c", "\xE2", "\r\r"};
    std::string text;
    while (text.size() < 3'000'000)
        text += pieces[random() % 8];
    text += "end";
    std::string joined;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool crLf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (crLf || (text[i] != '\r' && text[i] != '\n')) {
            joined += text.substr(i, crLf ? 2 : 1);
            i += crLf;
        } else {
            joined += "\r\n";
        }
    }
    joined += "\r\n";
    EXPECT_TRUE(withCrLfLines(text) == joined);
}

TEST(ProjectText, LuaIdentifiers)
{
    // "functions" and "en" only resemble the keywords function and end, so a check by prefix would
    // wrongly turn them down.
    for (const char *good : {"room", "_table", "newobject0", "A_1", "functions", "en"})
        EXPECT_TRUE(isLuaIdentifier(good)) << good;
    for (const char *bad : {"", "1room", "my room", "end", "function", "or", "a.b", "a-b", "\xF1\xF2\xEE\xEB"})
        EXPECT_FALSE(isLuaIdentifier(bad)) << bad;
}

TEST(ProjectFiles, AFailedWriteLeavesTheOldFileWhole)
{
    const std::string path = testing::TempDir() + "project_write.tlm";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, "old\r\n", &error)) << error;
    EXPECT_FALSE(writeFileAtomically(testing::TempDir() + "no/such/folder/x.tlm", "new", &error));
    EXPECT_FALSE(error.empty());
    std::string bytes;
    ASSERT_TRUE(readFile(path, &bytes, &error));
    EXPECT_EQ(bytes, "old\r\n");
    ASSERT_TRUE(writeFileAtomically(path, "new\r\n", &error));
    ASSERT_TRUE(readFile(path, &bytes, &error));
    EXPECT_EQ(bytes, "new\r\n");
    EXPECT_FALSE(readFile(path + ".missing", &bytes, &error));
    EXPECT_EQ(error, "нет такого файла или папки");
    EXPECT_FALSE(readFile(testing::TempDir(), &bytes, &error)); // a folder is no file
    EXPECT_EQ(error, "это папка, а не файл");
    std::remove(path.c_str());
}

// Folds content and failure into one string, so a single comparison can also state that a file is
// absent: the reason then stands in parentheses.
std::string fileText(const std::string &path)
{
    std::string bytes, error;
    return readFile(path, &bytes, &error) ? bytes : "(" + error + ")";
}

// A kept file comes back over whatever replaced it, or goes when there was
// none; a file of the author's that bears the kept name is left alone.
TEST(ProjectFiles, AKeptFileComesBackAsItWas)
{
    const std::string path = testing::TempDir() + "kept.tlm", own = path + ".old";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, "old", &error)) << error;
    // Occupies the first name a kept copy would take, so KeptFile has to move on to another;
    // ".old1" is looked at further down.
    ASSERT_TRUE(writeFileAtomically(own, "author's own", &error)) << error;
    {
        // Must be made before the write, as it records what stands at `path` at that moment.
        KeptFile kept(path);
        ASSERT_TRUE(writeFileAtomically(path, "new", &error)) << error;
        EXPECT_TRUE(kept.restore());
    }
    EXPECT_EQ(fileText(path), "old");
    EXPECT_EQ(fileText(own), "author's own");
    {
        KeptFile kept(path);
        ASSERT_TRUE(writeFileAtomically(path, "newer", &error)) << error;
    }
    EXPECT_EQ(fileText(path), "newer"); // not restored: the new file stays, the second name goes
    EXPECT_EQ(fileText(path + ".old1"), "(нет такого файла или папки)");
    std::remove(path.c_str());
    {
        // Nothing exists at `path` now, so restoring means removing the file that was written
        // since.
        KeptFile none(path);
        ASSERT_TRUE(writeFileAtomically(path, "first", &error)) << error;
        EXPECT_TRUE(none.restore());
    }
    EXPECT_EQ(fileText(path), "(нет такого файла или папки)");
    std::remove(own.c_str());
}

// A project reached through a symbolic link is written into the file the
// link names, which a failed save then gets back; the link stays a link.
struct LinkCase {
    const char *name;
    const char *link;   // the link's text, in the folder of the test
    const char *target; // the file it names there
    const char *hop;    // the text of a link hop.tlm beside it, or nullptr
};

// gtest finds this by argument-dependent lookup; without it a LinkCase would be shown as a dump of
// its bytes.
void PrintTo(const LinkCase &c, std::ostream *out)
{
    *out << c.name;
}

// Gives each case a folder named after it, with a subfolder "real" for the targets, so the cases
// can run side by side.
class LinkTest : public ::testing::TestWithParam<LinkCase>
{
protected:
    LinkTest() : folder(testing::TempDir() + "links_" + GetParam().name + "/")
    {
        mkdir(folder.c_str(), 0755);
        mkdir((folder + "real").c_str(), 0755);
    }
    ~LinkTest() override
    {
        // rmdir takes only empty folders, so the files go first, then "real", then the folder
        // around it. Names that a case did not use simply fail to be removed.
        for (const char *name : {"project.tlm", "real/project.tlm", "real/other.tlm", "hop.tlm"})
            std::remove((folder + name).c_str());
        rmdir((folder + "real").c_str());
        rmdir(folder.c_str());
    }
    std::string folder;
};

TEST_P(LinkTest, IsWrittenThroughAndKept)
{
    const std::string link = folder + "project.tlm", target = folder + GetParam().target;
    std::string error;
    ASSERT_EQ(symlink(GetParam().link, link.c_str()), 0) << std::strerror(errno);
    if (GetParam().hop) {
        ASSERT_EQ(symlink(GetParam().hop, (folder + "hop.tlm").c_str()), 0);
    }
    // The target does not exist yet in any of the cases, so the path has to be worked out from the
    // links alone; realpath, for one, would fail here. In the chain, project.tlm leads to hop.tlm
    // and that to real/project.tlm, each text read relative to the link's folder.
    EXPECT_EQ(writtenPath(link), target);
    ASSERT_TRUE(writeFileAtomically(link, "first", &error)) << error;
    {
        KeptFile kept(link);
        ASSERT_TRUE(writeFileAtomically(link, "second", &error)) << error;
        EXPECT_EQ(fileText(link), "second");
        EXPECT_TRUE(kept.restore());
    }
    struct stat there;
    // lstat looks at the link itself, where stat would follow it and report the target.
    ASSERT_EQ(lstat(link.c_str(), &there), 0);
    EXPECT_TRUE(S_ISLNK(there.st_mode)) << "the link was replaced by a file";
    EXPECT_EQ(fileText(target), "first");
}

INSTANTIATE_TEST_SUITE_P(
    ProjectFiles, LinkTest,
    ::testing::Values(LinkCase{"ARelativeLink", "real/project.tlm", "real/project.tlm", nullptr},
                      LinkCase{"ALinkToAFileNotYetMade", "real/other.tlm", "real/other.tlm", nullptr},
                      LinkCase{"AChainOfLinks", "hop.tlm", "real/project.tlm", "real/project.tlm"}),
    [](const ::testing::TestParamInfo<LinkCase> &info) { return std::string(info.param.name); });

// The new file takes a name that no file has: the author's "x.tlm.new" stays.
TEST(ProjectFiles, AFileBearingTheNewNameIsLeftAlone)
{
    const std::string path = testing::TempDir() + "project_named.tlm", own = path + ".new";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(own, "author's own", &error)) << error;
    ASSERT_TRUE(writeFileAtomically(path, "project", &error)) << error;
    EXPECT_EQ(fileText(path), "project");
    EXPECT_EQ(fileText(own), "author's own");
    EXPECT_EQ(fileText(path + ".new1"), "(нет такого файла или папки)") << "nothing is left beside it";
    std::remove(path.c_str());
    std::remove(own.c_str());
}

// The new file keeps what the old one let others do, and its group.
TEST(ProjectFiles, ANewFileKeepsTheOldOnesPermissionsAndGroup)
{
    const std::string path = testing::TempDir() + "project_private.tlm";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, "old", &error)) << error;
    // Narrower than the mode a new file usually gets, so a replacement that did not copy the old
    // mode would show up.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const bool root = geteuid() == 0;
    if (root) {
        // Only root may hand a file to an arbitrary group, hence the check; uid_t(-1) leaves the
        // owner as it is.
        ASSERT_EQ(chown(path.c_str(), uid_t(-1), 65534), 0);
    }
    ASSERT_TRUE(writeFileAtomically(path, "new", &error)) << error;
    struct stat now;
    ASSERT_EQ(stat(path.c_str(), &now), 0);
    // The mask drops the file type and keeps the permission bits along with setuid, setgid and
    // sticky.
    EXPECT_EQ(now.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(now.st_gid, 65534u);
    }
    EXPECT_EQ(fileText(path), "new");
    std::remove(path.c_str());
}

// A file its owner keeps from writes is not replaced, though its folder
// would allow the rename; a file in a folder kept from writes cannot get a
// new one beside it, and the reason names the folder.
TEST(ProjectFiles, WhatMayNotBeWrittenIsNotReplaced)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "every file may be written (run as root)";
    const std::string folder = testing::TempDir() + "project_kept", path = folder + "/project.tlm";
    const struct {
        const char *name;
        std::string kept; // what is kept from writes
        const char *reason;
    } cases[] = {{"AWriteProtectedFile", path, "нет прав на доступ"},
                 {"AFileInAFolderKeptFromWrites", folder, "нет прав на запись в папку, где он лежит"}};
    mkdir(folder.c_str(), 0755);
    for (const auto &c : cases) {
        std::string error;
        ASSERT_TRUE(writeFileAtomically(path, "old", &error)) << error;
        // Mode 0555 takes away writing but keeps reading and, for the folder, entering, so the old
        // text can still be read below.
        ASSERT_EQ(chmod(c.kept.c_str(), 0555), 0);
        EXPECT_FALSE(writeFileAtomically(path, "new", &error)) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
        EXPECT_EQ(fileText(path), "old") << c.name;
        // Writing is allowed again before the next round puts "old" in place, and before the
        // folder is emptied and removed.
        chmod(c.kept.c_str(), 0755);
    }
    std::remove(path.c_str());
    rmdir(folder.c_str());
}

// A pipe (as a device) is not a file to put a new one in place of: the
// write is refused and the pipe stays.
TEST(ProjectFiles, APipeIsNotReplaced)
{
    const std::string path = testing::TempDir() + "project_pipe.tlm";
    // mkfifo fails when the name exists, so a leftover of an earlier run has to go first.
    std::remove(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << std::strerror(errno);
    std::string error;
    // Nobody reads from this pipe, and a plain open for writing would wait for a reader, so the
    // refusal has to come before any such open.
    EXPECT_FALSE(writeFileAtomically(path, "text", &error));
    EXPECT_EQ(error, "это не обычный файл");
    struct stat there;
    ASSERT_EQ(lstat(path.c_str(), &there), 0);
    EXPECT_TRUE(S_ISFIFO(there.st_mode));
    EXPECT_NE(access((path + ".new").c_str(), F_OK), 0) << "nothing is left beside it";
    std::remove(path.c_str());
}

// The reasons an author meets are told in Russian; others as the system words them.
TEST(ProjectFiles, FailuresSayWhyInRussian)
{
    const std::pair<int, const char *> reasons[] = {{ENOENT, "нет такого файла или папки"},
                                                    {EACCES, "нет прав на доступ"},
                                                    {EROFS, "диск открыт только для чтения"},
                                                    {ENOSPC, "на диске нет места"},
                                                    {ENOTDIR, "часть пути — не папка"}};
    for (const auto &[code, text] : reasons)
        EXPECT_EQ(systemErrorText(code), text) << code;
    // A code outside the list falls through to strerror; its wording belongs to the C library, so
    // the test asks for it instead of spelling it out.
    EXPECT_EQ(systemErrorText(EBADF), std::strerror(EBADF));
}

} // namespace
