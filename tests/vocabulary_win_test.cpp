/*
 * Drives the vocabulary window by keys, mouse events and direct calls, then checks the word grid,
 * the Lua file on disk and the console commands issued by a write. A typical test writes a CP1251
 * file into the builder's folder, loads it through a tab change, edits the grid and writes it back
 * by Accept or the popup menu. Error texts are gathered in one list per test, so a refused load or
 * write shows as a count. Parameterised fixtures reuse the same base for faulty files, gaps and
 * tab switches. Drag tests replace the drag loop and must call start, over and drop in that order.
 */
#include "tests/builder_fixture.h"
#include "tests/test_app.h"

#include "objects/items_tree.h"
#include "shell/text.h"
#include "vocabulary/vocabulary.h"
#include "vocabulary/word_grid_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace
{

// The first and last lines inside the markers are Lua code that a write has to keep; only the two
// lines between them are word rows. The script counts its own runs, and check copies that count,
// so runs = 1 and checked = 1 after a write prove one execution followed by one check.
const char *const TestVerbs = "-- test verbs\n"
                              "runs = (runs or 0) + 1\n"
                              "-- vocabulary\n"
                              "verbs_text = [[\n"
                              "look осмотр* смотр*\n"
                              "take взя*\n"
                              "]]\n"
                              "-- /vocabulary\n"
                              "verbs = {check = function (self) checked = runs end}\n";

// Works on the window owned by the builder, with accessors down to the grid's model. Tests can
// therefore act as a user would, or set a cell in the model directly when the editor's own rules
// would get in the way.
class VocabularyWinTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        // Must follow the base SetUp, since win() dereferences the builder's window. From here on
        // error texts are appended to boxes.
        win().setErrorBox([this](const QString &text) { boxes.push_back(text); });
    }

    TVocabularyWin &win() { return *b().vocabulary; }
    WordGridView &view() { return *win().Vocabulary; }
    WordGridModel &grid() { return view().grid(); }

    // Replaces the whole file. It is opened without text mode, so a \n in the source stays a lone
    // LF on disk; this lets tests tell an untouched file from a written one, which has CR LF.
    void writeFile(const char *name, const char *utf8)
    {
        QFile file(inFolder(QString::fromLatin1(name)));
        // A fatal assertion leaves only this helper: the calling test is marked failed but goes
        // on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(toCp1251(QString::fromUtf8(utf8))));
    }
    QByteArray readFile(const char *name)
    {
        QFile file(inFolder(QString::fromLatin1(name)));
        // The marker text keeps a missing file apart from an empty one, so comparing the content
        // before and after also shows that no file was created.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Gives expected file content in the encoding used on disk. Line ends are not changed, so the
    // caller spells out LF or CR LF.
    static QByteArray cp(const char *utf8) { return QByteArray::fromStdString(toCp1251(QString::fromUtf8(utf8))); }

    // Loads `text` as the verbs file into tab 0.
    void loadVerbs(const char *text = TestVerbs)
    {
        writeFile("verbs.lua", text);
        // Selecting a tab that is already current emits no signal, so the handler is called
        // directly to force a fresh load of the file just written.
        win().VocabularyTab->setCurrentIndex(0);
        win().VocabularyTabChange();
    }

    // Rows separated by "|", cells by ",", each row up to its last word.
    std::string gridText()
    {
        // Gaps inside a row are kept and empty cells after its last word are dropped. A row
        // "look", empty, "x" followed by the empty last row gives "look,,x|": the trailing bar
        // stands for that last row. A grid of one empty row gives an empty string.
        QStringList rows;
        for (int r = 0; r < grid().rowCount(); ++r) {
            QStringList cells;
            int last = -1;
            for (int c = 0; c < grid().columnCount(); ++c)
                if (!grid().cell(c, r).isEmpty())
                    last = c;
            for (int c = 0; c <= last; ++c)
                cells << fromCp1251(grid().cell(c, r));
            rows << cells.join(QLatin1Char(','));
        }
        return rows.join(QLatin1Char('|')).toStdString();
    }

    // The helpers take the column first, as Cell does, while the model's index takes the row
    // first. The point is in viewport coordinates, which is why clicks are sent to the viewport
    // and not to the view.
    QPoint centre(int column, int row) { return view().visualRect(grid().index(row, column)).center(); }
    void click(int column, int row)
    {
        QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, centre(column, row));
    }
    // Sends each character to the focused widget, as a typist would.
    void type(const QString &text)
    {
        // The focus widget is looked up again for each character, because the first one typed into
        // a grid cell opens an editor that takes the rest. The text carries the character and the
        // key code stays unknown, which lets Cyrillic letters through.
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    }
    Cell current() { return view().currentCell(); }

    // Texts pile up through a test, so later counts include earlier errors unless the test clears
    // the list.
    std::vector<QString> boxes;
};

// Expected values come from the fixture's own verbs file, read by the same region functions, so
// the test does not depend on which words it holds. The extra row is the empty one kept at the end
// for new words.
TEST_F(VocabularyWinTest, StartShowsTheVerbsWithRowZeroSelected)
{
    Lines lines;
    ASSERT_TRUE(readFileLines(inFolder(QStringLiteral("verbs.lua")), &lines));
    const RegionRead region = readRegion(lines);
    ASSERT_FALSE(region.wordLines.isEmpty());
    const QByteArray firstKeyWord = splitWords(region.wordLines[0]).value(0);
    EXPECT_EQ(win().tabIndex(), 0);
    EXPECT_EQ(grid().rowCount(), region.wordLines.size() + 1);
    EXPECT_EQ(grid().columnCount(), 50);
    EXPECT_EQ(grid().cell(0, 0), firstKeyWord);
    EXPECT_EQ(current(), Cell(0, 0));
    EXPECT_EQ(win().Search->text(), fromCp1251(firstKeyWord));
    EXPECT_FALSE(win().Accept->isEnabled());
    EXPECT_EQ(win().Accept->text(), QStringLiteral("Применить"));
    EXPECT_EQ(win().windowTitle(), QStringLiteral("Словарь"));
    EXPECT_EQ(view().objectName(), QStringLiteral("Vocabulary"));
}

