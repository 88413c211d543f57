/*
 * Drives a LuaHost from outside with small Lua chunks and checks what comes back. HostTest hooks
 * the host's console callback to a vector of text and kind, so a test can compare everything
 * written with the lines it expects, in order. Other results are read through the evaluators, such
 * as LuaValueText on a global that a chunk has set, or straight from the Lua stack. GoogleTest
 * builds a new fixture for each test, so globals, hooks and collected lines do not carry over;
 * within one test they do.
 */
#include "shell/lua_host.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// One console write as the callback received it. Equality covers the kind too, so the right text
// sent as Error instead of Print still fails a comparison.
struct Line {
    std::string text;
    int kind;
    bool operator==(const Line &other) const { return text == other.text && kind == other.kind; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Line. Without it a failed comparison would show raw bytes.
void PrintTo(const Line &line, std::ostream *out)
{
    *out << line.kind << ":\"" << line.text << "\"";
}

class HostTest : public ::testing::Test {
protected:
    HostTest()
    {
        host.setConsoleWrite([this](const std::string &text, int kind) { lines.push_back({text, kind}); });
    }
    LuaHost host;
    std::vector<Line> lines;
};

struct NumberCase {
    double value;
    const char *literal;
};

class NumberLiteralTest : public ::testing::TestWithParam<NumberCase> {};

// Rounding to fifteen significant digits comes before the choice of form: 999999999999999 keeps
// its fifteen digits and stays plain, while 999999999999999.9 rounds up to 1E15. At the small end
// 0.0001 is still plain and 1e-5 turns into 1E-5. Negative zero loses its sign, and the infinities
// become the Lua expressions 1/0 and -1/0.
TEST_P(NumberLiteralTest, WritesFifteenDigitsPlainOrWithExponent)
{
    EXPECT_EQ(numberLiteral(GetParam().value), GetParam().literal);
}

INSTANTIATE_TEST_SUITE_P(Numbers, NumberLiteralTest,
                         ::testing::Values(NumberCase{0, "0"}, NumberCase{-0.0, "0"}, NumberCase{0.5, "0.5"},
                                           NumberCase{1.0 / 3, "0.333333333333333"}, NumberCase{1e15, "1E15"},
                                           NumberCase{1e-5, "1E-5"}, NumberCase{0.0001, "0.0001"},
                                           NumberCase{-2, "-2"}, NumberCase{2.5e-7, "2.5E-7"},
                                           NumberCase{123.5, "123.5"}, NumberCase{999999999999999, "999999999999999"},
                                           NumberCase{999999999999999.9, "1E15"}, NumberCase{-1.5e20, "-1.5E20"},
                                           NumberCase{100, "100"}, NumberCase{0.1 + 0.2, "0.3"},
                                           NumberCase{0.000099999999999999999, "0.0001"},
                                           NumberCase{12345678901234567.0, "1.23456789012346E16"},
                                           NumberCase{HUGE_VAL, "1/0"}, NumberCase{-HUGE_VAL, "-1/0"}),
                         [](const ::testing::TestParamInfo<NumberCase> &info) {
                             // GoogleTest requires unique names here. Several cases share a
                             // literal (0 and -0.0 both give "0"), so the index goes in front; the
                             // sixth case, 1E-5, becomes n5_1E_5.
                             std::string name;
                             // A test name may hold only letters, digits and underscores, so the
                             // point and the minus sign are replaced. The cast matters because
                             // isalnum is undefined for negative char values.
                             for (const char c : std::string(info.param.literal))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return "n" + std::to_string(info.index) + "_" + name;
                         });

// The tab follows the last argument as well, and a call without arguments still writes one empty
// line. Numbers get fourteen digits here, one fewer than numberLiteral gives. Values that are not
// simple show only their type name; the __tostring case would print "no" if the metamethod were
// consulted.
TEST_F(HostTest, PrintWritesEveryArgumentFollowedByATab)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"print(true, nil, 3, 'x')", "true\tnil\t3\tx\t"},
        {"print()", ""},
        {"print(1/3)", "0.33333333333333\t"},
        {"print({}, print, coroutine.create(function () end))", "table\tfunction\tthread\t"},
        {"print(setmetatable({}, {__tostring = function() return 'no' end}))", "table\t"},
        {"print(false, 10, 'a b')", "false\t10\ta b\t"},
    };
    for (const auto &[chunk, text] : cases) {
        // All the chunks run on the same host, so the lines of the previous case have to go first.
        lines.clear();
        host.RunLua(chunk);
        EXPECT_EQ(lines, (std::vector<Line>{{text, Print}})) << chunk;
    }
}

