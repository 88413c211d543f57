#include "objects/object_walk.h"

#include "shell/lua_host.h"

#include <lua.hpp>

#include <unordered_set>

namespace {

class Walk {
public:
    // The keys the walk reads are pushed once, so that reading a field makes no string.
    Walk(lua_State *L, ObjectTreeSink &sink) : L(L), sink(sink), keys_(lua_gettop(L))
    {
        lua_pushliteral(L, "items");
        lua_pushliteral(L, "uid");
        lua_pushliteral(L, "parent");
    }
    ~Walk() { lua_settop(L, keys_); }
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;

    // Walks the items of the global object named `caption`.
    void root(const std::string &caption)
    {
        lua_pushlstring(L, caption.data(), caption.size());
        node(caption);
    }

private:
    enum Key { Items = 1, Uid, Parent };

    // Pushes the raw field `key` of the value on top (nil for a non-table).
    void push(Key key)
    {
        if (!lua_istable(L, -1)) {
            lua_pushnil(L);
            return;
        }
        lua_pushvalue(L, keys_ + key);
        lua_rawget(L, -2);
    }

    // Walks the items of the global named by the string on top, `caption`,
    // and pops that string: an entry's uid is looked up as it stands, not
    // made again. A table already on the path (an ownership cycle) is not
    // entered again.
    void node(const std::string &caption)
    {
        if (!lua_checkstack(L, 8)) {
            lua_pop(L, 1);
            return;
        }
        lua_rawget(L, LUA_GLOBALSINDEX); // object
        const void *self = lua_topointer(L, -1);
        if (lua_istable(L, -1) && path.insert(self).second) {
            push(Items); // object, items
            if (lua_istable(L, -1))
                entries(caption);
            else if (!lua_isnil(L, -1))
                sink.child("?", false);
            lua_pop(L, 1); // object
            path.erase(self);
        }
        lua_pop(L, 1);
    }

    void entries(const std::string &caption)
    {
        lua_pushnil(L);                // object, items, key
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
        push(Uid); // ..., entry, uid
        const bool named = lua_type(L, -1) == LUA_TSTRING;
        const std::string text = stackText(L, -1);
        const std::string uid = text.empty() ? "?" : text;
        lua_pushvalue(L, -2); // ..., entry, uid, entry
        push(Parent);         // ..., entry, uid, entry, parent
        push(Uid);            // ..., entry, uid, entry, parent, owner uid (nil without a parent table)
        const std::string owner = stackText(L, -1);
        lua_pop(L, 3); // ..., entry, uid
        const bool owned = named && owner == caption;
        sink.child(uid, owned);
        if (!owned) {
            lua_pop(L, 1); // ..., entry
            return;
        }
        if (text.empty()) { // shown, and looked up, as "?"
            lua_pop(L, 1);
            lua_pushliteral(L, "?");
        }
        sink.enter();
        node(uid); // ..., entry
        sink.leave();
    }

    lua_State *L;
    ObjectTreeSink &sink;
    int keys_; // the keys lie just above this
    std::unordered_set<const void *> path;
};

} // namespace

void walkObjectTree(lua_State *L, const std::string &caption, ObjectTreeSink &sink)
{
    if (lua_checkstack(L, 50))
        Walk(L, sink).root(caption);
}