TEST_F(VocabularyWinTest, TypedWordsAreWrittenAroundTheRegionAndTheFileRunsAgain)
{
    loadVerbs();
    EXPECT_EQ(gridText(), "look,осмотр*,смотр*|take,взя*|");
    // Row 2 is the empty last row. Typing there turns it into a word row and a new empty one
    // follows, which is the trailing bar in the next grid text.
    click(0, 2);
    type(QStringLiteral("пить"));
    key(Qt::Key_Tab);
    type(QStringLiteral("пей"));
    key(Qt::Key_Return);
    EXPECT_EQ(gridText(), "look,осмотр*,смотр*|take,взя*|пить,пей|");
    EXPECT_TRUE(win().Accept->isEnabled());

    // Set after the load, so that only commands caused by the write are counted.
    markConsole();
    QTest::mouseClick(win().Accept, Qt::LeftButton);
    // The file was created with LF ends and comes back with CR LF on all its lines, including
    // those outside the region.
    EXPECT_EQ(readFile("verbs.lua"),
              cp("-- test verbs\r\nruns = (runs or 0) + 1\r\n-- vocabulary\r\nverbs_text = [[\r\n"
                 "look осмотр* смотр*\r\ntake взя*\r\nпить пей\r\n]]\r\n-- /vocabulary\r\n"
                 "verbs = {check = function (self) checked = runs end}\r\n"));
    EXPECT_EQ(commandsSinceMark(),
              (std::vector<QString>{QStringLiteral("dofile 'verbs.lua'"), QStringLiteral("verbs:check()")}));
    // One run means that loading the tab only read the file as text; the script was executed by
    // the write alone.
    EXPECT_EQ(luaText(QStringLiteral("runs")), QStringLiteral("1"));
    EXPECT_EQ(luaText(QStringLiteral("checked")), QStringLiteral("1"));
    EXPECT_TRUE(win().Accept->isEnabled()) << "writing leaves Accept as it was";
    EXPECT_TRUE(boxes.empty());
}

// A write reads the file again and replaces only the word lines between the region's first and
// last inner lines. Here the file changed after the load: "new code", H and F come from the disk,
// "old" gives way to the grid's two rows, and the empty lines at the end of the file are dropped.
TEST_F(VocabularyWinTest, ChangesOutsideTheRegionSinceTheLoadSurviveAWrite)
{
    loadVerbs();
    writeFile("verbs.lua", "new code\n-- vocabulary\nH\nold\nF\n-- /vocabulary\n\n\n\n");
    win().N3Click();
    EXPECT_EQ(readFile("verbs.lua"), cp("new code\r\n-- vocabulary\r\nH\r\nlook осмотр* смотр*\r\ntake взя*\r\n"
                                        "F\r\n-- /vocabulary\r\n"));
}

TEST_F(VocabularyWinTest, PopupApplyWritesEvenWithAcceptDisabled)
{
    // A fresh load leaves Accept disabled, so a write that succeeds here shows that the popup does
    // not depend on the button's state.
    loadVerbs();
    ASSERT_FALSE(win().Accept->isEnabled());
    markConsole();
    win().N3->trigger();
    EXPECT_EQ(commandsSinceMark().size(), 2u);
    EXPECT_EQ(luaText(QStringLiteral("runs")), QStringLiteral("1"));
    EXPECT_EQ(win().PopupMenu->actions().size(), 3);
    EXPECT_EQ(win().PopupMenu->actions()[0]->text(), QStringLiteral("Удалить"));
    EXPECT_TRUE(win().PopupMenu->actions()[1]->isSeparator());
}

TEST_F(VocabularyWinTest, ChangingTabsDropsUnwrittenEdits)
{
    writeFile("nouns.lua", "-- vocabulary\nH\niron железн*\nF\n-- /vocabulary\n");
    writeFile("prepositions.lua", "-- vocabulary\nH\nна\nF\n-- /vocabulary\n");
    win().VocabularyTab->setCurrentIndex(1);
    EXPECT_EQ(gridText(), "iron,железн*|");
    // Column 2 is the empty cell right of the row's two words, the furthest one that may be
    // entered.
    click(2, 0);
    type(QStringLiteral("x"));
    key(Qt::Key_Return);
    ASSERT_TRUE(win().Accept->isEnabled());
    win().VocabularyTab->setCurrentIndex(2);
    EXPECT_EQ(gridText(), "на|");
    EXPECT_FALSE(win().Accept->isEnabled());
    win().VocabularyTab->setCurrentIndex(1);
    EXPECT_EQ(gridText(), "iron,железн*|");
    EXPECT_EQ(win().tabIndex(), 1);
    // The LF ends are still there. A write would have turned them into CR LF, so this also rules
    // out a rewrite with the same words.
    EXPECT_EQ(readFile("nouns.lua"), cp("-- vocabulary\nH\niron железн*\nF\n-- /vocabulary\n"));
}

// Loading a file without the markers is no error and gives one empty row, but writing needs a
// place for the words. The write therefore reports the missing marker, leaves the bytes alone and
// runs nothing.
TEST_F(VocabularyWinTest, AFileWithoutRegionIsNeverRewritten)
{
    const char *noRegion = "a = 1\n\n";
    loadVerbs(noRegion);
    EXPECT_EQ(gridText(), "");
    EXPECT_TRUE(boxes.empty());
    grid().setCell(0, 0, "word");
    markConsole();
    win().AcceptClick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("\"-- vocabulary\""))) << boxes[0].toStdString();
    EXPECT_EQ(readFile("verbs.lua"), QByteArray(noRegion));
    EXPECT_TRUE(commandsSinceMark().empty());
}

