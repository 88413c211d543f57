/*
 * Builds small worlds with Lua statements, rebuilds the builder's object tree from them and
 * compares the result as one line of text. In that line a node is its caption, a colon, 0 or 1,
 * and its children in square brackets; 1 marks an entry that is not shown as owned by its holder,
 * and such a node has no children. A test changes the world with `lua` or the console, has the
 * tree rebuilt, and then reads `tree()` or `selected()`. Tests of broken worlds first replace
 * `world.check` with an empty function, so the check leaves the broken entries as they are.
 */
#include "tests/builder_fixture.h"

#include "objects/items_tree.h"
#include "shell/text.h"

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <lua.hpp>

namespace {

class ItemsTreeTest : public BuilderFixture {
protected:
    TItemsWin &items() { return *b().items; }
    QString tree() { return treeShape(items().root()); }
    QString selected() { return QString::fromStdString(items().selectedCaption()); }
    // The name given is the object to be selected once the tree is rebuilt, not the part of the
    // world to rebuild.
    void refresh(const char *name = "player") { items().RefreshWorld(name); }
};

TEST_F(ItemsTreeTest, StartShowsWorldHoldingThePlayerSelected)
{
    EXPECT_EQ(tree(), QStringLiteral("world:0[player:0]"));
    EXPECT_EQ(selected(), QStringLiteral("player"));
    EXPECT_EQ(items().Search->text(), QStringLiteral("player"));
}

TEST_F(ItemsTreeTest, UpdateItemsRebuildsTheTreeAndLogsTheCheck)
{
    markConsole();
    typeInConsole(QStringLiteral("world:create (\"room\", \"комната\"); update_items ()"));
    EXPECT_EQ(tree(), QStringLiteral("world:0[player:0 room:0]"));
    const auto lines = consoleLinesSinceMark();
    // One typed line holds both statements, so the console shows it once, followed by the check
    // that `update_items` runs.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, QStringLiteral("world:check()"));
    EXPECT_EQ(lines[1].kind, Command);
}

TEST_F(ItemsTreeTest, ReferencesAreLeavesUnderEachHolder)
{
    // `moveto` changes the player's owner to the room, while `add` only lists an object once more.
    // So the apple is 0 under the box that owns it and 1 under the player, and the box is 1 under
    // the world.
    lua(QStringLiteral("world:create ('room', 'комната'); room:create ('box', 'ящик'); box:create ('apple', 'яблоко');"
                       "player:moveto (room); player:add (apple); world:add (box)"));
    refresh();
    EXPECT_EQ(tree(), QStringLiteral("world:0[room:0[box:0[apple:0] player:0[apple:1]] box:1]"));
    EXPECT_EQ(selected(), QStringLiteral("player"));
    // A screen reader hears which of the two is the reference, as the icons show it.
    const QTreeWidgetItem *room = items().root()->child(0), *reference = items().root()->child(1);
    EXPECT_EQ(room->data(0, Qt::AccessibleDescriptionRole).toString(), QString());
    EXPECT_EQ(reference->data(0, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("ссылка"));
}

// The captions of the rows the view shows, top to bottom.
QStringList shownRows(QTreeWidget *view)
{
    // `indexBelow` steps through the rows as displayed and passes over the children of a collapsed
    // node, so a node left collapsed makes the list shorter. It gives an invalid index after the
    // last row, which ends the loop.
    QStringList rows;
    for (QModelIndex row = view->model()->index(0, 0); row.isValid(); row = view->indexBelow(row))
        rows << row.data().toString();
    return rows;
}

TEST_F(ItemsTreeTest, ARefreshShowsEveryNodeExpanded)
{
    // The box appears twice: as a childless reference under the player, and with its apple under
    // the room.
    lua(QStringLiteral("world:create ('room', 'комната'); room:create ('box', 'ящик'); box:create ('apple', 'яблоко');"
                       "player:add (box)"));
    refresh();
    const QStringList all = QStringLiteral("world player box room box apple").split(u' ');
    EXPECT_EQ(shownRows(items().Items), all);
    // A node given its first child later is expanded as it gets it.
    lua(QStringLiteral("apple:create ('seed', 'семечко')"));
    refresh();
    EXPECT_EQ(shownRows(items().Items).last(), QStringLiteral("seed"));
}

TEST_F(ItemsTreeTest, EntriesWithoutAnOwnerOrAnotherOwnerAreNotExpanded)
{
    // `a` is listed by the world but has no parent, and `c` is listed by `b` but names `a` as its
    // parent. Both become leaves, so `inner` is not shown at all.
    lua(QStringLiteral("world.check = function () end; world:create ('a', ''); a:create ('inner', ''); a.parent = nil;"
                       "world:create ('b', ''); b:create ('c', ''); c.parent = a"));
    refresh();
    EXPECT_EQ(tree(), QStringLiteral("world:0[player:0 a:1 b:0[c:1]]"));
}

TEST_F(ItemsTreeTest, MalformedEntriesShowAsQuestionLeavesAndLeaveTheStack)
{
    // Four kinds of damage: `items` that is no table gives one "?" below its object, an entry that
    // is no table gives "?", a numeric uid is shown as text, and a table as uid gives "?" even
    // with a valid parent.
    lua(QStringLiteral("world.check = function () end;"
                       "world:create ('odd', ''); odd.items = 5;"
                       "table.insert (world.items, 42); table.insert (world.items, {uid = 7});"
                       "table.insert (world.items, {uid = {}, parent = world})"));
    lua_State *L = b().host.state();
    const int top = lua_gettop(L);
    refresh();
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(tree(), QStringLiteral("world:0[player:0 odd:0[?:1] ?:1 7:1 ?:1]"));
}

TEST_F(ItemsTreeTest, AnOwnershipCycleIsNotDescendedTwice)
{
    // Both tables have the uid 'x', but the global x is the inner one, which lists itself. The
    // tree must end after one inner node instead of following that list again.
    lua(QStringLiteral("world.check = function () end;"
                       "local outer = {uid = 'x', parent = world}; table.insert (world.items, outer);"
                       "x = {uid = 'x', parent = outer}; x.items = {x}"));
    refresh();
    EXPECT_EQ(tree(), QStringLiteral("world:0[player:0 x:0[x:0]]"));
}

TEST_F(ItemsTreeTest, ADeepWorldKeepsTheStackBalanced)
{
    // Each object is created inside the one before, giving 200 levels. A slot left behind at any
    // level would show in the stack height.
    lua(QStringLiteral("local o = world for i = 1, 200 do o = o:create ('deep' .. i, '') end"));
    lua_State *L = b().host.state();
    const int top = lua_gettop(L);
    refresh("deep200");
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(selected(), QStringLiteral("deep200"));
}

TEST_F(ItemsTreeTest, FindObjectNodeSkipsReferencesBelowItsStart)
{
    lua(QStringLiteral("world:create ('room', ''); room:create ('apple', ''); player:add (apple)"));
    refresh();
    QTreeWidgetItem *player = items().FindObjectNode(items().root(), "player");
    ASSERT_TRUE(player);
    QTreeWidgetItem *reference = player->child(0);
    // A start node that is itself a reference still matches. Below the start references are
    // skipped, so the player yields nothing, and the search from the root passes the player's
    // apple and finds the room's.
    EXPECT_EQ(items().FindObjectNode(reference, "apple"), reference);
    EXPECT_EQ(items().FindObjectNode(player, "apple"), nullptr);
    EXPECT_EQ(items().FindObjectNode(items().root(), "apple")->parent()->text(0), QStringLiteral("room"));
}

TEST_F(ItemsTreeTest, RefreshingToAnUnreachableObjectSelectsNothing)
{
    // `loose` is given no parent here and is only added to the room. The refresh must then clear
    // the selection, not fall back to the player.
    lua(QStringLiteral("world:create ('room', ''); loose = {uid = 'loose', name = ''}; room:add (loose)"));
    refresh("loose");
    EXPECT_EQ(items().Items->currentItem(), nullptr);
}

TEST_F(ItemsTreeTest, SearchSelectsOnlyAWholeCaption)
{
    lua(QStringLiteral("world:create ('room', 'комната')"));
    refresh();
    struct Case {
        QString typed;
        QString selected;
    };
    // The cases share one tree and run in order. The first three match no caption, so the player
    // stays selected from the refresh; a case without a match placed after "room" would have to
    // expect "room".
    const Case cases[] = {{QStringLiteral("ro"), QStringLiteral("player")},
                          {QString(), QStringLiteral("player")},
                          {QStringLiteral("Room"), QStringLiteral("player")},
                          {QStringLiteral("room"), QStringLiteral("room")},
                          {QStringLiteral("world"), QStringLiteral("world")}};
    for (const Case &c : cases) {
        items().Search->setText(c.typed);
        EXPECT_EQ(selected(), c.selected) << c.typed.toStdString();
    }
}

TEST_F(ItemsTreeTest, TypingIntoTheSearchBoxSelects)
{
    lua(QStringLiteral("world:create ('room', 'комната')"));
    refresh();
    items().Search->setFocus();
    items().Search->clear();
    QTest::keyClicks(items().Search, QStringLiteral("room"));
    EXPECT_EQ(selected(), QStringLiteral("room"));
}

TEST_F(ItemsTreeTest, AnyMouseButtonSelectsTheNodeUnderThePointer)
{
    lua(QStringLiteral("world:create ('room', '')"));
    refresh();
    QTreeWidgetItem *room = items().FindObjectNode(items().root(), "room");
    // `visualItemRect` is in viewport coordinates, so the press goes to the viewport. No release
    // is sent: the press alone must select.
    const QPoint at = items().Items->visualItemRect(room).center();
    QTest::mousePress(items().Items->viewport(), Qt::RightButton, Qt::NoModifier, at);
    EXPECT_EQ(selected(), QStringLiteral("room"));
}

TEST_F(ItemsTreeTest, RefreshCommandEchoesUpdateItems)
{
    markConsole();
    QAction *refresh = items().PopupMenu1->findChild<QAction *>(QStringLiteral("N8"));
    ASSERT_TRUE(refresh);
    refresh->trigger();
    const auto lines = consoleLinesSinceMark();
    // Further lines may follow; only the echoed command and the check right after it are fixed.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, QStringLiteral("update_items ()"));
    EXPECT_EQ(lines[1].text, QStringLiteral("world:check()"));
}

TEST_F(ItemsTreeTest, TheContextMenuHoldsItsEightItems)
{
    QStringList captions;
    for (QAction *action : items().PopupMenu1->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Добавить"), QStringLiteral("Удалить"),
                                     QStringLiteral("Сравнять"), QStringLiteral("-"), QStringLiteral("Копировать"),
                                     QStringLiteral("Вставить"), QStringLiteral("-"), QStringLiteral("Обновить")}));
}

} // namespace
