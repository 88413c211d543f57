#include "objects/items_view.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QStyledItemDelegate>

#include <vector>

namespace {

// Hands a confirmed edit to the window; the window sets the caption.
class CaptionDelegate : public QStyledItemDelegate {
public:
    CaptionDelegate(TItemsView *view) : QStyledItemDelegate(view), view(view) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor->setObjectName(QStringLiteral("CaptionEditor"));
        editor->setAccessibleName(QStringLiteral("Идентификатор объекта"));
        return editor;
    }
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        const QString text = editor->property("text").toString();
        if (view->edited)
            view->edited(view->itemFromIndex(index), text);
    }

private:
    TItemsView *view;
};

QString sourceName(const QDropEvent *event)
{
    return event->source() ? event->source()->objectName() : QString();
}

} // namespace

TItemsView::TItemsView(QWidget *parent) : QTreeWidget(parent)
{
    setItemDelegate(new CaptionDelegate(this));
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
}

void TItemsView::commitOpenEdit()
{
    if (state() != EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TItemsView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTreeWidget::closeEditor(editor, hint);
    // A warning about the new caption takes the focus from the editor while
    // it is shown, and the editor then goes: the window would be left with
    // no focus at all. The tree takes it back.
    QWidget *focus = window()->focusWidget();
    if (!focus || focus == editor)
        setFocus();
}

void TItemsView::startDrag(Qt::DropActions)
{
    if (!currentItem())
        return;
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setData(QStringLiteral("application/x-talemill-node"), currentItem()->text(0).toUtf8());
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction | Qt::CopyAction | Qt::LinkAction, Qt::MoveAction);
}

bool TItemsView::judge(QDropEvent *event)
{
    bool multiple = false;
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    const bool accepted = dragOver && dragOver(sourceName(event), target, &multiple);
    if (accepted) {
        event->setDropAction(multiple ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
    return accepted;
}

void TItemsView::dragEnterEvent(QDragEnterEvent *event)
{
    // Entering is always allowed, so every move over the tree is judged.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TItemsView::dragMoveEvent(QDragMoveEvent *event)
{
    judge(event);
}

void TItemsView::dropEvent(QDropEvent *event)
{
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    if (dragDrop)
        dragDrop(sourceName(event), target);
    // The window has changed the tree itself; the drag must not remove anything.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// What expandAll shows, for less: expandAll keeps a record (a persistent
// index) of every node, leaves included, and each record costs again when
// the tree is next cleared. With the layout pending, expanding a node only
// records it, so the layout is done once, at the end.
void TItemsView::expandEveryParent()
{
    scheduleDelayedItemsLayout();
    const QAbstractItemModel *m = model();
    std::vector<QModelIndex> parents{QModelIndex()};
    while (!parents.empty()) {
        const QModelIndex parent = parents.back();
        parents.pop_back();
        for (int row = 0, rows = m->rowCount(parent); row < rows; ++row) {
            const QModelIndex child = m->index(row, 0, parent);
            if (m->hasChildren(child)) {
                expand(child);
                parents.push_back(child);
            }
        }
    }
    executeDelayedItemsLayout();
}
