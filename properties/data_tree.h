// The data tree of an object: its `data` table read from Lua as captioned
// nodes, and the Lua path of a node. Texts are CP1251 bytes.
#pragma once

#include <string>
#include <vector>

struct lua_State;

// One entry of the data table, in depth-first order (a node, then its
// children, then its next sibling).
struct DataNode {
    std::string caption;
    int depth = 0;      // 0 for an entry of `data` itself
    bool table = false; // the value is a table
};

// ".k" for a string key, "[n]" for a number (any other key counts as 0).
std::string DataKeyPart(lua_State *L, int index);
// " = true", " = 2.5", " = 's'"; nothing for a table, a function and the rest.
std::string DataValueSuffix(lua_State *L, int index);

// The data tree of the object held by the global `id`: empty when the
// object or its `data` is not a table. A table already on the path from the
// top, or a world object, is a table node without children; so is one for
// which the stack has no more room. The nodes are written into `storage`
// (a previous tree's, whose buffers are reused). The stack is left as found.
std::vector<DataNode> readDataTree(lua_State *L, const std::string &id, std::vector<DataNode> storage = {});

// A caption up to its first " = ", or the whole caption.
std::string captionKeyPart(const std::string &caption);

// DataNodePath: id ".data", the captions of the node's ancestors from the
// top down, then the node's own key part (left out with containerOnly).
// `captions` holds the ancestors' captions and the node's own, last; empty
// when no node is selected.
std::string DataNodePath(const std::string &id, const std::vector<std::string> &captions, bool containerOnly);