// RunLua says whether the chunk ran to its end, so that a caller can stop.
TEST_F(HostTest, RunLuaSaysWhetherTheChunkRan)
{
    // The failures cover both stages: "x = " does not compile, while the last two compile and fail
    // when run. An empty chunk counts as having run.
    const std::pair<const char *, bool> cases[] = {
        {"x = 1", true}, {"", true}, {"x = ", false}, {"error ('e')", false}, {"local t = nil; t.f = 1", false}};
    for (const auto &[chunk, ran] : cases)
        EXPECT_EQ(host.RunLua(chunk), ran) << chunk;
}

TEST_F(HostTest, IoWriteGoesWherePrintGoesALineAtATime)
{
    // Text from io.write is held until a newline completes it, so 'b' and 'c' join into "bc". The
    // 'd' is still pending when print writes its own line at once, which is why "p" comes before
    // "d"; the end of the chunk then releases "d".
    host.RunLua("io.write ('a', 1, '\\n') io.write ('b') io.write ('c\\nd') print ('p')");
    EXPECT_EQ(lines, (std::vector<Line>{{"a1", Print}, {"bc", Print}, {"p\t", Print}, {"d", Print}}));

    host.RunLua("ok, message = pcall (io.write, {})");
    EXPECT_EQ(host.LuaValueText("tostring (ok)"), "false");
    EXPECT_NE(host.LuaValueText("message").find("string expected"), std::string::npos);
}

TEST_F(HostTest, IoWriteToAnotherOutputFileStaysInTheFile)
{
    const std::string path = testing::TempDir() + "io_write.txt";
    // Once the default output is another file, io.write must bypass the console. The last call
    // puts standard output back as the default.
    host.RunLua("io.output ('" + path + "') io.write ('in ', 'file') io.close () io.output (io.stdout)");
    EXPECT_TRUE(lines.empty());
    std::FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(file);
    char text[32] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text - 1, file), 7u);
    std::fclose(file);
    EXPECT_STREQ(text, "in file");
    std::remove(path.c_str());
}

// A coroutine has a Lua stack of its own, so print must read its arguments from the state it is
// called with and not from the host's main state.
TEST_F(HostTest, PrintInsideACoroutinePrintsItsOwnArguments)
{
    host.RunLua("local co = coroutine.create(function (a) print(a, 'co') end) coroutine.resume(co, 7)");
    EXPECT_EQ(lines, (std::vector<Line>{{"7\tco\t", Print}}));
}

// Unlike print it adds no tab and ignores further arguments. A missing argument or a table still
// produces a line, with empty text.
TEST_F(HostTest, ErrorPrintWritesItsFirstArgumentInRed)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"error_print('bad', 'ignored')", "bad"},
        {"error_print(2.5)", "2.5"},
        {"error_print()", ""},
        {"error_print({})", ""},
    };
    for (const auto &[chunk, text] : cases) {
        lines.clear();
        host.RunLua(chunk);
        EXPECT_EQ(lines, (std::vector<Line>{{text, Error}})) << chunk;
    }
}

