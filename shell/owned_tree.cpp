#include "shell/owned_tree.h"

#include "shell/lua50.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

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

// A name to sort, with its first sixteen bytes read as two numbers that
// order as those bytes do: most names are told apart by them alone, without
// reading the strings, which lie all over Lua's heap.
struct SortKey {
    uint64_t first, second;
    std::string_view name;
    int entry;

    SortKey(std::string_view name, int entry) : first(word(name, 0)), second(word(name, 8)), name(name), entry(entry) {}

    bool operator<(const SortKey &other) const
    {
        if (first != other.first)
            return first < other.first;
        if (second != other.second)
            return second < other.second;
        return std::tie(name, entry) < std::tie(other.name, other.entry);
    }

    // The eight bytes from `at`, zeros past the end, the first the highest.
    static uint64_t word(std::string_view name, size_t at)
    {
        uint64_t value = 0;
        for (size_t k = 0; k < 8; ++k)
            value = value << 8 | (at + k < name.size() ? static_cast<unsigned char>(name[at + k]) : 0);
        return value;
    }
};

// The entries 1 to count of the list at `list`, all strings, in the order
// of their bytes, as the entries' indices; empty when there was no memory
// to sort in.
std::vector<int> sortedEntries(lua_State *L, int list, int count)
{
    try {
        std::vector<SortKey> names;
        names.reserve(static_cast<size_t>(count));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, list, i); // name
            size_t length = 0;
            const char *bytes = lua_tolstring(L, -1, &length);
            names.emplace_back(std::string_view(bytes, length), i);
            lua_pop(L, 1); //
        }
        std::sort(names.begin(), names.end());
        std::vector<int> entries(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            entries[i] = names[i].entry;
        return entries;
    } catch (const std::bad_alloc &) {
        return {};
    }
}

// sortedEntries, raising when there was no memory to sort in.
std::vector<int> checkedSortedEntries(lua_State *L, int list, int count)
{
    std::vector<int> entries = sortedEntries(L, list, count);
    if (int(entries.size()) != count)
        luaL_error(L, "sort_names: not enough memory");
    return entries;
}

// sort_names (list): sorts a list of strings in place by their bytes, the
// order table.sort gives them under the C collation the program runs with,
// without calling back into Lua for each comparison.
int hostSortNames(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    const int count = int(lua_objlen(L, 1));
    // The entries in their first order, read from while the list is rewritten.
    lua_createtable(L, count, 0); // list, copy
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, 1, i); // list, copy, name
        if (lua_type(L, -1) != LUA_TSTRING)
            return luaL_error(L, "sort_names: entry %d is not a string", i);
        lua_rawseti(L, 2, i); // list, copy
    }
    const std::vector<int> entries = checkedSortedEntries(L, 2, count);
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, 2, entries[size_t(i - 1)]); // list, copy, name
        lua_rawseti(L, 1, i);                      // list, copy
    }
    return 0;
}

// Leaves the names of the globals that hold the object of their name in a
// list on top: tables of the objects' metatable, at index `methods`, whose
// uid is the global's name.
void pushObjectNames(lua_State *L, int methods, int uidKey)
{
    lua_newtable(L); // names
    int count = 0;
    lua_pushnil(L);                                                                            // names, key
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {                                               // names, key, value
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1) && lua_getmetatable(L, -1)) { // ..., metatable
            const bool object = lua_rawequal(L, -1, methods) != 0;
            lua_pop(L, 1); // names, key, value
            if (object) {
                lua_pushvalue(L, uidKey);
                lua_gettable(L, -2); // names, key, value, uid
                if (lua_rawequal(L, -1, -3)) {
                    lua_pushvalue(L, -3);
                    lua_rawseti(L, -5, ++count);
                }
                lua_pop(L, 1); // names, key, value
            }
        }
        lua_pop(L, 1); // names, key
    }
}

// named_objects (): every object that the global named by its uid holds,
// sorted by uid: the objects that a generated text can name. Their uids
// are the globals' names, so no two are equal: the names are sorted, then
// looked up.
int namedObjects(lua_State *L)
{
    lua_settop(L, 0);
    lua_getglobal(L, "object_methods"); // methods
    lua_pushliteral(L, "uid");          // methods, "uid"
    pushObjectNames(L, 1, 2);           // methods, "uid", names
    const int count = int(lua_objlen(L, 3));
    const std::vector<int> entries = checkedSortedEntries(L, 3, count);
    lua_createtable(L, count, 0); // methods, "uid", names, objects
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, 3, entries[size_t(i - 1)]); // ..., objects, name
        lua_rawget(L, LUA_GLOBALSINDEX);           // ..., objects, object
        lua_rawseti(L, 4, i);                      // ..., objects
    }
    return 1;
}

} // namespace

void openOwnedTree(lua_State *L)
{
    // The sizes trees had when last listed, weakly keyed by their roots so
    // that a root can go.
    newWeakKeyedRegistryTable(L, SizesKey);
    lua_register(L, "owned_tree", ownedTree);
    lua_register(L, "named_objects", namedObjects);
    lua_register(L, "sort_names", hostSortNames);
}
