// The tree control of the object tree window: drags carry the name of the
// control they start from, and drops and in-place edits go to the window's
// handlers instead of changing the items themselves.
#pragma once

#include <QTreeWidget>

#include <functional>

class TItemsView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TItemsView(QWidget *parent);

    // Drag over: the source control's name and the node under the pointer;
    // returns whether the place is accepted and whether to show the
    // multiple-drag cursor.
    std::function<bool(const QString &source, QTreeWidgetItem *target, bool *multiple)> dragOver;
    std::function<void(const QString &source, QTreeWidgetItem *target)> dragDrop;
    // An in-place edit confirmed with its new text.
    std::function<void(QTreeWidgetItem *node, const QString &text)> edited;

    // Confirms a caption edit still open, so a rebuild never drops it.
    void commitOpenEdit();
    // Expands every node that has children.
    void expandEveryParent();

protected slots:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

protected:
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool judge(QDropEvent *event);
};
