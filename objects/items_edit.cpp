// The editing commands of the object tree window: each echoes and runs its
// Lua statement, then keeps the tree in step by hand.
#include "objects/items_tree.h"

#include "properties/properties.h"
#include "properties/property_text.h"
#include "shell/main.h"
#include "shell/project.h"
#include "shell/text.h"

#include <QTreeWidget>

namespace {

// The node above in the same parent, or the parent for a first child: index 2 gives child 1, index
// 0 gives the parent. Call it while the node is still in the tree, since its place is unknown
// afterwards.
QTreeWidgetItem *previousSiblingOrParent(QTreeWidgetItem *node)
{
    QTreeWidgetItem *parent = node->parent();
    const int index = parent ? parent->indexOfChild(node) : -1;
    return index > 0 ? parent->child(index - 1) : parent;
}

std::string parentCaption(const QTreeWidgetItem *node)
{
    return nodeCaption(node ? node->parent() : nullptr);
}

} // namespace

QTreeWidgetItem *TItemsWin::appendNode(QTreeWidgetItem *parent, const std::string &caption, int image)
{
    QTreeWidgetItem *node = newObjectNode(caption, image);
    parent->addChild(node);
    parent->setExpanded(true);
    return node;
}

void TItemsWin::moveNode(QTreeWidgetItem *node, QTreeWidgetItem *target)
{
    // Read before the node is taken out, because the view then picks another current node. Signals
    // are blocked so that these passing changes do not reach ItemsChange and reload the property
    // window.
    const bool wasCurrent = Items->currentItem() == node;
    const bool quiet = Items->blockSignals(true);
    // The node must have a parent. removeChild detaches it with its subtree without deleting it;
    // addChild hands it to the new parent.
    node->parent()->removeChild(node);
    target->addChild(node);
    target->setExpanded(true);
    if (wasCurrent)
        Items->setCurrentItem(node);
    Items->blockSignals(quiet);
}

void TItemsWin::renameNode(QTreeWidgetItem *node, const QString &caption)
{
    node->setText(0, caption);
}

// Deletes a node with its subtree without the view choosing a new current
// node on its own: the command selects the next one itself.
void TItemsWin::removeNode(QTreeWidgetItem *node)
{
    const bool quiet = Items->blockSignals(true);
    delete node;
    // With the current node cleared unseen, the caller's setCurrentItem(next) counts as a change
    // and ItemsChange runs, even if the view had already moved to that node during the deletion.
    Items->setCurrentItem(nullptr);
    Items->blockSignals(quiet);
}

void TItemsWin::ItemsKeyDown(int key)
{
    if (key == Qt::Key_Delete)
        deleteSelected();
    if (key == Qt::Key_Insert)
        BitBtn1Click();
}

void TItemsWin::BitBtn1Click()
{
    QTreeWidgetItem *selected = Items->currentItem();
    if (!selected || nodeImage(selected) != OwnedNode)
        return;
    const std::string name = firstFreeName(b.host, "newobject");
    QTreeWidgetItem *node = appendNode(selected, name, OwnedNode);
    // With world selected and newobject as the free name this runs world:create ("newobject", "").
    // Node and object get the same name, so no rebuild is needed.
    b.echoAndRun(nodeCaption(selected) + ":create (\"" + name + "\", \"\")");
    showObject(name);
    Items->setCurrentItem(node);
    Items->setFocus();
    Items->editItem(node);
}

