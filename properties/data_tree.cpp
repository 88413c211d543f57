#include "properties/data_tree.h"

#include "shell/lua_host.h"

#include <lua.hpp>

#include <charconv>
#include <cmath>

namespace
{

// numberLiteral's text; whole numbers below 1E15, the usual keys and
// counts, are written without the general formatting.
void appendNumber(std::string &text, double value)
{
    if (std::fabs(value) < 1e15 && value == std::floor(value)) {
        char digits[24];
        const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(value));
        text.append(digits, end.ptr);
    } else {
        text += numberLiteral(value);
    }
}

void appendKeyPart(std::string &text, lua_State *L, int index)
{
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t length = 0;
        const char *key = lua_tolstring(L, index, &length);
        text += '.';
        text.append(key, length);
        return;
    }
    // lua_tonumber gives 0 for a key that is not a number.
    text += '[';
    appendNumber(text, lua_tonumber(L, index));
    text += ']';
}

void appendValueSuffix(std::string &text, lua_State *L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        text += lua_toboolean(L, index) ? " = true" : " = false";
        break;
    case LUA_TNUMBER:
        text += " = ";
        appendNumber(text, lua_tonumber(L, index));
        break;
    case LUA_TSTRING: {
        size_t length = 0;
        const char *value = lua_tolstring(L, index, &length);
        text += " = '";
        text.append(value, length);
        text += '\'';
        break;
    }
    default:
        break;
    }
}

// A table whose `uid` names a global that holds this very table.
bool isWorldObject(lua_State *L, int table)
{
    lua_pushstring(L, "uid"); // "uid"
    lua_rawget(L, table);     // uid
    bool object = false;
    if (lua_type(L, -1) == LUA_TSTRING) {
        lua_rawget(L, LUA_GLOBALSINDEX); // _G[uid]
        object = lua_rawequal(L, -1, table) != 0;
    }
    lua_pop(L, 1); // (nothing)
    return object;
}

bool mayDescend(lua_State *L, int table, const std::vector<int> &path)
{
    // The level below holds a key and a value, and looks up a uid and its global.
    if (!lua_checkstack(L, 4))
        return false;
    for (int ancestor : path)
        if (lua_rawequal(L, ancestor, table))
            return false;
    return !isWorldObject(L, table);
}

void walk(lua_State *L, std::vector<int> &path, int depth, std::vector<DataNode> &nodes)
{
    const int table = lua_gettop(L); // table
    path.push_back(table);
    lua_pushnil(L);                   // table, nil
    while (lua_next(L, table) != 0) { // table, key, value
        nodes.push_back({std::string(), depth, false});
        appendKeyPart(nodes.back().caption, L, -2);
        appendValueSuffix(nodes.back().caption, L, -1);
        if (lua_type(L, -1) == LUA_TTABLE) {
            nodes.back().table = true;
            if (mayDescend(L, lua_gettop(L), path))
                walk(L, path, depth + 1, nodes);
        }
        lua_pop(L, 1); // table, key
    }
    path.pop_back();
}

// Protected: the object's `data`, looked up the way Lua code would (an
// __index of the object may run).
int objectData(lua_State *L)
{
    lua_gettable(L, LUA_GLOBALSINDEX); // object
    if (!lua_istable(L, -1))
        return 0;
    lua_pushstring(L, "data"); // object, "data"
    lua_gettable(L, -2);       // object, data
    return 1;
}

} // namespace

std::string DataKeyPart(lua_State *L, int index)
{
    std::string text;
    appendKeyPart(text, L, index);
    return text;
}

std::string DataValueSuffix(lua_State *L, int index)
{
    std::string text;
    appendValueSuffix(text, L, index);
    return text;
}

void BuildDataTree(lua_State *L, std::vector<DataNode> &nodes)
{
    if (!lua_istable(L, -1))
        return;
    std::vector<int> path;
    walk(L, path, 0, nodes);
}

std::vector<DataNode> readDataTree(lua_State *L, const std::string &id)
{
    std::vector<DataNode> nodes;
    if (!lua_checkstack(L, 50))
        return nodes;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, objectData);         // objectData
    lua_pushlstring(L, id.data(), id.size()); // objectData, id
    if (lua_pcall(L, 1, 1, 0) == 0)           // data (or an error message)
        BuildDataTree(L, nodes);
    lua_settop(L, top); // (as found)
    return nodes;
}

std::string captionKeyPart(const std::string &caption)
{
    const size_t equals = caption.find(" = ");
    return equals == std::string::npos ? caption : caption.substr(0, equals);
}

std::string DataNodePath(const std::string &id, const std::vector<std::string> &captions, bool containerOnly)
{
    std::string path = id + ".data";
    const size_t ancestors = captions.empty() ? 0 : captions.size() - 1;
    for (size_t i = 0; i < ancestors; ++i)
        path += captions[i];
    if (!captions.empty() && !containerOnly)
        path += captionKeyPart(captions.back());
    return path;
}
