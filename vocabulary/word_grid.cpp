/*
 * Holds the vocabulary as rows of words, each row packed into one CP1251 byte string, and draws
 * its cells. load() fills the rows from a region's lines and wordLines() turns them back. Edits of
 * a single cell end in setCell, which unpacks the row, changes it, trims it and packs it again,
 * while moves of whole rows work on rows_ directly; both then signal the views. The drawing
 * functions at the end only read the model. Gaps may appear while a row is edited, and it is the
 * caller that asks for them to be closed.
 */
#include "vocabulary/word_grid.h"

#include "shell/text.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace
{

// Keeps the stored form unique: the cells "a", "", "" become just "a", so an empty cell in a row
// always has a word somewhere to its right.
void trimRow(WordRow &row)
{
    while (!row.isEmpty() && row.last().isEmpty())
        row.removeLast();
}

// Where the first empty cell of a row begins (the first of two spaces, or a
// leading space), or -1 when the row has none.
// *spaces (when given) counts the spaces before it, or all of them.
qsizetype firstGap(const QByteArray &row, int *spaces = nullptr)
{
    // In "give take" the one space at 4 has a letter after it, so the result is -1 with *spaces =
    // 1. In "give  take" the space at 4 is followed by another, so the result is 4 with *spaces =
    // 0. A trailing space counts as a gap too.
    const char *const begin = row.constData(), *const end = begin + row.size();
    int count = 0;
    for (const char *p = begin; (p = static_cast<const char *>(std::memchr(p, ' ', size_t(end - p)))); ++p, ++count)
        if (p == begin || p + 1 == end || p[1] == ' ') {
            if (spaces)
                *spaces = count;
            return p - begin;
        }
    if (spaces)
        *spaces = count;
    return -1;
}

// A word line as a row: its words joined by single spaces; *cells tells how many.
QByteArray tidyLine(const QByteArray &line, int *cells)
{
    int spaces = 0;
    // A line without gaps is kept as it is, sharing its bytes instead of being split and joined.
    // Its cell count is the spaces plus one: "give take" has 2.
    if (firstGap(line, &spaces) < 0) {
        *cells = spaces + 1;
        return line;
    }
    const WordRow words = splitWords(line);
    *cells = int(words.size());
    return words.join(' ');
}

} // namespace

WordGridModel::WordGridModel(QObject *parent) : QAbstractTableModel(parent)
{
    // Even a new grid has the empty last row, where a new key word is typed.
    rows_.append(QByteArray());
}

int WordGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int WordGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant WordGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole))
        return {};
    return fromCp1251(cell(index.column(), index.row()));
}

bool WordGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // Goes through setCell and not typeText, so a commit from here never makes the grid grow.
    setCell(index.column(), index.row(), QByteArray::fromStdString(toCp1251(value.toString())));
    return true;
}

Qt::ItemFlags WordGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QByteArray WordGridModel::cell(int column, int row) const
{
    if (row < 0 || row >= rows_.size() || column < 0)
        return {};
    const QByteArray &text = rows_[row];
    // Each space ends one cell, so skipping `column` spaces finds the start. In "a  c" cell 1
    // begins and ends at offset 2 and is empty, and cell 2 begins at 3 and is "c". A column past
    // the last word gives an empty text, which closeGap relies on when it looks one column beyond
    // the grid.
    qsizetype start = 0;
    for (int k = 0; k < column; ++k) {
        const qsizetype space = text.indexOf(' ', start);
        if (space < 0)
            return {};
        start = space + 1;
    }
    const qsizetype end = text.indexOf(' ', start);
    return text.mid(start, end < 0 ? -1 : end - start);
}

WordRow WordGridModel::cells(int row) const
{
    // Splitting an empty array would give one empty cell, while an empty row must count as having
    // none. The row number is not checked here.
    return rows_[row].isEmpty() ? WordRow() : rows_[row].split(' ');
}