// The node keeps its old caption until the last line; each refusal returns before Lua or the tree
// is changed.
void TItemsWin::ItemsEdited(QTreeWidgetItem *node, const QString &text)
{
    const std::string old = nodeCaption(node), renamed = toCp1251(text);
    if (renamed == old)
        return; // an edit closed unchanged (a click away, a save) renames nothing and warns of nothing
    if (FindObjectNode(root(), renamed)) {
        warn(QStringLiteral("Такой объект уже существует в дереве."));
        return;
    }
    // Tested before the lookup in Lua below, because from there on the new name is pasted into Lua
    // text as it stands.
    if (!isLuaIdentifier(renamed)) {
        warn(QStringLiteral("Имя объекта должно быть именем Lua: латинские буквы, цифры и знак подчёркивания, "
                            "не с цифры и не служебное слово."));
        return;
    }
    // A global that is not an object of the tree (a library such as string
    // or table, a function of the world scripts) would be lost for good.
    if (b.host.LuaValueExists(renamed)) {
        warn(QStringLiteral("Имя «%1» уже занято в Lua: так называется библиотека, функция или другое значение.")
                 .arg(text));
        return;
    }
    b.properties->forgetPendingEditOf(old);
    // Renaming box to crate runs crate, box = box; crate.uid = "crate". Lua evaluates the right
    // side first and fills the missing second value with nil, so one assignment moves the object
    // to the new global and clears the old one.
    b.echoAndRun(renamed + ", " + old + " = " + old + "; " + renamed + ".uid = \"" + renamed + "\"");
    const std::string property = b.properties->selectedPropertyCaption();
    if (!property.empty())
        b.properties->ShowProperty(renamed, property);
    renameNode(node, text);
}

void TItemsWin::deleteSelected()
{
    QTreeWidgetItem *selected = Items->currentItem();
    const std::string s = nodeCaption(selected);
    // The caption can be read before this null test because nodeCaption gives "" for null.
    // References to world and player are refused too, as the captions alone are compared.
    if (!selected || s == "world" || s == "player")
        return;
    QTreeWidgetItem *next = previousSiblingOrParent(selected);
    // Deleting a reference undoes the link alone: key under chest runs chest:remove(key). The
    // statement is built first because it reads the node's parent.
    if (nodeImage(selected) != OwnedNode) {
        const std::string statement = parentCaption(selected) + ":remove(" + s + ")";
        removeNode(selected);
        b.echoAndRun(statement);
        Items->setCurrentItem(next);
        return;
    }
    // Asked before the statement below sets the global to nil, after which its parents could no
    // longer be looked up.
    const bool held = b.host.LuaValueExists(s + ".parents");
    // Kept as text, because RefreshWorld frees every node, next included.
    const std::string nextCaption = nodeCaption(next);
    removeNode(selected);
    b.properties->forgetPendingEditOf(s);
    b.echoAndRun(s + ":remove(); " + s + "= nil");
    Items->setCurrentItem(next);
    // removeNode covers one place in the tree; for an object with parents the whole tree is read
    // again from Lua.
    if (held)
        RefreshWorld(nextCaption);
    showObject(nextCaption);
}

bool TItemsWin::ItemsDragOver(const QString &source, QTreeWidgetItem *target, bool ctrl, bool alt)
{
    const DragSource from = source == QStringLiteral("Items")       ? DragSource::Items
                            : source == QStringLiteral("PropNames") ? DragSource::PropNames
                                                                    : DragSource::Other;
    if (!dragOverAccepted(dragFacts(from, Items->currentItem(), target), DropMode_))
        return false;
    // Remembered for ItemsDragDrop, which is told nothing of the keys.
    DropMode_ = dropModeFromKeys(ctrl, alt);
    return true;
}

// What the drag-over rules read of the node `selected` (the dragged one: the
// current node in a drag with the mouse, the taken one from the keyboard)
// over `target`.
DragOver TItemsWin::dragFacts(DragSource source, QTreeWidgetItem *selected, QTreeWidgetItem *target) const
{
    DragOver over;
    over.source = source;
    over.selected = nodeCaption(selected);
    over.selectedIsReference = selected && nodeImage(selected) != OwnedNode;
    if (target) {
        over.hasTarget = true;
        over.target = nodeCaption(target);
        over.targetIsReference = nodeImage(target) != OwnedNode;
        over.targetIsSelectedParent = selected && selected->parent() == target;
        // The search starts at the selected node itself, so a drop on the node itself counts as
        // well as one on a descendant.
        over.targetInSelectedSubtree = selected && FindObjectNode(selected, over.target);
        for (int i = 0; i < target->childCount() && !over.targetHasChildLikeSelected; ++i)
            over.targetHasChildLikeSelected = nodeCaption(target->child(i)) == over.selected;
    }
    return over;
}

