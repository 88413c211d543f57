// The object model of the world library (object.lua) and the world that
// startup.lua builds, run through the Lua host.
#include "tests/world_fixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

// room (in world) holds player, desk and key; desk owns apple, apple owns
// seed; player holds key by reference.
const char *const SmallWorld = "room = world:create ('room', 'room')\n"
                               "player:moveto (room)\n"
                               "desk = room:create ('desk', 'desk')\n"
                               "apple = desk:create ('apple', 'apple')\n"
                               "seed = apple:create ('seed', 'seed')\n"
                               "key = room:create ('key', 'key')\n"
                               "player:add (key)";

// Adds the small world to the one startup has built; the base constructor has already run
// startup.lua by then. Clearing the lines afterwards means a test sees only the output of its own
// statements.
class ObjectsTest : public WorldFixture
{
protected:
    ObjectsTest()
    {
        host.RunLua(SmallWorld);
        lines.clear();
    }
};

// After startup the world owns one object, the player, whose name is empty, and nothing owns the
// world itself.
TEST_F(WorldFixture, StartupBuildsWorldOwningPlayer)
{
    EXPECT_EQ(text("world.uid"), "world");
    EXPECT_EQ(text("type (world.name) .. world.name"), "string");
    EXPECT_EQ(text("player.uid .. '|' .. player.name .. '|' .. player.parent.uid"), "player||world");
    EXPECT_EQ(text("uids (world) .. '|' .. tostring (world.parent)"), "player|nil");
    EXPECT_EQ(text("tostring (_ALERT == error_print)"), "true");
    EXPECT_EQ(text("type (parse) .. type (clone) .. type (PARSE_ERROR)"), "functionfunctiontable");
    // next returns nil for a table without entries, so this checks that data exists and is empty.
    EXPECT_EQ(text("type (player.data) .. tostring (next (player.data))"), "tablenil");
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list. The same pattern is used throughout these tests.
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST(Startup, NeverCallsUpdateItems)
{
    std::vector<WorldLine> lines;
    LuaHost host;
    int updates = 0;
    // The callback has to be in place before startup.lua runs, which is why this test builds its
    // own host instead of using the fixture, whose constructor runs startup at once.
    host.setUpdateItems([&updates] { ++updates; });
    startWorld(host, lines);
    EXPECT_EQ(updates, 0);
}

TEST_F(ObjectsTest, RerunningStartupClearsEveryObjectGlobalOfThePreviousWorld)
{
    // `alias` is a second global for the desk and must be cleared too, so clearing by uid would
    // not be enough. `old` is a plain table, so it survives the rerun and keeps the previous
    // objects for the comparison.
    host.RunLua("alias = desk; old = {world = world, player = player}\n"
                "dofile 'startup.lua'");
    EXPECT_EQ(text("tostring (room) .. tostring (desk) .. tostring (seed) .. tostring (alias)"), "nilnilnilnil");
    EXPECT_EQ(text("tostring (old.world ~= world) .. tostring (old.player ~= player)"), "truetrue");
    EXPECT_EQ(text("uids (world) .. '|' .. player.parent.uid"), "player|world");
    EXPECT_TRUE(errors().empty());
}

// The statement runs on the small world and the expression is then read back as text. An empty
// statement is used where the expression alone is the test.
struct MethodCase {
    const char *name;
    const char *statement;
    const char *expression;
    const char *expected;
};

void PrintTo(const MethodCase &c, std::ostream *out)
{
    *out << c.name;
}

// The cases rest on two kinds of holding. An object has at most one owner, its `parent`, and any
// number of holders by reference, the keys of its `parents`; both kinds list it in their `items`.
// When the last reference goes, `parents` becomes nil again and is not left as an empty table.
class MethodTest : public ObjectsTest, public ::testing::WithParamInterface<MethodCase>
{
};

TEST_P(MethodTest, ChangesTheTreeAsTheModelSays)
{
    host.RunLua(GetParam().statement);
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(text(GetParam().expression), GetParam().expected) << GetParam().statement;
}

// A removed object loses its owner and its references but keeps its own global, so desk.parent can
// still be read after desk:remove (), while the globals of its subtree become nil. An explicit nil
// argument does nothing, whereas a call without arguments removes the object itself. In
// MovetoDropsEveryReference the key is held by player and desk; after the move both have lost it
// and apple, its new owner, lists "seed,key". The "301" near the end is three counts side by side:
// 3, 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Objects, MethodTest,
    ::testing::Values(
        MethodCase{"CreateAppendsAnOwnedChild", "box = room:create ('box', 'big box')",
                   "box.parent.uid .. '|' .. box.name .. '|' .. uids (room) .. '|' .. type (box.data)",
                   "room|big box|player,desk,key,box|table"},
        MethodCase{"CreateReturnsTheChildInItsGlobal", "made = room:create ('box')",
                   "tostring (made == box) .. '|' .. box.uid .. '|' .. box.name", "true|box|"},
        MethodCase{"CreateOverAnExistingUidReplacesThatObject", "old = key; desk:create ('key', 'new key')",
                   "key.parent.uid .. '|' .. uids (room) .. '|' .. uids (desk) .. '|' .. uids (player) .. '|' .. "
                   "tostring (old ~= key) .. '|' .. tostring (old.parent)",
                   "desk|player,desk|apple,key||true|nil"},
        MethodCase{"AddHoldsAReference", "player:add (apple)",
                   "apple.parent.uid .. '|' .. uids (player) .. '|' .. holders (apple)", "desk|key,apple|player"},
        MethodCase{"AddTwiceHoldsOnce", "player:add (key)", "uids (player) .. '|' .. holders (key)", "key|player"},
        MethodCase{"AddOfAnOwnedChildChangesNothing", "desk:add (apple)", "uids (desk) .. '|' .. holders (apple)",
                   "apple|"},
        MethodCase{"AddOfItselfChangesNothing", "room:add (room)", "uids (room) .. '|' .. holders (room)",
                   "player,desk,key|"},
        MethodCase{"AddOfNilChangesNothing", "room:add (nothing)", "uids (room)", "player,desk,key"},
        MethodCase{"AddOfAFunctionSetsTheCatcher", "f = function () end; room:add (f)",
                   "tostring (room.hooks == f) .. '|' .. uids (room)", "true|player,desk,key"},
        MethodCase{"RemoveOfAReferenceDropsIt", "player:remove (key)",
                   "uids (player) .. '|' .. holders (key) .. '|' .. key.parent.uid .. '|' .. tostring (key.parents)",
                   "||room|nil"},
        MethodCase{"RemoveOfAnOwnedChildLeavesItWithoutOwner", "desk:remove (apple)",
                   "uids (desk) .. '|' .. tostring (apple.parent) .. '|' .. apple.uid .. '|' .. uids (apple)",
                   "|nil|apple|seed"},
        MethodCase{"RemoveOfNilIsNotRemoveOfItself", "room:remove (nothing)", "uids (world) .. '|' .. uids (room)",
                   "room|player,desk,key"},
        MethodCase{
            "RemoveTakesTheOwnedSubtreeWithIt", "desk:remove ()",
            "uids (room) .. '|' .. tostring (apple) .. '|' .. tostring (seed) .. '|' .. tostring (desk.parent) .. "
            "'|' .. desk:count ()",
            "player,key|nil|nil|nil|0"},
        MethodCase{"RemoveLeavesEveryHolder", "desk:add (key); key:remove ()",
                   "uids (room) .. '|' .. uids (player) .. '|' .. uids (desk) .. '|' .. tostring (key.parents)",
                   "player,desk||apple|nil"},
        MethodCase{"RemoveDropsTheReferencesOfTheSubtree", "apple:add (key); desk:remove ()", "holders (key)",
                   "player"},
        MethodCase{"RemoveKeepsAGlobalThatNamesANewerObject", "old = apple; desk:create ('apple'); old:remove ()",
                   "tostring (apple ~= nil and apple ~= old) .. '|' .. uids (desk)", "true|apple"},
        MethodCase{"MovetoChangesTheOwner", "apple:moveto (room)",
                   "apple.parent.uid .. '|' .. uids (room) .. '|' .. uids (desk) .. '|' .. uids (apple)",
                   "room|player,desk,key,apple||seed"},
        MethodCase{"MovetoDropsEveryReference", "desk:add (key); key:moveto (apple)",
                   "uids (player) .. '|' .. uids (desk) .. '|' .. uids (apple) .. '|' .. tostring (key.parents)",
                   "|apple|seed,key|nil"},
        MethodCase{"MovetoAHolderMakesTheReferenceOwned", "key:moveto (player)",
                   "uids (player) .. '|' .. key.parent.uid .. '|' .. holders (key) .. '|' .. uids (room)",
                   "key|player||player,desk"},
        MethodCase{"MovetoTheSameOwnerPutsItLast", "player:moveto (room)", "uids (room)", "desk,key,player"},
        MethodCase{"ContainsSeesOwnedAndReferencedItems", "",
                   "tostring (room:contains (desk)) .. tostring (room:contains (apple)) .. "
                   "tostring (player:contains (key)) .. tostring (seed:contains (nil))",
                   "truefalsetruefalse"},
        MethodCase{"BelongtoFollowsTheOwners", "",
                   "tostring (seed:belongto (room)) .. tostring (seed:belongto (seed)) .. "
                   "tostring (key:belongto (player)) .. tostring (world:belongto (world))",
                   "truefalsefalsefalse"},
        MethodCase{"CountCountsOwnedAndReferencedItems", "", "room:count () .. seed:count () .. player:count ()",
                   "301"},
        MethodCase{"TheDefaultConstructorDoesNothing", "desk:constructor ()", "uids (desk) .. type (desk.data)",
                   "appletable"}),
    [](const ::testing::TestParamInfo<MethodCase> &info) { return std::string(info.param.name); });

