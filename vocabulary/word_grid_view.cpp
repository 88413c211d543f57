/*
 * Turns keys, mouse, drags and the cell editor into operations on the word grid. Moves of the
 * current cell by keyboard or mouse pass a gate, which first closes the gap left behind and then
 * refuses cells that may not hold a word; the code's own moves go around it. Typed text reaches
 * the grid at every keystroke, so closing the editor is enough to finish an edit. A drag runs from
 * press to threshold to drop: its source is the current cell at the start, and its target is the
 * current cell at the end, because the current cell follows the pointer.
 */
#include "vocabulary/word_grid_view.h"

#include "shell/text.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <cstdlib>

namespace
{

// Serves as the view's object name and as the mark by which a drag is recognised as the grid's
// own, so both uses have to agree.
const char *const GridName = "Vocabulary";
const int CellWidth = 80, CellHeight = 16, LineWidth = 1;
// A drag starts once the pointer is more than this far from the press.
const int DragThreshold = 20;

bool ctrlDown()
{
    // Asks the window system for the keys held now; the modifiers remembered from earlier events
    // may be out of date during a drag.
    return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
}

// The frame drawn over a cell covers its top two pixel rows and its last.
const int FrameTop = 2, FrameBottom = 1;

// Whether the letters of `font` that reach highest (capitals with marks
// above) and lowest (tails) keep off the frame of a cell `height` pixels
// high, with the line centred by the font's height as the drawing places it.
bool inkClearsFrame(const QFont &font, int height)
{
    const QFontMetrics metrics(font);
    // The rectangle is relative to the baseline, so its top is negative. For a cell 16 high, a
    // font height of 14 and an ascent of 11, the baseline is at 12; ink from -10 to 2 then covers
    // pixel rows 2 to 14 and just clears the frame.
    const QRect ink = metrics.tightBoundingRect(QStringLiteral("ЁЙЇЎЃЌДЩЦфруgjpqy"));
    const int baseline = (height - metrics.height()) / 2 + metrics.ascent();
    return baseline + ink.top() >= FrameTop && baseline + ink.bottom() < height - FrameBottom;
}

} // namespace

int wordCellHeight(const QFont &font)
{
    QFont regular = font, bold = font;
    regular.setBold(false);
    bold.setBold(true);
    int height = CellHeight;
    // Both weights must fit, as key words are drawn bold and the others are not. The height starts
    // at 16 and grows a pixel at a time until they do.
    while (!inkClearsFrame(regular, height) || !inkClearsFrame(bold, height))
        ++height;
    return height;
}

GatedSelectionModel::GatedSelectionModel(QAbstractItemModel *model, std::function<bool(const QModelIndex &)> gate)
    : QItemSelectionModel(model), gate_(std::move(gate))
{
}

void GatedSelectionModel::setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command)
{
    // An invalid index clears the current cell and needs no permission. A refused move leaves the
    // current cell, though the gate may already have closed a gap.
    if (index.isValid() && !gate_(index))
        return;
    QItemSelectionModel::setCurrentIndex(index, command);
}

void GatedSelectionModel::setCurrentDirectly(const QModelIndex &index)
{
    // Names the base class, so the gate is not asked, but currentChanged is still emitted.
    QItemSelectionModel::setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

WordCellDelegate::WordCellDelegate(WordGridView *view) : QStyledItemDelegate(view), view_(view) {}

void WordCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cell without the grid line under it.
    const QRect cell = option.rect.adjusted(0, 0, 0, -LineWidth);
    drawWordCell(*painter, cell, view_->grid(), {index.column(), index.row()}, view_->currentCell(), view_->cellFont());
}

QWidget *WordCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setAccessibleName(QStringLiteral("Слово ячейки"));
    QFont font = view_->cellFont();
    font.setBold(index.column() == 0);
    editor->setFont(font);
    const int column = index.column(), row = index.row();
    // textEdited comes from the user's typing and not from setText, so VocabularySetEditText can
    // correct the editor's text without being called again.
    connect(editor, &QLineEdit::textEdited, view_,
            [view = view_, column, row](const QString &text) { view->VocabularySetEditText(column, row, text); });
    editor_ = editor;
    return editor;
}

void WordCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = static_cast<QLineEdit *>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // setText would put the cursor at the end, so an unchanged text is left alone while the user
    // types in the middle of a word.
    if (line->text() != text)
        line->setText(text);
}

void WordCellDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    // The base class deletes the editor later, not at once, so the pointer is dropped first.
    editor_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

