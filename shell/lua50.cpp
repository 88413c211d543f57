// The Lua 5.0 layer: a rewriter from 5.0 source to 5.1 source of the same
// meaning, the 5.0 library functions over it, and the literal builders.
#include "shell/lua50.h"

#include <lua.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace
{

const char *const SizesKey = "talemill.lua50.sizes";
const char *const DefaultLua50Path = "?;?.lua";

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A letter or '_' in the C locale, as both lexers see a name start.
bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || isDigit(c);
}

// The bytes at which the rewriter has to look: each may start a number, a
// comment, a string or a "\r". Every other byte is copied as it is.
struct TokenStarts {
    bool at[256] = {};
    constexpr TokenStarts()
    {
        for (const char c : "0123456789-[\"'.\r")
            at[static_cast<unsigned char>(c)] = true;
        at[0] = false;
    }
};
constexpr TokenStarts tokenStarts;

// Where the "]]" that closes a 5.0 long bracket opened before `from` starts:
// "[[" inside raises the nesting count, "]]" lowers it or closes at zero, a
// lone bracket is text. npos when it never closes. `nested` tells whether
// a "[[" was met on the way.
size_t nestingClose(std::string_view s, size_t from, bool &nested)
{
    const size_t n = s.size();
    int depth = 0;
    nested = false;
    // The next '[' and the next ']' at or after i, found with memchr: the
    // bodies of long strings are most of a project's bytes.
    const auto next = [&s, n](char bracket, size_t i) {
        const void *found = i < n ? std::memchr(s.data() + i, bracket, n - i) : nullptr;
        return found ? size_t(static_cast<const char *>(found) - s.data()) : n;
    };
    size_t open = next('[', from), close = next(']', from);
    for (size_t i = std::min(open, close); i < n; i = std::min(open, close)) {
        const char c = s[i];
        if (i + 1 < n && s[i + 1] == c) { // a double bracket
            if (c == '[') {
                ++depth;
                nested = true;
            } else if (depth-- == 0) {
                return i;
            }
            ++i; // both brackets consumed
        }
        if (open <= i)
            open = next('[', i + 1);
        if (close <= i)
            close = next(']', i + 1);
    }
    return std::string_view::npos;
}

// The fewest '=' (at least one) of a level bracket around `body`: its
// closing bracket does not occur in the body, and the body does not end in
// "]" and that many '=' (the closing bracket would then start early).
size_t fewestLevel(std::string_view body)
{
    std::vector<bool> taken;
    for (size_t i = body.find(']'); i != std::string_view::npos; i = body.find(']', i)) {
        size_t j = i + 1;
        while (j < body.size() && body[j] == '=')
            ++j;
        if (j == body.size() || body[j] == ']') {
            const size_t level = j - i - 1;
            if (level >= taken.size())
                taken.resize(level + 1);
            taken[level] = true;
        }
        i = j;
    }
    size_t level = 1;
    while (level < taken.size() && taken[level])
        ++level;
    return level;
}

void appendLevelBracket(std::string &out, char bracket, size_t level)
{
    out += bracket;
    out.append(level, '=');
    out += bracket;
}

// One pass over 5.0 source as 5.0's lexer reads it, copying runs of bytes
// that need no change and writing the few that do.
class Rewriter
{
public:
    // A portable rewrite drops the long comments that would need a level
    // bracket, keeping their line breaks: "--[=[" opens a short comment in
    // 5.0, so such a comment would not read back through this layer.
    Rewriter(std::string_view source, bool portable) : src_(source), n_(source.size()), portable_(portable) {}

    // The rewritten text; none when the source reads the same as it stands.
    std::optional<std::string> run()
    {
        if (n_ > 0 && src_[0] == LUA_SIGNATURE[0])
            return std::nullopt; // a precompiled chunk
        size_t i = 0;
        if (n_ > 0 && src_[0] == '#') { // 5.0 skips the first line, keeping its line feed
            i = std::min(src_.find('\n'), n_);
            copied_ = i;
        }
        while (i < n_)
            i = token(skipPlain(i));
        if (copied_ == 0)
            return std::nullopt; // nothing to change
        copyTo(n_);
        return std::move(out_);
    }

private:
    char at(size_t i) const { return i < n_ ? src_[i] : '\0'; }

