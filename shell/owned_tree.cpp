#include "shell/owned_tree.h"

#include "shell/lua50.h"

#include <lua.hpp>

namespace
{

const char *const SizesKey = "talemill.tree_sizes";

// The slots a listing keeps on the stack, from its base.
enum Slot { List = 1, Seen, Methods, Outer, ItemsKey, ParentKey, OwnerObject, Items, Slots = Items };

// An owner whose items are being listed: its place in the list, the next of
// its items to look at, and how many it has.
struct Owner {
    int at = 0;
    int next = 1;
    int count = 0;
};

class Listing
{
public:
    explicit Listing(lua_State *L) : L(L), base_(lua_gettop(L)) {}

    // The list and the set of the tree under the table at `root`.
    void run(int root)
    {
        const int room = rememberedSize(root);
        luaL_checkstack(L, Slots + 4, "owned_tree");
        lua_createtable(L, room, 0); // list
        lua_createtable(L, 0, room); // list, seen
        lua_getglobal(L, "object_methods");
        lua_newtable(L); // the owners outside the innermost
        lua_pushliteral(L, "items");
        lua_pushliteral(L, "parent");
        lua_pushnil(L); // owner
        lua_pushnil(L); // items
        add(root);
        descend(root);
        while (depth_ > 0)
            step();
        remember(root);
        lua_settop(L, base_ + Seen);
    }

private:
    int slot(Slot s) const { return base_ + s; }

    // Lists the value at `child` and pushes nothing.
    void add(int child)
    {
        lua_pushvalue(L, child);
        lua_rawseti(L, slot(List), ++count_);
        lua_pushvalue(L, child);
        lua_pushboolean(L, 1);
        lua_rawset(L, slot(Seen));
    }

    // Makes the object listed last, at `object`, the innermost owner, when
    // its items are a table. The owner it was inside is kept aside.
    void descend(int object)
    {
        lua_pushvalue(L, slot(ItemsKey));
        lua_rawget(L, object); // items
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            return;
        }
        if (depth_ > 0)
            keep(owner_);
        ++depth_;
        owner_ = {count_, 1, tableGetn(L, -1)};
        lua_replace(L, slot(Items));
        lua_pushvalue(L, object);
        lua_replace(L, slot(OwnerObject));
    }

    // Looks at the next item of the innermost owner, or goes back to the
    // owner it is inside once it has no more.
    void step()
    {
        if (owner_.next > owner_.count) {
            if (--depth_ > 0)
                resume();
            return;
        }
        lua_rawgeti(L, slot(Items), owner_.next++); // child
        const int child = lua_gettop(L);
        if (ownedByOwner(child) && !seen(child)) {
            add(child);
            descend(child);
        }
        lua_settop(L, child - 1);
    }

    // Owners outside the innermost are kept three numbers each, as a Lua
    // table: a deep tree takes no room on the C or the Lua stack.
    void keep(const Owner &owner)
    {
        const int at = 3 * (depth_ - 1);
        const int values[3] = {owner.at, owner.next, owner.count};
        for (int k = 0; k < 3; ++k) {
            lua_pushinteger(L, values[k]);
            lua_rawseti(L, slot(Outer), at + 1 + k);
        }
    }

    // The owner kept last is the innermost again, its object and items on
    // their slots.
    void resume()
    {
        const int at = 3 * (depth_ - 1);
        int values[3];
        for (int k = 0; k < 3; ++k) {
            lua_rawgeti(L, slot(Outer), at + 1 + k);
            values[k] = static_cast<int>(lua_tointeger(L, -1));
            lua_pop(L, 1);
        }
        owner_ = {values[0], values[1], values[2]};
        lua_rawgeti(L, slot(List), owner_.at);
        lua_pushvalue(L, slot(ItemsKey));
        lua_rawget(L, -2);
        lua_replace(L, slot(Items));
        lua_replace(L, slot(OwnerObject));
    }

    // The value at `child` is an object whose parent is the owner.
    bool ownedByOwner(int child)
    {
        if (!lua_istable(L, child) || !lua_getmetatable(L, child))
            return false;
        const bool object = lua_rawequal(L, -1, slot(Methods));
        lua_pop(L, 1);
        if (!object)
            return false;
        lua_pushvalue(L, slot(ParentKey));
        lua_rawget(L, child);
        const bool owned = lua_rawequal(L, -1, slot(OwnerObject));
        lua_pop(L, 1);
        return owned;
    }

    bool seen(int child)
    {
        lua_pushvalue(L, child);
        lua_rawget(L, slot(Seen));
        const bool known = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return known;
    }

    // How many objects the tree under the table at `root` held when it was
    // last listed: a tree is listed again at every save, and is about as
    // large, so its tables get that much room at once.
    int rememberedSize(int root)
    {
        pushSizes();
        lua_pushvalue(L, root);
        lua_rawget(L, -2);
        const int size = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 1;
        lua_pop(L, 2);
        return size;
    }

    void remember(int root)
    {
        pushSizes();
        lua_pushvalue(L, root);
        lua_pushinteger(L, count_);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }

    void pushSizes() { lua_getfield(L, LUA_REGISTRYINDEX, SizesKey); }

    lua_State *L;
    int base_;
    int count_ = 0;
    int depth_ = 0; // owners being listed, the innermost included
    Owner owner_;   // the innermost
};

int ownedTree(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    Listing(L).run(1);
    return 2;
}

} // namespace

void openOwnedTree(lua_State *L)
{
    // The sizes trees had when last listed, weakly keyed by their roots so
    // that a root can go.
    newWeakKeyedRegistryTable(L, SizesKey);
    lua_register(L, "owned_tree", ownedTree);
}