WordGridView::WordGridView(QWidget *parent)
    : QTableView(parent), delegate_(new WordCellDelegate(this)), cellFont_(QStringLiteral("MS Sans Serif"))
{
    setObjectName(QString::fromLatin1(GridName));
    setAccessibleName(QStringLiteral("Таблица слов словаря"));
    cellFont_.setPixelSize(11);
    setModel(&grid_);
    selection_ =
        new GatedSelectionModel(&grid_, [this](const QModelIndex &target) { return VocabularySelectCell(target); });
    QItemSelectionModel *old = selectionModel();
    setSelectionModel(selection_);
    // setSelectionModel does not delete the model it replaces.
    delete old;
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setShowGrid(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setDefaultSectionSize(CellWidth);
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    // One pixel more than the word needs, for the line between rows that paintEvent draws and the
    // delegate leaves free.
    verticalHeader()->setDefaultSectionSize(wordCellHeight(cellFont_) + LineWidth);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setAcceptDrops(true);
    // Qt's own dragging stays off, as the mouse handlers below start the drag themselves.
    setDragEnabled(false);
    // Repaints everything, since a current key word puts a frame around its whole row, not just
    // around the one cell.
    connect(selection_, &QItemSelectionModel::currentChanged, this, [this] { viewport()->update(); });
    runDrag_ = [this] { runPlatformDrag(); };
}

Cell WordGridView::currentCell() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? Cell(current.column(), current.row()) : Cell(-1, -1);
}

void WordGridView::setCurrentDirectly(Cell cell)
{
    selection_->setCurrentDirectly(grid_.index(cell.y(), cell.x()));
}

void WordGridView::commitData(QWidget *editor)
{
    if (editor && editor == openEditor())
        QTableView::commitData(editor);
}

void WordGridView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (!editor || editor != openEditor())
        return;
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    // Tab in the cell editor: the cell moved to opens its editor, as the
    // table's own Tab would; a refused move leaves the grid instead.
    const bool forward = hint == QAbstractItemDelegate::EditNextItem;
    // Closed without a hint, or the base class would move to the next cell by itself as well.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (tabToNeighbour(forward))
        edit(currentIndex());
    else
        QAbstractScrollArea::focusNextPrevChild(forward);
}

bool WordGridView::focusNextPrevChild(bool next)
{
    // Skips the table's own version, which would handle Tab again, so that the focus can leave the
    // grid when no move is possible.
    return tabToNeighbour(next) || QAbstractScrollArea::focusNextPrevChild(next);
}

bool WordGridView::tabToNeighbour(bool forward)
{
    const Cell target = grid_.tabNeighbour(currentCell(), forward);
    if (target.x() < 0)
        return false;
    setCurrentIndex(grid_.index(target.y(), target.x()));
    // The gate may refuse, so success is read from where the current cell ended up. In a row "a
    // b", Tab reaches the empty cell after "b", but the next Tab is refused.
    return currentCell() == target;
}