    void copyTo(size_t end)
    {
        if (out_.empty())
            out_.reserve(n_ + n_ / 32 + 16);
        out_.append(src_.data() + copied_, end - copied_);
        copied_ = end;
    }

    // Writes `text` in place of the source bytes [at, at + replaced).
    void replace(size_t at, size_t replaced, std::string_view text)
    {
        copyTo(at);
        out_.append(text);
        copied_ = at + replaced;
    }

    // From `i`, past the bytes that need no look: names, blanks, operators.
    // A digit that goes on a name is a name's too.
    size_t skipPlain(size_t i) const
    {
        for (;;) {
            while (i < n_ && !tokenStarts.at[static_cast<unsigned char>(src_[i])])
                ++i;
            if (i == n_ || !isDigit(src_[i]) || i == 0 || !isNameChar(src_[i - 1]))
                return i;
            while (i < n_ && isNameChar(src_[i]))
                ++i;
        }
    }

    // Reads the token at `i`, one that skipPlain stopped at; returns where
    // the next one starts.
    size_t token(size_t i)
    {
        if (i == n_)
            return i;
        const char c = src_[i];
        if (isDigit(c))
            return number(i);
        switch (c) {
        case '-':
            return at(i + 1) == '-' ? comment(i + 2) : i + 1;
        case '[':
            return bracket(i);
        case '"':
        case '\'':
            return quoted(i);
        case '.':
            if (at(i + 1) == '.')
                return at(i + 2) == '.' ? i + 3 : i + 2;
            return isDigit(at(i + 1)) ? number(i + 1) : i + 1;
        case '\r': // a blank to 5.0 unless a line feed follows; a line break to 5.1
            if (at(i + 1) != '\n')
                replace(i, 1, " ");
            return i + 1;
        default:
            return i + 1;
        }
    }

    // 5.0's numeral from its first digit at `j`: digits, an optional point
    // and digits, an optional exponent. 5.1 would swallow a letter, '_' or
    // '.' right after it: put a blank there.
    size_t number(size_t j)
    {
        while (isDigit(at(j)))
            ++j;
        if (at(j) == '.') {
            if (at(++j) == '.')
                return j; // "1..": an error in 5.0 and in 5.1 alike
            while (isDigit(at(j)))
                ++j;
        }
        if (at(j) == 'e' || at(j) == 'E') {
            ++j;
            if (at(j) == '+' || at(j) == '-')
                ++j;
            while (isDigit(at(j)))
                ++j;
        }
        if (isNameStart(at(j)) || at(j) == '.')
            replace(j, 0, " ");
        return j;
    }

    // A quoted string; 5.1 takes a raw carriage return in it for a line
    // break, 5.0 for a character, so it is written as the escape "\r".
    size_t quoted(size_t i)
    {
        const char quote = src_[i];
        size_t j = i + 1;
        while (j < n_) {
            const char c = src_[j];
            if (c == quote)
                return j + 1;
            if (c == '\n')
                return j; // unfinished: 5.1 reports it as 5.0 did
            if (c == '\r') {
                replace(j, 1, "\\r");
            } else if (c == '\\' && ++j < n_ && src_[j] == '\r') {
                replace(j, 1, "r");
            }
            ++j;
        }
        return n_;
    }

    // After "--" at `j`: a long comment, or a short one to the line feed.
    size_t comment(size_t j)
    {
        if (at(j) == '[') {
            if (at(j + 1) == '[')
                return portable_ ? portableComment(j) : nestingLong(j);
            size_t k = j + 1;
            while (at(k) == '=')
                ++k;
            if (k > j + 1 && at(k) == '[')
                replace(j, 0, " "); // "--[=[" is short in 5.0, long in 5.1
        }
        // 5.0 ends a short comment at a line feed only; 5.1 at a lone CR too.
        for (; j < n_ && src_[j] != '\n'; ++j)
            if (src_[j] == '\r' && at(j + 1) != '\n')
                replace(j, 1, " ");
        return j;
    }

