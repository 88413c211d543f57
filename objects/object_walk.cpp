#include "objects/object_walk.h"

#include "shell/lua_host.h"

#include <lua.hpp>

#include <unordered_set>

namespace {

class Walk {
public:
    Walk(lua_State *L, ObjectTreeSink &sink) : L(L), sink(sink) {}

    // Walks the items of the global object named `caption`; a table already
    // on the path (an ownership cycle) is not entered again.
    void node(const std::string &caption)
    {
        if (!lua_checkstack(L, 8))
            return;
        lua_pushlstring(L, caption.data(), caption.size());
        lua_rawget(L, LUA_GLOBALSINDEX); // object
        const void *self = lua_topointer(L, -1);
        if (lua_istable(L, -1) && path.insert(self).second) {
            pushRawField(L, -1, "items"); // object, items
            if (lua_istable(L, -1))
                entries(caption);
            else if (!lua_isnil(L, -1))
                sink.child("?", false);
            lua_pop(L, 1); // object
            path.erase(self);
        }
        lua_pop(L, 1);
    }

private:
    void entries(const std::string &caption)
    {
        lua_pushnil(L); // object, items, key
        while (lua_next(L, -2) != 0) { // object, items, key, entry
            entry(caption);
            lua_pop(L, 1); // object, items, key
        }
    }

    void entry(const std::string &caption)
    {
        if (!lua_istable(L, -1)) {
            sink.child("?", false);
            return;
        }
        pushRawField(L, -1, "uid"); // ..., entry, uid
        const bool named = lua_type(L, -1) == LUA_TSTRING;
        const std::string text = stackText(L, -1);
        const std::string uid = text.empty() ? "?" : text;
        lua_pop(L, 1);             // ..., entry
        pushRawField(L, -1, "parent"); // ..., entry, parent
        pushRawField(L, -1, "uid");    // ..., entry, parent, owner uid (nil without a parent table)
        const std::string owner = stackText(L, -1);
        lua_pop(L, 2); // ..., entry
        const bool owned = named && owner == caption;
        sink.child(uid, owned);
        if (owned) {
            sink.enter();
            node(uid);
            sink.leave();
        }
    }

    lua_State *L;
    ObjectTreeSink &sink;
    std::unordered_set<const void *> path;
};

} // namespace

void walkObjectTree(lua_State *L, const std::string &caption, ObjectTreeSink &sink)
{
    if (lua_checkstack(L, 50))
        Walk(L, sink).node(caption);
}
