// The grid `Vocabulary`: a table view over the word grid model with its
// selection rule, typing rule, Delete, drawing and drag and drop.
#pragma once

#include "vocabulary/word_grid.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

class WordGridView;

// The height of a cell without its grid line for the cells' `font`: 16
// pixels, or more where a word of that font, bold or not, placed as the
// drawing does, would put a capital's accent or a descender under the frame.
int wordCellHeight(const QFont &font);

// Asks the view before the current cell moves; a refusal keeps it.
class GatedSelectionModel : public QItemSelectionModel
{
    Q_OBJECT
public:
    GatedSelectionModel(QAbstractItemModel *model, std::function<bool(const QModelIndex &)> gate);
    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override;
    // Moves without asking.
    void setCurrentDirectly(const QModelIndex &index);

private:
    std::function<bool(const QModelIndex &)> gate_;
};

// Draws the cells and edits one in a line edit that reports every change.
class WordCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit WordCellDelegate(WordGridView *view);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    // The cell already holds every change typed: nothing is left to write.
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
    QLineEdit *openEditor() const { return editor_; }

private:
    WordGridView *view_;
    mutable QPointer<QLineEdit> editor_;
};

class WordGridView : public QTableView
{
    Q_OBJECT
public:
    explicit WordGridView(QWidget *parent);

    WordGridModel &grid() { return grid_; }
    const WordGridModel &grid() const { return grid_; }
    Cell currentCell() const;
    void setCurrentDirectly(Cell cell);
    void endEditing();
    QLineEdit *openEditor() const { return delegate_->openEditor(); }
    const QFont &cellFont() const { return cellFont_; }

    // The selection rule for a move to `target`; false refuses it.
    bool VocabularySelectCell(const QModelIndex &target);
    void VocabularySetEditText(int column, int row, const QString &text);
    void VocabularyKeyDown(int key);
    // Empties the current cell and closes it up (Delete, "Удалить").
    void deleteCurrentCell();
    // Ends editing and closes up the current cell as leaving it would, so
    // that no word stands after a gap when the grid is searched or written.
    void finishCurrentCell();
    // The search's move: `row`'s key word becomes current directly, then
    // its row is closed up and shown.
    void showFoundRow(int row);

    void VocabularyMouseDown(const QPoint &at);
    void VocabularyMouseMove(const QPoint &at);
    void VocabularyMouseUp();
    void VocabularyStartDrag();
    // False refuses the drag at `at` (viewport pixels).
    bool VocabularyDragOver(const QPoint &at, const QObject *source, bool ctrl);
    void VocabularyDragDrop(bool ctrl);
    // CP1251 key word of the row the current drag started from.
    std::string DraggedKeyWord() const;
    bool armed() const { return armed_; }
    Cell dragSource() const { return dragSource_; }
    bool ctrlMode() const { return ctrlMode_; }
    // What runs the drag once it has started (the platform's drag loop).
    void setDragRunner(std::function<void()> run) { runDrag_ = std::move(run); }

signals:
    // An edit was made (enables Accept).
    void edited();
    // The key word of the row moved into, for the search box.
    void keyWordEntered(const QString &word);

protected:
    // An editor's focus-out asks later for a commit and close; when the grid
    // has closed that editor meanwhile, the late request is ignored.
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    // Tab and Shift+Tab walk the cells while the selection rule lets them,
    // then leave the grid for the next or previous control.
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // An emptied current cell closes up: its row's later words move left,
    // or an emptied key word takes its row away.
    void closeUpCurrentCell();
    // Moves to the Tab neighbour of the current cell, asking the selection
    // rule; false when there is none or the rule refuses.
    bool tabToNeighbour(bool forward);
    void runPlatformDrag();

    WordGridModel grid_;
    WordCellDelegate *delegate_;
    GatedSelectionModel *selection_;
    QFont cellFont_;
    QPoint pressPoint_;
    bool armed_ = false;
    Cell dragSource_{-1, -1};
    bool ctrlMode_ = false;
    std::function<void()> runDrag_;
};
