// The compiled text of a method, `function U:K (...) ... end`, split so that
// its function loads without the main function around it, and its field is
// then set without running a chunk.
#pragma once

#include <string>
#include <string_view>

struct lua_State;

// lua_dump's writer into the std::string at `dump`; non-zero, which stops
// the dump, when there is no memory for it.
int appendToDump(lua_State *, const void *bytes, size_t size, void *dump);

// When `dump` (as lua_dump writes it) is a main function that does only
// what `function U:K` compiles to, gets the global `uid` and sets its field
// `key` to its one inner function, puts into `alone` the dump of that inner
// function on its own, under the main function's chunk name, and returns
// true. Returns false, `alone` left unspecified, for any other dump.
bool dumpMethodAlone(std::string_view dump, std::string_view uid, std::string_view key, std::string *alone);
