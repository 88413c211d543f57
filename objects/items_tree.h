// The object tree window: the world's ownership tree read back from Lua.
#pragma once

#include "objects/items_view.h"
#include "objects/tree_rules.h"
#include "shell/builder.h"
#include "shell/project.h"

#include <QDockWidget>

#include <functional>
#include <optional>
#include <string>

class QLineEdit;
class QMenu;

// Image indexes of a node.
enum NodeImage { OwnedNode = 0, ReferenceNode = 1 };

class TItemsWin : public QDockWidget {
    Q_OBJECT
public:
    TItemsWin(Builder &builder, QWidget *parent);

    void FormShow();
    void RefreshWorld(const std::string &name);
    QTreeWidgetItem *FindObjectNode(QTreeWidgetItem *start, const std::string &name) const;
    // Caption (CP1251) of the selected node, or "" when none is selected.
    std::string selectedCaption() const;
    QTreeWidgetItem *root() const;
    // Sets the search text without running the search.
    void setSearchTextSilently(const std::string &id);

    // The tree under `node` as the project writer reads it.
    ProjectNode projectNode(const QTreeWidgetItem *node) const;

    // Editing commands.
    void ItemsKeyDown(int key);
    void BitBtn1Click();
    void ItemsEdited(QTreeWidgetItem *node, const QString &text);
    bool ItemsDragOver(const QString &source, QTreeWidgetItem *target, bool ctrl, bool alt);
    void ItemsDragDrop(const QString &source, QTreeWidgetItem *target);
    void N3Click();
    void N5Click();
    void N6Click();
    void N8Click();
    DropMode dropMode() const { return DropMode_; }
    // The drag without a mouse: the selected node is taken, then put on the
    // node selected later, moved, cloned or referenced, by the drag's rules.
    void takeForMoving();
    // Takes the property `caption` of the object `id` instead: putting it
    // (Ctrl+Shift+V) copies it to the selected object, as its drag does.
    void takeProperty(const std::string &id, const std::string &caption);
    void putTaken(DropMode mode);

    // Shows a warning; replaceable so tests need no modal box.
    std::function<void(const QString &text)> warn;

    TItemsView *Items;
    QLineEdit *Search;
    QMenu *PopupMenu1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createPopupMenu();
    void createDragKeys();
    void ItemsChange(QTreeWidgetItem *current);
    void ItemsClick();
    void ItemsMouseDown(const QPoint &at);
    void SearchChange();
    void placeSearch();
    void showObject(const std::string &id);
    void deleteSelected();
    DragOver dragFacts(DragSource source, QTreeWidgetItem *selected, QTreeWidgetItem *target) const;
    void dropNode(QTreeWidgetItem *selected, QTreeWidgetItem *target);
    QTreeWidgetItem *takenNode() const;
    void letGoOfTaken();
    void dropProperty(const std::string &source, const std::string &propertyCaption, QTreeWidgetItem *target);
    void putTakenProperty(DropMode mode);
    QTreeWidgetItem *appendNode(QTreeWidgetItem *parent, const std::string &caption, int image);
    void moveNode(QTreeWidgetItem *node, QTreeWidgetItem *target);
    void renameNode(QTreeWidgetItem *node, const QString &caption);
    void removeNode(QTreeWidgetItem *node);

    Builder &b;
    DropMode DropMode_ = Move;
    // The node taken for a drag without a mouse, found again by its
    // caption and owner (the tree may have been rebuilt since).
    struct Taken {
        std::string caption, owner;
        bool reference = false;
        std::string property; // a property of the object `caption` when not empty
    };
    std::optional<Taken> taken_;
};

// Caption (CP1251) and image index of a tree node.
std::string nodeCaption(const QTreeWidgetItem *node);
int nodeImage(const QTreeWidgetItem *node);
// A new node (detached) with its caption, image and editing flags.
QTreeWidgetItem *newObjectNode(const std::string &caption, int image);