void WordGridView::endEditing()
{
    if (QLineEdit *editor = openEditor())
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void WordGridView::closeUpCurrentCell()
{
    const Cell current = currentCell();
    if (current.x() >= 0)
        grid_.compactCell(current.x(), current.y());
}

void WordGridView::finishCurrentCell()
{
    // The editor closes first, because closing the gap puts another word into the cell under it.
    endEditing();
    closeUpCurrentCell();
    viewport()->update();
}

bool WordGridView::VocabularySelectCell(const QModelIndex &target)
{
    // Done before the question below, since closing up can move words and whole rows. The target
    // is a position, so mayEnter judges what stands there afterwards.
    closeUpCurrentCell();
    const bool may = grid_.mayEnter(target.column(), target.row());
    viewport()->update();
    if (may)
        emit keyWordEntered(fromCp1251(grid_.cell(0, target.row())));
    return may;
}

void WordGridView::VocabularySetEditText(int column, int row, const QString &text)
{
    emit edited();
    grid_.typeText(column, row, QByteArray::fromStdString(toCp1251(text)));
    // The editor shows what the cell now holds (its first word, or nothing).
    QLineEdit *editor = openEditor();
    const QModelIndex cell = grid_.index(row, column);
    if (editor && currentIndex() == cell)
        delegate_->setEditorData(editor, cell);
}

void WordGridView::VocabularyKeyDown(int key)
{
    if (key == Qt::Key_Delete)
        deleteCurrentCell();
}

void WordGridView::deleteCurrentCell()
{
    const Cell current = currentCell();
    if (current.x() < 0)
        return;
    // Emptying and then closing up gives two results: in "give take", deleting "take" leaves
    // "give", while deleting "give" removes the row, unless it is the last one.
    grid_.setCell(current.x(), current.y(), QByteArray());
    closeUpCurrentCell();
    viewport()->update();
    emit edited();
}

void WordGridView::showFoundRow(int row)
{
    // Goes around the gate, so keyWordEntered is not emitted and the text being typed in the
    // search box is not overwritten.
    setCurrentDirectly({0, row});
    grid_.compactCell(0, row);
    viewport()->update();
    // scrollTo brings column 0 into view and may scroll sideways, so the horizontal position is
    // put back.
    const int column = horizontalScrollBar()->value();
    scrollTo(grid_.index(row, 0));
    horizontalScrollBar()->setValue(column);
}

void WordGridView::VocabularyMouseDown(const QPoint &at)
{
    pressPoint_ = at;
    armed_ = true;
}

void WordGridView::VocabularyMouseMove(const QPoint &at)
{
    // Either direction is enough, but the distance must exceed the threshold: 20 pixels start
    // nothing, 21 start a drag.
    if (armed_ &&
        (std::abs(at.x() - pressPoint_.x()) > DragThreshold || std::abs(at.y() - pressPoint_.y()) > DragThreshold)) {
        // Must come before runDrag_: the platform drag does not return until the drop, and the
        // cells it passes over become current in turn, so the source would be lost.
        VocabularyStartDrag();
        runDrag_();
    }
}

void WordGridView::VocabularyMouseUp()
{
    armed_ = false;
}

void WordGridView::VocabularyStartDrag()
{
    dragSource_ = currentCell();
    endEditing();
    armed_ = false;
}

bool WordGridView::VocabularyDragOver(const QPoint &at, const QObject *source, bool ctrl)
{
    // The source is null for a drag from another program, which is refused here.
    if (!source || source->objectName() != QLatin1String(GridName))
        return false;
    const QModelIndex target = indexAt(at);
    // Asks the gate here and then sets the cell directly, so the gate runs once per move.
    if (!target.isValid() || !VocabularySelectCell(target))
        return false;
    setCurrentDirectly({target.column(), target.row()});
    ctrlMode_ = ctrl;
    return true;
}

void WordGridView::VocabularyDragDrop(bool ctrl)
{
    ctrlMode_ = ctrl;
    const Cell target = currentCell();
    if (target.x() < 0 || dragSource_.x() < 0)
        return;
    grid_.drop(dragSource_, target, ctrl);
    // A row inserted above moves the current index; the target is a position.
    setCurrentDirectly(target);
    // Puts the target's own text through the typing rule: a word dropped into the last row adds a
    // new empty row, and one dropped beyond a gap is cleared. This also emits edited, which marks
    // the drop as unwritten.
    VocabularySetEditText(target.x(), target.y(), fromCp1251(grid_.cell(target.x(), target.y())));
}

std::string WordGridView::DraggedKeyWord() const
{
    return grid_.cell(0, dragSource_.y()).toStdString();
}

void WordGridView::runPlatformDrag()
{
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    // The key word of the row goes along as plain text, whichever cell was dragged. Qt takes over
    // both the drag and its data.
    data->setText(fromCp1251(DraggedKeyWord()));
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void WordGridView::keyPressEvent(QKeyEvent *event)
{
    // Handled before the base class, where a key press could open the editor. During editing
    // Delete is left to the editor.
    if (event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState) {
        VocabularyKeyDown(event->key());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void WordGridView::mousePressEvent(QMouseEvent *event)
{
    // Noted before the base class makes the pressed cell current, which is the cell a drag then
    // starts from.
    VocabularyMouseDown(event->position().toPoint());
    QTableView::mousePressEvent(event);
}

void WordGridView::mouseMoveEvent(QMouseEvent *event)
{
    // A held button arms a drag instead of selecting a range.
    if (armed_) {
        VocabularyMouseMove(event->position().toPoint());
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void WordGridView::mouseReleaseEvent(QMouseEvent *event)
{
    VocabularyMouseUp();
    QTableView::mouseReleaseEvent(event);
}

void WordGridView::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepting here lets the move events come; whether a particular cell takes the drop is
    // decided there.
    if (event->source() && event->source()->objectName() == QLatin1String(GridName))
        event->acceptProposedAction();
    else
        event->ignore();
}

void WordGridView::dragMoveEvent(QDragMoveEvent *event)
{
    const bool ctrl = ctrlDown();
    if (!VocabularyDragOver(event->position().toPoint(), event->source(), ctrl)) {
        event->ignore();
        return;
    }
    event->setDropAction(ctrl ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

void WordGridView::dropEvent(QDropEvent *event)
{
    // Read again at the drop, so what counts is whether Ctrl is held at release. The action set
    // below does no work on the words, which drop() has already moved.
    const bool ctrl = ctrlDown();
    VocabularyDragDrop(ctrl);
    event->setDropAction(ctrl ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

void WordGridView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // The grid draws only the lines between rows.
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Mid));
    const int width = viewport()->width();
    // Starts at the first visible row; rowAt gives -1 when there is none, and the loop does not
    // run.
    for (int row = rowAt(0); row >= 0 && row < grid_.rowCount(); ++row) {
        // The last pixel row of the table row: one that starts at 17 and is 17 high gets its line
        // at 33.
        const int y = rowViewportPosition(row) + rowHeight(row) - LineWidth;
        if (y - rowHeight(row) > viewport()->height())
            break;
        painter.drawLine(0, y, width, y);
    }
}
