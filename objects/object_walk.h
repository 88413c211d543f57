// The walk over the world's Lua tables that the object tree is built from.
// No Lua code runs per object; the stack is left as it was found.
#pragma once

#include <string>

struct lua_State;

// Receives the nodes of the walk in pre-order.
class ObjectTreeSink {
public:
    virtual ~ObjectTreeSink() = default;
    // A child of the node last entered; owned children are entered next.
    virtual void child(const std::string &caption, bool owned) = 0;
    virtual void enter() = 0; // descend into the last child
    virtual void leave() = 0; // back to its parent
};

// Walks the `items` of the global named `caption` (a table in the world),
// reporting each entry; descends into owned entries. An entry that is not a
// table, or has no string uid, is a reference leaf "?"; an `items` that is
// not a table gives one such leaf; a table already on the path is not
// entered again.
void walkObjectTree(lua_State *L, const std::string &caption, ObjectTreeSink &sink);
