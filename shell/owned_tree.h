// The lists of objects the host builds in, for speed in worlds of many
// thousands of objects:
// - owned_tree (o): o and every object it owns, owners first, in the order
//   of their items, as a list, and the same objects as a set. Every save,
//   copy and compile lists every object this way; the world library defines
//   the same in Lua for a stock lua5.1.
// - named_objects (): every object that the global named by its uid holds,
//   sorted by uid: the objects whose methods an opened project builds.
// - sort_names (list): sorts a list of strings in place by their bytes.
#pragma once

struct lua_State;

// Registers the globals owned_tree, named_objects and sort_names.
void openOwnedTree(lua_State *L);