// A word holding "[[" or "]]" would nest or end the long bracket around the
// word lines: the file is not written, and the author is told which word.
TEST_F(VocabularyWinTest, AWordWithDoubleBracketsIsNotWritten)
{
    for (const char *word : {"]]", "на[["}) {
        loadVerbs();
        const QByteArray before = readFile("verbs.lua");
        // Set through the model, so the word reaches the write whatever the cell editor would make
        // of it. Cell (1, 1) held "взя*", an ordinary word in the middle of the region.
        grid().setCell(1, 1, cp(word));
        boxes.clear();
        markConsole();
        win().AcceptClick();
        ASSERT_EQ(boxes.size(), 1u) << word;
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Слово «%1» не записано").arg(QString::fromUtf8(word))))
            << boxes[0].toStdString();
        EXPECT_EQ(readFile("verbs.lua"), before) << word;
        EXPECT_TRUE(commandsSinceMark().empty()) << word;
    }
}

// One broken state of the verbs file. A write must fail in each of them, while loadFails tells
// whether loading the same file reports an error too: an empty file merely lacks a region, but a
// missing or unclosed one is an error at load.
struct FaultCase {
    const char *name;
    const char *file; // nullptr: no file at all
    bool loadFails;
};

// Found by googletest through argument-dependent lookup, so a failing case is shown by its name
// and not as raw bytes.
void PrintTo(const FaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class VocabularyFaults : public VocabularyWinTest, public ::testing::WithParamInterface<FaultCase>
{
};

// Loads a good file, breaks it on disk and then tries to write, so the fault is met only when the
// write reads the file again. The grid has to survive the refusal, or the user's words would be
// lost. The second half loads the same broken file.
TEST_P(VocabularyFaults, NothingIsWrittenOrRun)
{
    loadVerbs();
    if (GetParam().file)
        writeFile("verbs.lua", GetParam().file);
    else
        QFile::remove(inFolder(QStringLiteral("verbs.lua")));
    // For the missing file this is the "<missing>" marker, so the later comparison proves that the
    // refused write created nothing.
    const QByteArray before = readFile("verbs.lua");
    markConsole();
    win().AcceptClick();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(readFile("verbs.lua"), before);
    EXPECT_TRUE(commandsSinceMark().empty());
    EXPECT_EQ(gridText(), "look,осмотр*,смотр*|take,взя*|");

    boxes.clear();
    // An edit that exists only in the grid: finding "x" after the failed load shows that the rows
    // were kept as they stood and not read from anywhere again.
    grid().setCell(1, 0, "x");
    win().VocabularyTabChange();
    EXPECT_EQ(boxes.size(), GetParam().loadFails ? 1u : 0u);
    EXPECT_FALSE(win().Accept->isEnabled());
    if (!GetParam().file) {
        EXPECT_EQ(gridText(), "look,x,смотр*|take,взя*|") << "a failed load keeps the grid";
    }
}

// The last argument turns the case name into the test's suffix, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, VocabularyFaults,
                         ::testing::Values(FaultCase{"Missing", nullptr, true}, FaultCase{"Empty", "", false},
                                           FaultCase{"OnlyEmptyLines", "\n\n\n", false},
                                           FaultCase{"Unclosed", "-- vocabulary\nH\nw1\nw2\nF\n", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// With no end marker the region runs to the end of the file, and its last line, F, is still taken
// as the closing line and not as a word row. Of the four lines after the marker, two become rows.
// The one error names the marker that was not found.
TEST_F(VocabularyWinTest, AnUnclosedRegionLoadsTheRowsReadSoFar)
{
    loadVerbs("-- vocabulary\nH\nw1 a\nw2\nF\n");
    EXPECT_EQ(gridText(), "w1,a|w2|");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("-- /vocabulary")));
}

TEST_F(VocabularyWinTest, PastedPhraseKeepsItsFirstWordInCellAndEditor)
{
    loadVerbs();
    click(0, 2);
    QApplication::clipboard()->setText(QStringLiteral("iron железн*"));
    key(Qt::Key_F2);
    QLineEdit *editor = view().openEditor();
    ASSERT_TRUE(editor);
    // The clipboard holds two words, but a cell takes one. The text is cut at the space, and the
    // grid cell already has the result while the editor is still open.
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("iron"));
    EXPECT_EQ(grid().cell(0, 2), QByteArray("iron"));
    EXPECT_EQ(grid().rowCount(), 4) << "a word in the last row adds a row";
    type(QStringLiteral(" "));
    EXPECT_EQ(editor->text(), QStringLiteral("iron")) << "a typed space ends the word";
}

// Whether `word` keeps off the frame of a cell `height` pixels high (the
// frame covers its top two rows and its last), placed as the cells are drawn:
// the line centred by the font's height.
bool clearOfFrame(QFont font, bool bold, const QString &word, int height)
{
    font.setBold(bold);
    const QFontMetrics metrics(font);
    const QRect ink = metrics.tightBoundingRect(word);
    // The integer division puts the odd spare pixel below the line. With a cell of 16, a font
    // height of 13 and an ascent of 11 the baseline is 3 / 2 + 11 = 12, so ink reaching 9 pixels
    // above it starts at row 3, clear of the frame.
    const int baseline = (height - metrics.height()) / 2 + metrics.ascent();
    // The ink rectangle is relative to the baseline, so its top is negative for letters standing
    // on it. Its bottom is the last inked row, which may be height - 2 at most because row height
    // - 1 belongs to the frame.
    return baseline + ink.top() >= 2 && baseline + ink.bottom() <= height - 2;
}

// Capitals with marks above and letters with tails, as the grid shows them.
const char *const TallWords[] = {"Ёлка", "Ёкн*", "Йод", "Їжак", "щука", "Дуб", "jpg"};

// One word that touches the frame in either weight is enough to refuse the height.
bool allClearOfFrame(const QFont &font, int height)
{
    for (const char *word : TallWords)
        for (const bool bold : {false, true})
            if (!clearOfFrame(font, bold, QString::fromUtf8(word), height))
                return false;
    return true;
}

TEST_F(VocabularyWinTest, RowsAreTallEnoughForTheDotsOfACapitalYo)
{
    const int cell = view().rowHeight(0) - 1; // without the grid line
    for (const char *word : TallWords)
        for (const bool bold : {false, true})
            EXPECT_TRUE(clearOfFrame(view().cellFont(), bold, QString::fromUtf8(word), cell))
                << word << (bold ? " bold" : "") << " in a cell of " << cell;
    // Compares the empty last row with the first, since the height must not depend on whether a
    // row holds words.
    EXPECT_EQ(view().rowHeight(grid().rowCount() - 1), view().rowHeight(0)) << "every row alike";
}

