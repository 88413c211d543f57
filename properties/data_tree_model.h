// The data tree as an item model over the nodes read from Lua, so that a
// rebuild costs the walk and little more: captions are converted only for
// the rows a view shows.
#pragma once

#include "properties/data_tree.h"

#include <QAbstractItemModel>

#include <string>
#include <vector>

class DataTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    // Replaces every node (a reset of the model).
    void setNodes(std::vector<DataNode> nodes);
    // The nodes the last setNodes replaced, as storage for the next tree.
    std::vector<DataNode> takeSpareNodes() { return std::move(spare_); }

    // Nodes are addressed by their position in depth-first order.
    int nodeCount() const { return int(nodes_.size()); }
    int position(const QModelIndex &index) const;
    QModelIndex indexAt(int position) const;
    int childCount(int position) const;
    // The captions of the node's ancestors from the top down and its own,
    // last; empty for position -1.
    std::vector<std::string> captionsTo(int position) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A value node never has children, so the view need not track its expansion.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The caption; its picture (a folder or a sheet); UserRole: the image
    // index, 0 for a table node and 1 for a value node.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    // The children of the node at `position` (-1: the top level) are
    // children_[first_[position + 1]] up to before first_[position + 2].
    int childAt(int position, int row) const { return children_[size_t(first_[size_t(position + 1)] + row)]; }
    int countOf(int position) const { return first_[size_t(position + 2)] - first_[size_t(position + 1)]; }

    std::vector<DataNode> nodes_;
    std::vector<DataNode> spare_;
    std::vector<int> parent_; // position of the parent, -1 at the top
    std::vector<int> row_;    // row under the parent
    std::vector<int> first_ = {0, 0};
    std::vector<int> children_;
};