// An object moved below itself would form a ring cut off from the world. The desk owns apple and
// apple owns seed, so seed is as forbidden a target as the desk itself; nil is refused in the same
// way.
TEST_F(ObjectsTest, MovetoIntoItsOwnSubtreeIsRefusedAndChangesNothing)
{
    for (const char *statement : {"desk:moveto (seed)", "desk:moveto (desk)", "desk:moveto (nil)"}) {
        // Cleared for each statement, so that exactly one error is counted per refused move.
        lines.clear();
        host.RunLua(statement);
        EXPECT_EQ(errors().size(), 1u) << statement;
        EXPECT_EQ(text("desk.parent.uid .. '|' .. uids (room) .. '|' .. uids (seed) .. '|' .. uids (desk)"),
                  "room|player,desk,key||apple")
            << statement;
    }
}

// A clone gets its own copies of data, ide_data and the owned children, but shares what does not
// belong to it: functions, and objects that are merely referred to. So key, held by the desk and
// named in its data, is not copied; desk0 becomes one more of its holders.
TEST_F(ObjectsTest, CloneCopiesTheObjectAndItsOwnedChildren)
{
    // Gives the desk one of each kind of content: nested data, a reference inside data, editor
    // data, a method, a catcher function and a held object.
    host.RunLua("desk.data = {n = 1, t = {x = 'y'}, ref = key}\n"
                "desk.ide_data = {look = 'print (1)'}\n"
                "function desk:look () return 'looked' end\n"
                "desk:add (function () end)\n"
                "desk:add (key)\n"
                "made = world:clone (desk, 'desk0')");
    EXPECT_TRUE(errors().empty()) << errors().front();
    const std::vector<std::pair<const char *, const char *>> checks = {
        {"tostring (made == desk0) .. '|' .. desk0.parent.uid .. '|' .. desk0.name", "true|world|desk"},
        {"uids (world) .. '|' .. uids (desk0) .. '|' .. uids (apple0)", "room,desk0|apple0,key|seed0"},
        {"apple0.parent.uid .. '|' .. seed0.parent.uid .. '|' .. apple0.name", "desk0|apple0|apple"},
        {"tostring (desk0.data ~= desk.data) .. tostring (desk0.data.t ~= desk.data.t) .. desk0.data.t.x", "truetruey"},
        {"tostring (desk0.data.ref == key) .. '|' .. holders (key) .. '|' .. key.parent.uid",
         "true|desk,desk0,player|room"},
        {"tostring (desk0.look == desk.look) .. tostring (desk0.hooks == desk.hooks) .. type (desk0.hooks)",
         "truetruefunction"},
        {"tostring (desk0.ide_data ~= desk.ide_data) .. desk0.ide_data.look", "trueprint (1)"},
        {"uids (desk) .. '|' .. uids (apple) .. '|' .. desk.parent.uid", "apple,key|seed|room"},
    };
    for (const auto &[expression, expected] : checks)
        EXPECT_EQ(text(expression), expected) << expression;
}