void WordGridModel::setCells(int row, WordRow cells)
{
    // Emits nothing: the callers signal the change, each for the range it touched.
    trimRow(cells);
    rows_[row] = cells.join(' ');
}

void WordGridModel::setCell(int column, int row, const QByteArray &text)
{
    // A cell holds one word: of a text with spaces, its first.
    const QByteArray word = text.contains(' ') ? splitWords(text).value(0) : text;
    // An unchanged cell is left alone without a signal; this also covers clearing a cell beyond
    // the last word.
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_ || cell(column, row) == word)
        return;
    WordRow words = cells(row);
    // Fills the cells in between with empty ones: storing "c" in column 2 of the row "a" gives "a
    // c".
    if (column >= words.size())
        words.resize(column + 1);
    words[column] = word;
    setCells(row, words);
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed);
}

void WordGridModel::load(const Lines &wordLines, int columns)
{
    // A reset makes views drop their current index, so the caller has to set it again afterwards.
    beginResetModel();
    rows_.clear();
    rows_.reserve(wordLines.size() + 1);
    columns_ = columns;
    for (const QByteArray &line : wordLines) {
        int cells = 0;
        rows_.append(tidyLine(line, &cells));
        // The widest line wins over the number asked for: with 50 columns and a line of 60 words
        // the grid gets 60.
        columns_ = std::max(columns_, cells);
    }
    rows_.append(QByteArray());
    endResetModel();
}

Lines WordGridModel::wordLines() const
{
    Lines lines;
    lines.reserve(rows_.size());
    for (const QByteArray &row : rows_) {
        // firstGap answers -1 for an empty row, which below would mean a whole line, so such a row
        // is given gap 0 and skipped like one without a key word. "a b  d" has its gap at 3 and is
        // written as "a b".
        const qsizetype gap = row.isEmpty() ? 0 : firstGap(row);
        if (gap != 0)
            lines.append(gap < 0 ? row : row.left(gap));
    }
    return lines;
}

void WordGridModel::compactCell(int column, int row)
{
    if (row < 0 || row >= rows_.size() || !cell(column, row).isEmpty())
        return;
    if (column > 0) {
        WordRow words = cells(row);
        // Right of the last word there is no gap to close.
        if (column >= words.size())
            return;
        words.removeAt(column);
        setCells(row, words);
        rowChanged(row);
    } else if (row < rows_.size() - 1) {
        // The words right of the empty key word go with the row. The last row is exempt, because
        // it is the place for new words.
        removeRowKeepingCount(row);
    }
}

bool WordGridModel::mayEnter(int column, int row) const
{
    return column == 0 || !cell(column - 1, row).isEmpty();
}

Cell WordGridModel::tabNeighbour(Cell cell, bool forward) const
{
    const int step = forward ? 1 : -1;
    // Cells are numbered row by row. With 50 columns, Tab from column 49 of row 2 gives 2 * 50 +
    // 49 + 1 = 150, which is column 0 of row 3; Shift+Tab from the first cell gives -1 and is
    // refused.
    const int at = cell.y() * columns_ + cell.x() + step;
    if (cell.x() < 0 || cell.x() >= columns_ || at < 0 || at >= rowCount() * columns_)
        return {-1, -1};
    return {at % columns_, at / columns_};
}

void WordGridModel::typeText(int column, int row, const QByteArray &typed)
{
    setCell(column, row, typed); // one word per cell: the first of a phrase

    if (!typed.isEmpty()) {
        if (column == columns_ - 1)
            addColumns(1);
        if (row == rows_.size() - 1)
            addRow();
    }
    // Comes last, so that a word typed beyond a gap is taken out again and rows stay unbroken
    // runs.
    if (column > 0 && cell(column - 1, row).isEmpty())
        setCell(column, row, QByteArray());
}

