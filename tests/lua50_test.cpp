/*
 * Checks that chunks written for Lua 5.0 load and run with 5.0's results on a 5.1 library. The
 * first tests compare source texts, their rewritten form and the values they give; a random
 * generator then adds chunks whose values are known beforehand. Later tests cover the literals the
 * program writes itself, the 5.0 library calls, files and modules, and the compiling, dumping and
 * defining of object methods. Most go through `run`, which executes a chunk in the fixture's host
 * and returns the global r or the error kept in err. Globals other than these two last from one
 * `run` to the next within a test, and several tests build on that.
 */
#include "shell/dump_store.h"
#include "shell/lua50.h"
#include "shell/lua_host.h"
#include "shell/method_dump.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// A host whose _ALERT keeps the last error message in the global err.
class Lua50Test : public ::testing::Test
{
protected:
    // Members are constructed before this body runs, so `host` is ready here although it is
    // declared last.
    Lua50Test() { host.RunLua("_ALERT = function (message) err = message end"); }

    // Runs `chunk` after clearing r and err; the text of r, or "error: ..." when it failed.
    std::string run(const std::string &chunk)
    {
        // Both globals outlive a chunk, so a result or error of an earlier call would otherwise be
        // taken for this one's. Locals do not carry over, since each call is a chunk of its own.
        host.RunLua("r, err = nil, nil");
        host.RunLua(chunk);
        // The error is looked at first: a chunk that sets r and then raises counts as failed.
        if (host.LuaValueExists("err"))
            return "error: " + host.LuaValueText("err");
        return host.LuaValueText("r");
    }

    LuaHost host;
};