void TItemsWin::ItemsDragDrop(const QString &source, QTreeWidgetItem *target)
{
    QTreeWidgetItem *selected = Items->currentItem();
    if (!target || !selected)
        return;
    const bool fromItems = source == QStringLiteral("Items");
    // World may not be dragged as a node, though its properties may be dragged to other objects.
    if (fromItems && nodeCaption(selected) == "world")
        return;
    if (!dropsInMode(nodeImage(selected) != OwnedNode, DropMode_))
        return;
    if (fromItems)
        dropNode(selected, target);
    else if (source == QStringLiteral("PropNames"))
        dropProperty(selectedCaption(), b.properties->selectedPropertyCaption(), target);
}

void TItemsWin::takeForMoving()
{
    QTreeWidgetItem *selected = Items->currentItem();
    if (!selected)
        return;
    if (nodeCaption(selected) == "world") {
        letGoOfTaken(); // nothing is taken then, not even what was taken before
        warn(QStringLiteral("Объект world не переносится: он корень мира."));
        return;
    }
    taken_ = Taken{nodeCaption(selected), parentCaption(selected), nodeImage(selected) != OwnedNode, std::string()};
    Items->setAccessibleDescription(
        QStringLiteral("Взят для переноса объект %1: выберите, куда его положить").arg(fromCp1251(taken_->caption)));
}

void TItemsWin::takeProperty(const std::string &id, const std::string &caption)
{
    if (id.empty() || caption.empty())
        return;
    // The owner stays empty here; a filled property is what tells putTaken which of the two kinds
    // it holds.
    taken_ = Taken{id, std::string(), false, caption};
    Items->setAccessibleDescription(QStringLiteral("Взято для переноса свойство %1 объекта %2: выберите, куда его "
                                                   "скопировать")
                                        .arg(fromCp1251(caption), fromCp1251(id)));
}

void TItemsWin::letGoOfTaken()
{
    taken_.reset();
    Items->setAccessibleDescription(QString());
}

QTreeWidgetItem *TItemsWin::takenNode() const
{
    // The owner is looked up first and its direct children are searched after, since
    // FindObjectNode passes over references below its start and would miss a taken one. Null when
    // no such child is left.
    QTreeWidgetItem *owner = taken_ && taken_->property.empty() ? FindObjectNode(root(), taken_->owner) : nullptr;
    for (int i = 0; owner && i < owner->childCount(); ++i) {
        QTreeWidgetItem *child = owner->child(i);
        if (nodeCaption(child) == taken_->caption && (nodeImage(child) != OwnedNode) == taken_->reference)
            return child;
    }
    return nullptr;
}

void TItemsWin::putTaken(DropMode mode)
{
    if (taken_ && !taken_->property.empty()) {
        putTakenProperty(mode);
        return;
    }
    QTreeWidgetItem *dragged = takenNode(), *target = Items->currentItem();
    if (!dragged || !target) {
        warn(QStringLiteral("Сначала выберите объект и возьмите его для переноса (Ctrl+X), затем выберите, куда его "
                            "положить."));
        return;
    }
    // The same two tests as for the mouse drag. A refusal keeps the node taken, so another target
    // can be tried.
    if (!dragOverAccepted(dragFacts(DragSource::Items, dragged, target), mode) ||
        !dropsInMode(nodeImage(dragged) != OwnedNode, mode)) {
        warn(QStringLiteral("Объект %1 нельзя так положить в %2.")
                 .arg(fromCp1251(nodeCaption(dragged)), fromCp1251(nodeCaption(target))));
        return;
    }
    letGoOfTaken();
    // dropNode reads its mode from this member, not from an argument.
    DropMode_ = mode;
    dropNode(dragged, target);
}

