/*
 * Converts between Qt's UTF-16 strings and CP1251 bytes, recognises UTF-8 input, splits and joins
 * lines, and rewrites file paths inside messages. Both conversion directions share one table,
 * built at first use and read-only afterwards. Text of unknown encoding goes through inCp1251,
 * which converts only what passes the UTF-8 check. For messages, shownPaths first builds the
 * replacement pairs and withPathsShown then applies them in that order.
 */
#include "shell/text.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <lua.hpp>

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// The code page's upper half, taken once from the platform's converter, so
// that each conversion is a table look-up. 0x98 holds no character.
struct Cp1251Table {
    // Indexed by byte minus 0x80: byte 0xC0 is entry 0x40, which holds U+0410.
    std::array<char16_t, 128> toUnicode{};
    QHash<char16_t, char> fromUnicode;

    Cp1251Table()
    {
        QByteArray upper(128, '\0');
        for (int i = 0; i < 128; ++i)
            upper[i] = char(0x80 + i);
        QStringDecoder decode("windows-1251");
        const QString text = decode(upper);
        for (int i = 0; i < 128 && i < text.size(); ++i) {
            toUnicode[size_t(i)] = text[i].unicode();
            // A byte without a character stays out of the reverse map, so U+FFFD in a text counts
            // as lost instead of turning into that byte.
            if (text[i] != QChar::ReplacementCharacter)
                fromUnicode.insert(text[i].unicode(), char(0x80 + i));
        }
    }
};

const Cp1251Table &table()
{
    static const Cp1251Table t;
    return t;
}

} // namespace

std::string toCp1251(const QString &text, bool *lossy)
{
    const Cp1251Table &t = table();
    std::string bytes;
    bytes.reserve(size_t(text.size()));
    bool lost = false;
    // Goes by UTF-16 units, so a character outside the basic plane, being a surrogate pair,
    // becomes two '?'.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            bytes += char(u);
            continue;
        }
        const auto found = t.fromUnicode.constFind(u);
        lost |= found == t.fromUnicode.constEnd();
        bytes += found == t.fromUnicode.constEnd() ? '?' : *found;
    }
    // Written on success too, so a true left from an earlier call is cleared.
    if (lossy)
        *lossy = lost;
    return bytes;
}

QString fromCp1251(const char *bytes, size_t size)
{
    const Cp1251Table &t = table();
    // May start uninitialized because each byte yields exactly one UTF-16 unit and the loop fills
    // them all.
    QString text(qsizetype(size), Qt::Uninitialized);
    QChar *out = text.data();
    for (size_t i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = QChar(b < 0x80 ? char16_t(b) : t.toUnicode[b - 0x80]);
    }
    return text;
}

QString fromCp1251(const QByteArray &bytes)
{
    return fromCp1251(bytes.constData(), size_t(bytes.size()));
}

QString fromCp1251(const std::string &bytes)
{
    return fromCp1251(bytes.data(), bytes.size());
}

bool isUtf8WithNonAscii(QByteArrayView bytes)
{
    // Checked by hand: a CP1251 text fails at its first Cyrillic letter,
    // where a decoder would still convert the whole file.
    bool nonAscii = false;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        // The mask is the same in every byte, so byte order doesn't matter; memcpy avoids an
        // unaligned read.
        if (uint64_t word; i + 8 <= n) { // eight ASCII bytes at a time
            std::memcpy(&word, bytes.data() + i, 8);
            if ((word & 0x8080808080808080) == 0) {
                i += 8;
                continue;
            }
        }
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        nonAscii = true;
        int length;
        char32_t least;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            least = 0x10000;
        } else {
            return false;
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end fails
        // without reading past it.
        if (n - i < length)
            return false;
        // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and
        // 4. For D0 90 that leaves 0x10, and the loop gives (0x10 << 6) | 0x10 = 0x410.
        char32_t code = lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false; // overlong, beyond Unicode, or a surrogate
        i += length;
    }
    return nonAscii;
}

std::string inCp1251(std::string bytes, bool *lossy)
{
    *lossy = false;
    // Pure ASCII also returns here, being the same bytes in both encodings.
    if (!isUtf8WithNonAscii(bytes))
        return bytes;
    return toCp1251(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())), lossy);
}

QList<QByteArray> splitLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    const char *p = bytes.constData();
    const char *const end = p + bytes.size();
    while (p < end) {
        const char *breakAt = p;
        while (breakAt < end && *breakAt != '\r' && *breakAt != '\n')
            ++breakAt;
        lines.append(QByteArray(p, breakAt - p));
        if (breakAt == end)
            break;
        // CR LF counts as one break, so "a\r\n\r\nb" gives "a", "" and "b". A break at the very
        // end adds no empty line, and empty input gives no lines.
        p = breakAt + (*breakAt == '\r' && breakAt + 1 < end && breakAt[1] == '\n' ? 2 : 1);
    }
    return lines;
}

QByteArray joinLinesCrLf(const QList<QByteArray> &lines)
{
    qsizetype size = 0;
    for (const QByteArray &line : lines)
        size += line.size() + 2;
    QByteArray text;
    text.reserve(size);
    for (const QByteArray &line : lines)
        text.append(line).append("\r\n", 2);
    return text;
}

namespace
{

// Lua names a file's chunk by its path, and a long one by "..." and its last
// bytes only, which may begin inside a letter.
constexpr size_t LuaKeptPathBytes = LUA_IDSIZE - sizeof(" '...' ");

std::string shownPath(const std::string &spelt)
{
    return toCp1251(QFile::decodeName(QByteArray::fromStdString(spelt)));
}

} // namespace

std::vector<ShownPath> shownPaths(const std::vector<std::string> &spelt)
{
    std::vector<ShownPath> paths;
    for (const std::string &path : spelt) {
        std::string shown = shownPath(path);
        if (path.empty() || shown == path)
            continue;
        paths.push_back({path, std::move(shown)});
        // A path this short is not cut, so the full spelling is enough.
        if (path.size() <= LuaKeptPathBytes)
            continue;
        const std::string tail = path.substr(path.size() - LuaKeptPathBytes);
        size_t letter = 0; // past the bytes of a letter cut in two
        while (letter < tail.size() && (static_cast<unsigned char>(tail[letter]) & 0xC0) == 0x80)
            ++letter;
        // The spelt form keeps the stray continuation bytes, since it has to match the message
        // byte for byte; only the shown form drops them.
        paths.push_back({"..." + tail, "..." + shownPath(tail.substr(letter))});
    }
    return paths;
}

std::string withPathsShown(std::string text, const std::vector<ShownPath> &paths)
{
    // Full paths come before their own shortened forms. The search resumes after the inserted
    // text, so a replacement containing the spelling is not replaced again. An empty spelling
    // would match at every position; shownPaths never supplies one.
    for (const ShownPath &path : paths)
        for (size_t at = text.find(path.spelt); at != std::string::npos;
             at = text.find(path.spelt, at + path.shown.size()))
            text.replace(at, path.spelt.size(), path.shown);
    return text;
}