// A chunk that sets r, what 5.0 reads from it, and whether stock 5.1 reads
// the same without the rewriter (false where 5.1 fails or differs).
struct Case {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char *name;
    std::string chunk;
    std::string value; // "error" when 5.0 rejects the chunk
    bool same51;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// `Case`. A failing case is then printed by its name.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

const std::vector<Case> &cases()
{
    // In 5.0 a "[[" inside a long string must be matched by its own "]]". So "[[a [[b]] c]]" ends
    // at the last pair and gives "a [[b]] c", while "[[a [[b]]" closes only the inner pair and is
    // an error. A number may also touch the next word, as in "2do".
    static const std::vector<Case> table = {
        {"NestedString", "r = [[a [[b]] c]]", "a [[b]] c", false},
        {"NestedComment", "--[[ x [[y]] z ]] r = 'after'", "after", false},
        {"BracketsInQuotedStrings", "r = \"[[\" .. ']]' .. \"]=]\"", "[[]]]=]", true},
        {"BracketsInShortComments", "-- x [[ y ]] z\nr = 'ok' --x[[ y", "ok", true},
        {"LoneBracketFirst", "r = [[[x]]", "[x", true},
        {"NestedTwice", "r = [[[[y]]]]", "[[y]]", false},
        {"KeyInBrackets", "t = {} t[ [[k]]] = 'v' r = t.k", "v", true},
        {"UnbalancedButValid", "r = [[a]b[c ]]", "a]b[c ", true},
        {"UnbalancedOpening", "r = [[a [[b]]", "error", true},
        {"CrLfLongString", "r = [[a\r\nb]]", "a\nb", true}, // CR LF reads as LF (accepted)
        {"CrLfNesting", "r = [[a\r\n[[b]]\r\nc]]", "a\n[[b]]\nc", false},
        {"BodyHoldingLevelOneClose", "r = [[x[[y]]]=]z]]", "x[[y]]]=]z", false},
        {"BodyEndingInBracketEquals", "r = [[[[a]]]=]]", "[[a]]]=", false},
        {"ShortCommentLikeLevelBracket", "--[=[ short\nr = 'ok'", "ok", false},
        {"HashFirstLine", "#!/usr/bin/lua\nr = 'ok'", "ok", false},
        {"NumberBeforeKeyword", "r = 0 for i = 1, 2do r = r + i end", "3", false},
        {"NumberBeforeConcat", "r = 3.5..'x'", "3.5x", false},
        {"PointNumberBeforeConcat", "r = .5..'x'", "error", true}, // 5.0: ambiguous syntax
        {"ExponentBeforeConcat", "r = 1e2..''", "100", true},
        {"NameWithDigits", "x2do = 7 r = x2do", "7", true},
        {"LoadstringOfNested", "loadstring [[r = [[inner]] ]] ()", "inner", false},
        {"LeadingLineFeedWithNesting", "r = [[\n[[a]]\nb]]", "[[a]]\nb", false},
        {"LeadingLineFeed", "r = [[\nabc]]", "abc", true},
        {"EmptyNested", "r = [[[[]]]]", "[[]]", false},
        {"LongCommentHoldingClose", "--[[ a [[b]] ]=] ]]r = 'ok'", "ok", false},
        {"PlainLongCommentHoldingClose", "--[[ ]=] ]]r = 'ok'", "ok", true},
        {"QuotedCommentWithEscapes", "r = \"--[[\\\"]]\\\\\" .. '\\'[[\\n'", "--[[\"]]\\'[[\n", true},
        {"LevelBracketOfThisProgram", "r = [=[a [[b]] ]]]=]", "a [[b]] ]]", true},
        {"RawCarriageReturnInQuotes", "r = 'a\rb'", "a\rb", false},
        {"LoneCarriageReturnInShortComment", "-- c\rr = 'no'\nr = r or 'yes'", "yes", false},
        {"ZeroFollowedByHexLetters", "r = 0x10", "error", false},
    };
    return table;
}

class Lua50CaseTest : public Lua50Test, public ::testing::WithParamInterface<Case>
{
};

// The fixture is constructed anew for each case, so no global set by one chunk reaches another.
TEST_P(Lua50CaseTest, ReadsAs50Does)
{
    const std::string got = run(GetParam().chunk);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The wording after it is left open.
    if (GetParam().value == "error")
        EXPECT_EQ(got.rfind("error: ", 0), 0u) << got;
    else
        EXPECT_EQ(got, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Chunks, Lua50CaseTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Checks the table itself: where it says so, stock 5.1 reads the chunk
// without the rewriter and gives the same value.
TEST(Lua50Cases, Stock51AgreesWhereMarked)
{
    for (const Case &c : cases()) {
        if (!c.same51)
            continue;
        // A bare library state without `LuaHost`, so neither the rewriter nor the 5.0 functions
        // take part.
        lua_State *L = luaL_newstate();
        luaL_openlibs(L);
        std::string got = "error";
        // A chunk that fails to load and one that fails when run both leave "error", the word the
        // table uses.
        if (luaL_loadbuffer(L, c.chunk.data(), c.chunk.size(), c.name) == 0 && lua_pcall(L, 0, 0, 0) == 0) {
            lua_getglobal(L, "r");
            // The text belongs to the Lua state, so it is copied before `lua_close`.
            // `lua_tostring` gives null for nil, which must not reach the string.
            got = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(nil)";
        }
        lua_close(L);
        EXPECT_EQ(got, c.value) << c.name;
    }
}

TEST(RewriteLua50, ChangesOnlyWhatItMust)
{
    // A long bracket is raised to the lowest level whose closing form does not appear too early.
    // With the body "[[a]]]=" level 1 would close at the "]=" followed by the bracket's own "]",
    // so level 2 is used. Blanks separate "2do", "3.5.." and "--[=[", and a lone carriage return
    // outside quotes becomes a blank, so line numbers hold. Unfinished strings and precompiled
    // chunks stay unchanged.
    const std::vector<std::pair<std::string, std::string>> rewrites = {
        {"x = [[plain]] y = 'q' -- c\n", "x = [[plain]] y = 'q' -- c\n"},
        {"r = [[a [[b]] c]]", "r = [=[a [[b]] c]=]"},
        {"r = [[x[[y]]]=]z]]", "r = [==[x[[y]]]=]z]==]"},
        {"r = [[[[a]]]=]]", "r = [==[[[a]]]=]==]"},
        {"r = [[a[[b]] ]=] ]==] ]]", "r = [===[a[[b]] ]=] ]==] ]===]"},
        {"--[[ a [[b]] ]]", "--[=[ a [[b]] ]=]"},
        {"r = [[\n[[a]]]] s = 1", "r = [=[\n[[a]]]=] s = 1"},
        {"--[=[ c\n--[==[ d", "-- [=[ c\n-- [==[ d"},
        {"#!/bin/lua\nx = 1", "\nx = 1"},
        {"for i=1,2do end x = 3.5..'y'", "for i=1,2 do end x = 3.5 ..'y'"},
        {"x2do = 1e5 y = 0.5", "x2do = 1e5 y = 0.5"},
        {"t10_2e.x3 = 4.5..'y' _1do = 2do", "t10_2e.x3 = 4.5 ..'y' _1do = 2 do"},
        {"r = [[ ] [ ]x] [=[ ]]", "r = [[ ] [ ]x] [=[ ]]"},
        {"r = [=[a [[b]]]=] s = [==[]=]]==]", "r = [=[a [[b]]]=] s = [==[]=]]==]"},
        {"r = 'a\rb\\\rc'", "r = 'a\\rb\\rc'"},
        {"-- a\rb\r\n", "-- a b\r\n"},
        {"a = 1\rb = 2\r\nc = 3\n\r", "a = 1 b = 2\r\nc = 3\n "},
        {"r = [[a [[b]]", "r = [[a [[b]]"},
        {"r = [=[a", "r = [=[a"},
        {"r = 'it''s [[ x", "r = 'it''s [[ x"},
        {std::string("\033Lua\x51[[2do"), std::string("\033Lua\x51[[2do")},
        {"", ""},
    };
    for (const auto &[source, expected] : rewrites)
        EXPECT_EQ(rewriteLua50(source), expected) << source;
}

TEST_F(Lua50Test, ErrorLineAfterCrLfTextWithNestingIs50s)
{
    // 5.0 counts line feeds: the error stands on the fifth line.
    run("x = 1\r\ny = [[a\r\n[[b]]\r\n]]\r\nerror('boom')");
    EXPECT_NE(host.LuaValueText("err").find("]:5: boom"), std::string::npos) << host.LuaValueText("err");
    run("--[[ c\n[[d]]\n]] s = '\\\n' r = debug.getinfo(1, 'l').currentline");
    EXPECT_EQ(host.LuaValueText("r"), "4");
    // A lone CR is a blank to 5.0: no new line.
    run("x = 1\ry = 2\r\nr = debug.getinfo(1, 'l').currentline");
    EXPECT_EQ(host.LuaValueText("r"), "2");
}

// A generator of 5.0 chunks with known values.
class ChunkGenerator
{
public:
    // With a fixed seed a run repeats the same draws, so a failing chunk can be produced again
    // with the same standard library.
    explicit ChunkGenerator(unsigned seed) : random_(seed) {}

    // A chunk assigning v[1..]; `values` receives what each must read back as.
    std::string chunk(std::vector<std::string> &values)
    {
        // The optional "#" line has to come first, since only there is it skipped.
        std::string text = pick({"", "#!/usr/bin/lua\n"}) + "v = {}\n";
        const int count = between(1, 8);
        for (int i = 1; i <= count; ++i) {
            text += filler();
            std::string value;
            // Each statement adds exactly one value, so `values[0]` belongs to v[1]. A single
            // blank is among the separators, because Lua needs no more between statements.
            text += "v[" + std::to_string(i) + "] = " + literal(value) + pick({"\n", " ", "; ", "\r\n"});
            values.push_back(value);
        }
        return text + filler();
    }

    // A text of brackets, quotes, '=', line feeds and backslashes.
    std::string text(int length)
    {
        // `length` counts pieces, not characters, and the brackets need not balance. Such a text
        // is therefore put into a chunk through `luaLongString` or `luaQuoted`, not between plain
        // brackets.
        std::string t;
        for (int i = 0; i < length; ++i)
            t += pick({"[[", "]]", "[", "]", "]=]", "]=", "=", "\"", "'", "\\", "\n", "--[[", "a", " ", "[=["});
        return t;
    }

private:
    // Both ends can be drawn.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::string pick(std::initializer_list<const char *> choices)
    {
        return *(choices.begin() + between(0, int(choices.size()) - 1));
    }

    // Comments and blanks between statements.
    std::string filler()
    {
        // No filler changes v. The blank after "--" keeps a comment short even when "[[" follows,
        // and "--[=[" is a short comment in 5.0, where 5.1 would take it as the start of a long
        // one and swallow the statements after it.
        switch (between(0, 4)) {
        case 0:
            return "--[[" + longBody(0) + "]]" + pick({" ", "\n"});
        case 1:
            return "-- " + pick({"[[", "]]", "x"}) + " " + pick({"'", "\"", "]]"}) + "\n";
        case 2:
            return pick({"--[=[ short\n", "--[==[ x ]==]\n", "--]] ]=]\n"});
        case 3:
            return "for _ = 1, 2do end\n";
        default:
            return "";
        }
    }

    // A literal, and the value 5.0 gives it in `value`.
    std::string literal(std::string &value)
    {
        switch (between(0, 3)) {
        case 0: {
            // The body is already in 5.0's form and stands between plain brackets, so this is the
            // kind that needs the rewriter. A body "\nab" must read back as "ab".
            const std::string body = longBody(0);
            value = !body.empty() && body[0] == '\n' ? body.substr(1) : body; // 5.0 drops a first line feed
            return "[[" + body + "]]";
        }
        case 1:
            return quotedLiteral(value);
        case 2: {
            // Halves are exact in binary, and at most six digits are used, so the number prints
            // just as it was written: 99999.5 stays "99999.5". The source text can therefore serve
            // as the value too.
            const int whole = between(0, 99999);
            const bool half = between(0, 1) == 1;
            value = std::to_string(whole) + (half ? ".5" : "");
            return value;
        }
        default:
            // Any text at all, brought into a valid form by the program's own writer. This checks
            // that the rewriter does not disturb what that writer produces.
            value = text(between(0, 10));
            return luaLongString(value);
        }
    }

    // A 5.0 long bracket body: balanced "[[" "]]", lone brackets (each
    // followed by a character that pairs with nothing), quotes, '=', line
    // feeds, backslashes.
    std::string longBody(int depth)
    {
        std::string body;
        const int pieces = between(0, 6);
        for (int i = 0; i < pieces; ++i) {
            switch (between(0, 4)) {
            case 0:
                // Depth ends the recursion: at depth 3 this piece adds nothing, so at most three
                // pairs lie inside one another within the outer brackets.
                if (depth < 3)
                    body += "[[" + longBody(depth + 1) + "]]";
                break;
            case 1:
                // The second character keeps a lone bracket from joining the next piece or the
                // closing "]]". A bare "]" at the end of a body would close the string one
                // character early.
                body += pick({"[", "]"}) + pick({"a", "=", " ", "\n", "\"", "-"});
                break;
            case 2:
                // Joined with a later "]", these can form "]=]" or "]==]". They mean nothing to
                // 5.0 but force the rewriter to a higher level.
                body += pick({"]=", "]==", "=", "[=", "--", "#"});
                break;
            default:
                body += pick({"\"", "'", "\\", "\n", "x", " ", "\\n", "2do"});
                break;
            }
        }
        return body;
    }

    std::string quotedLiteral(std::string &value)
    {
        const char quote = between(0, 1) ? '"' : '\'';
        std::string literal(1, quote);
        const int length = between(0, 8);
        for (int i = 0; i < length; ++i) {
            const std::string piece = pick({"[[", "]]", "--[[", "\"", "'", "\\", "\n", "=", "a", "A"});
            // The value takes the raw piece, while the literal takes its escaped form character by
            // character.
            value += piece;
            for (const char c : piece) {
                // Line feeds, backslashes and the enclosing quote have to be escaped; the other
                // quote may stand as it is. "A" is written as "\65" to try decimal escapes, which
                // take up to three digits. No piece contains a digit, so the escape cannot be
                // lengthened by what follows.
                if (c == '\n')
                    literal += "\\n";
                else if (c == 'A')
                    literal += "\\65";
                else
                    literal += (c == '\\' || c == quote) ? std::string("\\") + c : std::string(1, c);
            }
        }
        return literal + quote;
    }

    // All draws come from this one sequence, so an added or removed draw changes everything
    // generated after it.
    std::mt19937 random_;
};

TEST_F(Lua50Test, GeneratedChunksReadBackTheirValues)
{
    ChunkGenerator generator(5005);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> values;
        const std::string chunk = generator.chunk(values);
        // A chunk that fails before its first assignment would otherwise leave the table of the
        // previous round to be compared.
        host.RunLua("v, err = nil, nil");
        host.RunLua(chunk);
        // An assertion, not an expectation: after an error the values mean nothing, and the
        // message shows the chunk that caused it.
        ASSERT_FALSE(host.LuaValueExists("err")) << host.LuaValueText("err") << "\n" << chunk;
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(host.LuaValueText("v[" + std::to_string(i + 1) + "]"), values[i]) << chunk;
    }
}

// Texts with a long string and a quoted string that must read back exactly.
TEST_F(Lua50Test, LongStringAndQuotedReadBackExactly)
{
    // The fixed texts cover the ends and edges of bracket forms; the 200 random ones have 0 to 11
    // pieces each.
    ChunkGenerator generator(51);
    std::vector<std::string> texts = {"",       "plain",      "a]]b",    "a [[b",        "x]",
                                      "x]=",    "]=]]==]",    "\nlead",  "\n\nlead two", "q'\"",
                                      "back\\", "two\nlines", "[[a]] b", "]] [[",        "a [[b]] ]]",
                                      "[[x]",   "--[[ c ]]",  "\\n",     "[=[ x ]=]",    "\xf1\xf2\xee\xeb"};
    for (int i = 0; i < 200; ++i)
        texts.push_back(generator.text(i % 12));
    for (const std::string &text : texts) {
        host.RunLua("r = " + luaLongString(text));
        // `LuaValueLiteral` puts apostrophes around a string without escaping its contents, so
        // even a text with quotes is compared by simply adding them.
        EXPECT_EQ(host.LuaValueLiteral("r"), "'" + text + "'") << luaLongString(text);
        for (const char quote : {'\'', '"'}) {
            host.RunLua("r = " + luaQuoted(text, quote));
            EXPECT_EQ(host.LuaValueLiteral("r"), "'" + text + "'") << luaQuoted(text, quote);
        }
        // A generated statement inside a loadstring wrapper, as the project loader builds it.
        host.RunLua("loadstring " + luaLongString("r = " + luaLongString(text)) + " ()");
        // The text was inside two long strings here, and each had to be read correctly: the outer
        // by the host, the inner by `loadstring`.
        EXPECT_EQ(host.LuaValueLiteral("r"), "'" + text + "'") << text;
    }
}

TEST(LiteralForms, PlainTextsKeepThePlainForm)
{
    // Plain brackets are kept when the double brackets inside balance; otherwise the lowest
    // fitting level is taken. "x]" needs level 1, since "]" and "]]" together would close too
    // early. "]]x]=" rules out level 0 by its "]]" and level 1 by its final "]=", which leaves
    // level 2. A text that starts with a line break gets an extra line feed in front, because the
    // reader drops the first.
    const std::vector<std::pair<std::string, std::string>> longForms = {
        {"look", "[[look]]"},
        {"", "[[]]"},
        {"a [[b]] c", "[[a [[b]] c]]"},
        {"a]b[c", "[[a]b[c]]"},
        {"a]]b", "[=[a]]b]=]"},
        {"a [[b", "[=[a [[b]=]"},
        {"x]", "[=[x]]=]"},
        {"x]=", "[[x]=]]"},
        {"a]=]b", "[[a]=]b]]"},
        {"a]]b]=]", "[==[a]]b]=]]==]"},
        {"]]x]=", "[==[]]x]=]==]"},
        {"a]]b]=]c]==]", "[===[a]]b]=]c]==]]===]"},
        {"\nlead", "[[\n\nlead]]"},
        {"\rlead", "[[\n\rlead]]"},
        {"\n]]", "[=[\n\n]]]=]"},
    };
    for (const auto &[text, form] : longForms) {
        EXPECT_EQ(luaLongString(text), form) << text;
        std::string appended = "x = [["; // what the text is appended to does not count
        appendLuaLongString(appended, text);
        // The open "[[" already in the target must not raise the level or be altered.
        EXPECT_EQ(appended, "x = [[" + form) << text;
    }

    // Only the enclosing quote, the backslash and line breaks are escaped. Bytes outside ASCII are
    // copied as they are, so the text keeps its encoding.
    const std::vector<std::tuple<std::string, char, std::string>> quotedForms = {
        {"room", '"', "\"room\""},
        {"it's", '"', "\"it's\""},
        {"say \"hi\"", '\'', "'say \"hi\"'"},
        {"it's", '\'', "'it\\'s'"},
        {"C:\\games", '"', "\"C:\\\\games\""},
        {"a\nb\r", '\'', "'a\\nb\\r'"},
        {"\xf1\xf2\xee\xeb", '"', "\"\xf1\xf2\xee\xeb\""},
    };
    for (const auto &[text, quote, form] : quotedForms)
        EXPECT_EQ(luaQuoted(text, quote), form) << text;
}

TEST_F(Lua50Test, CarriageReturnsInALongStringReadAsLineFeeds)
{
    // Accepted difference: 5.1 reads CR LF (and a lone CR) in a long string as LF.
    EXPECT_EQ(run("r = " + luaLongString("a\r\nb")), "a\nb");
    // The literal starts with a line feed meant to be dropped; one break must still be left in
    // front of "b".
    EXPECT_EQ(run("r = " + luaLongString("\r\nb")), "\nb");
}

TEST_F(Lua50Test, TableSizesAs50)
{
    // `getn` takes n when it is a number or converts to one and is not negative, and otherwise
    // counts the elements. `setn` writes n only where the table already has it: the first such
    // case gives 4 twice, "44", while the other remembers 7 apart from the table and n stays nil.
    const std::vector<std::pair<std::string, std::string>> sizes = {
        {"r = table.getn({n = 5, 1, 2})", "5"},
        {"r = table.getn({1, 2, 3})", "3"},
        {"r = table.getn({n = '4'})", "4"},
        {"r = table.getn({n = -1, 1, 2})", "2"},
        {"r = table.getn({n = 'x', 1})", "1"},
        {"local t = {n = 1} table.setn(t, 4) r = t.n .. table.getn(t)", "44"},
        {"local t = {1, 2} table.setn(t, 7) r = table.getn(t) .. tostring(t.n)", "7nil"},
        {"r = tostring(pcall(table.getn, 3))", "false"},
    };
    for (const auto &[chunk, value] : sizes)
        EXPECT_EQ(run(chunk), value) << chunk;
}

TEST_F(Lua50Test, CollectorCallsAs50)
{
    // `gcinfo` gives two numbers, the first not above the second.
    EXPECT_EQ(run("local a, b = gcinfo() r = type(a) .. type(b) .. tostring(a > 0 and a <= b)"), "numbernumbertrue");
    // The tables are already unreachable when `before` is read, so the drop comes from the
    // collection that `collectgarbage(0)` has to run at once.
    EXPECT_EQ(run("junk = {} for i = 1, 50000 do junk[i] = {} end junk = nil "
                  "local before = gcinfo() collectgarbage(0) r = tostring(gcinfo() < before)"),
              "true");
    // Counting with `select` tells no result at all from a result of nil. The call with a number
    // must return nothing, while the option strings of 5.1, as in the next check, still work.
    EXPECT_EQ(run("r = select('#', collectgarbage(1e9))"), "0");
    EXPECT_EQ(run("r = type(collectgarbage('count'))"), "number");
    EXPECT_EQ(run("r = tostring(loadlib == package.loadlib and loadlib ~= nil)"), "true");
}

// A folder of files for the file and module tests, removed afterwards.
class Lua50FileTest : public Lua50Test
{
protected:
    Lua50FileTest()
    {
        // `mkdtemp` writes the chosen name over the X characters, so the pattern must be a
        // writable array.
        char pattern[] = "/tmp/lua50_test_XXXXXX";
        folder = mkdtemp(pattern);
    }
    ~Lua50FileTest() override
    {
        // `rmdir` removes only an empty folder, so the files go first. A file not made through
        // `write` would keep the folder in place.
        for (const std::string &file : files)
            std::remove(file.c_str());
        rmdir(folder.c_str());
    }

    std::string write(const std::string &name, const std::string &text)
    {
        const std::string path = folder + "/" + name;
        // Binary mode asks for the bytes unchanged, as some texts depend on their CR LF line ends.
        FILE *file = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        // Recorded for the destructor. The returned path is also what Lua messages are expected to
        // show.
        files.push_back(path);
        return path;
    }

    std::string folder;
    std::vector<std::string> files;
};

TEST_F(Lua50FileTest, DofileAndLoadfileReadAs50)
{
    // The chunk returns two values, and both must come through `dofile`, which the joined "x [[y]]
    // z,2" shows.
    const std::string path = write("nested.lua", "#!/usr/bin/lua\nreturn [[x [[y]] z]], 2\n");
    EXPECT_EQ(run("r = table.concat({dofile '" + path + "'}, ',')"), "x [[y]] z,2");
    // A source name starting with "@" marks a file, so messages begin with the bare path instead
    // of a [string "..."] form.
    EXPECT_EQ(run("local f = loadfile '" + path + "' r = debug.getinfo(f, 'S').source .. ' ' .. f()"),
              "@" + path + " x [[y]] z");

    const std::string failing = write("failing.lua", "x = 1\r\ny = [[a\r\n[[b]]\r\n]]\r\nerror('boom')\r\n");
    EXPECT_EQ(run("local ok, message = pcall(dofile, '" + failing + "') r = message"), failing + ":5: boom");
    EXPECT_EQ(run("dofile '" + failing + "'"), "error: " + failing + ":5: boom");

    // A missing file makes `loadfile` return nil and a message, while `dofile` raises that same
    // message.
    EXPECT_EQ(run("local f, message = loadfile '" + folder + "/none.lua' r = tostring(f) .. ' ' .. message"),
              "nil cannot open " + folder + "/none.lua: No such file or directory");
    EXPECT_EQ(run("r = select(2, pcall(dofile, '" + folder + "/none.lua'))"),
              "cannot open " + folder + "/none.lua: No such file or directory");
}

TEST_F(Lua50Test, LoadstringNamesTheChunk)
{
    EXPECT_EQ(run("local f, message = loadstring('x = ', 'mine') r = message"),
              "[string \"mine\"]:1: unexpected symbol near '<eof>'");
    // The doubled backslash leaves the line feed to Lua, so `loadstring` receives two lines and
    // skips the first. The nested brackets are inside quotes in the outer chunk and are read as a
    // long string only by `loadstring`.
    EXPECT_EQ(run("r = loadstring('#!x\\nreturn [[a [[b]] c]]')()"), "a [[b]] c");
}

// The message stock 5.1 gives for `text` loaded under its own name.
std::string stockMessage(const std::string &text)
{
    // `text` must not compile: only then is a message on top of the stack. Nothing is run, and the
    // message is copied before the state that owns it is closed.
    lua_State *L = luaL_newstate();
    luaL_loadbuffer(L, text.data(), text.size(), text.c_str());
    const std::string message = lua_tostring(L, -1);
    lua_close(L);
    return message;
}

TEST_F(Lua50Test, AnUnnamedChunkIsShownAsUnderItsOwnText)
{
    // Longer than the part of a chunk name that 5.1 shows, so the name in the message is cut. The
    // other texts cover an early line break, a leading "=", which 5.1 treats as a mark in a name,
    // and an error on a later line.
    const std::string longLine = "x = " + std::string(60, 'a') + " +";
    for (const std::string &text : {std::string("x = "), std::string("y = 1\nx = "), std::string("\r\nx = "), longLine,
                                    std::string("=x"), std::string("local a = 1 +\n\n\n")}) {
        // Passed as a quoted literal in a global, so `loadstring` gets exactly these bytes and no
        // name.
        host.RunLua("text = " + luaQuoted(text, '"'));
        EXPECT_EQ(run("r = select (2, loadstring (text))"), stockMessage(text)) << text;
    }
    EXPECT_EQ(run("r = debug.getinfo (loadstring ('x = 1\\nreturn x'), 'S').short_src"), "[string \"x = 1...\"]");
}

// Objects o1 ... oN, each a table in its global, with the given ide_data.
const char *const MakeObjects = "function make_objects (count, ide_data)\n"
                                "  local objects = {}\n"
                                "  for i = 1, count do\n"
                                "    local uid = 'o' .. i\n"
                                "    _G [uid] = {uid = uid, ide_data = ide_data (i)}\n"
                                "    objects [i] = _G [uid]\n"
                                "  end\n"
                                "  return objects\n"
                                "end";

TEST_F(Lua50Test, DefineMethodsCompilesEverySourceAs50AndReportsTheFailuresInOrder)
{
    host.RunLua(MakeObjects);
    // Enough methods to be shared among threads; every tenth does not compile.
    EXPECT_EQ(run("local objects = make_objects (500, function (i)\n"
                  "  return {look = math.mod (i, 10) == 0 and 'x = ' .. i .. ' +' or\n"
                  "                 'return self.uid, [[a [[b]] c]], event'}\n"
                  "end)\n"
                  "local failures, wrong = define_methods (objects), 0\n"
                  "for i = 1, 500 do\n"
                  "  local o = objects [i]\n"
                  "  if math.mod (i, 10) == 0 then\n"
                  "    local f = failures [i / 10]\n"
                  "    local expected = select (2, loadstring (method_text (o.uid, 'look', 'x = ' .. i .. ' +')))\n"
                  "    if f [1] ~= o.uid or f [2] ~= 'look' or f [3] ~= expected or o.look then wrong = wrong + 1 end\n"
                  "  else\n"
                  "    local uid, s, event = o:look (i)\n"
                  "    if uid ~= o.uid or s ~= 'a [[b]] c' or event ~= i then wrong = wrong + 1 end\n"
                  "  end\n"
                  "end\n"
                  "r = table.getn (failures) .. ' ' .. wrong .. ' ' .. failures [1] [3]"),
              "50 0 [string \"function o10:look(event)...\"]:3: unexpected symbol near 'end'");
    // The chunk name holds only the first line of the method's text, up to and including its line
    // feed.
    EXPECT_EQ(run("r = debug.getinfo (o1.look, 'S').source"), "function o1:look(event)\n");
}

// What each kind of key defines, in the byte order of the keys (a number
// source is a text too, here one that does not compile); values that are
// no source and entries that hold no method are passed over; a definition
// that raises is a failure too.
TEST_F(Lua50Test, DefineMethodsDefinesEachKindOfKeyInOrder)
{
    host.RunLua(MakeObjects);
    // B comes first because capitals sort before small letters, and its text fails. `hooks` is
    // logged twice: its text first sets the field to nil, which leaves it absent, and `add` then
    // sets it again. The constructor is defined but not run, so `constructed` stays nil. The
    // string in the list and the object without `ide_data` are passed over.
    EXPECT_EQ(
        run("order = ''\n"
            "local objects = make_objects (1, function () return {\n"
            "  take = 'return 1 / 3', [1] = 'x = 1', data = {}, flag = true,\n"
            "  constructor = 'constructed = true', hooks = 'return event', B = 2} end)\n"
            "rawset (o1, 'add', function (self, f) self.hooks = f end)\n"
            "setmetatable (o1, {__newindex = function (t, k, v) order = order .. k .. ' '; rawset (t, k, v) end})\n"
            "table.insert (objects, 1, 'no object'); table.insert (objects, {uid = 'o2'})\n"
            "local failures = define_methods (objects)\n"
            "r = table.getn (failures) .. ' ' .. failures [1] [2] .. ' ' .. order .. o1:take () .. ' ' ..\n"
            "    o1.hooks ('e') .. ' ' .. tostring (constructed) .. ' ' .. type (o1.constructor) .. ' ' ..\n"
            "    type (o1.B) .. ' ' .. type (o1.flag) .. type (o1.data)"),
        "1 B constructor hooks hooks take 0.33333333333333 e nil function nil nilnil");
    // A number source reads as tostring writes it.
    EXPECT_EQ(run("r = method_text ('o1', 'B', 2) .. '|' .. method_text ('o1', 'hooks', 'x') .. '|' .. "
                  "method_text ('o1', 'constructor', 'x')"),
              "function o1:B(event)\n2\nend|o1.hooks = nil; o1:add (function (event)\nx\nend)|"
              "function o1:constructor ()\nx\nend");
    // The text compiles, but the global o2 is gone when it runs, so the definition itself raises.
    // The failure still names the uid and key from the list.
    EXPECT_EQ(run("local failures = define_methods (make_objects (2, function (i) return {look = 'return 1'} end))\n"
                  "o2 = nil\n"
                  "failures = define_methods ({{uid = 'o2', ide_data = {look = 'return 1'}}, o1})\n"
                  "r = table.getn (failures) .. ' ' .. failures [1] [1] .. ' ' .. failures [1] [2] .. ' ' .. "
                  "failures [1] [3]"),
              "1 o2 look [string \"function o2:look(event)...\"]:1: attempt to index global 'o2' (a nil value)");
}

// Dumps written in pieces of every size stay whole where they were written,
// across the end of a block and larger than a block alone.
TEST(DumpStore, EveryDumpStaysWholeWhereItWasWritten)
{
    DumpStore store;
    std::vector<std::pair<std::string_view, std::string>> dumps;
    for (const size_t size : {size_t(0), size_t(1), size_t(1500), size_t(64 * 1024 - 100), size_t(300), size_t(200000),
                              size_t(1500), size_t(40000), size_t(40000)}) {
        std::string bytes;
        // The letters are shifted by the number of dumps so far, so a dump overwritten by its
        // neighbour does not compare equal by chance.
        for (size_t k = 0; k < size; ++k)
            bytes += char('a' + (k + dumps.size()) % 26);
        store.begin();
        // The bytes arrive seven at a time with a shorter last piece, and an empty piece follows,
        // which must change nothing.
        for (size_t at = 0; at < size; at += 7)
            store.append(bytes.data() + at, std::min<size_t>(7, size - at));
        store.append(bytes.data(), 0);
        // The view points into the store and `bytes` is the independent copy. Later dumps must not
        // move earlier ones, so the comparison waits until all are written.
        dumps.push_back({store.written(), bytes});
    }
    for (const auto &[written, bytes] : dumps)
        EXPECT_TRUE(written == bytes) << bytes.size();
}

// The dump of `text` compiled under its shown chunk name.
std::string dumpOf(lua_State *L, const std::string &text)
{
    std::string dump;
    EXPECT_EQ(luaL_loadbuffer(L, text.data(), text.size(), shownChunkName(text.c_str()).c_str()), 0) << text;
    // `lua_dump` leaves the function on the stack, so it is popped afterwards.
    lua_dump(L, appendToDump, &dump);
    lua_pop(L, 1);
    return dump;
}

// A method's own function, loaded from the dump that leaves its text's main
// function out, is the one the text defines: its parameters, the closures
// inside it, its chunk name and the lines its errors name.
TEST_F(Lua50Test, AMethodLoadsWithoutTheMainFunctionOfItsText)
{
    lua_State *L = host.state();
    const std::string text = "function o1:look(event)\n"
                             "  local twice = function () return event .. event end\n"
                             "  if event == 'x' then error ('no x') end\n"
                             "  return self.uid, twice ()\n"
                             "end";
    std::string alone;
    ASSERT_TRUE(dumpMethodAlone(dumpOf(L, text), "o1", "look", &alone));
    // The loaded chunk is now the method itself, not a function that defines it. It is called with
    // the object as an explicit first argument. The name given here does not count, as a dump
    // carries its own.
    ASSERT_EQ(luaL_loadbuffer(L, alone.data(), alone.size(), "=alone"), 0);
    lua_setglobal(L, "look");
    EXPECT_EQ(run("r = table.concat ({look ({uid = 'o1'}, 'ab')}, ' ') .. ' ' .. debug.getinfo (look, 'S').source"),
              "o1 abab function o1:look(event)\n");
    EXPECT_EQ(run("r = select (2, pcall (look, {}, 'x'))"), "[string \"function o1:look(event)...\"]:3: no x");
    EXPECT_TRUE(dumpMethodAlone(dumpOf(L, "function o1:constructor ()\nx = 1\nend"), "o1", "constructor", &alone));
}

// Any other dump is refused: a text that does more than define the field,
// one of other names, a catcher's text, no method at all, a broken dump.
TEST_F(Lua50Test, ADumpThatDoesMoreThanDefineAMethodIsNotSplit)
{
    lua_State *L = host.state();
    const std::string method = dumpOf(L, "function o1:look(event)\nreturn 1\nend");
    // Each entry differs from an accepted dump in one respect. The first two still define `look`
    // but do something more, and the cut ones must be refused without relying on the bytes that
    // are gone.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"more", dumpOf(L, "function o1:look(event)\nreturn 1 end; extra = 5; function ignored ()\nend")},
        {"two methods", dumpOf(L, "function o1:look(event)\nend function o1:look (event)\nend")},
        {"catcher", dumpOf(L, "o1.hooks = nil; o1:add (function (event)\nreturn 1\nend)")},
        {"no method", dumpOf(L, "x = 1")},
        {"field of a field", dumpOf(L, "function o1.look:look(event)\nreturn 1\nend")},
        {"cut short", method.substr(0, method.size() - 5)},
        {"header only", method.substr(0, 12)},
        {"nothing", ""},
    };
    std::string alone;
    for (const auto &[name, dump] : refused)
        EXPECT_FALSE(dumpMethodAlone(dump, "o1", "look", &alone)) << name;
    // The uid and the key must both match what the dump defines. The last check accepts the same
    // dump under its right names, so these refusals come from the names alone.
    EXPECT_FALSE(dumpMethodAlone(method, "o2", "look", &alone));
    EXPECT_FALSE(dumpMethodAlone(method, "o1", "take", &alone));
    EXPECT_TRUE(dumpMethodAlone(method, "o1", "look", &alone));
}

// A source that ends the method early and goes on runs all its text, as
// the method editor would run it.
TEST_F(Lua50Test, DefineMethodsRunsAllOfASourceThatGoesOnPastItsMethod)
{
    host.RunLua(MakeObjects);
    // Source 7 closes the method itself, calls it to set `extra` to 7, and opens a function that
    // the added "end" completes. All three effects must be present, and o40 shows that the objects
    // after it are still defined.
    EXPECT_EQ(
        run("local objects = make_objects (40, function (i)\n"
            "  return {look = i == 7 and 'return 7 end; extra = o7:look (); function ignored ()' or 'return ' .. i}\n"
            "end)\n"
            "local failures = define_methods (objects)\n"
            "r = table.getn (failures) .. ' ' .. extra .. ' ' .. type (ignored) .. ' ' .. o40:look ()"),
        "0 7 function 40");
}

// An object whose __newindex sees each field set gets its method through
// it, whatever its uid.
TEST_F(Lua50Test, AMethodIsSetThroughTheNewindexOfItsObject)
{
    // `rawset` stores the method without calling the handler again, so `seen` holds "look" once.
    EXPECT_EQ(run("seen = ''\n"
                  "method = setmetatable ({uid = 'method', ide_data = {look = 'return self.uid'}},\n"
                  "  {__newindex = function (t, k, v) seen = seen .. k; rawset (t, k, v) end})\n"
                  "local failures = define_methods ({method})\n"
                  "r = table.getn (failures) .. ' ' .. seen .. ' ' .. method:look ()"),
              "0 look method");
}

TEST_F(Lua50Test, DefineMethodsKeepsTheCollectorsStepAndRefusesWhatIsNoList)
{
    // Setting the step multiplier returns the previous one, so the second call reads what
    // `define_methods` left, here 300, while putting 200 in place.
    EXPECT_EQ(run("collectgarbage ('setstepmul', 300); define_methods ({})\n"
                  "r = collectgarbage ('setstepmul', 200)"),
              "300");
    // Called through `pcall`, the functions have no name that Lua can report, hence the '?'.
    EXPECT_EQ(run("r = select (2, pcall (define_methods, 'x'))"),
              "bad argument #1 to '?' (table expected, got string)");
    EXPECT_EQ(run("r = select (2, pcall (method_text, 'o1', nil, 'x'))"),
              "bad argument #2 to '?' (string expected, got nil)");
}

TEST_F(Lua50Test, ALoadedTextRunsOnceAndReportsWhyItDoesNotCompile)
{
    lua_State *L = host.state();
    const int top = lua_gettop(L);
    host.RunLoadedText("got = [[a [[b]] c]]\r\nruns = (runs or 0) + 1");
    // `run` clears only r and err, so `got` and `runs` are still there. The final 1 shows a single
    // execution.
    EXPECT_EQ(run("r = got .. runs"), "a [[b]] c1");
    host.RunLoadedText("x = ");
    EXPECT_EQ(host.LuaValueText("err"), "[string \"x = \"]:1: unexpected symbol near '<eof>'");
    host.RunLoadedText("error ('late')");
    EXPECT_EQ(host.LuaValueText("err"), "[string \"error ('late')\"]:1: late");
    // One height covers all three ways out: success, a text that does not compile, and an error
    // while running.
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(Lua50Test, ALoadedTextGoesThroughALoadstringTheAuthorPutInPlace)
{
    run("loadstring = function (text) given = text; return nil, 'refused' end");
    host.RunLoadedText("ran = true");
    // Read before the next `run`, which clears err.
    EXPECT_EQ(host.LuaValueText("err"), "refused");
    EXPECT_EQ(run("r = given"), "ran = true");
    // The replacement compiled nothing, so the assignment in the text must not have taken place;
    // an unset global reads as an empty text.
    EXPECT_EQ(host.LuaValueText("ran"), "");
}

TEST_F(Lua50FileTest, RequireSearchesLua50Path)
{
    write("nested50.lua", "#!/usr/bin/lua\nloads = (loads or 0) + 1 return [[a [[b]] c]]");
    // Two calls give the text twice, but `loads` ends at 1: the second call takes the stored value
    // instead of running the file again.
    EXPECT_EQ(run("LUA_PATH = '" + folder + "/?.lua' r = require 'nested50' .. require 'nested50' .. loads"),
              "a [[b]] ca [[b]] c1");
    EXPECT_EQ(run("r = package.loaded.nested50"), "a [[b]] c");

    write("broken50.lua", "x = = 1");
    // `LUA_PATH` is still set from the run above. The message is checked by its start only, up to
    // the colon before the compiler's own words.
    const std::string broken = run("r = select(2, pcall(require, 'broken50'))");
    EXPECT_EQ(broken.rfind("error loading module 'broken50' from file '" + folder + "/broken50.lua':", 0), 0u)
        << broken;

    const std::string missing = run("r = select(2, pcall(require, 'none50'))");
    EXPECT_NE(missing.find("no file '" + folder + "/none50.lua'"), std::string::npos) << missing;

    // The environment's LUA_PATH when the global is not set.
    write("env50.lua", "return 'from env'");
    setenv("LUA_PATH", (folder + "/?.lua").c_str(), 1);
    // The host was created before the variable was set, so the environment has to be read at the
    // time of the call.
    EXPECT_EQ(run("LUA_PATH = nil r = require 'env50'"), "from env");
    // Cleared before the next part, which needs neither the global nor the variable to be set.
    unsetenv("LUA_PATH");

    // The default "?;?.lua" in the current folder: a bare name first.
    write("plain50", "return 'bare'");
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    EXPECT_EQ(run("r = require 'plain50'"), "bare");
    // The current folder belongs to the whole process, so it is put back for later tests before
    // the fixture removes this one.
    ASSERT_EQ(chdir(previous), 0);
}

} // namespace