// A copied child takes its original's uid plus the lowest number whose global is nil, whatever a
// used one holds. Here apple0 is a string, so the copy becomes apple1; seed0 is an object and
// seed1 a plain table, so the next is seed2. The clone itself gets the name passed in.
TEST_F(ObjectsTest, CloneNamesChildrenByTheFirstFreeNumber)
{
    host.RunLua("apple0 = 'taken'; seed0 = world; seed1 = {}\n"
                "room:clone (desk, 'desk7')");
    EXPECT_EQ(text("uids (desk7) .. '|' .. uids (apple1)"), "apple1|seed2");
    EXPECT_EQ(text("apple0"), "taken");
}

// The copy is placed inside the very subtree being copied. It must not contain itself, so seed0
// ends up with no items although seed now holds desk0.
TEST_F(ObjectsTest, CloneIntoItsOwnSubtreeCopiesTheSubtreeAsItWas)
{
    host.RunLua("seed:clone (desk, 'desk0')");
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(text("uids (seed) .. '|' .. uids (desk0) .. '|' .. uids (apple0) .. '|' .. seed0:count ()"),
              "desk0|apple0|seed0|0");
}

// `nothing` is an undefined global and so nil. The clone must fail before it creates the global x.
TEST_F(ObjectsTest, CloneOfANonObjectIsAnError)
{
    host.RunLua("room:clone (nothing, 'x')");
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_FALSE(host.LuaValueExists("x"));
}