// LuaValueLiteral gives text that can be put back into Lua source: strings are quoted, booleans
// are spelled out and numbers have fifteen digits. LuaValueText gives the bare string or number
// with fourteen digits, and nothing for a boolean, hence the tostring calls in other tests. Of
// several values the last one counts. LuaValueExists asks for non-nil, so false exists.
TEST_F(HostTest, EvaluatorsConvertAsTheWindowsRelyOn)
{
    host.RunLua("t = {} s = \"it's\" f = false");
    EXPECT_EQ(host.LuaValueLiteral("0.5"), "0.5");
    EXPECT_EQ(host.LuaValueLiteral("1/3"), "0.333333333333333");
    EXPECT_EQ(host.LuaValueLiteral("10^15"), "1E15");
    EXPECT_EQ(host.LuaValueLiteral("s"), "'it's'");
    EXPECT_EQ(host.LuaValueLiteral("t"), "");
    EXPECT_EQ(host.LuaValueLiteral("f"), "false");
    EXPECT_EQ(host.LuaValueLiteral("1, 2, 'last'"), "'last'");
    EXPECT_EQ(host.LuaValueText("1/3"), "0.33333333333333");
    EXPECT_EQ(host.LuaValueText("true"), "");
    EXPECT_EQ(host.LuaValueText("s"), "it's");
    EXPECT_TRUE(host.LuaValueExists("f"));
    EXPECT_FALSE(host.LuaValueExists("undefined_global"));
    EXPECT_TRUE(lines.empty());
}

TEST_F(HostTest, AFailingExpressionGivesTheNilResultAndKeepsTheStack)
{
    lua_State *L = host.state();
    // The marker shows that an evaluator neither leaves values behind nor pops what its caller had
    // on the stack. The expressions fail in three ways: at compile time, by indexing nil and by
    // calling error.
    lua_pushstring(L, "marker");
    const int top = lua_gettop(L);
    for (const char *expression : {"1 +", "nothing.field", "error('x')"}) {
        EXPECT_EQ(host.LuaValueLiteral(expression), "") << expression;
        EXPECT_EQ(host.LuaValueText(expression), "") << expression;
        EXPECT_FALSE(host.LuaValueExists(expression)) << expression;
        EXPECT_EQ(lua_gettop(L), top) << expression;
    }
    EXPECT_STREQ(lua_tostring(L, -1), "marker");
}

TEST_F(HostTest, RunLuaLeavesResultsOnSuccessAndNothingOnError)
{
    lua_State *L = host.state();
    const int top = lua_gettop(L);
    host.RunLua("return 1, 2");
    EXPECT_EQ(lua_gettop(L), top + 2);
    // Results of a successful chunk belong to the caller, who has to pop them. Here they are
    // dropped so that the failing chunks are measured from the same height.
    lua_settop(L, top);
    host.RunLua("error('boom')");
    EXPECT_EQ(lua_gettop(L), top);
    host.RunLua("this is not lua");
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(HostTest, ErrorsReachAlertOnlyWhenTheScriptsDefineIt)
{
    host.RunLua("error('before')"); // goes to stderr, not the console
    EXPECT_TRUE(lines.empty());
    host.RunLua("_ALERT = error_print");
    // Level 0 keeps Lua from putting the chunk name and line before the message, so it can be
    // compared whole.
    host.RunLua("error('after', 0)");
    host.RunLua("x = = 1");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (Line{"after", Error}));
    EXPECT_EQ(lines[1].kind, Error);
    // The chunk is named after its own source text. Searching backwards from position 0 is a test
    // for a prefix, which leaves the parser's wording after it open.
    EXPECT_EQ(lines[1].text.rfind("[string \"x = = 1\"]:1:", 0), 0u) << lines[1].text;
}

TEST_F(HostTest, AnErrorInsideAlertDoesNotEscape)
{
    host.RunLua("_ALERT = function (m) error('alert failed') end");
    host.RunLua("error('first')");
    host.RunLua("print('still running')");
    EXPECT_EQ(lines, (std::vector<Line>{{"still running\t", Print}}));
}