    // A long comment at `open` ("[[" after "--"): as it is unless it nests.
    size_t portableComment(size_t open)
    {
        bool nested = false;
        const size_t close = nestingClose(src_, open + 2, nested);
        if (close == std::string_view::npos || !nested)
            return nestingLong(open);
        const std::string_view body = src_.substr(open + 2, close - open - 2);
        replace(open - 2, close + 2 - (open - 2), " " + std::string(std::count(body.begin(), body.end(), '\n'), '\n'));
        return close + 2;
    }

    size_t bracket(size_t i)
    {
        if (at(i + 1) == '[')
            return nestingLong(i);
        size_t k = i + 1;
        while (at(k) == '=')
            ++k;
        if (k > i + 1 && at(k) == '[')
            return levelLong(k + 1, k - i - 1);
        return i + 1;
    }

    // A 5.0 long string or comment opening at `open`. One that holds "[["
    // is re-delimited with a level bracket; others are copied as they are,
    // and so is an unterminated one (5.1 then reports it).
    size_t nestingLong(size_t open)
    {
        bool nested = false;
        const size_t close = nestingClose(src_, open + 2, nested);
        if (close == std::string_view::npos)
            return n_;
        if (nested) {
            const std::string_view body = src_.substr(open + 2, close - open - 2);
            const size_t level = fewestLevel(body);
            copyTo(open);
            appendLevelBracket(out_, '[', level);
            out_.append(body);
            appendLevelBracket(out_, ']', level);
            copied_ = close + 2;
        }
        return close + 2;
    }

    // A 5.1 level long string (text this program wrote), left alone: it
    // ends at the first "]" with `level` '=' and "]".
    size_t levelLong(size_t body, size_t level)
    {
        for (size_t j = src_.find(']', body); j != std::string_view::npos; j = src_.find(']', j + 1)) {
            size_t k = j + 1;
            while (at(k) == '=')
                ++k;
            if (k - j - 1 == level && at(k) == ']')
                return k + 1;
        }
        return n_;
    }

    std::string_view src_;
    size_t n_;
    bool portable_;
    std::string out_;
    size_t copied_ = 0;
};

} // namespace

int loadRewritten(lua_State *L, std::string_view text, const char *name)
{
    const std::optional<std::string> rewritten = Rewriter(text, false).run();
    const std::string_view source = rewritten ? std::string_view(*rewritten) : text;
    return luaL_loadbuffer(L, source.data(), source.size(), name); // chunk or message
}

