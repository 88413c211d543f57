/*
 * Feeds DataTreeModel flat, depth-first lists of nodes and checks the tree it makes of them from
 * their depths. The helper `nodes` builds the lists; the tests address a node by its position in
 * the list and compare that with the model's indexes, parents and child counts.
 */
#include "tests/builder_fixture.h"

#include "properties/data_tree_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

// The model behind the data tree, checked by Qt's own model tester while it
// is filled, refilled and emptied.
class DataTreeModelTest : public BuilderFixture {};

std::vector<DataNode> nodes(std::initializer_list<std::pair<const char *, int>> list)
{
    std::vector<DataNode> result;
    for (const auto &[caption, depth] : list) {
        DataNode node;
        node.caption = caption;
        node.depth = depth;
        result.push_back(node);
    }
    // A node is a table when the next one is deeper, as `.inv` at 0 before `[1] = 1` at 1. Adding
    // to `i`, not subtracting from the size, keeps an empty list from wrapping below zero.
    for (size_t i = 0; i + 1 < result.size(); ++i)
        result[i].table = result[i + 1].depth > result[i].depth;
    return result;
}

TEST_F(DataTreeModelTest, ShapesPassTheModelTester)
{
    DataTreeModel model;
    // Attached before the first setNodes, so the tester sees each reset, also the one to an empty
    // list.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    const std::vector<std::vector<DataNode>> shapes = {
        nodes({{".a = 1", 0}, {".inv", 0}, {"[1] = 1", 1}, {"[2] = 'x'", 1}, {".b = true", 0}}),
        nodes({{".deep", 0}, {".x", 1}, {".y", 2}, {".z = 0", 3}, {".after = 2", 0}}),
        {},
        nodes({{".only = 'one'", 0}}),
    };
    for (const std::vector<DataNode> &shape : shapes) {
        model.setNodes(shape);
        EXPECT_EQ(model.nodeCount(), int(shape.size()));
        for (int p = 0; p < model.nodeCount(); ++p)
            EXPECT_EQ(model.position(model.indexAt(p)), p);
    }
    EXPECT_EQ(resets.count(), int(shapes.size()));
}

TEST_F(DataTreeModelTest, ChildrenAndCaptionsFollowDepthFirstOrder)
{
    DataTreeModel model;
    model.setNodes(nodes({{".inv", 0}, {".box", 1}, {".key = 'k'", 2}, {".lamp = true", 1}, {".n = 1", 0}}));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.childCount(0), 2);
    // Position 3 is `.lamp` at depth 1: its parent is `.inv`, not the deeper `.key` just before
    // it.
    EXPECT_EQ(model.indexAt(3).parent(), model.indexAt(0));
    EXPECT_EQ(model.captionsTo(2), (std::vector<std::string>{".inv", ".box", ".key = 'k'"}));
    EXPECT_TRUE(model.captionsTo(-1).empty());
    EXPECT_TRUE(model.flags(model.indexAt(4)) & Qt::ItemNeverHasChildren);
    EXPECT_FALSE(model.flags(model.indexAt(0)) & Qt::ItemNeverHasChildren);
}

} // namespace