TEST_F(HostTest, UpdateItemsCallsTheHostAndReturnsNothing)
{
    int calls = 0;
    host.setUpdateItems([&] { ++calls; });
    // select('#', ...) counts the values returned, so "0" means that the arguments 1 and 2 do not
    // come back as results either.
    host.RunLua("print(select('#', update_items(1, 2)))");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lines, (std::vector<Line>{{"0\t", Print}}));
}

// A chunk run from inside another (update_items runs one) does not end the
// line that io.write has begun; the outermost chunk does, also when it fails.
TEST_F(HostTest, AnUnfinishedLineEndsWithTheOutermostChunk)
{
    host.setUpdateItems([&] { host.RunLua("io.write ('in')"); });
    host.RunLua("io.write ('out '); update_items (); io.write (' more')");
    host.RunLua("io.write ('before'); error ('x')");
    EXPECT_EQ(lines, (std::vector<Line>{{"out in more", Print}, {"before", Print}}));
}

// Filling a table given room takes no more memory than making it did; a
// plain table of the same keys grows as it fills.
TEST_F(HostTest, ATableWithRoomFillsWithoutGrowing)
{
    // The keys are made beforehand and the collector is stopped, so the difference in the count
    // comes from the table alone. Filling both t [keys [i]] and t [i] uses the hash room and the
    // array room.
    host.RunLua("local keys = {} for i = 1, 5000 do keys [i] = {} end\n"
                "local function growth (t)\n"
                "  collectgarbage ('stop'); local before = collectgarbage ('count')\n"
                "  for i = 1, 5000 do t [keys [i]] = true; t [i] = i end\n"
                "  local grown = collectgarbage ('count') - before; collectgarbage ('restart')\n"
                "  return grown\n"
                "end\n"
                "print (growth (table_with_room (5000, 5000)), growth ({}) > 0, table_with_room ().x)");
    EXPECT_EQ(lines, (std::vector<Line>{{"0\ttrue\tnil\t", Print}}));
}

// Byte order: capitals before small letters, "_" between them, a prefix
// first, and Windows-1251 letters (bytes from 0xC0) after every ASCII one.
TEST_F(HostTest, SortNamesOrdersAListOfStringsByItsBytesInPlace)
{
    // The leading 0 in the result is the number of values sort_names returns. It is called before
    // table.concat reads the list, so the text shows the sorted order, with the duplicate 'a'
    // kept.
    host.RunLua("names = {'b', 'a1', '\xE0', 'B', '_x', 'a', 'Z', 'a'}\n"
                "r = select ('#', sort_names (names)) .. ' ' .. table.concat (names, ',')");
    EXPECT_EQ(host.LuaValueText("r"), "0 B,Z,_x,a,a,a1,b,\xE0");
    host.RunLua("empty = {}; sort_names (empty); r = table.getn (empty)");
    EXPECT_EQ(host.LuaValueText("r"), "0");
}

// Names that share their first eight or sixteen bytes, hold a zero byte or
// end there sort as table.sort sorts them.
TEST_F(HostTest, SortNamesOrdersNamesThatShareTheirFirstBytesAsTableSortDoes)
{
    // The fixed seed repeats the same kind of list on each run. Lua's own string comparison goes
    // through strcoll, which agrees with byte order in the "C" locale that a C++ program starts
    // in.
    host.RunLua("local pieces = {'a', 'b', '\\0', '\\224', 'thing_', '0123456789abcdef', ''}\n"
                "math.randomseed (3)\n"
                "names, sorted = {}, {}\n"
                "for i = 1, 3000 do\n"
                "  local name = ''\n"
                "  for k = 1, math.random (0, 6) do name = name .. pieces [math.random (table.getn (pieces))] end\n"
                "  names [i], sorted [i] = name, name\n"
                "end\n"
                "sort_names (names); table.sort (sorted)\n"
                "r = 0 for i = 1, 3000 do if names [i] ~= sorted [i] then r = r + 1 end end");
    EXPECT_EQ(host.LuaValueText("r"), "0");
}

