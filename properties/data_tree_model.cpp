/*
 * Presents a flat, depth-first list of nodes to Qt views as a tree. setNodes derives parent, row
 * and child tables from the node depths, and the navigation methods answer from those tables
 * without searching. An index carries its node's position as internal id, while -1 stands for the
 * invisible top level.
 */
#include "properties/data_tree_model.h"

#include "properties/property_images.h"
#include "shell/text.h"

void DataTreeModel::setNodes(std::vector<DataNode> nodes)
{
    beginResetModel();
    nodes_.swap(nodes);
    const size_t count = nodes_.size();
    parent_.assign(count, -1);
    row_.assign(count, 0);
    // Parents and rows, counting each node's children (slot 0 is the top level).
    std::vector<int> counts(count + 1, 0);
    std::vector<int> ancestors; // the open path, one position per depth
    for (size_t i = 0; i < count; ++i) {
        // Cutting the path to the node's depth leaves its parent last. This relies on depth
        // growing by at most one from a node to the next, as in a depth-first walk.
        ancestors.resize(size_t(nodes_[i].depth));
        parent_[i] = ancestors.empty() ? -1 : ancestors.back();
        row_[i] = counts[size_t(parent_[i] + 1)]++;
        ancestors.push_back(int(i));
    }
    // Running sums give each parent a slice of children_. Depths 0, 1, 1, 0 give counts 2, 2, 0,
    // 0, 0, so first_ is 0, 2, 4, 4, 4, 4 and children_ is 0, 3, 1, 2.
    first_.assign(count + 2, 0);
    for (size_t slot = 0; slot <= count; ++slot)
        first_[slot + 1] = first_[slot] + counts[slot];
    children_.assign(count, 0);
    for (size_t i = 0; i < count; ++i)
        children_[size_t(first_[size_t(parent_[i] + 1)] + row_[i])] = int(i);
    endResetModel();
    // After the swap `nodes` holds the replaced tree, kept for takeSpareNodes.
    spare_ = std::move(nodes);
}

int DataTreeModel::position(const QModelIndex &index) const
{
    // The internal id is a position only in this model's own indexes, so one from another model
    // gives -1.
    return index.isValid() && index.model() == this ? int(index.internalId()) : -1;
}

QModelIndex DataTreeModel::indexAt(int position) const
{
    if (position < 0 || position >= nodeCount())
        return {};
    return createIndex(row_[size_t(position)], 0, quintptr(position));
}

int DataTreeModel::childCount(int position) const
{
    // The top level, -1, counts as 0 here, unlike in rowCount.
    return position < 0 || position >= nodeCount() ? 0 : countOf(position);
}

std::vector<std::string> DataTreeModel::captionsTo(int position) const
{
    std::vector<std::string> captions;
    for (int p = position; p >= 0 && p < nodeCount(); p = parent_[size_t(p)])
        captions.insert(captions.begin(), nodes_[size_t(p)].caption);
    return captions;
}

QModelIndex DataTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const int holder = parent.isValid() ? int(parent.internalId()) : -1;
    if (column != 0 || row < 0 || row >= countOf(holder))
        return {};
    return createIndex(row, 0, quintptr(childAt(holder, row)));
}

QModelIndex DataTreeModel::parent(const QModelIndex &child) const
{
    // A top-level node's parent is -1, which indexAt turns into the invalid index Qt takes for the
    // root.
    return child.isValid() ? indexAt(parent_[child.internalId()]) : QModelIndex();
}

int DataTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return countOf(parent.isValid() ? int(parent.internalId()) : -1);
}

int DataTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

// The hidden header still names the column for screen readers.
QVariant DataTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Данные объекта");
    return {};
}

Qt::ItemFlags DataTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return nodes_[index.internalId()].table ? flags : flags | Qt::ItemNeverHasChildren;
}

QVariant DataTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const DataNode &node = nodes_[index.internalId()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return fromCp1251(node.caption);
    case Qt::DecorationRole:
        return dataNodeIcon(node.table);
    case Qt::UserRole:
        return node.table ? 0 : 1;
    default:
        return {};
    }
}
