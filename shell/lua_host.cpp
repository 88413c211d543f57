#include "shell/lua_host.h"

#include "shell/define_methods.h"
#include "shell/lua50.h"
#include "shell/owned_tree.h"

#include <lua.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <unistd.h>

namespace {

const char *const HostKey = "talemill.host";

LuaHost &hostOf(lua_State *L)
{
    lua_pushstring(L, HostKey);
    lua_rawget(L, LUA_REGISTRYINDEX); // host
    auto *host = static_cast<LuaHost *>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return *host;
}

// The text print gives one argument: no __tostring, type names for the rest.
std::string printPiece(lua_State *L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER:
    case LUA_TSTRING:
        return stackText(L, index);
    default:
        return lua_typename(L, lua_type(L, index));
    }
}

int hostPrint(lua_State *L)
{
    std::string line;
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        line += printPiece(L, i);
        line += '\t';
    }
    hostOf(L).write(line, Print);
    return 0;
}

// io.write to the standard output goes where print goes, a line at a time
// (a window has no terminal to show it); written to another file, as after
// io.output (file), it stays the library's own. Upvalues: io, its write.
int hostIoWrite(lua_State *L)
{
    const int n = lua_gettop(L);
    lua_getfield(L, lua_upvalueindex(1), "output"); // args, output
    lua_call(L, 0, 1);                              // args, current
    lua_getfield(L, lua_upvalueindex(1), "stdout"); // args, current, stdout
    const bool toStandardOutput = lua_rawequal(L, -1, -2);
    lua_pop(L, 2); // args
    if (!toStandardOutput) {
        lua_pushvalue(L, lua_upvalueindex(2)); // args, write
        lua_insert(L, 1);                      // write, args
        lua_call(L, n, LUA_MULTRET);           // results
        return lua_gettop(L);
    }
    std::string text;
    for (int i = 1; i <= n; ++i) {
        size_t length = 0;
        const char *piece = luaL_checklstring(L, i, &length);
        text.append(piece, length);
    }
    hostOf(L).writePart(text);
    lua_getfield(L, lua_upvalueindex(1), "stdout"); // the file, as io.write returns it
    return 1;
}

// io.write becomes hostIoWrite over io and the library's own write.
void routeIoWrite(lua_State *L)
{
    lua_getglobal(L, LUA_IOLIBNAME);     // io
    lua_pushvalue(L, -1);                // io, io
    lua_getfield(L, -1, "write");        // io, io, write
    lua_pushcclosure(L, hostIoWrite, 2); // io, hostIoWrite
    lua_setfield(L, -2, "write");        // io
    lua_pop(L, 1);                       //
}

int hostErrorPrint(lua_State *L)
{
    std::string line;
    if (lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER)
        line = printPiece(L, 1);
    hostOf(L).write(line, Error);
    return 0;
}

int hostUpdateItems(lua_State *L)
{
    hostOf(L).updateItems();
    return 0;
}

// The room argument `index` asks for: a whole number from 0 up, 0 when
// absent. Room is only set aside up to a million: a table asked for more
// grows past that as any table does.
int roomArgument(lua_State *L, int index)
{
    constexpr lua_Number Most = 1 << 20;
    const lua_Number room = luaL_optnumber(L, index, 0);
    luaL_argcheck(L, room >= 0 && room == std::floor(room), index, "нужно целое число от 0");
    return static_cast<int>(std::min(room, Most));
}

// table_with_room (list, keys): an empty table with room set aside for
// `list` entries 1, 2, ... and `keys` other keys, so that filling it costs
// no rehashing. The world scripts build sets of every object this way; a
// stock lua5.1, which has no such function, gives them a plain {}.
int hostTableWithRoom(lua_State *L)
{
    lua_createtable(L, roomArgument(L, 1), roomArgument(L, 2));
    return 1;
}

void openLibrary(lua_State *L, lua_CFunction open, const char *name)
{
    lua_pushcfunction(L, open); // opener
    lua_pushstring(L, name);    // opener, name
    lua_call(L, 1, 0);
}