namespace
{

// Reads a whole file, stdin when `filename` is null. On failure returns
// "open" or "read" and leaves the error number in `error`.
const char *readWholeFile(const char *filename, std::string &text, int &error)
{
    FILE *file = filename ? std::fopen(filename, "rb") : stdin;
    if (!file) {
        error = errno;
        return "open";
    }
    char buffer[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    error = std::ferror(file) ? errno : 0;
    if (filename)
        std::fclose(file);
    return error ? "read" : nullptr;
}

} // namespace

int loadRewrittenFile(lua_State *L, const char *filename)
{
    std::string text;
    int error = 0;
    if (const char *what = readWholeFile(filename, text, error)) {
        lua_pushfstring(L, "cannot %s %s: %s", what, filename ? filename : "stdin", std::strerror(error)); // message
        return LUA_ERRFILE;
    }
    const std::string name = filename ? std::string("@") + filename : std::string("=stdin");
    return loadRewritten(L, text, name.c_str()); // chunk or message
}

namespace
{

// Pushes nil below the message on top and returns both, as the loaders do
// on failure; returns the chunk alone otherwise.
int loadResult(lua_State *L, int status)
{
    if (status == 0) // chunk
        return 1;
    lua_pushnil(L);    // message, nil
    lua_insert(L, -2); // nil, message
    return 2;
}

int lua50Loadstring(lua_State *L)
{
    size_t length = 0;
    const char *text = luaL_checklstring(L, 1, &length);
    const std::string shown = lua_isnoneornil(L, 2) ? shownChunkName(text) : std::string(luaL_checkstring(L, 2));
    return loadResult(L, loadRewritten(L, std::string_view(text, length), shown.c_str()));
}

} // namespace

bool loadThroughLoadstring(lua_State *L, const std::string &text)
{
    lua_getglobal(L, "loadstring"); // loadstring
    if (lua_tocfunction(L, -1) == lua50Loadstring) {
        // Loaded from here, as that loadstring would: a text of megabytes made
        // into a Lua string first would cost a copy, and the collector a walk.
        lua_pop(L, 1);                                                            //
        return loadRewritten(L, text, shownChunkName(text.c_str()).c_str()) == 0; // chunk or message
    }
    lua_pushlstring(L, text.data(), text.size()); // loadstring, text
    lua_call(L, 1, 2);                            // chunk, message
    const bool loaded = !lua_isnil(L, -2);
    lua_remove(L, loaded ? -1 : -2); // chunk or message
    return loaded;
}

namespace
{

int lua50Loadfile(lua_State *L)
{
    return loadResult(L, loadRewrittenFile(L, luaL_optstring(L, 1, nullptr)));
}

int lua50Dofile(lua_State *L)
{
    const char *filename = luaL_optstring(L, 1, nullptr);
    const int base = lua_gettop(L);
    if (loadRewrittenFile(L, filename) != 0) // args, message
        return lua_error(L);
    lua_call(L, 0, LUA_MULTRET); // args, results
    return lua_gettop(L) - base;
}

// The first readable file that a template of `path` names (';' between
// templates, '?' standing for `name`), or "" with the files tried added to `tried`.
std::string findInPath(std::string_view path, std::string_view name, std::string &tried)
{
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find(';', start), path.size());
        std::string file;
        for (const char c : path.substr(start, end - start))
            c == '?' ? file.append(name) : file.append(1, c);
        if (!file.empty()) {
            if (FILE *f = std::fopen(file.c_str(), "r")) {
                std::fclose(f);
                return file;
            }
            tried += "\n\tno file '" + file + "'";
        }
        start = end + 1;
    }
    return {};
}

const int ModuleNotFound = -1;

// Finds module `name` on the 5.0 path (the global LUA_PATH, else the
// environment's, else "?;?.lua"), then on package.path, and loads it
// through the rewriter. Pushes the chunk (returns 0), the load error in
// require's words, or the files tried (returns ModuleNotFound).
int loadModule(lua_State *L, const char *name, const char *globalPath, const char *packagePath)
{
    const char *environmentPath = std::getenv("LUA_PATH");
    const char *path50 = globalPath ? globalPath : environmentPath ? environmentPath : DefaultLua50Path;
    std::string tried;
    std::string file = findInPath(path50, name, tried);
    if (file.empty() && packagePath) {
        std::string slashed = name;
        std::replace(slashed.begin(), slashed.end(), '.', '/');
        file = findInPath(packagePath, slashed, tried);
    }
    if (file.empty()) {
        lua_pushlstring(L, tried.data(), tried.size()); // files tried
        return ModuleNotFound;
    }
    const int status = loadRewrittenFile(L, file.c_str()); // chunk or message
    if (status != 0) {
        lua_pushfstring(L, "error loading module '%s' from file '%s':\n\t%s", name, file.c_str(),
                        lua_tostring(L, -1)); // message, full message
        lua_remove(L, -2);                    // full message
    }
    return status;
}

// A searcher of package.loaders (upvalue 1 is package): 5.0 files found on
// LUA_PATH or package.path.
int lua50Searcher(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    lua_settop(L, 1);                                                               // name
    lua_getglobal(L, "LUA_PATH");                                                   // name, LUA_PATH
    lua_getfield(L, lua_upvalueindex(1), "path");                                   // name, LUA_PATH, package.path
    const int status = loadModule(L, name, lua_tostring(L, 2), lua_tostring(L, 3)); // name, paths, result
    if (status != 0 && status != ModuleNotFound)
        return lua_error(L);
    return 1;
}