void WordGridModel::closeGap(int column, int row)
{
    // From column 1 of a, "", c, d the steps give a, c, c, d, then a, c, d, d, and at last a, c,
    // d. The walk ends at the first empty neighbour, so a second gap further right is not closed.
    for (int k = column; k < columns_; ++k) {
        const QByteArray next = cell(k + 1, row);
        setCell(k, row, next);
        if (next.isEmpty())
            return;
    }
}

int WordGridModel::findRow(const QString &text) const
{
    if (text.isEmpty())
        return int(rows_.size()) - 1;
    // Whole words are compared, so "giv" does not find "give". If a word occurs in several rows,
    // the topmost is found.
    for (qsizetype r = 0; r < rows_.size(); ++r)
        for (const QByteArray &word : cells(int(r)))
            if (!word.isEmpty() && fromCp1251(word).compare(text, Qt::CaseInsensitive) == 0)
                return int(r);
    return -1;
}

void WordGridModel::drop(Cell source, Cell target, bool ctrl)
{
    if (!ctrl) {
        // Without Ctrl the two words change places. An empty target leaves a hole at the source,
        // which is then closed: in a, b, c, dropping b on column 3 gives a, "", c, b and then a,
        // c, b.
        const QByteArray moved = cell(source.x(), source.y());
        setCell(source.x(), source.y(), cell(target.x(), target.y()));
        setCell(target.x(), target.y(), moved);
        if (cell(source.x(), source.y()).isEmpty())
            closeGap(source.x(), source.y());
    } else if (source.x() == 0 && target.x() == 0) {
        swapRows(source.y(), target.y());
    } else if (source.x() == 0) {
        // With Ctrl, a key word dropped on a cell right of column 0 takes its row's words to the
        // end of the target row.
        appendRowToRow(source.y(), target.y());
    } else {
        // With Ctrl, any other word leaves its row and becomes the key word of a new row at the
        // target's position.
        moveWordToNewRow(source, target.y());
    }
}

void WordGridModel::addColumns(int count)
{
    beginInsertColumns(QModelIndex(), columns_, columns_ + count - 1);
    columns_ += count;
    endInsertColumns();
}

void WordGridModel::addRow()
{
    beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size()));
    rows_.append(QByteArray());
    endInsertRows();
}

void WordGridModel::removeRowKeepingCount(int row)
{
    // Told to the views as changed data, not as a removed row, because the count stays the same.
    // Their current index therefore keeps its position while other words move under it.
    rows_.removeAt(row);
    rows_.append(QByteArray());
    rowsChanged(row);
}

void WordGridModel::rowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, columns_ - 1));
}

void WordGridModel::rowsChanged(int first)
{
    emit dataChanged(index(first, 0), index(int(rows_.size()) - 1, columns_ - 1));
}

void WordGridModel::swapRows(int a, int b)
{
    if (a == b)
        return;
    rows_.swapItemsAt(a, b);
    rowChanged(a);
    rowChanged(b);
}

void WordGridModel::appendRowToRow(int source, int target)
{
    // A row appended to itself is left as it was.
    if (source == target)
        return;
    const auto isEmpty = [](const QByteArray &w) { return w.isEmpty(); };
    WordRow words = cells(source);
    words.erase(std::find_if(words.begin(), words.end(), isEmpty), words.end());
    const WordRow into = cells(target);
    const int from = int(std::find_if(into.cbegin(), into.cend(), isEmpty) - into.cbegin());
    // The columns must exist before the loop, since setCell ignores a column outside the grid.
    // With 50 columns, 48 words in the target and 5 to append, 3 columns are added.
    if (from + words.size() > columns_)
        addColumns(int(from + words.size()) - columns_);
    for (qsizetype k = 0; k < words.size(); ++k)
        setCell(from + int(k), target, words[k]);
    // Removed last: if the source lies above the target, removing it earlier would shift the
    // target's number.
    removeRowKeepingCount(source);
}