TEST_F(ObjectsTest, GlobalCloneCopiesDeeplyKeepingCyclesAndSharingObjects)
{
    // The table refers to itself, is reached again from its child, holds one child under two
    // names, and has an object both as a value and as a key.
    host.RunLua("t = {a = {1, 2}, o = room, [room] = 'k'}\n"
                "t.self = t; t.a.up = t; t.b = t.a\n"
                "c = clone (t)");
    // Each table is copied once and the copy used wherever the original occurred, so c.self is c
    // and c.b is c.a. Objects are passed through as they are, also as keys, and values that are
    // not tables come back unchanged.
    const std::vector<std::pair<const char *, const char *>> checks = {
        {"tostring (c ~= t) .. tostring (c.self == c) .. tostring (c.a ~= t.a)", "truetruetrue"},
        {"tostring (c.a.up == c) .. tostring (c.b == c.a) .. c.a [2]", "truetrue2"},
        {"tostring (c.o == room) .. c [room]", "truek"},
        {"clone (5) .. clone ('s') .. tostring (clone (nil)) .. tostring (clone (room) == room)", "5sniltrue"},
    };
    for (const auto &[expression, expected] : checks)
        EXPECT_EQ(text(expression), expected) << expression;
}

struct CheckCase {
    const char *name;
    // Lua that edits items, parent or parents directly, past the methods that keep them in
    // agreement.
    const char *damage;
    const char *expression;
    const char *expected;
};

void PrintTo(const CheckCase &c, std::ostream *out)
{
    *out << c.name;
}

class CheckTest : public ObjectsTest, public ::testing::WithParamInterface<CheckCase>
{
};

