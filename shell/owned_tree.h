// owned_tree (o): o and every object it owns, owners first, in the order of
// their items, as a list, and the same objects as a set. Every save, copy
// and compile lists every object this way, so the host offers it built in;
// the world library defines the same in Lua for a stock lua5.1.
#pragma once

struct lua_State;

// Registers the global owned_tree.
void openOwnedTree(lua_State *L);