TEST_F(HostTest, SortNamesRefusesAnEntryThatIsNoStringAndLeavesTheList)
{
    // The number 2 is refused although Lua would readily convert it to a string. Reading "b2a"
    // afterwards shows that nothing had been moved when the error was raised.
    host.RunLua("names = {'b', 2, 'a'}; ok, message = pcall (sort_names, names)");
    EXPECT_EQ(host.LuaValueText("tostring (ok) .. ' ' .. message"), "false sort_names: entry 2 is not a string");
    EXPECT_EQ(host.LuaValueText("names [1] .. names [2] .. names [3]"), "b2a");
    host.RunLua("ok, message = pcall (sort_names, 'abc')");
    EXPECT_NE(host.LuaValueText("message").find("bad argument #1"), std::string::npos);
}

struct RoomCase {
    const char *arguments;
    const char *complaint; // nullptr: accepted
};

void PrintTo(const RoomCase &c, std::ostream *out)
{
    *out << "table_with_room (" << c.arguments << ")";
}

// HostTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RoomTest : public HostTest, public ::testing::WithParamInterface<RoomCase>
{
};

TEST_P(RoomTest, IsAWholeNumberFromZero)
{
    // With pcall around the call, t holds either the new table or the error message, and the
    // checks below read it as one or the other.
    host.RunLua(std::string("ok, t = pcall (function () return table_with_room (") + GetParam().arguments + ") end)");
    if (!GetParam().complaint) {
        EXPECT_EQ(host.LuaValueText("type (t)"), "table");
        return;
    }
    EXPECT_EQ(host.LuaValueText("tostring (ok)"), "false");
    EXPECT_NE(host.LuaValueText("t").find(GetParam().complaint), std::string::npos) << host.LuaValueText("t");
}

// More room than a million is not set aside, however much is asked for.
INSTANTIATE_TEST_SUITE_P(Rooms, RoomTest,
                         ::testing::Values(RoomCase{"", nullptr}, RoomCase{"0, 0", nullptr}, RoomCase{"10", nullptr},
                                           RoomCase{"1e300, 1e300", nullptr}, RoomCase{"-1", "bad argument #1"},
                                           RoomCase{"1.5", "bad argument #1"}, RoomCase{"0, -0.5", "bad argument #2"},
                                           RoomCase{"0/0", "bad argument #1"}, RoomCase{"'many'", "number expected"}));

TEST_F(HostTest, TheStandardLibrariesOf50AreOpen)
{
    host.RunLua("print(type(io.open), type(os.time), type(string.find), type(math.floor), "
                "type(debug.traceback), type(table.insert), type(coroutine.create))");
    EXPECT_EQ(lines, (std::vector<Line>{{"function\tfunction\tfunction\tfunction\tfunction\tfunction\tfunction\t",
                                         Print}}));
}

TEST_F(HostTest, EnterProgramFolderMakesItTheCurrentDirectory)
{
    char before[4096];
    // The current directory belongs to the whole process, so it is saved here and put back below
    // for the tests that run later.
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    host.setProgramFolder("/tmp/");
    host.EnterProgramFolder();
    char now[4096];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_STREQ(now, "/tmp");
    ASSERT_EQ(chdir(before), 0);
    EXPECT_EQ(LuaHost().programFolder(), executableFolder());
    EXPECT_EQ(executableFolder().back(), '/');
}

TEST_F(HostTest, ProjectPathStartsAsTestTlm)
{
    EXPECT_EQ(host.ProjectPath, "test.tlm");
    EXPECT_TRUE(host.DeferredLines.empty());
}

} // namespace
