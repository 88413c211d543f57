// The Lua 5.0 layer on Lua 5.1: 5.0's nesting long brackets, its library
// behaviour, and the one way to put a text into generated Lua.
#pragma once

#include <string>
#include <string_view>

struct lua_State;

// Rewrites 5.0 source text into 5.1 text of the same meaning (nesting long
// brackets re-delimited, "2do" split, "#" first line skipped, ...). Bytes
// that need no change are copied as they are.
std::string rewriteLua50(std::string_view source);

// The same as 5.1 text that also reads back through this layer, for a game
// that runs in either: a long comment that nests "[[" is dropped, its line
// breaks kept. Lua sees it as portable_lua51 (text).
std::string portableLua51(std::string_view source);

// Loads `text` as a 5.0 chunk named `name`: pushes the function or the
// message and returns luaL_loadbuffer's status.
int loadRewritten(lua_State *L, std::string_view text, const char *name);
// luaL_loadfile over the rewriter: pushes the chunk (named "@filename"), or
// the message, and returns the status.
int loadRewrittenFile(lua_State *L, const char *filename);

// loadstring (text) through the global loadstring: pushes the chunk and
// returns true, or pushes the message and returns false.
bool loadThroughLoadstring(lua_State *L, const std::string &text);

// The chunk name Lua would show for a chunk loaded from `text` under its
// own name: the text's first line and the break after it.
std::string shownChunkName(const char *text);

// Installs loadstring, loadfile, dofile and require over the rewriter, and
// restores 5.0's table.getn/setn, gcinfo, collectgarbage (n), loadlib.
void openLua50(lua_State *L);

// A new table whose keys do not keep what they name alive, put in the
// registry under `key`.
void newWeakKeyedRegistryTable(lua_State *L, const char *key);

// 5.0's table.getn of the table at `index`: its field n when that is a
// number, else the size table.setn gave it, else its length.
int tableGetn(lua_State *L, int index);

// A long string holding exactly `text`: "[[text]]" when 5.0 reads that back
// as the text, else "[=[text]=]" with the fewest '=' that hold it.
std::string luaLongString(std::string_view text);
void appendLuaLongString(std::string &out, std::string_view text);

// A quoted string holding exactly `text`, with `quote` (' or "): the text
// unchanged between the quotes when it holds no such quote, backslash or
// line break, else with those escaped.
std::string luaQuoted(std::string_view text, char quote);
void appendLuaQuoted(std::string &out, std::string_view text, char quote);