// Reads the value on top as 5.0's checkint did (-1 when it is no number) and pops it.
int popCount(lua_State *L)
{
    const lua_Number value = lua_tonumber(L, -1);
    int n = value >= INT_MAX ? INT_MAX : value > INT_MIN ? static_cast<int>(value) : INT_MIN;
    if (n == 0 && !lua_isnumber(L, -1))
        n = -1;
    lua_pop(L, 1);
    return n;
}

// The numeric field n of the table at `index` (not a relative one), or -1.
int fieldN(lua_State *L, int index)
{
    lua_pushliteral(L, "n"); // "n"
    lua_rawget(L, index);    // t.n
    return popCount(L);      //
}

} // namespace

void newWeakKeyedRegistryTable(lua_State *L, const char *key)
{
    lua_newtable(L);                         // table
    lua_newtable(L);                         // table, meta
    lua_pushliteral(L, "k");                 // table, meta, "k"
    lua_setfield(L, -2, "__mode");           // table, meta
    lua_setmetatable(L, -2);                 // table
    lua_setfield(L, LUA_REGISTRYINDEX, key); //
}

int tableGetn(lua_State *L, int index)
{
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    int n = fieldN(L, index);
    if (n < 0) {
        lua_getfield(L, LUA_REGISTRYINDEX, SizesKey); // sizes
        lua_pushvalue(L, index);                      // sizes, t
        lua_rawget(L, -2);                            // sizes, sizes[t]
        n = popCount(L);                              // sizes
        lua_pop(L, 1);                                //
    }
    return n < 0 ? static_cast<int>(lua_objlen(L, index)) : n;
}

namespace
{

// table.getn: the field n, else the size table.setn stored, else the length.
int lua50Getn(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushinteger(L, tableGetn(L, 1)); // n
    return 1;
}

// table.setn: sets the field n when the table has a numeric one, else
// keeps the size aside (a weak table), as 5.0 did.
int lua50Setn(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const int n = luaL_checkint(L, 2);
    if (fieldN(L, 1) >= 0) {
        lua_pushliteral(L, "n"); // "n"
        lua_pushinteger(L, n);   // "n", n
        lua_rawset(L, 1);        //
        return 0;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, SizesKey); // sizes
    lua_pushvalue(L, 1);                          // sizes, t
    lua_pushinteger(L, n);                        // sizes, t, n
    lua_rawset(L, -3);                            // sizes
    lua_pop(L, 1);                                //
    return 0;
}

// gcinfo: the kilobytes in use and the collector's threshold. 5.1 keeps
// its threshold to itself; 5.0 set it to twice the live memory after each
// collection, which is what is given here.
int lua50Gcinfo(lua_State *L)
{
    const int inUse = lua_gc(L, LUA_GCCOUNT, 0);
    lua_pushinteger(L, inUse);     // in use
    lua_pushinteger(L, 2 * inUse); // in use, threshold
    return 2;
}

// collectgarbage (limit): 5.0 collected at once when the limit (in
// kilobytes) was not above the memory in use. Any other call goes to 5.1's
// collectgarbage (upvalue 1).
int lua50Collectgarbage(lua_State *L)
{
    if (lua_type(L, 1) == LUA_TNUMBER) {
        const double inUse = lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0;
        if (lua_tonumber(L, 1) <= inUse)
            lua_gc(L, LUA_GCCOLLECT, 0);
        return 0;
    }
    lua_pushvalue(L, lua_upvalueindex(1));       // args, collectgarbage
    lua_insert(L, 1);                            // collectgarbage, args
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET); // results
    return lua_gettop(L);
}

// Makes the global `name` a closure of `f` over the value it had.
void wrapGlobal(lua_State *L, const char *name, lua_CFunction f)
{
    lua_getglobal(L, name);    // old
    lua_pushcclosure(L, f, 1); // f
    lua_setglobal(L, name);    //
}

void openTableSizes(lua_State *L)
{
    newWeakKeyedRegistryTable(L, SizesKey);

    lua_getglobal(L, "table");       // table
    lua_pushcfunction(L, lua50Getn); // table, getn
    lua_setfield(L, -2, "getn");     // table
    lua_pushcfunction(L, lua50Setn); // table, setn
    lua_setfield(L, -2, "setn");     // table
    lua_pop(L, 1);                   //
}

