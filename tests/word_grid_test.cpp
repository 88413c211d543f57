/*
 * Tests a grid that holds one word per cell, with a key word in column 0 and its templates to the
 * right, first as a Qt model and then as painted pixels. The model tests load a grid from text,
 * make a change and compare the whole grid written back as text, so a case reads as before and
 * after. The drawing tests paint a single cell into an image and look for dark pixels, the word,
 * and red ones, the frame. They create a QGuiApplication first, because Qt needs one for fonts.
 */
#include "vocabulary/word_grid.h"

#include "shell/text.h"

#include <QAbstractItemModelTester>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include "tests/test_app.h"

#include <gtest/gtest.h>

namespace
{

// The cells hold CP1251 bytes while the literals here are UTF-8, so Cyrillic text has to pass
// through this before it is loaded or compared.
QByteArray cp(const char *utf8)
{
    return QByteArray::fromStdString(toCp1251(QString::fromUtf8(utf8)));
}

// Grid rows written as text: rows separated by "|", cells by ","; loaded
// as word lines, cells then set one by one so that gaps can be made.
void loadRows(WordGridModel &grid, const char *utf8, int columns)
{
    // Splitting an empty text would still give one empty piece, and so one row too many; an empty
    // text must give no rows.
    const QList<QByteArray> rows = *utf8 ? cp(utf8).split('|') : QList<QByteArray>();
    // Loads as many empty lines as there are rows, which creates the rows for setCell to fill. A
    // gap as in "a,,c" could not come from a word line, since those are split at runs of spaces.
    grid.load(Lines(rows.size()), columns);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QList<QByteArray> cells = rows[r].split(',');
        for (qsizetype c = 0; c < cells.size(); ++c)
            grid.setCell(int(c), int(r), cells[c]);
    }
}

// The whole grid as text in the same form; cells up to each row's last word.
std::string gridText(const WordGridModel &grid)
{
    QStringList rows;
    for (int r = 0; r < grid.rowCount(); ++r) {
        // Stays -1 for an empty row, which then becomes an empty piece of text. As the grid keeps
        // an empty last row, "a|b" reads back as "a|b|".
        int last = -1;
        for (int c = 0; c < grid.columnCount(); ++c)
            if (!grid.cell(c, r).isEmpty())
                last = c;
        QStringList cells;
        for (int c = 0; c <= last; ++c)
            cells << fromCp1251(grid.cell(c, r));
        rows << cells.join(QLatin1Char(','));
    }
    return rows.join(QLatin1Char('|')).toStdString();
}

