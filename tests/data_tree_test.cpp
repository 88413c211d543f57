#include "properties/data_tree.h"

#include "objects/items_tree.h"
#include "properties/properties.h"
#include "shell/lua_host.h"
#include "tests/builder_fixture.h"

#include <QApplication>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <lua.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

// The data editor of the running builder, used from the keyboard alone: each
// key goes to the focused control, and the add dialog is the real one, which
// hands the focus back to the tree when it closes.
class DataEditorKeysTest : public BuilderFixture
{
protected:
    TPropertiesWin &w() { return *b().properties; }

    // The press goes to the focused control, the release to the one focused after it.
    static void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyPress(QApplication::focusWidget(), key, modifiers);
        QTest::keyRelease(QApplication::focusWidget(), key, modifiers);
    }
    static void type(const QString &ascii) { QTest::keyClicks(QApplication::focusWidget(), ascii); }
    // Insert where the focus is, the dialog answered with `input`.
    static void insert(const QString &input)
    {
        QTimer::singleShot(0, [input] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            dialog->setTextValue(input);
            dialog->accept();
        });
        key(Qt::Key_Insert);
    }
    // The player's data set by Lua and shown as selecting the player in the tree does.
    void showPlayer(const QString &data)
    {
        lua(QStringLiteral("player.data = ") + data);
        b().items->RefreshWorld("player");
    }
    // Tab from the property list, as the author comes into the tree.
    void tabIntoTree()
    {
        w().PropNames->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), w().Data);
    }
    QString echoed() const
    {
        const std::vector<QString> commands = commandsSinceMark();
        return QStringList(commands.begin(), commands.end()).join(u'\n');
    }
    QString current() { return w().Data->currentIndex().data().toString(); }
    QStringList selected()
    {
        QStringList captions;
        for (const QModelIndex &index : w().Data->selectionModel()->selectedIndexes())
            captions << index.data().toString();
        return captions;
    }
    // What a rebuild that selects nothing must leave: no node selected, none
    // current for the keyboard to act on, the field empty and disabled.
    void expectNothingSelected()
    {
        EXPECT_EQ(selected(), QStringList());
        EXPECT_FALSE(w().Data->currentIndex().isValid()) << current().toStdString();
        EXPECT_EQ(w().Field->text(), QString());
        EXPECT_FALSE(w().Field->isEnabled());
    }
};

// Leaving the properties window and coming back rebuilds the tree with
// nothing selected: the value still in the field must not reach another entry.
TEST_F(DataEditorKeysTest, AValueLeftInTheFieldByARebuildIsWrittenNowhere)
{
    typeInConsole(QStringLiteral("player.data.b = {c = {1, 2}}"));
    b().items->RefreshWorld("player");
    tabIntoTree();
    key(Qt::Key_Down); // no row is current yet: the first Down selects the first node
    EXPECT_EQ(selected(), QStringList{QStringLiteral(".b")});
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Down);
    ASSERT_EQ(current(), QStringLiteral("[2] = 2"));
    ASSERT_EQ(w().Field->text(), QStringLiteral("2"));
    key(Qt::Key_F6);
    key(Qt::Key_F6, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), w().PropNames);
    expectNothingSelected();
    markConsole();
    key(Qt::Key_Tab);
    EXPECT_FALSE(w().Data->currentIndex().isValid()) << "the tree, entered, makes no row current";
    key(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), w().Field);
    type(QStringLiteral("77"));
    key(Qt::Key_Return);
    EXPECT_FALSE(echoed().contains(QStringLiteral("player.data"))) << echoed().toStdString();
    EXPECT_EQ(luaText(QStringLiteral("player.data.b.c[2]")), QStringLiteral("2"));
}

// Each add with nothing selected goes into `data` itself, also after the
// dialog has handed the focus back to the rebuilt tree.
TEST_F(DataEditorKeysTest, AddsWithNothingSelectedGoToTheTopLevel)
{
    showPlayer(QStringLiteral("{}"));
    tabIntoTree();
    markConsole();
    insert(QStringLiteral("b = {}"));
    EXPECT_EQ(echoed(), QStringLiteral("player.data.b = {}"));
    ASSERT_EQ(QApplication::focusWidget(), w().Data);
    expectNothingSelected();
    markConsole();
    insert(QStringLiteral("c = 2"));
    EXPECT_EQ(echoed(), QStringLiteral("player.data.c = 2"));
    expectNothingSelected();
    EXPECT_EQ(luaText(QStringLiteral("type (player.data.b.c)")), QStringLiteral("nil"));
}

