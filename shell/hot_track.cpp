/*
 * A delegate underlines whichever entry the view's hover state marks, and one call equips a view
 * for it.
 */
#include "shell/hot_track.h"

#include <QAbstractItemView>
#include <QStyledItemDelegate>

namespace
{

class HotTrackDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // Comes first, since a font from the model would replace the underlined one.
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_MouseOver)
            option->font.setUnderline(true);
    }
};

} // namespace

void enableHotTracking(QAbstractItemView *view)
{
    view->setMouseTracking(true);
    view->viewport()->setAttribute(Qt::WA_Hover);
    view->viewport()->setCursor(Qt::PointingHandCursor);
    // setItemDelegate takes no ownership; the view deletes it as its parent.
    view->setItemDelegate(new HotTrackDelegate(view));
}