// 16 pixels where the font fits them, else the least height that clears the frame.
TEST(WordCellHeight, GrowsFromSixteenOnlyAsFarAsTheFontNeeds)
{
    // This test has no fixture, and fonts need an application object before they are used.
    testApplication<QApplication>();
    const auto font = [](int pixels) {
        QFont font(QStringLiteral("MS Sans Serif"));
        font.setPixelSize(pixels);
        return font;
    };
    for (const int pixels : {5, 8, 11, 14, 20, 32}) {
        SCOPED_TRACE(pixels);
        const int height = wordCellHeight(font(pixels));
        EXPECT_GE(height, 16);
        EXPECT_TRUE(allClearOfFrame(font(pixels), height));
        if (height > 16) {
            // One more pixel of height moves the baseline down by 0 or 1, so a height that clears
            // the frame is followed only by others that do. Failure at height - 1 is therefore
            // enough to prove that no smaller height would fit.
            EXPECT_FALSE(allClearOfFrame(font(pixels), height - 1)) << "taller than needed: " << height;
        }
    }
    EXPECT_EQ(wordCellHeight(font(5)), 16) << "a font that fits keeps 16 pixels";
}

TEST_F(VocabularyWinTest, AWordInTheLastColumnAddsAColumn)
{
    // Forty-nine words fill columns 0 to 48 of 50 and leave column 49 empty. Tab from 48 may enter
    // it as the cell right of the last word, and the letter typed there makes column 50 necessary,
    // 51 in all.
    grid().load({QByteArray("w ").repeated(49).trimmed()}, 50);
    view().setCurrentDirectly({48, 0});
    view().setFocus();
    key(Qt::Key_Tab);
    ASSERT_EQ(current(), Cell(49, 0));
    type(QStringLiteral("z"));
    EXPECT_EQ(grid().columnCount(), 51);
}

// Row 0 holds words in columns 0 and 1, so column 2 may be entered and column 3 may not. The same
// rule leaves only column 0 in the empty last row, which is why the click on (1, 1) is refused as
// well.
TEST_F(VocabularyWinTest, OnlyTheCellRightOfTheLastWordMayBeEntered)
{
    loadVerbs("-- vocabulary\nH\niron железн*\nF\n-- /vocabulary\n");
    click(1, 0);
    EXPECT_EQ(current(), Cell(1, 0));
    click(2, 0);
    EXPECT_EQ(current(), Cell(2, 0));
    click(3, 0);
    EXPECT_EQ(current(), Cell(2, 0)) << "a click right of an empty cell is refused";
    key(Qt::Key_Right);
    EXPECT_EQ(current(), Cell(2, 0)) << "so is a key";
    click(1, 1);
    EXPECT_EQ(current(), Cell(2, 0));
}

// The search box changes its text when a new row is entered, and a changed text normally starts a
// search. If that happened here, "take" would pull the current cell from column 1 back to column
// 0.
TEST_F(VocabularyWinTest, EnteringARowShowsItsKeyWordInTheSearchBoxWithoutSearching)
{
    loadVerbs();
    click(1, 1);
    EXPECT_EQ(win().Search->text(), QStringLiteral("take"));
    EXPECT_EQ(current(), Cell(1, 1)) << "the search did not move to the key word";
}

TEST_F(VocabularyWinTest, EmptyingAKeyWordRemovesItsRowOnLeaving)
{
    loadVerbs();
    click(0, 0);
    key(Qt::Key_F2);
    QLineEdit *editor = view().openEditor();
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    // The row stays, with its gap, as long as the current cell is in it; only the move to another
    // row removes it.
    EXPECT_EQ(gridText(), ",осмотр*,смотр*|take,взя*|");
    click(1, 1);
    EXPECT_EQ(gridText(), "take,взя*||");
    // The removed row is made up for by an empty one at the end, so the count stays at 3 and the
    // text ends in two bars.
    EXPECT_EQ(grid().rowCount(), 3);
}

// Outside the editor, deleting a word shifts the rest of its row left, and deleting a key word
// takes the whole row away. With an editor open the same key belongs to the text: it removes the
// single letter "x" and leaves the row in place with an empty key word.
TEST_F(VocabularyWinTest, DeleteClosesGapsAndRemovesRows)
{
    loadVerbs("-- vocabulary\nH\na b c\nx y\nF\n-- /vocabulary\n");
    click(1, 0);
    key(Qt::Key_Delete);
    EXPECT_EQ(gridText(), "a,c|x,y|");
    EXPECT_EQ(current(), Cell(1, 0));
    EXPECT_TRUE(win().Accept->isEnabled());
    click(0, 0);
    win().N1->trigger();
    EXPECT_EQ(gridText(), "x,y||");
    EXPECT_EQ(current(), Cell(0, 0));

    key(Qt::Key_F2);
    ASSERT_TRUE(view().openEditor());
    QTest::keyClick(view().openEditor(), Qt::Key_Home);
    QTest::keyClick(view().openEditor(), Qt::Key_Delete);
    EXPECT_EQ(view().openEditor()->text(), QString()) << "in the editor Delete edits the text";
    EXPECT_EQ(gridText(), ",y||");
}

// A cell emptied in its editor and left by Enter stays current with its
// gap; the way out of the cell is then an apply or a search.
enum class LeaveBy { Accept, PopupApply, Search };

// One way out of an emptied cell, with the state expected after it in the grid, the selection and
// the file. The current cell is given as column, then row.
struct GapCase {
    const char *name;
    int column; // the cell emptied in row 0
    LeaveBy leave;
    const char *grid;
    Cell current;
    const char *wordLines; // the region's word lines after writing, CR LF each
};

void PrintTo(const GapCase &c, std::ostream *os)
{
    *os << c.name;
}

class VocabularyGaps : public VocabularyWinTest, public ::testing::WithParamInterface<GapCase>
{
};