// The first check must repair the damage and report it with ordinary lines, not errors. The second
// must print nothing, which shows that one pass leaves no damage behind and that a repair does not
// cause another.
TEST_P(CheckTest, RepairsAndReportsThenFindsTheWorldSound)
{
    host.RunLua(GetParam().damage);
    lines.clear();
    host.RunLua("world:check ()");
    EXPECT_FALSE(linesOfKind(lines, Print).empty()) << "a repair is reported";
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(text(GetParam().expression), GetParam().expected);
    lines.clear();
    host.RunLua("world:check ()");
    EXPECT_TRUE(lines.empty()) << lines.front().text;
}

// The repairs follow the items lists: where `items` and `parent` disagree, the list decides. In
// the first case desk, apple and seed own each other in a ring, and apple is in no list; the ring
// is opened by hanging apple under the world, and seed and desk follow below it. An entry for an
// object that has another valid owner becomes a reference, as with apple in player.items. The root
// can be held by reference but never owned.
INSTANTIATE_TEST_SUITE_P(
    Check, CheckTest,
    ::testing::Values(
        CheckCase{"BreaksAnOwnershipCycle",
                  "desk.items = nil; room.items = {player, key}; desk.parent = seed; seed.items = {desk}",
                  "tostring (desk:belongto (world)) .. tostring (seed:belongto (world)) .. '|' .. uids (world)",
                  "truetrue|room,apple"},
        CheckCase{"BreaksASelfOwnership", "desk.parent = desk; desk.items = {desk, apple}; room.items = {player, key}",
                  "desk.parent.uid .. '|' .. uids (desk) .. '|' .. uids (world)", "world|apple|room,desk"},
        CheckCase{"AnObjectItsOwnerNoLongerListsIsLeftWithoutOwner", "room.items = {player, key}",
                  "uids (room) .. '|' .. tostring (desk.parent) .. '|' .. apple.parent.uid", "player,key|nil|desk"},
        CheckCase{"ItemsWinOverAParentThatDisagrees", "apple.parent = room",
                  "uids (desk) .. '|' .. uids (room) .. '|' .. apple.parent.uid .. '|' .. holders (apple)",
                  "apple|player,desk,key|desk|"},
        CheckCase{"AnUnmarkedEntryOfAnObjectOwnedElsewhereIsAReference", "table.insert (player.items, apple)",
                  "uids (player) .. '|' .. holders (apple) .. '|' .. apple.parent.uid", "key,apple|player|desk"},
        CheckCase{"AnUnownedListedObjectIsOwnedByItsHolder", "desk:remove (apple); table.insert (desk.items, apple)",
                  "apple.parent.uid .. '|' .. holders (apple)", "desk|"},
        CheckCase{"TheRootIsNeverOwnedByAHolder", "key.items = {world}",
                  "tostring (world.parent) .. '|' .. holders (world)", "nil|key"},
        CheckCase{"DropsADoubledEntry", "table.insert (room.items, desk)", "uids (room)", "player,desk,key"},
        CheckCase{"DropsAHolderThatDoesNotHoldIt", "apple.parents = {[player] = true, [desk] = true}",
                  "tostring (apple.parents) .. '|' .. uids (player)", "nil|key"},
        CheckCase{"DropsAHolderThatDoesNotListIt", "apple.parents = {[player] = true}",
                  "tostring (apple.parents) .. '|' .. uids (player)", "nil|key"},
        CheckCase{"FreesTheRootFromAnOwner", "world.parent = room", "tostring (world.parent) .. '|' .. uids (room)",
                  "nil|player,desk,key"}),
    [](const ::testing::TestParamInfo<CheckCase> &info) { return std::string(info.param.name); });

// owned_tree is built into the host, and serialize.lua defines it in Lua
// for a stock lua5.1: both are run on every case and must agree.
struct OwnedTreeCase {
    const char *name;
    const char *damage;
    // A Lua expression pasted into the call, naming the object where the listing starts.
    const char *root;
    const char *expected; // the uids in list order, then how many the set holds
};

void PrintTo(const OwnedTreeCase &c, std::ostream *out)
{
    *out << c.name;
}

