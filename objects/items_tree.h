// The object tree window: the world's ownership tree read back from Lua.
#pragma once

#include "shell/builder.h"

#include <QDockWidget>

#include <string>

class QLineEdit;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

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

    QTreeWidget *Items;
    QLineEdit *Search;
    QMenu *PopupMenu1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createPopupMenu();
    void ItemsChange(QTreeWidgetItem *current);
    void ItemsClick();
    void ItemsMouseDown(const QPoint &at);
    void SearchChange();
    void N8Click();
    void placeSearch();
    void showObject(const std::string &id);

    Builder &b;
};

// Caption (CP1251) and image index of a tree node.
std::string nodeCaption(const QTreeWidgetItem *node);
int nodeImage(const QTreeWidgetItem *node);