// Return closes the editor without leaving the cell, so the gap is still there when the apply or
// the search begins. Both must close it first: a write would otherwise save a row with a hole, and
// a search would move on from it.
TEST_P(VocabularyGaps, AGapIsClosedBeforeTheGridIsSearchedOrWritten)
{
    const GapCase &c = GetParam();
    loadVerbs("-- vocabulary\nH\nlook осмотр* смотр* огляд* оглян* изуч*\ndrop брос*\nF\n-- /vocabulary\n");
    click(c.column, 0);
    key(Qt::Key_F2);
    ASSERT_TRUE(view().openEditor());
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Backspace);
    key(Qt::Key_Return);
    ASSERT_EQ(current(), Cell(c.column, 0));
    ASSERT_EQ(grid().cell(c.column, 0), QByteArray());

    switch (c.leave) {
    case LeaveBy::Accept:
        QTest::mouseClick(win().Accept, Qt::LeftButton);
        break;
    case LeaveBy::PopupApply:
        win().N3->trigger();
        break;
    case LeaveBy::Search:
        win().Search->setFocus();
        // Selecting the old text lets "drop" replace it; otherwise the letters would be added to
        // the key word already shown.
        win().Search->selectAll();
        type(QStringLiteral("drop"));
        win().N3Click();
        break;
    }
    EXPECT_EQ(gridText(), c.grid);
    EXPECT_EQ(current(), c.current);
    EXPECT_EQ(readFile("verbs.lua"), cp("-- vocabulary\r\nH\r\n") + cp(c.wordLines) + cp("F\r\n-- /vocabulary\r\n"));
    EXPECT_TRUE(boxes.empty());
}

// The look row with смотр* emptied, closed up; and the file's lines for it.
const char *const LookClosed = "look,осмотр*,огляд*,оглян*,изуч*|drop,брос*|";
const char *const LookClosedLines = "look осмотр* огляд* оглян* изуч*\r\ndrop брос*\r\n";