void TItemsWin::putTakenProperty(DropMode mode)
{
    // A copy, because letGoOfTaken empties taken_ before the names are used for the drop.
    const Taken property = *taken_;
    QTreeWidgetItem *owner = FindObjectNode(root(), property.caption), *target = Items->currentItem();
    if (!owner || !target)
        return;
    if (mode != Move) {
        warn(QStringLiteral("Свойство можно только скопировать на другой объект: Ctrl+Shift+V."));
        return;
    }
    if (!dragOverAccepted(dragFacts(DragSource::PropNames, owner, target), Move)) {
        warn(QStringLiteral("Свойство %1 объекта %2 нельзя скопировать в %3.")
                 .arg(fromCp1251(property.property), fromCp1251(property.caption), fromCp1251(nodeCaption(target))));
        return;
    }
    letGoOfTaken();
    dropProperty(property.caption, property.property, target);
    // The object pasted on is the one shown: its list must show the copy,
    // selected, so that the author sees (or hears) that it is there.
    b.properties->ShowObject(nodeCaption(target));
    b.properties->SelectProperty(property.property);
}

void TItemsWin::dropNode(QTreeWidgetItem *selected, QTreeWidgetItem *target)
{
    // Read up front, since moveNode changes the parent that p is taken from.
    const std::string s = nodeCaption(selected), t = nodeCaption(target), p = parentCaption(selected);
    if (DropMode_ == Clone) {
        const std::string name = firstFreeName(b.host, s);
        b.echoAndRun(t + ":clone (" + s + ", '" + name + "')");
        appendNode(target, name, OwnedNode);
    } else if (DropMode_ == AddReference) {
        b.echoAndRun(t + ":add (" + s + ")");
        appendNode(target, s, ReferenceNode);
    } else if (nodeImage(selected) != OwnedNode) {
        b.echoAndRun(p + ":remove (" + s + ")");
        b.echoAndRun(t + ":add (" + s + ")");
        moveNode(selected, target);
    } else {
        // Compared before moveto changes the parent in Lua. If Lua names the same parent as the
        // tree, the world is read again afterwards with s selected, and neither node pointer may
        // be used after that.
        const bool sameParent = b.host.LuaValueText(s + ".parent.uid") == p;
        b.echoAndRun(s + ":moveto (" + t + ")");
        moveNode(selected, target);
        if (sameParent)
            RefreshWorld(s);
    }
}

// Copies the property of the object `s` to the target, silently.
void TItemsWin::dropProperty(const std::string &s, const std::string &propertyCaption, QTreeWidgetItem *target)
{
    const std::string t = nodeCaption(target);
    const std::string key = captionToKey(propertyCaption);
    b.markModified();
    if (key == DataCaption) {
        // clone gives the target its own data; assigning a Lua table would leave both objects
        // sharing one.
        b.RunLua(t + ".data = clone (" + s + ".data)");
        return;
    }
    // Copying the key weight from box to chest sets chest.ide_data.weight, after giving chest an
    // ide_data table if it has none, as Lua cannot index nil.
    b.RunLua("if not " + t + ".ide_data then " + t + ".ide_data = {} end\n" + t + ".ide_data." + key + " = " + s +
             ".ide_data." + key);
    b.RunLua("dofile 'postload.lua'");
}

void TItemsWin::N3Click()
{
    QTreeWidgetItem *selected = Items->currentItem();
    if (!selected || !selected->parent() || nodeCaption(selected) == "world")
        return;
    const std::string p = parentCaption(selected);
    // moveNode takes the first child away, so child(0) is the next one on each pass; counting an
    // index up would skip children. Children a, b, c arrive under the parent in that order.
    while (selected->childCount() > 0) {
        QTreeWidgetItem *child = selected->child(0);
        b.echoAndRun(nodeCaption(child) + ":moveto (" + p + ")");
        moveNode(child, selected->parent());
    }
}

void TItemsWin::N5Click()
{
    const std::string s = selectedCaption();
    if (Items->currentItem() && s != "world")
        b.main->CopySubtree();
}

void TItemsWin::N6Click()
{
    if (Items->currentItem())
        b.main->PasteSubtree();
}

void TItemsWin::N8Click()
{
    b.echoAndRun("update_items ()");
}
