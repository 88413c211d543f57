#include "properties/object_lua.h"

#include "shell/lua_host.h"

#include <lua.hpp>

namespace
{

// Protected: _G[arg 1], then each further argument as a field of the value
// so far; nil as soon as a value on the way is not a table.
int lookup(lua_State *L)
{
    const int count = lua_gettop(L);
    lua_pushvalue(L, 1);               // ..., name
    lua_gettable(L, LUA_GLOBALSINDEX); // ..., value
    for (int i = 2; i <= count; ++i) {
        if (!lua_istable(L, -1)) {
            lua_pushnil(L); // ..., value, nil
            return 1;
        }
        lua_pushvalue(L, i); // ..., value, field name
        lua_gettable(L, -2); // ..., value, value.field
    }
    return 1;
}

// Pushes the value at the end of the path (nil on an error): one value more.
void pushPath(lua_State *L, std::initializer_list<const std::string *> path)
{
    lua_pushcfunction(L, lookup); // lookup
    for (const std::string *name : path)
        lua_pushlstring(L, name->data(), name->size()); // lookup, names...
    if (lua_pcall(L, int(path.size()), 1, 0) != 0) {    // value or message
        lua_pop(L, 1);                                  // (nothing)
        lua_pushnil(L);                                 // nil
    }
}

std::string valueText(lua_State *L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char *text = lua_tolstring(L, index, &length);
        return std::string(text, length);
    }
    case LUA_TNUMBER:
        return numberLiteral(lua_tonumber(L, index));
    default:
        return {};
    }
}

std::string pathText(lua_State *L, std::initializer_list<const std::string *> path)
{
    pushPath(L, path); // value
    std::string text = valueText(L, -1);
    lua_pop(L, 1); // (nothing)
    return text;
}

} // namespace

bool objectExists(lua_State *L, const std::string &id)
{
    pushPath(L, {&id}); // object
    const bool exists = !lua_isnil(L, -1);
    lua_pop(L, 1); // (nothing)
    return exists;
}

std::string objectFieldText(lua_State *L, const std::string &id, const std::string &field)
{
    return pathText(L, {&id, &field});
}

std::string ideDataText(lua_State *L, const std::string &id, const std::string &key)
{
    static const std::string ideData = "ide_data";
    return pathText(L, {&id, &ideData, &key});
}

std::optional<std::vector<std::string>> ideDataKeys(lua_State *L, const std::string &id)
{
    static const std::string ideData = "ide_data";
    pushPath(L, {&id, &ideData}); // ide_data
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1); // (nothing)
        return std::nullopt;
    }
    std::vector<std::string> keys;
    if (lua_istable(L, -1)) {
        lua_pushnil(L);                // ide_data, nil
        while (lua_next(L, -2) != 0) { // ide_data, key, value
            lua_pushvalue(L, -2);      // ide_data, key, value, key (a copy, so next still works)
            size_t length = 0;
            const char *key = lua_tolstring(L, -1, &length);
            keys.emplace_back(key ? std::string(key, length) : std::string());
            lua_pop(L, 2); // ide_data, key
        }
    }
    lua_pop(L, 1); // (nothing)
    return keys;
}
