// load_all (list): many 5.0 texts compiled at once, spread over threads.
// postload.lua uses it to build every method of an opened project.
#pragma once

struct lua_State;

// Registers the global load_all.
void openLoadAll(lua_State *L);
