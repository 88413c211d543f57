// The rules of editing the object tree that need no widget.
#pragma once

#include "shell/lua_host.h"

#include <string>

// The mode of a drag over the tree, recorded by each accepted drag-over.
enum DropMode { Move = 0, Clone = 1, AddReference = 2 };

enum class DragSource { Other, Items, PropNames };

// What a drag-over event knows of the tree.
struct DragOver {
    DragSource source = DragSource::Other;
    bool hasTarget = false;
    std::string target;               // caption of the node under the pointer
    bool targetIsReference = false;
    bool targetIsSelectedParent = false;
    bool targetHasChildLikeSelected = false; // a child captioned as the selected node
    bool targetInSelectedSubtree = false;    // FindObjectNode(selected, target) finds a node
    std::string selected;                    // caption of the selected node
    bool selectedIsReference = false;
};

// Whether the place is accepted, judged by the mode the previous accepted
// event recorded.
bool dragOverAccepted(const DragOver &over, DropMode mode);

// Whether a node dropped in `mode` is dropped at all: a reference node only
// moves to another holder; it is neither cloned nor referenced again.
bool dropsInMode(bool draggedIsReference, DropMode mode);

// The mode the keys choose: Ctrl clones, Alt (over Ctrl) adds a reference.
DropMode dropModeFromKeys(bool ctrl, bool alt);

// base + the smallest number 0..999 naming no global; 1000 when all are taken.
std::string firstFreeName(LuaHost &host, const std::string &base);
