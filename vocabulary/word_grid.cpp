#include "vocabulary/word_grid.h"

#include "shell/text.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

const QByteArray NoText;

void trimRow(WordRow &row)
{
    while (!row.isEmpty() && row.last().isEmpty())
        row.removeLast();
}

} // namespace

WordGridModel::WordGridModel(QObject *parent) : QAbstractTableModel(parent)
{
    rows_.append(WordRow());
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
    setCell(index.column(), index.row(), QByteArray::fromStdString(toCp1251(value.toString())));
    return true;
}

Qt::ItemFlags WordGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

const QByteArray &WordGridModel::cell(int column, int row) const
{
    if (row < 0 || row >= rows_.size() || column < 0 || column >= rows_[row].size())
        return NoText;
    return rows_[row][column];
}

void WordGridModel::setCell(int column, int row, const QByteArray &text)
{
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_ || cell(column, row) == text)
        return;
    WordRow &words = rows_[row];
    if (column >= words.size())
        words.resize(column + 1);
    words[column] = text;
    trimRow(words);
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed);
}

void WordGridModel::load(const QList<WordRow> &rows, int columns)
{
    beginResetModel();
    rows_ = rows;
    for (WordRow &row : rows_)
        trimRow(row);
    rows_.append(WordRow());
    columns_ = columns;
    for (const WordRow &row : rows_)
        columns_ = std::max(columns_, int(row.size()));
    endResetModel();
}

Lines WordGridModel::wordLines() const
{
    Lines lines;
    for (const WordRow &row : rows_) {
        if (row.isEmpty() || row[0].isEmpty())
            continue;
        qsizetype words = 1, size = row[0].size();
        for (; words < row.size() && !row[words].isEmpty(); ++words)
            size += 1 + row[words].size();
        QByteArray line;
        line.reserve(size);
        line += row[0];
        for (qsizetype k = 1; k < words; ++k)
            line.append(' ').append(row[k]);
        lines.append(line);
    }
    return lines;
}

void WordGridModel::compactCell(int column, int row)
{
    if (row < 0 || row >= rows_.size() || !cell(column, row).isEmpty())
        return;
    if (column > 0) {
        if (column >= rows_[row].size())
            return;
        rows_[row].removeAt(column);
        trimRow(rows_[row]);
        rowChanged(row);
    } else if (row < rows_.size() - 1) {
        removeRowKeepingCount(row);
    }
}

bool WordGridModel::mayEnter(int column, int row) const
{
    return column == 0 || !cell(column - 1, row).isEmpty();
}

void WordGridModel::typeText(int column, int row, const QByteArray &typed)
{
    setCell(column, row, typed);
    if (typed.contains(' '))
        setCell(column, row, splitWords(typed).value(0));
    if (!typed.isEmpty()) {
        if (column == columns_ - 1)
            addColumns(1);
        if (row == rows_.size() - 1)
            addRow();
    }
    if (column > 0 && cell(column - 1, row).isEmpty())
        setCell(column, row, QByteArray());
}

void WordGridModel::closeGap(int column, int row)
{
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
    for (qsizetype r = 0; r < rows_.size(); ++r)
        for (const QByteArray &word : rows_[r])
            if (!word.isEmpty() && fromCp1251(word).compare(text, Qt::CaseInsensitive) == 0)
                return int(r);
    return -1;
}

void WordGridModel::drop(Cell source, Cell target, bool ctrl)
{
    if (!ctrl) {
        const QByteArray moved = cell(source.x(), source.y());
        setCell(source.x(), source.y(), cell(target.x(), target.y()));
        setCell(target.x(), target.y(), moved);
        if (cell(source.x(), source.y()).isEmpty())
            closeGap(source.x(), source.y());
    } else if (source.x() == 0 && target.x() == 0) {
        swapRows(source.y(), target.y());
    } else if (source.x() == 0) {
        appendRowToRow(source.y(), target.y());
    } else {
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
    rows_.append(WordRow());
    endInsertRows();
}

void WordGridModel::removeRowKeepingCount(int row)
{
    rows_.removeAt(row);
    rows_.append(WordRow());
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
    WordRow words = rows_[source];
    const auto gap = std::find_if(words.begin(), words.end(), [](const QByteArray &w) { return w.isEmpty(); });
    words.erase(gap, words.end());
    const auto firstEmpty = std::find_if(rows_[target].cbegin(), rows_[target].cend(),
                                         [](const QByteArray &w) { return w.isEmpty(); });
    const int from = int(firstEmpty - rows_[target].cbegin());
    if (from + words.size() > columns_)
        addColumns(int(from + words.size()) - columns_);
    for (qsizetype k = 0; k < words.size(); ++k)
        setCell(from + int(k), target, words[k]);
    removeRowKeepingCount(source);
}

void WordGridModel::moveWordToNewRow(Cell source, int target)
{
    const QByteArray word = cell(source.x(), source.y());
    beginInsertRows(QModelIndex(), target, target);
    rows_.insert(target, WordRow{word});
    endInsertRows();
    const int sourceRow = source.y() >= target ? source.y() + 1 : source.y();
    setCell(source.x(), sourceRow, QByteArray());
    closeGap(source.x(), sourceRow);
}

int wordLeft(const QString &word, int width, int left, int right)
{
    const bool starts = word.startsWith(QLatin1Char('*')), ends = word.endsWith(QLatin1Char('*'));
    if (starts && !ends)
        return left + 5;
    if (ends && !starts)
        return right - width - 5;
    return (left + right - width) / 2;
}

namespace {

void drawWord(QPainter &painter, const QRect &rect, const QString &word)
{
    const QFontMetrics metrics(painter.font());
    const int left = rect.x(), top = rect.y(), right = rect.x() + rect.width(), bottom = rect.y() + rect.height();
    const int x = wordLeft(word, metrics.horizontalAdvance(word), left, right);
    const int y = (top + bottom - metrics.height()) / 2;
    painter.save();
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
    const QByteArray &word = grid.cell(cell.x(), cell.y());
    if (!word.isEmpty())
        drawWord(painter, rect, fromCp1251(word));
    drawFrame(painter, rect, grid, cell, current);
    painter.restore();
}
