#include "properties/data_tree.h"

#include "shell/lua_host.h"

#include <lua.hpp>

namespace
{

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
    appendNumberLiteral(text, lua_tonumber(L, index));
    text += ']';
}

void appendValueSuffix(std::string &text, lua_State *L, int index)
{
    const size_t size = text.size();
    text += " = ";
    if (!appendValueLiteral(text, L, index))
        text.resize(size); // a table, a function and the rest show no value
}

// The walk over a table and the tables inside it. Nodes are written into the
// slots already in `nodes` (a previous tree's, caption buffers included)
// before new ones are added, so a rebuild allocates little.
class TreeWalk
{
public:
    TreeWalk(lua_State *L, std::vector<DataNode> &nodes) : L(L), nodes_(nodes) {}

    // The table on top of the stack; the stack is left as found.
    void walkTop()
    {
        const int table = lua_gettop(L);
        lua_pushliteral(L, "uid"); // table, "uid" (the key every table is asked for)
        uidKey_ = lua_gettop(L);
        walk(table, 0);
        lua_pop(L, 1); // table
    }

    size_t used() const { return used_; }

private:
    DataNode &nextNode(int depth)
    {
        if (used_ == nodes_.size())
            nodes_.emplace_back();
        DataNode &node = nodes_[used_++];
        node.caption.clear();
        node.depth = depth;
        node.table = false;
        return node;
    }

    void walk(int table, int depth)
    {
        path_.push_back(table);
        lua_pushnil(L);                   // ..., nil
        while (lua_next(L, table) != 0) { // ..., key, value
            DataNode &node = nextNode(depth);
            appendKeyPart(node.caption, L, -2);
            appendValueSuffix(node.caption, L, -1);
            if (lua_type(L, -1) == LUA_TTABLE) {
                node.table = true;
                const int value = lua_gettop(L);
                if (mayDescend(value))
                    walk(value, depth + 1);
            }
            lua_pop(L, 1); // ..., key
        }
        path_.pop_back();
    }

    bool mayDescend(int table)
    {
        // The level below holds a key and a value, and looks up a uid and its global.
        if (!lua_checkstack(L, 4))
            return false;
        for (int ancestor : path_)
            if (lua_rawequal(L, ancestor, table))
                return false;
        return !isWorldObject(table);
    }

    // A table whose `uid` names a global that holds this very table.
    bool isWorldObject(int table)
    {
        lua_pushvalue(L, uidKey_); // "uid"
        lua_rawget(L, table);      // uid
        bool object = false;
        if (lua_type(L, -1) == LUA_TSTRING) {
            lua_rawget(L, LUA_GLOBALSINDEX); // _G[uid]
            object = lua_rawequal(L, -1, table) != 0;
        }
        lua_pop(L, 1); // (nothing)
        return object;
    }

    lua_State *L;
    std::vector<DataNode> &nodes_;
    size_t used_ = 0;
    int uidKey_ = 0;
    std::vector<int> path_; // stack indexes of the tables from the top down
};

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

std::vector<DataNode> readDataTree(lua_State *L, const std::string &id, std::vector<DataNode> storage)
{
    size_t used = 0;
    if (lua_checkstack(L, 50)) {
        const int top = lua_gettop(L);
        lua_pushcfunction(L, objectData);                       // objectData
        lua_pushlstring(L, id.data(), id.size());               // objectData, id
        if (lua_pcall(L, 1, 1, 0) == 0 && lua_istable(L, -1)) { // data (or an error message)
            TreeWalk walk(L, storage);
            walk.walkTop();
            used = walk.used();
        }
        lua_settop(L, top); // (as found)
    }
    storage.resize(used);
    return storage;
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
