#include "properties/data_tree.h"

#include "shell/lua_host.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <set>

namespace
{

class DataTreeTest : public ::testing::Test
{
protected:
    LuaHost host;
    lua_State *L = host.state();

    std::vector<DataNode> tree(const std::string &id)
    {
        const int top = lua_gettop(L);
        std::vector<DataNode> nodes = readDataTree(L, id);
        EXPECT_EQ(lua_gettop(L), top) << "the stack is left as found";
        return nodes;
    }
    // The caption that one Lua entry gives: `key` and `value` are Lua expressions.
    std::string caption(const std::string &key, const std::string &value)
    {
        host.RunLua("return " + key + ", " + value);
        std::string text = DataKeyPart(L, -2) + DataValueSuffix(L, -1);
        lua_pop(L, 2);
        return text;
    }
};

TEST_F(DataTreeTest, CaptionsOfKeysAndValues)
{
    const struct {
        const char *key, *value, *caption;
    } cases[] = {
        {"'lit'", "true", ".lit = true"},
        {"'lit'", "false", ".lit = false"},
        {"'weight'", "2.5", ".weight = 2.5"},
        {"'s'", "\"it's\"", ".s = 'it's'"}, // the string is shown unchanged
        {"'s'", "''", ".s = ''"},
        {"1", "'x'", "[1] = 'x'"},
        {"1e15", "1", "[1E15] = 1"},
        {"-3", "2.5e-7", "[-3] = 2.5E-7"},
        {"'n'", "0.0001", ".n = 0.0001"},
        {"'n'", "1/3", ".n = 0.333333333333333"},
        {"'n'", "123456789012345", ".n = 123456789012345"},
        {"true", "1", "[0] = 1"}, // a key that is not a number counts as 0
        {"{}", "1", "[0] = 1"},
        {"'inv'", "{}", ".inv"}, // tables, functions and the rest: no value part
        {"'f'", "print", ".f"},
        {"'co'", "coroutine.create(function () end)", ".co"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(caption(c.key, c.value), c.caption) << c.key << " " << c.value;
}

TEST_F(DataTreeTest, TreeOfTheExampleTable)
{
    host.RunLua("lamp = {data = {caption = '\xEB\xE0\xEC\xEF\xE0', lit = true, weight = 2.5, inv = {1, 'x'}}}");
    const std::vector<DataNode> nodes = tree("lamp");
    ASSERT_EQ(nodes.size(), 6u);
    std::set<std::string> top;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].depth != 0)
            continue;
        top.insert(nodes[i].caption);
        if (nodes[i].caption == ".inv") {
            EXPECT_TRUE(nodes[i].table);
            ASSERT_LT(i + 2, nodes.size());
            EXPECT_EQ(nodes[i + 1].caption, "[1] = 1");
            EXPECT_EQ(nodes[i + 1].depth, 1);
            EXPECT_FALSE(nodes[i + 1].table);
            EXPECT_EQ(nodes[i + 2].caption, "[2] = 'x'");
            EXPECT_EQ(nodes[i + 2].depth, 1);
        } else {
            EXPECT_FALSE(nodes[i].table) << nodes[i].caption;
        }
    }
    EXPECT_EQ(top,
              (std::set<std::string>{".caption = '\xEB\xE0\xEC\xEF\xE0'", ".lit = true", ".weight = 2.5", ".inv"}));
}

TEST_F(DataTreeTest, AnEmptyTableIsATableNode)
{
    host.RunLua("o = {data = {bag = {}}}");
    const std::vector<DataNode> nodes = tree("o");
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].caption, ".bag");
    EXPECT_TRUE(nodes[0].table);
}

TEST_F(DataTreeTest, NoTreeWithoutObjectOrData)
{
    host.RunLua("n = 5; bare = {}; odd = {data = 'text'}; "
                "broken = setmetatable({}, {__index = function () error('no field') end})");
    for (const char *id : {"missing", "n", "bare", "odd", "broken"})
        EXPECT_TRUE(tree(id).empty()) << id;
}

TEST_F(DataTreeTest, TablesOnThePathAreNotEntered)
{
    host.RunLua("o = {data = {}}; o.data.me = o.data; local t = {}; t.self = t; o.data.t = t");
    std::vector<DataNode> nodes = tree("o");
    std::set<std::pair<std::string, int>> seen;
    for (const DataNode &node : nodes) {
        EXPECT_TRUE(node.table);
        seen.insert({node.caption, node.depth});
    }
    EXPECT_EQ(nodes.size(), 3u);
    EXPECT_EQ(seen, (std::set<std::pair<std::string, int>>{{".me", 0}, {".t", 0}, {".self", 1}}));
}

TEST_F(DataTreeTest, WorldObjectsAreNotEntered)
{
    host.RunLua("room = {uid = 'room', items = {}}; lamp = {uid = 'lamp', parent = room, data = {}}"
                "; room.items[1] = lamp; lamp.data.place = room; lamp.data.me = lamp"
                "; lamp.data.plain = {uid = 'nobody', x = 1}");
    std::vector<DataNode> nodes = tree("lamp");
    std::set<std::pair<std::string, int>> seen;
    for (const DataNode &node : nodes)
        seen.insert({node.caption, node.depth});
    EXPECT_EQ(seen, (std::set<std::pair<std::string, int>>{
                        {".place", 0}, {".me", 0}, {".plain", 0}, {".uid = 'nobody'", 1}, {".x = 1", 1}}));
}

TEST_F(DataTreeTest, DeepNestingStopsWithinTheStack)
{
    host.RunLua("deep = {data = {}}; local t = deep.data; for i = 1, 20000 do t.next = {}; t = t.next end");
    const std::vector<DataNode> nodes = tree("deep");
    ASSERT_GT(nodes.size(), 1000u);
    EXPECT_LT(nodes.size(), 20000u);
    for (size_t i = 0; i < nodes.size(); ++i)
        ASSERT_EQ(nodes[i].depth, int(i));
    // The state still works.
    EXPECT_EQ(host.LuaValueLiteral("1 + 1"), "2");
}

struct PathCase {
    std::vector<std::string> captions;
    bool containerOnly;
    const char *path;
};

TEST(DataNodePathTest, PathsFromCaptions)
{
    const PathCase cases[] = {
        {{"[1]", ".inv", ".box = 1"}, false, "lamp.data[1].inv.box"},
        {{"[1]", ".inv", ".box = 1"}, true, "lamp.data[1].inv"},
        {{".inv"}, false, "lamp.data.inv"},
        {{".inv"}, true, "lamp.data"},
        {{".s = 'a = b'"}, false, "lamp.data.s"},
        {{"[2.5] = true"}, false, "lamp.data[2.5]"},
        {{}, false, "lamp.data"},
        {{}, true, "lamp.data"},
    };
    for (const PathCase &c : cases)
        EXPECT_EQ(DataNodePath("lamp", c.captions, c.containerOnly), c.path) << c.path;
}

} // namespace