// Reports the error message on top of the stack as 5.0's lua_dostring did,
// through _ALERT when it is a function (protected) or to stderr.
void alert(lua_State *L)
{
    lua_getglobal(L, "_ALERT"); // message, _ALERT
    if (lua_isfunction(L, -1)) {
        lua_insert(L, -2); // _ALERT, message
        if (lua_pcall(L, 1, 0, 0) != 0) {
            std::fprintf(stderr, "%s\n", lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error in _ALERT)");
            lua_pop(L, 1);
        }
        return;
    }
    const char *message = lua_tostring(L, -2);
    std::fprintf(stderr, "%s\n", message ? message : "(error object is not a string)");
    lua_pop(L, 2);
}

} // namespace

LuaHost::LuaHost() : programFolder_(executableFolder())
{
    L = luaL_newstate();
    lua_pushstring(L, HostKey);
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);

    openLibrary(L, luaopen_base, "");
    openLibrary(L, luaopen_package, LUA_LOADLIBNAME);
    openLibrary(L, luaopen_io, LUA_IOLIBNAME);
    openLibrary(L, luaopen_os, LUA_OSLIBNAME);
    openLibrary(L, luaopen_string, LUA_STRLIBNAME);
    openLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    openLibrary(L, luaopen_debug, LUA_DBLIBNAME);
    openLibrary(L, luaopen_table, LUA_TABLIBNAME);
    openLua50(L);
    openDefineMethods(L);
    openOwnedTree(L);

    lua_register(L, "print", hostPrint);
    routeIoWrite(L);
    lua_register(L, "error_print", hostErrorPrint);
    lua_register(L, "update_items", hostUpdateItems);
    lua_register(L, "table_with_room", hostTableWithRoom);
}

LuaHost::~LuaHost()
{
    lua_close(L);
}

// Counts nested runs, so that io.write's unfinished line is written when
// the outermost ends.
struct LuaHost::Run {
    LuaHost &host;
    explicit Run(LuaHost &h) : host(h) { ++host.runDepth_; }
    ~Run()
    {
        if (--host.runDepth_ == 0)
            host.finishPartLine();
    }
};

bool LuaHost::RunLua(const std::string &text)
{
    Run run(*this);
    int status = loadRewritten(L, text, shownChunkName(text.c_str()).c_str());
    if (status == 0)
        status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status != 0)
        alert(L);
    return status == 0;
}

bool LuaHost::RunFile(const std::string &path, std::string_view text, std::string *loadError)
{
    Run run(*this);
    if (loadRewritten(L, text, ("@" + path).c_str()) != 0) { // message
        *loadError = stackText(L, -1);
        lua_pop(L, 1);
        return false;
    }
    if (lua_pcall(L, 0, 0, 0) != 0) // chunk: nothing, or the message
        alert(L);
    return true;
}

namespace
{

// A text to run, and whether it compiled.
struct LoadedText {
    const std::string &text;
    bool compiled = false;
};

// assert (loadstring (text)) (), the LoadedText being the light userdata given.
int loadAndCall(lua_State *L)
{
    LoadedText &loaded = *static_cast<LoadedText *>(lua_touserdata(L, 1));
    if (!loadThroughLoadstring(L, loaded.text)) // ud, chunk or message
        return lua_error(L);
    loaded.compiled = true;
    lua_call(L, 0, 0); // ud
    return 0;
}

} // namespace

LuaHost::Loaded LuaHost::RunLoadedText(const std::string &text)
{
    Run run(*this);
    LoadedText loaded{text};
    if (lua_cpcall(L, loadAndCall, &loaded) == 0)
        return Loaded::Ran;
    alert(L);
    return loaded.compiled ? Loaded::Stopped : Loaded::NotCompiled;
}