// Emptying column 2 closes the row, and an apply leaves the current cell at (2, 0), now holding
// "огляд*". A search goes to "drop" in row 1. With the key word emptied the whole row is removed
// with its remaining words, so "drop" moves up and is found in row 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, VocabularyGaps,
    ::testing::Values(GapCase{"Accept", 2, LeaveBy::Accept, LookClosed, {2, 0}, LookClosedLines},
                      GapCase{"PopupApply", 2, LeaveBy::PopupApply, LookClosed, {2, 0}, LookClosedLines},
                      GapCase{"Search", 2, LeaveBy::Search, LookClosed, {0, 1}, LookClosedLines},
                      GapCase{
                          "SearchAfterAnEmptiedKeyWord", 0, LeaveBy::Search, "drop,брос*||", {0, 0}, "drop брос*\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// The tab bar already shows prepositions while the grid still holds the nouns. A write in that
// state would put nouns into the prepositions file, so both ways of applying must be refused until
// a load of the shown tab succeeds.
TEST_F(VocabularyWinTest, AfterAFailedLoadTheGridIsNotWrittenIntoTheShownTabsFile)
{
    const char *prepositions = "-- vocabulary\nH\nна\nF\n-- /vocabulary\n";
    writeFile("nouns.lua", "-- vocabulary\nH\niron железн*\nF\n-- /vocabulary\n");
    writeFile("prepositions.lua", prepositions);
    win().VocabularyTab->setCurrentIndex(1);
    const QString file = inFolder(QStringLiteral("prepositions.lua")), away = file + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(file, away));
    win().VocabularyTab->setCurrentIndex(2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(win().tabIndex(), 2);
    EXPECT_EQ(gridText(), "iron,железн*|") << "a failed load keeps the grid";
    // The file is back before the write, so the refusal can only come from the remembered failed
    // load and not from a file that is missing.
    ASSERT_TRUE(QFile::rename(away, file));

    markConsole();
    click(2, 0);
    type(QStringLiteral("x"));
    key(Qt::Key_Return);
    ASSERT_TRUE(win().Accept->isEnabled());
    QTest::mouseClick(win().Accept, Qt::LeftButton);
    win().N3->trigger();
    EXPECT_EQ(readFile("prepositions.lua"), cp(prepositions));
    EXPECT_EQ(readFile("nouns.lua"), cp("-- vocabulary\nH\niron железн*\nF\n-- /vocabulary\n"));
    EXPECT_TRUE(commandsSinceMark().empty());
    // One text from the failed load, one from Accept and one from the popup.
    ASSERT_EQ(boxes.size(), 3u) << "each refused write is reported";
    EXPECT_TRUE(boxes[1].contains(QStringLiteral("prepositions.lua"))) << boxes[1].toStdString();

    // A successful load of the shown tab makes it writable again.
    win().VocabularyTab->setCurrentIndex(1);
    // The detour over tab 1 is needed: choosing tab 2 while it is current emits no signal and
    // would load nothing.
    win().VocabularyTab->setCurrentIndex(2);
    win().N3Click();
    EXPECT_EQ(readFile("prepositions.lua"), cp("-- vocabulary\r\nH\r\nна\r\nF\r\n-- /vocabulary\r\n"));
    EXPECT_EQ(commandsSinceMark().size(), 2u);
    EXPECT_EQ(boxes.size(), 3u);
}

TEST_F(VocabularyWinTest, AWindowWhoseFirstLoadFailedWritesNothing)
{
    // A second window on the same builder, not yet shown. The error box is set per window, so it
    // needs its own. FormShow performs the first load, which fails because the file has been
    // renamed away.
    TVocabularyWin fresh(b(), nullptr);
    fresh.setErrorBox([this](const QString &text) { boxes.push_back(text); });
    const QString file = inFolder(QStringLiteral("verbs.lua")), away = file + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(file, away));
    fresh.FormShow();
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_TRUE(QFile::rename(away, file));
    const QByteArray before = readFile("verbs.lua");
    markConsole();
    fresh.N3Click();
    EXPECT_EQ(readFile("verbs.lua"), before) << "the empty grid must not replace the verbs";
    EXPECT_TRUE(commandsSinceMark().empty());
    EXPECT_EQ(boxes.size(), 2u);
}

// A search compares whole cells without regard to case and runs on each change of the text, typed
// or set. A match in a later column selects the key word of its row, and a text that matches
// nothing leaves the current cell where it was.
TEST_F(VocabularyWinTest, SearchFindsWholeWordsInAnyCase)
{
    loadVerbs("-- vocabulary\nH\nlook смотр*\niron железн*\nF\n-- /vocabulary\n");
    win().Search->clear();
    EXPECT_EQ(current(), Cell(0, 2)) << "an empty search selects the empty last row";
    type(QStringLiteral("Iron"));
    EXPECT_EQ(current(), Cell(0, 1));
    EXPECT_TRUE(win().Search->hasFocus());
    // Selected text would be replaced by the next letter, so a search must leave the box ready for
    // further typing.
    EXPECT_FALSE(win().Search->hasSelectedText());
    win().Search->clear();
    type(QStringLiteral("СМОТР*"));
    EXPECT_EQ(current(), Cell(0, 0)) << "a template selects its row's key word";
    win().Search->setText(QStringLiteral("железн"));
    EXPECT_EQ(current(), Cell(0, 0)) << "part of a word finds nothing";
    EXPECT_EQ(gridText(), "look,смотр*|iron,железн*|");
}

// The threshold applies to each axis by itself and must be exceeded. A step of (-20, -20) is about
// 28 pixels long and still starts nothing, while (21, 0) does. Starting the drag disarms the view,
// so further moves do not start a second one.
TEST_F(VocabularyWinTest, ADragStartsOnlyPastTwentyPixels)
{
    loadVerbs();
    int started = 0;
    // The runner takes the place of the drag itself, so the test only counts starts and is not
    // held up by a drag loop.
    view().setDragRunner([&] { ++started; });
    click(1, 1);
    const QPoint press = centre(1, 1);
    for (const QPoint step : {QPoint(20, 0), QPoint(0, 20), QPoint(-20, -20), QPoint(21, 0), QPoint(0, -21)}) {
        view().VocabularyMouseDown(press);
        view().VocabularyMouseMove(press + step);
        const bool far = std::abs(step.x()) > 20 || std::abs(step.y()) > 20;
        EXPECT_EQ(started, far ? 1 : 0) << step.x() << "," << step.y();
        EXPECT_EQ(view().armed(), !far);
        view().VocabularyMouseUp();
        started = 0;
    }
    view().VocabularyMouseDown(press);
    view().VocabularyMouseUp();
    view().VocabularyMouseMove(press + QPoint(40, 0));
    EXPECT_EQ(started, 0) << "a release disarms";
}

TEST_F(VocabularyWinTest, RealMouseMovesArmAndStartTheDrag)
{
    loadVerbs();
    int started = 0;
    view().setDragRunner([&] { ++started; });
    const QPoint press = centre(1, 0);
    QTest::mousePress(view().viewport(), Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(view().viewport(), press + QPoint(0, 5));
    EXPECT_EQ(started, 0);
    QTest::mouseMove(view().viewport(), press + QPoint(0, 25));
    EXPECT_EQ(started, 1);
    // The source is the cell under the press, wherever the pointer has moved since. The dragged
    // key word is that of the source's row, "look", although the word pressed is "осмотр*".
    EXPECT_EQ(view().dragSource(), Cell(1, 0));
    EXPECT_EQ(win().DraggedKeyWord(), "look");
    QTest::mouseRelease(view().viewport(), Qt::LeftButton, Qt::NoModifier, press + QPoint(0, 25));
}

// Whether the keyboard focus is in the grid or its cell editor.
bool focusInGrid(const WordGridView &view)
{
    const QWidget *focus = QApplication::focusWidget();
    // The cell editor is a descendant of the view and not the view itself, so comparing with the
    // view alone would miss it.
    return focus == &view || view.isAncestorOf(focus);
}

// Row 0 has words in columns 0 to 2, so column 3 is the last that may be entered. When the next
// cell is refused, Tab must hand the focus on, or the keyboard could not leave the grid. A letter
// typed in column 3 makes column 4 enterable, and the walk stops one cell later.
TEST_F(VocabularyWinTest, TabWalksARowsCellsAndThenLeavesTheGrid)
{
    loadVerbs();
    click(1, 0);
    key(Qt::Key_Tab);
    EXPECT_EQ(current(), Cell(2, 0));
    key(Qt::Key_Tab);
    EXPECT_EQ(current(), Cell(3, 0)) << "the cell right of the last word";
    ASSERT_TRUE(focusInGrid(view()));
    key(Qt::Key_Tab);
    EXPECT_EQ(current(), Cell(3, 0));
    EXPECT_FALSE(focusInGrid(view())) << "no further cell may be entered: Tab goes to the next control";

    // In the cell editor Tab walks on the same way.
    click(3, 0);
    type(QStringLiteral("x"));
    ASSERT_TRUE(view().openEditor());
    key(Qt::Key_Tab);
    EXPECT_EQ(current(), Cell(4, 0));
    EXPECT_EQ(gridText(), "look,осмотр*,смотр*,x|take,взя*|");
    ASSERT_TRUE(view().openEditor()) << "the next cell opens its editor";
    key(Qt::Key_Tab);
    EXPECT_EQ(current(), Cell(4, 0));
    EXPECT_FALSE(view().openEditor()) << "no editor is left open in a cell that may not be entered";
    EXPECT_FALSE(focusInGrid(view()));
}

// Walking back has no empty cell to stop at: it ends at column 0 of the same row and does not go
// up to the row above. From there the focus moves to the previous enabled control, so Accept is
// passed over until it is enabled.
TEST_F(VocabularyWinTest, ShiftTabWalksBackToTheKeyWordAndOnThroughTheStrip)
{
    loadVerbs();
    click(2, 1);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(current(), Cell(1, 1));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(current(), Cell(0, 1));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(current(), Cell(0, 1));
    EXPECT_TRUE(win().Search->hasFocus()) << "Accept is disabled, so the search box comes before the grid";
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(win().VocabularyTab->hasFocus());

    // And forward again: the tabs, the search box, Accept once enabled, the grid.
    win().Accept->setEnabled(true);
    key(Qt::Key_Tab);
    EXPECT_TRUE(win().Search->hasFocus());
    key(Qt::Key_Tab);
    EXPECT_TRUE(win().Accept->hasFocus());
    key(Qt::Key_Tab);
    EXPECT_TRUE(view().hasFocus());
    EXPECT_EQ(current(), Cell(0, 1));
}

// How a test switches the tab: a click, or keys in one of the window's controls.
enum class SwitchIn { Mouse, Grid, CellEditor, Search, Accept, TabBar };

// Tabs are given by index. The key and modifiers are not used for a mouse case, and a key case
// presses them in the control named by its third field.
struct SwitchCase {
    const char *name;
    int from;
    SwitchIn in;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int to;
};

void PrintTo(const SwitchCase &c, std::ostream *os)
{
    *os << c.name;
}

// Gives the three tabs small files of one row each, so that a glance at the grid tells which file
// was loaded.
class VocabularyTabSwitch : public VocabularyWinTest, public ::testing::WithParamInterface<SwitchCase>
{
protected:
    void SetUp() override
    {
        VocabularyWinTest::SetUp();
        writeFile("verbs.lua", "-- vocabulary\nH\nlook смотр*\nF\n-- /vocabulary\n");
        writeFile("nouns.lua", "-- vocabulary\nH\niron железн*\nF\n-- /vocabulary\n");
        writeFile("prepositions.lua", "-- vocabulary\nH\nна\nF\n-- /vocabulary\n");
        // The window had already loaded the fixture's verbs, so tab 0 is read again to pick up the
        // file just written.
        win().VocabularyTabChange();
    }
    // Puts the focus where the keys of the case are pressed.
    void focus(SwitchIn in)
    {
        // A mouse case needs no focus. For the cell editor the focus is already right, because the
        // test leaves the editor open after typing.
        switch (in) {
        case SwitchIn::Mouse:
        case SwitchIn::CellEditor:
            break;
        case SwitchIn::Grid:
            view().setFocus();
            break;
        case SwitchIn::Search:
            win().Search->setFocus();
            break;
        case SwitchIn::Accept:
            win().Accept->setFocus();
            break;
        case SwitchIn::TabBar:
            win().VocabularyTab->setFocus();
            break;
        }
    }
};

// Makes an unwritten edit in the empty row 1, switches, and expects the state of a fresh load: the
// new file's rows, Accept disabled, no editor, cell (0, 0) and its key word in the search box. The
// cell editor cases skip Return, so an edit still in progress is dropped as well.
TEST_P(VocabularyTabSwitch, LoadsTheTabsFileAndDropsUnwrittenEdits)
{
    const SwitchCase &c = GetParam();
    const char *const shown[] = {"look,смотр*|", "iron,железн*|", "на|"};
    const char *const keyWords[] = {"look", "iron", "на"};
    win().VocabularyTab->setCurrentIndex(c.from);
    ASSERT_EQ(gridText(), shown[c.from]);
    click(0, 1);
    type(QStringLiteral("x"));
    ASSERT_TRUE(view().openEditor());
    if (c.in != SwitchIn::CellEditor)
        key(Qt::Key_Return);
    // Holds with the editor still open too, since the grid takes over the text as it is typed.
    ASSERT_TRUE(win().Accept->isEnabled());
    focus(c.in);

    if (c.in == SwitchIn::Mouse)
        QTest::mouseClick(win().VocabularyTab, Qt::LeftButton, Qt::NoModifier,
                          win().VocabularyTab->tabRect(c.to).center());
    else
        key(c.key, c.modifiers);
    EXPECT_EQ(win().tabIndex(), c.to);
    EXPECT_EQ(gridText(), shown[c.to]);
    EXPECT_FALSE(win().Accept->isEnabled());
    EXPECT_FALSE(view().openEditor());
    EXPECT_EQ(current(), Cell(0, 0));
    EXPECT_EQ(win().Search->text(), QString::fromUtf8(keyWords[c.to]));
    // The tab bar is the exception to the focus moving to the search box; losing the focus there
    // would end stepping with the arrows after one tab.
    if (c.in == SwitchIn::TabBar)
        EXPECT_TRUE(win().VocabularyTab->hasFocus()) << "the arrows go on stepping through the tabs";
    else
        EXPECT_TRUE(win().Search->hasFocus()) << "the load's search takes the focus";
    EXPECT_TRUE(boxes.empty());
}

const Qt::KeyboardModifiers Ctrl = Qt::ControlModifier, CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// Switching is cyclic both ways: from tab 2 forward to 0, from 0 back to 2. Qt reports Shift+Tab
// as Backtab, hence the different key in those rows. Plain arrows are tried only on the tab bar,
// as elsewhere they move the cell or the text cursor.
INSTANTIATE_TEST_SUITE_P(
    Cases, VocabularyTabSwitch,
    ::testing::Values(SwitchCase{"Click", 0, SwitchIn::Mouse, Qt::Key_unknown, {}, 1},
                      SwitchCase{"CtrlTabInTheGrid", 0, SwitchIn::Grid, Qt::Key_Tab, Ctrl, 1},
                      SwitchCase{"CtrlTabInTheCellEditor", 0, SwitchIn::CellEditor, Qt::Key_Tab, Ctrl, 1},
                      SwitchCase{"CtrlTabWrapsToTheFirst", 2, SwitchIn::Grid, Qt::Key_Tab, Ctrl, 0},
                      SwitchCase{"CtrlShiftTabWrapsToTheLast", 0, SwitchIn::Grid, Qt::Key_Backtab, CtrlShift, 2},
                      SwitchCase{"CtrlShiftTabInTheSearchBox", 2, SwitchIn::Search, Qt::Key_Backtab, CtrlShift, 1},
                      SwitchCase{"CtrlPageDownInTheSearchBox", 0, SwitchIn::Search, Qt::Key_PageDown, Ctrl, 1},
                      SwitchCase{"CtrlPageDownInTheGrid", 1, SwitchIn::Grid, Qt::Key_PageDown, Ctrl, 2},
                      SwitchCase{"CtrlPageUpOnAccept", 1, SwitchIn::Accept, Qt::Key_PageUp, Ctrl, 0},
                      SwitchCase{"CtrlPageUpInTheCellEditor", 0, SwitchIn::CellEditor, Qt::Key_PageUp, Ctrl, 2},
                      SwitchCase{"CtrlTabOnTheTabBar", 1, SwitchIn::TabBar, Qt::Key_Tab, Ctrl, 2},
                      SwitchCase{"RightOnTheTabBar", 0, SwitchIn::TabBar, Qt::Key_Right, {}, 1},
                      SwitchCase{"LeftOnTheTabBar", 2, SwitchIn::TabBar, Qt::Key_Left, {}, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// The keyboard path must set the same block on writing as a click. The grid still holds the nouns,
// and the marker returned for the file shows that the refused write did not create it either.
TEST_F(VocabularyWinTest, AKeyboardSwitchToATabThatFailsToLoadWritesNothing)
{
    writeFile("nouns.lua", "-- vocabulary\nH\niron железн*\nF\n-- /vocabulary\n");
    QFile::remove(inFolder(QStringLiteral("prepositions.lua")));
    win().VocabularyTab->setCurrentIndex(1);
    view().setFocus();
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(win().tabIndex(), 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(gridText(), "iron,железн*|") << "a failed load keeps the grid";
    markConsole();
    win().N3Click();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(readFile("prepositions.lua"), QByteArray("<missing>"));
    EXPECT_TRUE(commandsSinceMark().empty());
}

// Plays a drag step by step without the mouse. The start records the current cell as the source,
// each accepted over makes the cell under the pointer current, and the drop, which is given no
// position, works on that current cell.
class VocabularyDrops : public VocabularyWinTest
{
protected:
    void startDragAt(int column, int row)
    {
        // With an empty runner the start returns at once, leaving the view as it is during a drag,
        // ready for the calls that follow.
        view().setDragRunner([] {});
        view().setCurrentDirectly({column, row});
        view().VocabularyStartDrag();
    }
    bool over(int column, int row, bool ctrl = false)
    {
        return view().VocabularyDragOver(centre(column, row), &view(), ctrl);
    }
};

// The first two calls point at a cell that could be entered, so only the foreign or null source
// can be why they fail. Then the source is right and the place is wrong: outside the cells, or
// column 3 of a row whose last enterable cell is column 2.
TEST_F(VocabularyDrops, OnlyDragsFromTheGridAreAccepted)
{
    loadVerbs();
    startDragAt(1, 0);
    EXPECT_FALSE(view().VocabularyDragOver(centre(1, 1), b().items, false));
    EXPECT_FALSE(view().VocabularyDragOver(centre(1, 1), nullptr, false));
    EXPECT_EQ(current(), Cell(1, 0));
    EXPECT_FALSE(view().VocabularyDragOver(QPoint(-5, -5), &view(), false)) << "no cell there";
    EXPECT_FALSE(over(3, 1)) << "the selection rule refuses";
    EXPECT_TRUE(over(2, 1, true));
    EXPECT_EQ(current(), Cell(2, 1)) << "the current cell follows the pointer";
    EXPECT_TRUE(view().ctrlMode());
}

TEST_F(VocabularyDrops, AWordDroppedOnTheEmptyCellAfterARowMovesThere)
{
    loadVerbs();
    startDragAt(1, 0);
    EXPECT_EQ(win().DraggedKeyWord(), "look");
    ASSERT_TRUE(over(2, 1));
    view().VocabularyDragDrop(false);
    // The gap left in the source row is closed, so "смотр*" moves to column 1, while the word
    // fills the empty cell that ended row 1.
    EXPECT_EQ(gridText(), "look,смотр*|take,взя*,осмотр*|");
    EXPECT_TRUE(win().Accept->isEnabled());
}

TEST_F(VocabularyDrops, CtrlDropOfAWordMakesANewRowBeforeTheTarget)
{
    loadVerbs("-- vocabulary\nH\na b c\nd\ne\nf\nF\n-- /vocabulary\n");
    startDragAt(2, 0);
    ASSERT_TRUE(over(0, 2, true));
    view().VocabularyDragDrop(true);
    // "c" leaves row 0 and becomes the key word of a new row put before "e". That row takes index
    // 2, which was the target's, so the current cell stays at (0, 2).
    EXPECT_EQ(gridText(), "a,b|d|c|e|f|");
    EXPECT_EQ(current(), Cell(0, 2));
}

TEST_F(VocabularyDrops, CtrlDropOfAKeyWordMovesItsWholeRow)
{
    loadVerbs("-- vocabulary\nH\na b\nx y\nq\nF\n-- /vocabulary\n");
    startDragAt(0, 0);
    ASSERT_TRUE(over(0, 2, true));
    view().VocabularyDragDrop(true);
    // Dropped on another key word, the two rows change places: rows 0 and 2 are swapped and row 1
    // stays.
    EXPECT_EQ(gridText(), "q|x,y|a,b|");

    startDragAt(0, 2);
    ASSERT_TRUE(over(2, 1, true));
    view().VocabularyDragDrop(true);
    // Dropped on the empty cell after a row, the whole dragged row is appended there: "a" and "b"
    // follow "x" and "y". The emptied row goes, and an empty one at the end keeps the count at 4.
    EXPECT_EQ(gridText(), "q|x,y,a,b||");
}

// The target is the empty last row, so the swap puts the empty row first and the words last. As
// the last row must stay empty, a third one is added, and the text has a bar on either side of
// "a,b".
TEST_F(VocabularyDrops, ARowSwappedIntoTheLastRowGrowsTheGrid)
{
    loadVerbs("-- vocabulary\nH\na b\nF\n-- /vocabulary\n");
    startDragAt(0, 0);
    ASSERT_TRUE(over(0, 1, true));
    view().VocabularyDragDrop(true);
    EXPECT_EQ(gridText(), "|a,b|");
    EXPECT_EQ(grid().rowCount(), 3) << "the typing rule adds the empty last row";
}

} // namespace