class OwnedTreeTest : public ObjectsTest, public ::testing::WithParamInterface<OwnedTreeCase>
{
protected:
    OwnedTreeTest()
    {
        // The built-in function is kept in a local and the global emptied before serialize.lua
        // runs, so what the global holds afterwards comes from that file. The double assignment
        // then stores it under its own name and puts the built-in one back. `listed` marks a
        // listed object that the set lacks and adds the size of the set, so a disagreement between
        // list and set shows in the text.
        host.RunLua("local builtin = owned_tree; owned_tree = nil; dofile 'serialize.lua'\n"
                    "lua_owned_tree, owned_tree = owned_tree, builtin\n"
                    "function listed (list_tree, o)\n"
                    "  local list, set = list_tree (o)\n"
                    "  local uids, size = {}, 0\n"
                    "  for i = 1, table.getn (list) do\n"
                    "    uids [i] = list [i].uid .. (set [list [i]] and '' or '(not in the set)')\n"
                    "  end\n"
                    "  for _ in pairs (set) do size = size + 1 end\n"
                    "  return table.concat (uids, ',') .. '|' .. size\n"
                    "end");
    }
};

TEST_P(OwnedTreeTest, ListsOwnersFirstInTheOrderOfItems)
{
    host.RunLua(GetParam().damage);
    const std::string root = GetParam().root;
    EXPECT_TRUE(errors().empty()) << errors().front();
    // getinfo reports "C" for a function built into the host and "Lua" for one from a script.
    // Without this check the test could compare one implementation with itself.
    ASSERT_EQ(text("debug.getinfo (owned_tree).what .. debug.getinfo (lua_owned_tree).what"), "CLua");
    EXPECT_EQ(text("listed (owned_tree, " + root + ")"), GetParam().expected) << "built in";
    EXPECT_EQ(text("listed (lua_owned_tree, " + root + ")"), GetParam().expected) << "in Lua";
}

// The walk goes depth first and follows an entry only if it is an object whose parent is the one
// listing it. So key appears under room and not under player, and a desk whose parent is seed is
// left out together with apple and seed, which leaves 4 of 7. With n = 2 only player and desk of
// room's three items are read, and with n = 3 the walk goes on past a hole.
INSTANTIATE_TEST_SUITE_P(
    OwnedTree, OwnedTreeTest,
    ::testing::Values(
        OwnedTreeCase{"TheWholeWorldLeavesOutAReference", "", "world", "world,room,player,desk,apple,seed,key|7"},
        OwnedTreeCase{"ASubtree", "", "desk", "desk,apple,seed|3"},
        OwnedTreeCase{"ADoubledEntryOnce", "table.insert (room.items, desk)", "world",
                      "world,room,player,desk,apple,seed,key|7"},
        OwnedTreeCase{"EntriesThatAreNoObjectsAreLeftOut",
                      "room.items = {player, 'desk', 42, {parent = room}, desk, key}", "world",
                      "world,room,player,desk,apple,seed,key|7"},
        OwnedTreeCase{"AnEntryWhoseParentIsAnotherIsLeftOut", "desk.parent = seed; seed.items = {desk}", "world",
                      "world,room,player,key|4"},
        OwnedTreeCase{"TheRootListedBelowItselfOnce", "world.parent = seed; seed.items = {world}", "world",
                      "world,room,player,desk,apple,seed,key|7"},
        OwnedTreeCase{"ItemsThatAreNoTableOwnNothing", "desk.items = 'apple'", "world", "world,room,player,desk,key|5"},
        OwnedTreeCase{"TheFieldNSaysHowManyItemsThereAre", "room.items.n = 2", "world",
                      "world,room,player,desk,apple,seed|6"},
        OwnedTreeCase{"AHoleInItemsIsPassedOver", "room.items = {player, nil, key, n = 3}", "world",
                      "world,room,player,key|4"},
        OwnedTreeCase{"AnObjectThatOwnsNothing", "", "seed", "seed|1"}),
    [](const ::testing::TestParamInfo<OwnedTreeCase> &info) { return std::string(info.param.name); });

