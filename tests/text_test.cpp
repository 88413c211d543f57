/*
 * Checks the text layer between Unicode strings, CP1251 bytes and files: conversion both ways,
 * telling UTF-8 from CP1251, splitting and joining lines, and making UTF-8 paths readable inside
 * CP1251 messages. The last test takes its message from a real Lua state, so it depends on how Lua
 * itself shortens chunk names.
 */
#include "shell/text.h"

#include <lua.hpp>

#include <gtest/gtest.h>

namespace {

TEST(Cp1251, RussianTextRoundTrips)
{
    const QString text = QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю. Ёё №«»—");
    // Starts at the opposite of the expected value, so the check passes only if toCp1251 also
    // writes the flag on success.
    bool lossy = true;
    const std::string bytes = toCp1251(text, &lossy);
    EXPECT_FALSE(lossy);
    EXPECT_EQ(bytes.size(), size_t(text.size()));
    EXPECT_EQ(fromCp1251(bytes), text);
    // Fixed bytes are needed as well, since a wrong table used in both directions would still
    // survive the round trip.
    EXPECT_EQ(toCp1251(QStringLiteral("Ая")), "\xC0\xFF");
    EXPECT_EQ(toCp1251(QStringLiteral("Ёё")), "\xA8\xB8");
}

TEST(Cp1251, ACharacterOutsideTheCodePageIsReported)
{
    bool lossy = false;
    EXPECT_EQ(toCp1251(QStringLiteral("a\u4e2db"), &lossy), "a?b");
    EXPECT_TRUE(lossy);
}

TEST(Cp1251, Utf8FilesAreRecognised)
{
    // Pure ASCII gives false because it reads the same in both encodings. CP1251 стол is F1 F2 EE
    // EB: F1 opens a four-byte sequence, but F2 cannot continue it. In the later rows ascii 8!
    // fills eight bytes, so ы starts on the next word, while ascii 7 fills seven and ы straddles
    // the bound.
    const std::pair<QByteArray, bool> cases[] = {
        {QStringLiteral("стол").toUtf8(), true},
        {QStringLiteral("a €, 中, 😀 z").toUtf8(), true}, // two, three and four bytes
        {QByteArray("plain ascii"), false},
        {QByteArray(), false},
        {QByteArray::fromStdString(toCp1251(QStringLiteral("стол"))), false},
        {QByteArray("\xc0\xaf"), false},         // overlong "/"
        {QByteArray("\xed\xa0\x80"), false},     // a surrogate
        {QByteArray("\xf4\x90\x80\x80"), false}, // beyond U+10FFFF
        {QByteArray("ok \xd1"), false},          // cut short at the end
        {QByteArray("\x80"), false},             // a continuation byte first
        // Past whole words of ASCII, at and across their bounds:
        {QByteArray("ascii 8!") + QStringLiteral("ы").toUtf8(), true},
        {QByteArray("ascii 7") + QStringLiteral("ы").toUtf8() + "ascii 16 bytes..", true},
        {QByteArray("sixteen ascii by") + "\xd1", false},
        {QByteArray("seven 7") + "\xc0\xaf" + "ascii after it", false},
        {QByteArray("ascii, more than eight bytes of it"), false},
    };
    for (const auto &[bytes, utf8] : cases)
        EXPECT_EQ(isUtf8WithNonAscii(bytes), utf8) << bytes.toHex().toStdString();
}

TEST(Lines, AnyLineEndEndsALineAndTheyAreWrittenWithCrLf)
{
    // The last line has no line end, yet joining adds one, so the two functions are not exact
    // inverses.
    const QList<QByteArray> lines = splitLines("a\r\nb\nc\rd\r\n\r\ne");
    EXPECT_EQ(lines, (QList<QByteArray>{"a", "b", "c", "d", "", "e"}));
    EXPECT_EQ(joinLinesCrLf(lines), QByteArray("a\r\nb\r\nc\r\nd\r\n\r\ne\r\n"));
}

TEST(Lines, BreaksAtTheEndsOfTheText)
{
    // A final line end opens no further line, and \r\n counts once: \r\r\n is a lone \r and then a
    // pair, giving two empty lines.
    const std::vector<std::pair<QByteArray, QList<QByteArray>>> cases = {
        {"", {}},       {"x\n", {"x"}},     {"x\r", {"x"}},       {"x\r\n", {"x"}},
        {"\r\n", {""}}, {"\n\n", {"", ""}}, {"\r\r\n", {"", ""}}, {"\nx", {"", "x"}},
    };
    for (const auto &[bytes, lines] : cases)
        EXPECT_EQ(splitLines(bytes), lines) << bytes.toHex().toStdString();
    EXPECT_EQ(joinLinesCrLf({}), QByteArray());
}

// Lua's messages name files by their bytes on disk (UTF-8); shown as CP1251
// text, each mention reads as the name does, and plain names are left alone.
TEST(Paths, MessagesNameFilesAsTheyRead)
{
    const std::string folder = QStringLiteral("/дом/Документы").toUtf8().toStdString();
    const std::vector<ShownPath> paths = shownPaths({folder, "/tmp", ""});
    // Only the folder with Russian letters is kept; /tmp reads the same in both encodings, and the
    // empty path names nothing.
    ASSERT_EQ(paths.size(), 1u);
    const std::string message = folder + "/a.lua: cannot open " + folder + "/b.lua";
    EXPECT_EQ(fromCp1251(withPathsShown(message, paths)),
              QStringLiteral("/дом/Документы/a.lua: cannot open /дом/Документы/b.lua"));
    EXPECT_EQ(withPathsShown("/tmp/a.lua", paths), "/tmp/a.lua");
}

// A long path is shortened by Lua to its last bytes, cut anywhere: the
// message still reads, without the letter cut in two.
TEST(Paths, ALongPathThatLuaShortensReadsToo)
{
    const QString folder = QStringLiteral("/tmp/Мои игры/тест игра/Игра с ошибкой");
    const std::string path = (folder + QStringLiteral(".lua")).toUtf8().toStdString();
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    // The leading @ tells Lua that the chunk name is a file name, which it shortens from the front
    // with three dots.
    const std::string chunk = "@" + path;
    ASSERT_EQ(luaL_loadbuffer(L, "error ('x')", 11, chunk.c_str()), 0);
    ASSERT_NE(lua_pcall(L, 0, 0, 0), 0);
    // Copied before lua_close, because the string's memory belongs to the Lua state.
    const std::string message = lua_tostring(L, -1);
    lua_close(L);
    ASSERT_EQ(message.compare(0, 3, "..."), 0) << message;
    const QString shown = fromCp1251(withPathsShown(message, shownPaths({path})));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("..."))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("тест игра/Игра с ошибкой.lua:1: x"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QLatin1Char('?'))) << shown.toStdString();
    // Without the dots and the :1: part, what is left must be an exact ending of the real path.
    EXPECT_TRUE((folder + QStringLiteral(".lua")).endsWith(shown.mid(3, shown.indexOf(QStringLiteral(":1:")) - 3)))
        << shown.toStdString();
}

} // namespace
