// define_methods (objects): the methods of many objects built from their
// ide_data sources at once, compiled on threads. postload.lua uses it to
// build every method of an opened project.
#pragma once

#include <string>
#include <string_view>

struct lua_State;

// The text the method editor runs for the property `key` of the object
// `uid`: "constructor" defines uid:constructor (), "hooks" puts a catcher
// in place of the object's, any other key defines uid:key (event).
std::string methodText(std::string_view uid, std::string_view key, std::string_view source);

// Registers the globals define_methods, method_text (uid, key, source) and
// source_keys (o), the keys of o.ide_data that hold a source, in order.
void openDefineMethods(lua_State *L);
