// The word grid of the vocabulary window as a table model, with the rules
// that keep it in the shape a region is written from: every row a run of
// single words from column 0, the key word first, and an empty last row.
#pragma once

#include "vocabulary/region.h"

#include <QAbstractTableModel>
#include <QPoint>

class QFont;
class QPainter;

// A cell address: x is the column, y the row.
using Cell = QPoint;

class WordGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit WordGridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // CP1251 text of a cell; empty outside the grid.
    QByteArray cell(int column, int row) const;
    // Stores the first word of `text` (a cell never holds a space).
    void setCell(int column, int row, const QByteArray &text);

    // One row per word line of a region (its words split at runs of spaces),
    // then one empty row; at least `columns` columns and room for the
    // longest row.
    void load(const Lines &wordLines, int columns);
    // One line per row whose key word is not empty: its words up to the
    // first empty cell, joined by single spaces.
    Lines wordLines() const;

    // If the cell is empty, close it up: a template's gap moves the words
    // right of it one cell left; an empty key word removes its whole row
    // (the rows below move up, the row count stays).
    void compactCell(int column, int row);
    // A word can only be entered directly right of another word.
    bool mayEnter(int column, int row) const;
    // The cell Tab (forward) or Shift+Tab moves to from `cell`: the next one
    // to the right, or the first of the next row; (-1, -1) past either end.
    Cell tabNeighbour(Cell cell, bool forward) const;
    // The typing rule for `typed` stored into a cell: one word per cell, the
    // grid grows when its last column or row gets a word, and a cell right
    // of an empty one stays empty.
    void typeText(int column, int row, const QByteArray &typed);
    // From `column` on, each cell takes its right neighbour's text, up to the
    // first cell whose right neighbour is empty, which is emptied.
    void closeGap(int column, int row);
    // The first row holding a cell equal to `text` regardless of letter
    // case; the last row for empty text; -1 when none.
    int findRow(const QString &text) const;
    // Drop of the source cell's word (or row, with Ctrl from column 0) onto
    // the target cell; the typing rule for the target is the caller's.
    void drop(Cell source, Cell target, bool ctrl);

private:
    // The cells of a row up to its last word.
    WordRow cells(int row) const;
    void setCells(int row, WordRow cells);
    void addColumns(int count);
    void addRow();
    void removeRowKeepingCount(int row);
    void rowChanged(int row);
    void rowsChanged(int first);
    void swapRows(int a, int b);
    void appendRowToRow(int source, int target);
    void moveWordToNewRow(Cell source, int target);

    // Each row is its cells joined by single spaces up to its last word, so
    // an empty cell inside it shows as two spaces, and a row loaded from a
    // tidy word line is that very line.
    Lines rows_;
    int columns_ = 20;
};

// Draws one cell of the grid into `rect` (the cell without its grid line):
// white ground, the word placed by its "*", and a 2-pixel frame that is red
// for the current cell or, when a key word is current, around its row.
void drawWordCell(QPainter &painter, const QRect &rect, const WordGridModel &grid, Cell cell, Cell current,
                  const QFont &font);
// Left edge of a word `width` pixels wide in a cell from left to right.
int wordLeft(const QString &word, int width, int left, int right);
