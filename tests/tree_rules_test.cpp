/*
 * Tests the rules for dragging nodes and properties in an object tree, and the choice of names for
 * new objects. Each drag case starts from the same accepted move and changes only the facts it is
 * about, so a refusal can be traced to them. The naming test needs a live Lua host, because taken
 * names are found among its globals.
 */
#include "objects/tree_rules.h"

#include <gtest/gtest.h>

namespace {

// A drag of the selected node "apple" (owned, under "room") by default.
DragOver over(const std::string &target)
{
    DragOver o;
    o.source = DragSource::Items;
    o.selected = "apple";
    o.hasTarget = true;
    o.target = target;
    return o;
}

struct RefusalCase {
    const char *what;
    DragOver over;
    DropMode mode;
    bool accepted;
};

// Takes the drag by value and returns the changed copy, so a case fits in one table expression.
// The plain function pointer accepts only lambdas that capture nothing.
DragOver with(DragOver o, void (*change)(DragOver &))
{
    change(o);
    return o;
}

TEST(DragOverRules, EachRefusalAsATable)
{
    // Many rules depend on the mode or the source, so the same facts appear with different
    // answers: inside its own subtree a node may be cloned but not moved or referenced, and a
    // dragged property may go there even as a move. With no target at all the drag is still
    // accepted.
    const RefusalCase cases[] = {
        {"a plain move", over("box"), Move, true},
        {"another source", with(over("box"), [](DragOver &o) { o.source = DragSource::Other; }), Move, false},
        {"onto itself", over("apple"), Move, false},
        {"the root is never dragged", with(over("box"), [](DragOver &o) { o.selected = "world"; }), Clone, false},
        {"a property onto its own object", with(over("apple"), [](DragOver &o) { o.source = DragSource::PropNames; }),
         Move, false},
        {"a property onto another object", with(over("box"), [](DragOver &o) { o.source = DragSource::PropNames; }),
         Move, true},
        {"a move into its own subtree", with(over("seed"), [](DragOver &o) { o.targetInSelectedSubtree = true; }), Move,
         false},
        {"a reference into its own subtree", with(over("seed"), [](DragOver &o) { o.targetInSelectedSubtree = true; }),
         AddReference, false},
        {"a clone into its own subtree", with(over("seed"), [](DragOver &o) { o.targetInSelectedSubtree = true; }),
         Clone, true},
        {"a property into the subtree",
         with(over("seed"),
              [](DragOver &o) {
                  o.source = DragSource::PropNames;
                  o.targetInSelectedSubtree = true;
              }),
         Move, true},
        {"onto a reference node", with(over("box"), [](DragOver &o) { o.targetIsReference = true; }), Clone, false},
        {"a property onto a reference node",
         with(over("box"),
              [](DragOver &o) {
                  o.source = DragSource::PropNames;
                  o.targetIsReference = true;
              }),
         Move, false},
        {"a reference to its own parent", with(over("room"), [](DragOver &o) { o.targetIsSelectedParent = true; }),
         AddReference, false},
        {"a move to its own parent", with(over("room"), [](DragOver &o) { o.targetIsSelectedParent = true; }), Move,
         true},
        {"a reference moved where its name is",
         with(over("box"),
              [](DragOver &o) {
                  // Both flags are needed for the refusal: the next case sets only the second one,
                  // and the owned node may still be moved.
                  o.selectedIsReference = true;
                  o.targetHasChildLikeSelected = true;
              }),
         Move, false},
        {"an owned node moved where its name is", with(over("box"), [](DragOver &o) { o.targetHasChildLikeSelected = true; }),
         Move, true},
        {"no target at all", with(over(""), [](DragOver &o) { o.hasTarget = false; }), Move, true},
    };
    for (const RefusalCase &c : cases)
        EXPECT_EQ(dragOverAccepted(c.over, c.mode), c.accepted) << c.what;
}

// The second key decides whenever it is down, so holding both gives AddReference rather than
// Clone.
TEST(DragOverRules, KeysChooseTheMode)
{
    EXPECT_EQ(dropModeFromKeys(false, false), Move);
    EXPECT_EQ(dropModeFromKeys(true, false), Clone);
    EXPECT_EQ(dropModeFromKeys(false, true), AddReference);
    EXPECT_EQ(dropModeFromKeys(true, true), AddReference);
}

TEST(GeneratedNames, TheFirstFreeNumberNamesNoGlobal)
{
    LuaHost host;
    EXPECT_EQ(firstFreeName(host, "newobject"), "newobject0");
    // The false value matters: newobject1 still counts as taken, so a name is free only when its
    // global is nil.
    host.RunLua("newobject0 = 1; newobject1 = false");
    EXPECT_EQ(firstFreeName(host, "newobject"), "newobject2");
    // Takes apple0 to apple999, so the search must go on past three digits.
    host.RunLua("for i = 0, 999 do _G['apple' .. i] = i end");
    EXPECT_EQ(firstFreeName(host, "apple"), "apple1000");
}

} // namespace
