// What the properties window reads of an object held by a global: read on
// the stack under a protected call, so a metamethod that fails cannot end
// the program. Each function leaves the stack as it found it.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct lua_State;

bool objectExists(lua_State *L, const std::string &id);
// A field of the object as text: a string unchanged, a number its decimal
// text, anything else (or no object) the empty text.
std::string objectFieldText(lua_State *L, const std::string &id, const std::string &field);
// The same for a field of the object's ide_data.
std::string ideDataText(lua_State *L, const std::string &id, const std::string &key);
// The keys of the object's ide_data as text, in the table's traversal order;
// none when ide_data is nil, an empty list when it is not a table.
std::optional<std::vector<std::string>> ideDataKeys(lua_State *L, const std::string &id);
