/*
 * Fills a tree widget with one item per entry of an object's data table, using node depths to
 * attach each item to its parent.
 */
#include "properties/data_tree_view.h"

#include "properties/data_tree.h"
#include "properties/property_images.h"
#include "shell/text.h"

#include <QTreeWidget>

std::vector<QTreeWidgetItem *> rebuildDataTree(QTreeWidget &tree, lua_State *L, const std::string &id)
{
    // This deletes the old items, so pointers returned by an earlier call for this tree must not
    // be used afterwards.
    tree.clear();
    const std::vector<DataNode> nodes = readDataTree(L, id);
    std::vector<QTreeWidgetItem *> order;
    order.reserve(nodes.size());
    // Built detached and added at once, which is faster than item by item.
    QList<QTreeWidgetItem *> top;
    std::vector<QTreeWidgetItem *> parents;
    const QIcon folder = dataNodeIcon(true), sheet = dataNodeIcon(false);
    for (const DataNode &node : nodes) {
        auto *item = new QTreeWidgetItem(QStringList(fromCp1251(node.caption)));
        item->setIcon(0, node.table ? folder : sheet);
        item->setData(0, Qt::UserRole, node.table ? 0 : 1); // the image index
        // Keeps just the ancestors of this node: after depths 0, 1, 2, a node of depth 1 leaves
        // one item, its parent.
        parents.resize(size_t(node.depth));
        if (parents.empty())
            top.append(item);
        else
            parents.back()->addChild(item);
        parents.push_back(item);
        order.push_back(item);
    }
    tree.addTopLevelItems(top);
    tree.expandAll();
    return order;
}