// The node selected before an add is selected again, and is the one the
// next add and the field act on.
TEST_F(DataEditorKeysTest, AnAddKeepsTheSelectedNodeSelectedAndCurrent)
{
    showPlayer(QStringLiteral("{b = {}}"));
    tabIntoTree();
    key(Qt::Key_Down);
    ASSERT_EQ(selected(), QStringList{QStringLiteral(".b")});
    markConsole();
    insert(QStringLiteral("x = 1"));
    EXPECT_EQ(echoed(), QStringLiteral("player.data.b.x = 1"));
    EXPECT_EQ(selected(), QStringList{QStringLiteral(".b")});
    EXPECT_EQ(current(), QStringLiteral(".b"));
    key(Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), w().Field);
    markConsole();
    insert(QStringLiteral("y = 2")); // Insert in the field
    EXPECT_EQ(echoed(), QStringLiteral("player.data.b.y = 2"));
    EXPECT_EQ(selected(), QStringList{QStringLiteral(".x = 1")});
    EXPECT_EQ(w().Field->text(), QStringLiteral("1"));
}

// Ctrl+Space takes the selection from a node but leaves it the tree's
// current row: neither the field nor a command may treat it as selected.
TEST_F(DataEditorKeysTest, ACurrentRowThatIsNotSelectedIsNotActedOn)
{
    showPlayer(QStringLiteral("{bag = {coin = 1}}"));
    tabIntoTree();
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), w().Field);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), w().Data);
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_EQ(current(), QStringLiteral(".coin = 1"));
    EXPECT_EQ(selected(), QStringList());
    EXPECT_EQ(w().Field->text(), QString());
    EXPECT_FALSE(w().Field->isEnabled());
    markConsole();
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(echoed(), QString());
    insert(QStringLiteral("n = 1"));
    EXPECT_EQ(echoed(), QStringLiteral("player.data.n = 1"));
    EXPECT_EQ(luaText(QStringLiteral("player.data.bag.coin")), QStringLiteral("1"));
}

// The last entry deleted from the field, the keys stay with the data tree:
// the field is disabled, and the next Delete must not reach the object tree.
TEST_F(DataEditorKeysTest, DeletingTheLastEntryLeavesTheFocusWithTheData)
{
    const std::function<void()> deletions[] = {
        [] { key(Qt::Key_Delete, Qt::ControlModifier); },
        [] {
            QApplication::focusWidget()->setProperty("text", QString());
            type(QStringLiteral("nil"));
            key(Qt::Key_Down);
        },
    };
    for (const auto &deleteEntry : deletions) {
        showPlayer(QStringLiteral("{weight = 7}"));
        tabIntoTree();
        key(Qt::Key_Down);
        ASSERT_EQ(QApplication::focusWidget(), w().Field);
        deleteEntry();
        EXPECT_EQ(luaText(QStringLiteral("next (player.data)")), QString());
        expectNothingSelected();
        EXPECT_EQ(QApplication::focusWidget(), w().Data);
    }
}

// A value whose expression refreshes the world rebuilds the properties
// window while the field is being written: the statement still runs once.
TEST_F(DataEditorKeysTest, AValueThatRefreshesTheWorldIsWrittenOnce)
{
    showPlayer(QStringLiteral("{n = 1}"));
    tabIntoTree();
    key(Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), w().Field);
    w().Field->selectAll();
    type(QStringLiteral("update_items()"));
    markConsole();
    key(Qt::Key_Return);
    const std::vector<QString> commands = commandsSinceMark();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), QStringLiteral("player.data.n = update_items()")), 1)
        << echoed().toStdString();
    expectNothingSelected();
}

// A rebuild that selects nothing while an edit is pending in the field takes
// the edit with the field's text: leaving the field once it holds another
// entry's value writes nothing over the entry first edited.
TEST_F(DataEditorKeysTest, AnEditPendingAtARebuildIsNeverWrittenLater)
{
    showPlayer(QStringLiteral("{a = 1, b = 2}"));
    tabIntoTree();
    key(Qt::Key_Down);
    const QString first = current();
    key(Qt::Key_Down); // from the field: the second entry
    ASSERT_EQ(QApplication::focusWidget(), w().Field);
    ASSERT_NE(current(), first);
    w().Field->selectAll();
    type(QStringLiteral("77"));
    w().ShowDataTree("player", -1);
    expectNothingSelected();
    markConsole();
    w().Data->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Down);
    ASSERT_EQ(current(), first);
    ASSERT_EQ(QApplication::focusWidget(), w().Field);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(echoed(), QString());
    EXPECT_EQ(luaText(QStringLiteral("player.data.a + player.data.b")), QStringLiteral("3"));
}

} // namespace