class Grid : public ::testing::Test
{
protected:
    void load(const char *rows, int columns = 50) { loadRows(grid, rows, columns); }
    WordGridModel grid;
    // Declared after the grid so that it is destroyed first. It watches the model throughout each
    // test and, being Fatal, aborts the program when the model breaks Qt's rules, for instance by
    // changing its rows without announcing it.
    QAbstractItemModelTester tester{&grid, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(Grid, LoadGivesOneRowPerWordLineAndAnEmptyLastRow)
{
    load("iron,железн*|take");
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.columnCount(), 50);
    EXPECT_EQ(gridText(grid), "iron,железн*|take|");
    // index takes the row first, while cell, setCell and the other grid calls take the column
    // first.
    EXPECT_EQ(grid.data(grid.index(0, 1)).toString(), QStringLiteral("железн*"));

    // A second load replaces the grid, leaving just the empty last row.
    load("");
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(gridText(grid), "");
}

// Only spaces separate words, so "a\tb" remains one cell. wordLines writes single spaces and drops
// the blank line, which is why four lines come back as three.
TEST_F(Grid, WordLinesLoadSplitAtRunsOfSpaces)
{
    grid.load({cp("  iron   железн*  "), "a\tb c", "   ", "x"}, 50);
    EXPECT_EQ(gridText(grid), "iron,железн*|a\tb,c||x|");
    EXPECT_EQ(grid.wordLines(), (Lines{cp("iron железн*"), "a\tb c", "x"}));
}

// The column count passed to load is a minimum: 60 words with a minimum of 50 give 60 columns, and
// 60 words joined by single spaces have 59 spaces.
TEST_F(Grid, ALongRowWidensTheGrid)
{
    grid.load({QByteArray("w ").repeated(60).trimmed()}, 50);
    EXPECT_EQ(grid.columnCount(), 60);
    EXPECT_EQ(grid.wordLines()[0].count(' '), 59);
}

// The first empty cell ends a line, so "железн*" after the gap is not written, and a row whose key
// word is empty gives no line at all.
TEST_F(Grid, WordLinesStopAtTheFirstGapAndSkipRowsWithoutKeyWord)
{
    load("iron,,железн*|,orphan|a\tb,c");
    EXPECT_EQ(grid.wordLines(), (Lines{"iron", "a\tb c"}));
}

struct CompactCase {
    const char *name, *rows;
    int column, row;
    const char *after;
};

// GoogleTest finds this function by the type of its argument and prints the case by name;
// otherwise it would dump the bytes of the struct.
void PrintTo(const CompactCase &c, std::ostream *os)
{
    *os << c.name;
}

class Compact : public Grid, public ::testing::WithParamInterface<CompactCase>
{
};

// An empty template cell is closed by moving the words to its right one column left. With an empty
// key word the whole row goes and an empty one is added at the end: ",b,c|x|y" has four rows with
// the empty last one, and "x|y||" still has four.
TEST_P(Compact, ClosesUpAnEmptyCell)
{
    load(GetParam().rows);
    const int rowsBefore = grid.rowCount();
    grid.compactCell(GetParam().column, GetParam().row);
    EXPECT_EQ(gridText(grid), GetParam().after);
    EXPECT_EQ(grid.rowCount(), rowsBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, Compact,
                         ::testing::Values(CompactCase{"TemplateGap", "a,,c,d|x", 1, 0, "a,c,d|x|"},
                                           CompactCase{"EmptyKeyWordRemovesRow", ",b,c|x|y", 0, 0, "x|y||"},
                                           CompactCase{"FullCellStays", "a,b|x", 1, 0, "a,b|x|"},
                                           CompactCase{"EmptyLastRowStays", "a", 0, 1, "a|"},
                                           CompactCase{"CellAfterTheLastWord", "a,b", 2, 0, "a,b|"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A cell may be entered when it is in column 0 or has a word to its left. Row 0 holds two words,
// so column 2 is open and column 3 is not; in the empty row 1 only the key word is.
TEST_F(Grid, AWordCanOnlyBeEnteredRightOfAnotherWord)
{
    load("iron,железн*");
    EXPECT_TRUE(grid.mayEnter(0, 1));
    EXPECT_TRUE(grid.mayEnter(1, 0));
    EXPECT_TRUE(grid.mayEnter(2, 0));
    EXPECT_FALSE(grid.mayEnter(3, 0));
    EXPECT_FALSE(grid.mayEnter(1, 1));
}

TEST_F(Grid, TabGoesToTheNextCellInReadingOrderAndStopsAtTheEnds)
{
    load("a,b|c", 3); // three rows of three cells: a b _, c _ _, _ _ _
    // Empty cells count as stops too: Tab from the empty cell {2, 0} wraps to {0, 1}, and
    // Shift+Tab goes back the same way. {-1, -1} stands for no cell, both as the answer at either
    // end and as a starting point.
    const struct {
        Cell from;
        bool forward;
        Cell to;
    } steps[] = {
        {{0, 0}, true, {1, 0}},  {{2, 0}, true, {0, 1}},    {{2, 2}, true, {-1, -1}},   {{1, 1}, false, {0, 1}},
        {{0, 1}, false, {2, 0}}, {{0, 0}, false, {-1, -1}}, {{-1, -1}, true, {-1, -1}},
    };
    for (const auto &step : steps)
        EXPECT_EQ(grid.tabNeighbour(step.from, step.forward), step.to)
            << step.from.x() << "," << step.from.y() << (step.forward ? " Tab" : " Shift+Tab");
}

struct TypeCase {
    const char *name, *rows;
    int column, row;
    const char *typed, *after;
    // The size after typing; rowCount includes the empty last row.
    int rowCount, columnCount;
};

void PrintTo(const TypeCase &c, std::ostream *os)
{
    *os << c.name;
}

class Typing : public Grid, public ::testing::WithParamInterface<TypeCase>
{
};

// Leading spaces are skipped and the text up to the next space is kept. Typing into the last row
// or column makes the grid grow, so an empty one follows: with three columns, a word in column 2
// leads to four.
TEST_P(Typing, KeepsOneWordPerCell)
{
    load(GetParam().rows, 3);
    grid.typeText(GetParam().column, GetParam().row, cp(GetParam().typed));
    EXPECT_EQ(gridText(grid), GetParam().after);
    EXPECT_EQ(grid.rowCount(), GetParam().rowCount);
    EXPECT_EQ(grid.columnCount(), GetParam().columnCount);
}

// In the last case column 1 is empty, so the word typed in column 2 is not kept, yet the column
// count still goes to 4.
INSTANTIATE_TEST_SUITE_P(Cases, Typing,
                         ::testing::Values(TypeCase{"PastedPhraseKeepsItsFirstWord", "a", 0, 1, "iron железн*",
                                                    "a|iron|", 3, 3},
                                           TypeCase{"LeadingSpacesSkipped", "a", 1, 0, "  x y", "a,x|", 2, 3},
                                           TypeCase{"OnlySpacesEmptiesTheCell", "a,b", 1, 0, "   ", "a|", 2, 3},
                                           TypeCase{"LastColumnAddsAColumn", "a,b", 2, 0, "c", "a,b,c|", 2, 4},
                                           TypeCase{"LastRowAddsARow", "a", 0, 1, "b", "a|b|", 3, 3},
                                           TypeCase{"EmptyTextAddsNothing", "a,b", 1, 0, "", "a|", 2, 3},
                                           TypeCase{"RightOfAnEmptyCellStaysEmpty", "a", 2, 0, "x", "a|", 2, 4}),
                         [](const auto &info) { return std::string(info.param.name); });

// The star is part of the word, so "смотр" does not find "смотр*". An empty search finds row 2,
// the empty last row, and -1 means that nothing was found.
TEST_F(Grid, SearchIgnoresLetterCaseAndMatchesWholeWords)
{
    load("look,смотр*|iron,железн*");
    EXPECT_EQ(grid.findRow(QStringLiteral("Iron")), 1);
    EXPECT_EQ(grid.findRow(QStringLiteral("ЖЕЛЕЗН*")), 1);
    EXPECT_EQ(grid.findRow(QStringLiteral("смотр*")), 0);
    EXPECT_EQ(grid.findRow(QStringLiteral("смотр")), -1);
    EXPECT_EQ(grid.findRow(QStringLiteral("ir")), -1);
    EXPECT_EQ(grid.findRow(QString()), 2);
}

struct DropCase {
    const char *name, *rows;
    Cell source, target;
    bool ctrl;
    const char *after;
};

void PrintTo(const DropCase &c, std::ostream *os)
{
    *os << c.name;
}

class Drop : public Grid, public ::testing::WithParamInterface<DropCase>
{
};

// Without Ctrl a word moves to an empty cell or trades places with another word. With Ctrl a key
// word carries its whole row, which is swapped when dropped on a key word and appended when
// dropped further right. Any other word dropped with Ctrl becomes a new row before the target: in
// "a,b|c|d|e", b dropped on row 2 leaves row 0 and lands before d.
TEST_P(Drop, MovesWordsAndRows)
{
    load(GetParam().rows);
    grid.drop(GetParam().source, GetParam().target, GetParam().ctrl);
    EXPECT_EQ(gridText(grid), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Drop,
    ::testing::Values(DropCase{"WordOntoEmptyCellClosesItsOldGap", "a,b,c|x,y", {1, 0}, {2, 1}, false, "a,c|x,y,b|"},
                      DropCase{"WordOntoWordSwaps", "a,b|x,y", {1, 0}, {1, 1}, false, "a,y|x,b|"},
                      DropCase{"KeyWordOntoWordSwaps", "a,b|x,y", {0, 0}, {1, 1}, false, "y,b|x,a|"},
                      DropCase{"CtrlRowOntoRowSwapsRows", "a,b|x|y,z", {0, 0}, {0, 2}, true, "y,z|x|a,b|"},
                      DropCase{"CtrlRowOntoWordAppendsAndRemovesIt", "a,b|x,y|q", {0, 0}, {2, 1}, true, "x,y,a,b|q||"},
                      DropCase{"CtrlRowOntoEarlierRow", "x|q|a,b", {0, 2}, {1, 0}, true, "x,a,b|q||"},
                      DropCase{"CtrlRowOntoItsOwnRowIsLeftAlone", "a,b,c|x", {0, 0}, {2, 0}, true, "a,b,c|x|"},
                      DropCase{"CtrlWordMakesANewRowBeforeTheTarget", "a,b|c|d|e", {1, 0}, {0, 2}, true, "a|c|b|d|e|"},
                      DropCase{"CtrlWordFromALaterRow", "a|c,d,e", {1, 1}, {1, 0}, true, "d|a|c,e|"},
                      DropCase{"CtrlWordOntoItsOwnRow", "a,b,c", {1, 0}, {2, 0}, true, "b|a,c|"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Grid, ChangesAreSignalled)
{
    load("a,b|x");
    // The spies are attached after the load, so they count just the signals of the changes below.
    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&grid, &QAbstractItemModel::rowsInserted);
    grid.setCell(1, 1, "y");
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), grid.index(1, 1));
    grid.setCell(1, 1, "y");
    EXPECT_EQ(changed.size(), 1) << "an unchanged text is no change";
    // The second word is cut off and does not spill into the next column.
    grid.setCell(2, 1, "z w");
    EXPECT_EQ(grid.cell(2, 1), QByteArray("z")) << "a cell holds one word";
    EXPECT_EQ(grid.cell(3, 1), QByteArray());
    // Dragging b with Ctrl makes it a row of its own before row 0, which must be announced as one
    // insertion.
    grid.drop({1, 0}, {0, 0}, true);
    EXPECT_EQ(inserted.size(), 1);
    // Qt's editing interface passes a QString, which the model has to store as CP1251 bytes.
    EXPECT_EQ(grid.setData(grid.index(0, 0), QStringLiteral("пить")), true);
    EXPECT_EQ(grid.cell(0, 0), cp("пить"));
}

// Lies away from the borders of the 120 by 40 image, so that paint outside the cell can be seen as
// well.
const QRect CellRect(20, 10, 80, 16);

QFont gridFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    // A size in pixels does not depend on the screen resolution. If the font is missing Qt
    // substitutes another, which still works because expected and painted text both use this
    // function.
    font.setPixelSize(11);
    return font;
}

QImage render(const WordGridModel &grid, Cell cell, Cell current)
{
    QImage image(120, 40, QImage::Format_RGB32);
    // This gray counts neither as dark nor as red, so whatever the two tests of a pixel find was
    // painted by drawWordCell.
    image.fill(Qt::gray);
    QPainter painter(&image);
    drawWordCell(painter, CellRect, grid, cell, current, gridFont());
    return image;
}

bool isDark(QRgb pixel)
{
    // Requiring all three channels to be low keeps the red frame out of the ink.
    return qRed(pixel) < 128 && qGreen(pixel) < 128 && qBlue(pixel) < 128;
}

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// Bounding box of the dark (text) pixels.
QRect ink(const QImage &image)
{
    // Starts as a null rectangle, which takes on the first one united with it; an image without
    // dark pixels therefore gives an empty box.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isDark(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Where the ink of `word` lies relative to a drawText origin at (0, top of line).
QRect inkOffset(const QString &word, bool bold)
{
    QFont font = gridFont();
    font.setBold(bold);
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText expects the baseline, so the ascent is added to the top of the line. The margin of
    // 50 and 10 leaves room for ink that reaches left of or above the origin and is subtracted
    // again at the end.
    painter.drawText(50, 10 + QFontMetrics(font).ascent(), word);
    painter.end();
    return ink(image).translated(-50, -10);
}

struct PlaceCase {
    const char *name, *word;
    int column;
    char anchor; // 'l' 5 pixels from the left, 'r' from the right, 'c' centred
};

void PrintTo(const PlaceCase &c, std::ostream *os)
{
    *os << c.name;
}

class Placing : public Grid, public ::testing::WithParamInterface<PlaceCase>
{
};

// A glyph's ink does not begin exactly at the drawing origin, so the test compares ink boxes: the
// one painted in the cell and that of the same word drawn alone, shifted to the expected origin.
TEST_P(Placing, WordStandsWhereItsStarsSay)
{
    testApplication<QGuiApplication>();
    // A word in column 1 needs a key word to its left, hence the k; only the tested cell is
    // painted.
    load(GetParam().column == 0 ? "x" : "k,x");
    grid.setCell(GetParam().column, 0, cp(GetParam().word));
    const QString word = QString::fromUtf8(GetParam().word);
    QFont font = gridFont();
    font.setBold(GetParam().column == 0);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(word);
    const int left = CellRect.x(), right = CellRect.x() + CellRect.width();
    // The cell spans 20 to 100. A word 30 pixels wide starts at 25 for 'l', at 65 for 'r' and at
    // 45 when centred.
    const int x = GetParam().anchor == 'l'   ? left + 5
                  : GetParam().anchor == 'r' ? right - width - 5
                                             : (left + right - width) / 2;
    const int y = (CellRect.y() + CellRect.y() + CellRect.height() - metrics.height()) / 2;

    const QImage image = render(grid, {GetParam().column, 0}, {5, 3});
    EXPECT_EQ(ink(image), inkOffset(word, GetParam().column == 0).translated(x, y));
    EXPECT_FALSE(ink(image).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Placing,
                         ::testing::Values(PlaceCase{"LeadingStar", "*железн", 1, 'l'},
                                           PlaceCase{"TrailingStar", "железн*", 1, 'r'},
                                           PlaceCase{"BothStars", "*железн*", 1, 'c'},
                                           PlaceCase{"PlainWord", "iron", 1, 'c'}, PlaceCase{"StarAlone", "*", 1, 'c'},
                                           PlaceCase{"KeyWordBold", "iron", 0, 'c'}),
                         [](const auto &info) { return std::string(info.param.name); });

// Both cells hold the same word, so the wider ink can only come from the bold font.
TEST_F(Grid, KeyWordsAreBold)
{
    testApplication<QGuiApplication>();
    load("iron,iron");
    const QRect plain = ink(render(grid, {1, 0}, {5, 3})), bold = ink(render(grid, {0, 0}, {5, 3}));
    EXPECT_GT(bold.width(), plain.width());
}

// Red pixels on the frame lines: top (row top+1), bottom (row bottom), left
// and right edges, each 2 pixels wide with the line on its second pixel.
struct Edges {
    bool top, bottom, left, right;
};

// The caller passes the side lines because they differ: the frame of a single cell lies inside it
// at left + 1 and right - 1, while the box around a row runs at left - 1 and right. Each edge is
// sampled at one spot, across both pixels of its width; for a left line at 21 these are x = 20 and
// 21.
Edges redEdges(const QImage &image, int leftX, int rightX)
{
    const int top = CellRect.y(), bottom = CellRect.y() + CellRect.height(), mid = CellRect.center().x();
    const auto red2 = [&](int x0, int y0, int dx, int dy) {
        return isRed(image.pixel(x0, y0)) && isRed(image.pixel(x0 + dx, y0 + dy));
    };
    return {red2(mid, top, 0, 1), red2(mid, bottom - 1, 0, 1), red2(leftX - 1, top + 8, 1, 0),
            red2(rightX - 1, top + 8, 1, 0)};
}

// Counts over the whole image, so 0 also excludes red outside the cell.
int redCount(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += isRed(image.pixel(x, y));
    return count;
}

TEST_F(Grid, TheCurrentCellAloneIsFramedRed)
{
    testApplication<QGuiApplication>();
    load("a,b,c|x,y");
    const int left = CellRect.x(), right = CellRect.x() + CellRect.width();
    const QImage current = render(grid, {1, 0}, {1, 0});
    const Edges e = redEdges(current, left + 1, right - 1);
    EXPECT_TRUE(e.top && e.bottom && e.left && e.right);
    EXPECT_FALSE(isRed(current.pixel(left - 1, CellRect.y() + 8))) << "nothing left of the cell";
    EXPECT_FALSE(isRed(current.pixel(CellRect.center().x(), CellRect.y() + 4))) << "inside is not filled";
    EXPECT_EQ(redCount(render(grid, {0, 0}, {1, 0})), 0) << "its key word is not framed";
    EXPECT_EQ(redCount(render(grid, {1, 1}, {1, 0})), 0) << "nor is another row";
}

// The box around a row is painted piece by piece, as each cell is drawn separately. The key word
// contributes the left side, the last word the right side and both the top and bottom, while empty
// cells behind the last word stay outside. A key word alone is first and last at once and gets all
// four sides.
TEST_F(Grid, ACurrentKeyWordFramesItsWholeRow)
{
    testApplication<QGuiApplication>();
    load("a,b|x,y");
    const int left = CellRect.x(), right = CellRect.x() + CellRect.width();
    const Edges key = redEdges(render(grid, {0, 0}, {0, 0}), left - 1, right);
    EXPECT_TRUE(key.top && key.bottom && key.left);
    EXPECT_FALSE(key.right) << "the box goes on into the next word";
    const Edges last = redEdges(render(grid, {1, 0}, {0, 0}), left - 1, right);
    EXPECT_TRUE(last.top && last.bottom && last.right);
    EXPECT_FALSE(last.left);
    EXPECT_EQ(redCount(render(grid, {2, 0}, {0, 0})), 0) << "an empty cell of the row";
    EXPECT_EQ(redCount(render(grid, {1, 1}, {0, 0})), 0) << "another row";

    load("a");
    const Edges alone = redEdges(render(grid, {0, 0}, {0, 0}), left - 1, right);
    EXPECT_TRUE(alone.top && alone.bottom && alone.left && alone.right) << "a key word without templates";
}

} // namespace