// Puts the 5.0 searcher in place of 5.1's Lua searcher (package.loaders[2]),
// and makes loadlib the global it was.
void openPackage(lua_State *L)
{
    lua_getglobal(L, "package");           // package
    lua_getfield(L, -1, "loaders");        // package, loaders
    lua_pushvalue(L, -2);                  // package, loaders, package
    lua_pushcclosure(L, lua50Searcher, 1); // package, loaders, searcher
    lua_rawseti(L, -2, 2);                 // package, loaders
    lua_pop(L, 1);                         // package
    lua_getfield(L, -1, "loadlib");        // package, loadlib
    lua_setglobal(L, "loadlib");           // package
    lua_pop(L, 1);                         //
}

} // namespace

std::string shownChunkName(const char *text)
{
    // Lua shows a text's chunk as [string "its first line..."]; a name
    // holding just that line and the break after it reads the same.
    if (text[0] == '=' || text[0] == '@')
        return text; // Lua reads these as a given name, not as text
    const size_t line = std::strcspn(text, "\n\r");
    return std::string(text, text[line] == '\0' ? line : line + 1);
}

namespace
{

std::string rewrittenText(std::string_view source, bool portable)
{
    std::optional<std::string> rewritten = Rewriter(source, portable).run();
    return rewritten ? std::move(*rewritten) : std::string(source);
}

} // namespace

std::string rewriteLua50(std::string_view source)
{
    return rewrittenText(source, false);
}

std::string portableLua51(std::string_view source)
{
    return rewrittenText(source, true);
}

// portable_lua51 (text): portableLua51 for the world scripts (compile.lua).
static int lua50PortableText(lua_State *L)
{
    size_t length = 0;
    const char *text = luaL_checklstring(L, 1, &length);
    const std::string portable = portableLua51(std::string_view(text, length));
    lua_pushlstring(L, portable.data(), portable.size()); // text
    return 1;
}

void openLua50(lua_State *L)
{
    lua_register(L, "portable_lua51", lua50PortableText);
    lua_register(L, "loadstring", lua50Loadstring);
    lua_register(L, "loadfile", lua50Loadfile);
    lua_register(L, "dofile", lua50Dofile);
    lua_register(L, "gcinfo", lua50Gcinfo);
    wrapGlobal(L, "collectgarbage", lua50Collectgarbage);
    openTableSizes(L);
    openPackage(L);
}

void appendLuaLongString(std::string &out, std::string_view text)
{
    // Lua drops a line break right after the opening bracket: give it one to drop.
    const bool leadingBreak = !text.empty() && (text.front() == '\n' || text.front() == '\r');
    const size_t start = out.size();
    out += leadingBreak ? "[[\n" : "[[";
    out.append(text);
    out += "]]";
    if (text.empty() || (!std::memchr(text.data(), '[', text.size()) && !std::memchr(text.data(), ']', text.size())))
        return; // nothing in it can open or close a bracket
    bool nested = false;
    const std::string_view plain(out.data() + start, out.size() - start);
    if (nestingClose(plain, 2, nested) == plain.size() - 2)
        return;

    const size_t level = fewestLevel(text);
    out.resize(start);
    appendLevelBracket(out, '[', level);
    if (leadingBreak)
        out += '\n';
    out.append(text);
    appendLevelBracket(out, ']', level);
}

std::string luaLongString(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + 5);
    appendLuaLongString(result, text);
    return result;
}

void appendLuaQuoted(std::string &out, std::string_view text, char quote)
{
    out += quote;
    size_t plain = 0; // where the bytes not yet copied start
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r' && c != '\\' && c != quote)
            continue;
        out.append(text.data() + plain, i - plain);
        out += '\\';
        out += c == '\n' ? 'n' : c == '\r' ? 'r' : c;
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
    out += quote;
}

std::string luaQuoted(std::string_view text, char quote)
{
    std::string result;
    result.reserve(text.size() + 2);
    appendLuaQuoted(result, text, quote);
    return result;
}
