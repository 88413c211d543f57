/*
 * Judges drags over the tree from plain values: whether a place is accepted, which mode the keys
 * give and whether the drop happens. It also finds unused global names by asking the Lua host.
 * Nothing is kept between calls.
 */
#include "objects/tree_rules.h"

bool dragOverAccepted(const DragOver &over, DropMode mode)
{
    if (over.source == DragSource::Other)
        return false;
    if (over.hasTarget && over.target == over.selected)
        return false;
    if (over.source == DragSource::Items && over.selected == "world")
        return false;
    // Only Clone gets past this test inside the selected node's own subtree; Move and AddReference
    // would put the node beneath itself.
    if (over.source == DragSource::Items && over.hasTarget && mode != Clone && over.targetInSelectedSubtree)
        return false;
    if (over.hasTarget && over.targetIsReference)
        return false;
    if (mode == AddReference && over.hasTarget && over.targetIsSelectedParent)
        return false;
    if (mode == Move && over.selectedIsReference && over.hasTarget && over.targetHasChildLikeSelected)
        return false;
    return true;
}

bool dropsInMode(bool draggedIsReference, DropMode mode)
{
    return !draggedIsReference || mode == Move;
}

DropMode dropModeFromKeys(bool ctrl, bool alt)
{
    if (alt)
        return AddReference;
    return ctrl ? Clone : Move;
}

std::string firstFreeName(LuaHost &host, const std::string &base)
{
    for (int i = 0; i < 1000; ++i) {
        const std::string name = base + std::to_string(i);
        if (!host.LuaValueExists(name))
            return name;
    }
    return base + "1000";
}