void WordGridModel::moveWordToNewRow(Cell source, int target)
{
    const QByteArray word = cell(source.x(), source.y());
    beginInsertRows(QModelIndex(), target, target);
    rows_.insert(target, word);
    endInsertRows();
    // The new row pushes down those at or below the target: with target 3, a source in row 5 is
    // now in row 6, while one in row 2 stays put.
    const int sourceRow = source.y() >= target ? source.y() + 1 : source.y();
    setCell(source.x(), sourceRow, QByteArray());
    closeGap(source.x(), sourceRow);
}

// In a cell from 0 to 80, a word 30 wide starts at 5 if it begins with "*", at 80 - 30 - 5 = 45 if
// it ends with one, and at 25 if it has both or neither.
int wordLeft(const QString &word, int width, int left, int right)
{
    const bool starts = word.startsWith(QLatin1Char('*')), ends = word.endsWith(QLatin1Char('*'));
    if (starts && !ends)
        return left + 5;
    if (ends && !starts)
        return right - width - 5;
    return (left + right - width) / 2;
}

namespace
{

void drawWord(QPainter &painter, const QRect &rect, const QString &word)
{
    const QFontMetrics metrics(painter.font());
    // Adds the width because QRect::right() would be one pixel less than the edge meant here.
    const int left = rect.x(), top = rect.y(), right = rect.x() + rect.width(), bottom = rect.y() + rect.height();
    const int x = wordLeft(word, metrics.horizontalAdvance(word), left, right);
    const int y = (top + bottom - metrics.height()) / 2;
    painter.save();
    // Keeps a word wider than its cell out of the neighbouring cells.
    painter.setClipRect(rect);
    painter.setPen(Qt::black);
    painter.drawText(x, y + metrics.ascent(), word);
    painter.restore();
}

// The frame of a cell. Corner points are those of the drawing rule, with
// right and bottom one past the cell's last pixel.
void drawFrame(QPainter &painter, const QRect &rect, const WordGridModel &grid, Cell cell, Cell current)
{
    const int left = rect.x(), top = rect.y(), right = rect.x() + rect.width(), bottom = rect.y() + rect.height();
    const bool inCurrentRow = cell.y() == current.y();
    const bool red = inCurrentRow && (current.x() == 0 || cell == current);
    QPen pen(red ? Qt::red : Qt::white, 2);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const auto emptyRightOf = [&] { return grid.cell(cell.x() + 1, cell.y()).isEmpty(); };
    // Outside the row of a current key word each cell has a closed box, white unless it is the
    // current cell. In that row the cells share one red frame: for "a b c" the first draws left,
    // top and bottom, the second top and bottom, the third also the right edge. Empty cells after
    // them draw none.
    if (current.x() != 0 || !inCurrentRow) {
        const QPoint corners[] = {{left + 1, top + 1}, {right - 1, top + 1}, {right - 1, bottom}, {left + 1, bottom}};
        painter.drawPolygon(corners, 4);
    } else if (cell.x() == 0) {
        const QPoint open[] = {{right, top + 1}, {left - 1, top + 1}, {left - 1, bottom}, {right, bottom}};
        painter.drawPolyline(open, 4);
        if (emptyRightOf())
            painter.drawLine(right, top + 1, right, bottom);
    } else if (!grid.cell(cell.x(), cell.y()).isEmpty()) {
        painter.drawLine(right, top + 1, left - 1, top + 1);
        painter.drawLine(right, bottom, left - 1, bottom);
        if (emptyRightOf())
            painter.drawLine(right, top + 1, right, bottom);
    }
}

} // namespace

void drawWordCell(QPainter &painter, const QRect &rect, const WordGridModel &grid, Cell cell, Cell current,
                  const QFont &font)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect, Qt::white);
    QFont cellFont = font;
    cellFont.setBold(cell.x() == 0);
    painter.setFont(cellFont);
    const QByteArray word = grid.cell(cell.x(), cell.y());
    // The word is drawn before the frame, so the frame stays whole where the two meet.
    if (!word.isEmpty())
        drawWord(painter, rect, fromCp1251(word));
    drawFrame(painter, rect, grid, cell, current);
    painter.restore();
}