namespace
{

// Runs "return expression" and hands read (L, whether it left a value on
// top) the result; the stack is left as found.
template <typename Read> auto valueOf(LuaHost &host, const std::string &expression, Read read)
{
    lua_State *L = host.state();
    const int top = lua_gettop(L);
    host.RunLua("return " + expression);
    auto result = read(L, lua_gettop(L) > top);
    lua_settop(L, top);
    return result;
}

} // namespace

std::string LuaHost::LuaValueLiteral(const std::string &expression)
{
    return valueOf(*this, expression, [](lua_State *L, bool valued) {
        std::string literal;
        if (valued)
            appendValueLiteral(literal, L, -1);
        return literal;
    });
}

std::string LuaHost::LuaValueText(const std::string &expression)
{
    return valueOf(*this, expression,
                   [](lua_State *L, bool valued) { return valued ? stackText(L, -1) : std::string(); });
}

bool LuaHost::LuaValueExists(const std::string &expression)
{
    return valueOf(*this, expression, [](lua_State *L, bool valued) { return valued && !lua_isnil(L, -1); });
}

void LuaHost::EnterProgramFolder() const
{
    if (!programFolder_.empty() && chdir(programFolder_.c_str()) != 0)
        std::perror(programFolder_.c_str());
}

void LuaHost::write(const std::string &text, int kind) const
{
    if (consoleWrite_)
        consoleWrite_(text, kind);
    else
        std::printf("%s\n", text.c_str());
}

void LuaHost::writePart(const std::string &text)
{
    partLine_ += text;
    size_t start = 0;
    for (size_t end; (end = partLine_.find('\n', start)) != std::string::npos; start = end + 1)
        write(partLine_.substr(start, end - start), Print);
    partLine_.erase(0, start);
}

void LuaHost::finishPartLine()
{
    if (!partLine_.empty())
        write(partLine_, Print);
    partLine_.clear();
}

void LuaHost::updateItems() const
{
    if (updateItems_)
        updateItems_();
}

void pushRawField(lua_State *L, int index, const char *key)
{
    if (!lua_istable(L, index)) {
        lua_pushnil(L);
        return;
    }
    lua_pushstring(L, key);
    lua_rawget(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
}

bool appendValueLiteral(std::string &text, lua_State *L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        text += lua_toboolean(L, index) ? "true" : "false";
        return true;
    case LUA_TNUMBER:
        appendNumberLiteral(text, lua_tonumber(L, index));
        return true;
    case LUA_TSTRING: {
        size_t length = 0;
        const char *value = lua_tolstring(L, index, &length);
        text += '\'';
        text.append(value, length);
        text += '\'';
        return true;
    }
    default:
        return false;
    }
}

void appendNumberLiteral(std::string &text, double value)
{
    if (value == 0) {
        text += '0';
        return;
    }
    if (std::isnan(value)) {
        text += "0/0";
        return;
    }
    if (std::isinf(value)) {
        text += value > 0 ? "1/0" : "-1/0";
        return;
    }
    // printf's %.15g: 15 significant digits, no trailing zeros, plain from
    // 1E-4 to below 1E15, else mantissa and exponent, here as "2.5E-7".
    char buffer[40];
    const char *end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr;
    const char *exponent = std::find(static_cast<const char *>(buffer), end, 'e');
    text.append(static_cast<const char *>(buffer), exponent);
    if (exponent == end)
        return;
    text += 'E';
    const char *p = exponent + 1;
    if (*p == '-')
        text += *p;
    ++p;
    while (p + 1 < end && *p == '0')
        ++p;
    text.append(p, end);
}

std::string numberLiteral(double value)
{
    std::string text;
    appendNumberLiteral(text, value);
    return text;
}

std::string stackText(lua_State *L, int index)
{
    if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER)
        return {};
    lua_pushvalue(L, index); // a copy, so a number argument keeps its type
    size_t length = 0;
    const char *text = lua_tolstring(L, -1, &length);
    std::string result(text, length);
    lua_pop(L, 1);
    return result;
}

std::string executableFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    std::string folder(path, size_t(length));
    return folder.substr(0, folder.rfind('/') + 1);
}
