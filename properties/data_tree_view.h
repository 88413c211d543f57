// The data tree control filled from the object's data table.
#pragma once

#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
struct lua_State;

// Replaces the nodes of `tree` by those of the object `id`'s data table,
// every node expanded; gives the nodes in depth-first order. The Lua stack
// is left as found.
std::vector<QTreeWidgetItem *> rebuildDataTree(QTreeWidget &tree, lua_State *L, const std::string &id);