// The built-in listing keeps the owners it is inside in a table, so a tree
// deeper than Lua's or C's stack would allow is listed whole.
TEST_F(ObjectsTest, TheBuiltInOwnedTreeListsAChainOfAHundredThousand)
{
    // The chain hangs below seed, and the small world's 7 objects plus 100000 make 100007. In the
    // listing key comes after the whole desk subtree, so the last link of the chain is the last
    // but one entry.
    host.RunLua(
        "local o = seed for i = 1, 100000 do o = o:create ('deep' .. i, '') end\n"
        "local list, set = owned_tree (world)\n"
        "r = table.getn (list) .. ' ' .. list [table.getn (list) - 1].uid .. ' ' .. tostring (set [deep100000])");
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(text("r"), "100007 deep100000 true");
}

TEST_F(ObjectsTest, OwnedTreeOfANonTableIsAnError)
{
    host.RunLua("owned_tree (nil)");
    ASSERT_EQ(errors().size(), 1u);
    // Only part of the message is compared, since Lua puts the position and the function name
    // around it.
    EXPECT_NE(errors()[0].find("table expected"), std::string::npos) << errors()[0];
}

// Emptying world.items cuts off room with all it contains. The check clears room's parent without
// printing a line and leaves the lost subtree as it is, so desk still belongs to room.
TEST_F(ObjectsTest, CheckQuietlyLeavesOutWhatAnEmptiedWorldNoLongerHolds)
{
    host.RunLua("world.items = {}; world:create ('hall', 'hall'); world:check ()");
    EXPECT_TRUE(lines.empty()) << lines.front().text;
    EXPECT_EQ(text("uids (world) .. '|' .. tostring (room.parent) .. '|' .. desk.parent.uid"), "hall|nil|room");
}

TEST_F(ObjectsTest, CheckOfASoundWorldPrintsNothingAndChangesNothing)
{
    // The desk also holds seed, which it owns indirectly through apple. Such a reference is valid,
    // and the check must not take it for a doubled entry or a wrong owner.
    host.RunLua("desk:add (seed); world:check ()");
    EXPECT_TRUE(lines.empty()) << lines.front().text;
    EXPECT_EQ(text("uids (room) .. '|' .. uids (desk) .. '|' .. holders (seed)"), "player,desk,key|apple,seed|desk");
}

} // namespace

// A uid normally names one object, so the twin is made by hand: a table with the metatable of
// world, which makes it count as an object. Both have the uid "a", and the one found first must
// stay first.
TEST_F(WorldFixture, AllObjectsComeSortedByUidAndTwinsInTheOrderFound)
{
    // The twin's parent is a, so the world holds it by reference and does not become its owner.
    host.RunLua("b = world:create ('b', ''); a = world:create ('a', '')\n"
                "world:add (setmetatable ({uid = 'a', twin = true, parent = a}, getmetatable (world)))");
    host.RunLua("local uids = {} for _, o in ipairs (all_objects ()) do\n"
                "  table.insert (uids, o.uid .. (o.twin and '*' or '')) end\n"
                "r = table.concat (uids, ',')");
    EXPECT_EQ(text("r"), "a,a*,b,player,world");
}

// An object counts as named when the global with its uid holds that very object; a further global
// such as x does not list it a second time.
TEST_F(WorldFixture, NamedObjectsAreThoseTheirGlobalHoldsSortedByUid)
{
    // "far" is held under another name only, "lost" by no global, and b by
    // a second name too; "my room" is not a Lua name but is still named.
    host.RunLua("c = world:create ('c', ''); b = world:create ('b', '')\n"
                "other = world:create ('far', ''); far = nil; world:create ('lost', ''); lost = nil\n"
                "_G ['my room'] = world:create ('my room', '')\n"
                "x = b");
    host.RunLua("local uids = {} for _, o in ipairs (named_objects ()) do table.insert (uids, o.uid) end\n"
                "r = table.concat (uids, ',')");
    EXPECT_EQ(text("r"), "b,c,my room,player,world");
}
