/*
 * Checks the help window, the about box and the text helpers behind them. The help window takes
 * its topics from the Lua table HELP: a test fills the table and picks a row, and row n shows
 * entry n + 1 rendered. The shown document is read back as text with its formatting spelled out,
 * so one string comparison covers characters, alignment and colours. A second fixture runs the
 * embedded help source in the same Lua state and holds its fourteen topics to the rules for tags
 * and captions.
 */
#include "help/about.h"
#include "help/help.h"
#include "help/help_source.h"
#include "shell/text.h"
#include "tests/help_describe.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextEdit>

#include "tests/test_app.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A help window over a Lua state of its own.
class HelpWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is made.
        testApplication<QApplication>();
        win = std::make_unique<THelpWin>(builder, nullptr);
    }
    // The tests are written in Unicode, while Lua gets its chunks in code page 1251.
    void lua(const QString &chunk) { host.RunLua(toCp1251(chunk)); }
    std::string shown() const { return describeHelpDocument(*win->Help->document()); }
    // Setting the current row also selects it, and that makes the window show the topic.
    void select(int row) { win->Topics->setCurrentRow(row); }
    void showActive()
    {
        win->show();
        win->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    }
    // Read from the selection, not the current row: Qt keeps the two apart, and the keyboard tests
    // make them differ.
    std::vector<int> selectedRows() const
    {
        std::vector<int> rows;
        for (const QListWidgetItem *item : win->Topics->selectedItems())
            rows.push_back(win->Topics->row(item));
        return rows;
    }

    // Members are destroyed in reverse order, so the window goes before the builder it was made
    // with, and the builder before the Lua state.
    LuaHost host;
    Builder builder{host};
    std::unique_ptr<THelpWin> win;
};

TEST_F(HelpWinTest, OpensWithTheFourteenTopicsAndNothingShown)
{
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Справка"));
    EXPECT_EQ(win->size(), QSize(696, 480));
    ASSERT_EQ(win->Topics->count(), 14);
    EXPECT_EQ(win->Topics->item(0)->text(), QStringLiteral("Общие сведения"));
    EXPECT_EQ(win->Topics->item(4)->text(), QStringLiteral("Урок 4 - Работаем со словарем"));
    EXPECT_EQ(win->Topics->item(7)->text(), QStringLiteral("Урок 7 - Отлавливаем (рыбу?)"));
    EXPECT_EQ(win->Topics->item(13)->text(), QStringLiteral("Последние слова"));
    EXPECT_TRUE(win->Topics->selectedItems().isEmpty());
    EXPECT_TRUE(win->Help->toPlainText().isEmpty());
    EXPECT_TRUE(win->Help->isReadOnly());
    EXPECT_FALSE(win->Topics->accessibleName().isEmpty());
    EXPECT_FALSE(win->Help->accessibleName().isEmpty());
}

TEST_F(HelpWinTest, OpensCentredOnTheScreen)
{
    win->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
    // Centring counts the window frame, so the frame's corner and size are compared, not those of
    // the client area.
    const QRect screen = win->screen()->geometry();
    EXPECT_EQ(win->frameGeometry().topLeft(),
              screen.topLeft() + centredOrigin(screen.size(), win->frameGeometry().size()));
}

// The markup cases through the viewer: each is one HELP entry, picked from the list.
struct ViewerCase {
    const char *tagged;
    const char *shown;
};

// An unclosed [b] runs on into the next paragraph, which is described as a run of its own. A
// closing tag without its opening one, colour 9 and a size that is not a number all stay in the
// text as plain characters.
const ViewerCase viewerCases[] = {
    {"[c][b]Урок 4 - Работаем со словарем[/b][/c]\n\n\tТекст.", "|c|{b:Урок 4 - Работаем со словарем}\n\n\tТекст."},
    {"\t[b]Раз[/b], два, [b]три[/b].", "\t{b:Раз}, два, {b:три}."},
    {"[c][b]Компиляция[/b][/c]\n\tДалее.", "|c|{b:Компиляция}\n\tДалее."},
    {"\t[color=2]print (player.uid)[/color]", "\t{c2:print (player.uid)}"},
    {"\t[color=4]print (player.uid)[/color]", "\t{c4:print (player.uid)}"},
    {"[size=14]Крупно[/size]", "{s14:Крупно}"},
    {"\tБез разметки.\n\n\tСовсем.", "\tБез разметки.\n\n\tСовсем."},
    {"[i][r][color=1]Подпись[/color][/r][/i]", "|r|{i c1:Подпись}"},
    {"\t[b]Не закрыт\n\t[/i]лишний", "\t{b:Не закрыт}\n{b:\t[/i]лишний}"},
    {"[color=9]x[/color] [size=ab]y[/size]", "[color=9]x[/color] [size=ab]y[/size]"},
};

TEST_F(HelpWinTest, ShowsEachPickedTopicRendered)
{
    // Some cases end in a bracket, such as [/size], and plain double brackets would then close one
    // character early; the form with an equals sign avoids that.
    QString chunk = QStringLiteral("HELP = {\n");
    for (const ViewerCase &c : viewerCases)
        chunk += QStringLiteral("[=[") + QString::fromUtf8(c.tagged) + QStringLiteral("]=],\n");
    lua(chunk + QStringLiteral("}"));
    for (int row = 0; row < int(std::size(viewerCases)); ++row) {
        select(row);
        EXPECT_EQ(shown(), viewerCases[row].shown) << "topic " << row + 1;
        EXPECT_EQ(win->Help->textCursor().position(), 0);
        EXPECT_FALSE(win->Help->textCursor().hasSelection());
    }
}

// A copied example keeps its own indentation and loses the paragraphs' tabs.
TEST(HelpCopy, ParagraphTabsAreDropped)
{
    // One tab goes after each line break, and one at the very start only if the copy began at a
    // line start. Two tabs before print thus become one, but the third case keeps both because it
    // begins within a line. An empty line has no tab to lose.
    const struct {
        const char *copied;
        bool fromLineStart;
        const char *pasted;
    } cases[] = {
        {"\tif x then\n\t\tprint (1)\n\tend", true, "if x then\n\tprint (1)\nend"},
        {"if x then\n\t\tprint (1)\n\tend", false, "if x then\n\tprint (1)\nend"},
        {"\t\tprint (1)\n\tend", false, "\t\tprint (1)\nend"}, // begun within a line: its tabs are the code's
        {"a line\n\n\tnext", true, "a line\n\nnext"},
        {"no tabs", true, "no tabs"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withoutParagraphTabs(QString::fromUtf8(c.copied), c.fromLineStart), QString::fromUtf8(c.pasted))
            << c.copied;
}

TEST_F(HelpWinTest, CopyingAnExampleGivesItsCodeAsItIsWritten)
{
    // The doubled backslashes leave the escapes to Lua, which turns them into real tabs and line
    // breaks.
    lua(QStringLiteral("HELP = {'\\tТекст:\\n\\n\\t[color=2]if x then\\n\\t\\tprint (1)\\n\\tend[/color]'}"));
    select(0);
    const QString text = win->Help->toPlainText();
    // The selection starts just after the paragraph's tab and ends after the 3 letters of 'end'.
    // Offsets in the plain text serve as document positions because a paragraph break counts as
    // one character in both.
    const qsizetype from = text.indexOf(QStringLiteral("if x")), to = text.indexOf(QStringLiteral("end")) + 3;
    ASSERT_GT(from, 0);
    QTextCursor cursor(win->Help->document());
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    win->Help->setTextCursor(cursor);
    win->Help->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("if x then\n\tprint (1)\nend"));
}

TEST_F(HelpWinTest, PickingATopicAgainRendersItIdenticallyFromTheTop)
{
    QString long_topic = QStringLiteral("[c][b]Длинный[/b][/c]\n");
    // Enough lines to give the scroll bar a range; otherwise the check for a return to the top
    // would prove nothing.
    for (int i = 0; i < 200; ++i)
        long_topic += QStringLiteral("\tСтрока [color=2]%1[/color]\n").arg(i);
    lua(QStringLiteral("HELP = {[[%1]], [[[i]Другой[/i] раздел]]}").arg(long_topic));
    win->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
    select(0);
    const std::string first = shown();
    win->Help->verticalScrollBar()->setValue(win->Help->verticalScrollBar()->maximum());
    select(1);
    EXPECT_EQ(shown(), "{i:Другой} раздел");
    select(0);
    EXPECT_EQ(shown(), first);
    EXPECT_EQ(win->Help->verticalScrollBar()->value(), 0);
}

TEST_F(HelpWinTest, UnselectingKeepsTheTopic)
{
    lua(QStringLiteral("HELP = {'[b]Первый[/b]'}"));
    select(0);
    win->Topics->clearSelection();
    EXPECT_EQ(shown(), "{b:Первый}");
}

TEST_F(HelpWinTest, MissingOrNonTextTopicsShowNothingOrTheirNumber)
{
    lua(QStringLiteral("HELP = {'[b]Первый[/b]', {}, 42}"));
    // A topic is shown first, so the empty text that follows must come from clearing, not from a
    // window still blank.
    select(0);
    select(1);
    EXPECT_EQ(shown(), "");
    select(2);
    EXPECT_EQ(shown(), "42");
    // Without the table, reading an entry of HELP is an error in Lua, and the window must come out
    // empty instead of keeping 42.
    lua(QStringLiteral("HELP = nil"));
    select(3);
    EXPECT_EQ(shown(), "");
}

// At first opening the list has the focus with no topic current, selected or shown; the arrow keys pick topics.
TEST_F(HelpWinTest, KeyboardPicksTopicsWithoutAMouse)
{
    lua(QStringLiteral("HELP = {'один', 'два'}"));
    showActive();
    ASSERT_TRUE(win->Topics->hasFocus());
    EXPECT_EQ(win->Topics->currentItem(), nullptr);
    EXPECT_TRUE(selectedRows().empty());
    EXPECT_EQ(shown(), "");
    // With no current topic the first Down lands on row 0 rather than row 1.
    QTest::keyClick(win->Topics, Qt::Key_Down);
    EXPECT_EQ(shown(), "один");
    EXPECT_EQ(selectedRows(), std::vector<int>{0});
    EXPECT_EQ(win->Topics->currentRow(), 0);
    QTest::keyClick(win->Topics, Qt::Key_Down);
    EXPECT_EQ(shown(), "два");
    EXPECT_EQ(selectedRows(), std::vector<int>{1});
    QTest::keyClick(win->Topics, Qt::Key_Escape);
    EXPECT_FALSE(win->isVisible());
}

// Space, Return and the keypad's Enter each pick the topic under the keyboard cursor, even when another one is
// shown, and one unselected with Ctrl+Space is picked again.
TEST_F(HelpWinTest, SpaceAndEnterPickTheTopicUnderTheCursor)
{
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *name;
    };
    const Key keys[] = {
        {Qt::Key_Space, Qt::NoModifier, "Space"},
        {Qt::Key_Return, Qt::NoModifier, "Return"},
        {Qt::Key_Enter, Qt::KeypadModifier, "Enter"},
    };
    showActive();
    for (const Key &k : keys) {
        // The previous pass changed the second topic, so each key starts from a fresh table.
        lua(QStringLiteral("HELP = {'один', 'два'}"));
        select(0);
        // NoUpdate moves the keyboard cursor to the second row but leaves the first one selected
        // and shown, so the key press has something to change.
        win->Topics->selectionModel()->setCurrentIndex(win->Topics->model()->index(1, 0),
                                                       QItemSelectionModel::NoUpdate);
        QTest::keyClick(win->Topics, k.key, k.modifiers);
        EXPECT_EQ(shown(), "два") << k.name;
        EXPECT_EQ(selectedRows(), std::vector<int>{1}) << k.name;

        // Ctrl+Space unselects the topic but keeps the cursor on it. The text is then changed in
        // Lua, so the next key passes only if it reads and renders the topic again.
        QTest::keyClick(win->Topics, Qt::Key_Space, Qt::ControlModifier);
        ASSERT_TRUE(selectedRows().empty()) << k.name;
        lua(QStringLiteral("HELP[2] = 'снова два'"));
        QTest::keyClick(win->Topics, k.key, k.modifiers);
        EXPECT_EQ(selectedRows(), std::vector<int>{1}) << k.name << " after Ctrl+Space";
        EXPECT_EQ(shown(), "снова два") << k.name << " after Ctrl+Space";
        EXPECT_TRUE(win->isVisible()) << k.name;
    }
}

// The help source the build embeds, run as the main window runs HelpKeeper.
class BuiltInTopicsTest : public HelpWinTest {
protected:
    // The window must exist first, so the base runs before the source. The same text is kept for
    // checks on its form and run for checks on its values.
    void SetUp() override
    {
        HelpWinTest::SetUp();
        source = fromCp1251(helpKeeperText());
        host.RunLua(helpKeeperText().toStdString());
    }
    QString topic(int n) { return fromCp1251(host.LuaValueText("HELP [" + std::to_string(n) + "]")); }
    QString source;
};

TEST_F(BuiltInTopicsTest, ChunkHasTheShapeOfTheHelpSource)
{
    const QStringList lines = source.split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 2);
    EXPECT_EQ(lines.first(), QStringLiteral("HELP = {"));
    int last = int(lines.size()) - 1;
    // Line breaks at the end of the source split off empty lines, which are skipped to reach the
    // closing brace.
    while (last > 0 && lines[last].isEmpty())
        --last;
    EXPECT_EQ(lines[last], QStringLiteral("}"));
    int opened = 0, closed = 0;
    for (const QString &line : lines) {
        // A topic opens on a line ending in [[ and closes on one starting with ]], so both counts
        // must agree with the table's length.
        opened += line.endsWith(QStringLiteral("[[")) ? 1 : 0;
        closed += line.startsWith(QStringLiteral("]]")) ? 1 : 0;
    }
    EXPECT_EQ(opened, 14);
    EXPECT_EQ(closed, 14);
    EXPECT_EQ(host.LuaValueText("table.getn (HELP)"), "14");
}

TEST_F(BuiltInTopicsTest, EveryTopicIsTextWithValidTags)
{
    // A leading ] in a set is literal, so []=] means either ] or =, and the pattern finds [/b] as
    // well as [color=2].
    const QRegularExpression tag(QStringLiteral("\\[/?(b|i|u|c|r|size|color)[]=]"));
    int red = 0;
    for (int n = 1; n <= 14; ++n) {
        const QString text = topic(n);
        ASSERT_GT(text.size(), 200) << "topic " << n;
        // A ]] inside a topic would end the Lua string that holds it.
        EXPECT_FALSE(text.contains(QStringLiteral("[[")) || text.contains(QStringLiteral("]]"))) << n;
        EXPECT_FALSE(text.contains(QStringLiteral("[size="))) << n;
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\[color=[^0-7]")))) << n;
        red += int(text.count(QStringLiteral("[color=4]")));
        // A tag left open would format the rest of its topic, and a stray closing one would show
        // as text. Colours are counted apart because their opening tag carries a number.
        for (const QString &kind : {QStringLiteral("b"), QStringLiteral("i"), QStringLiteral("u"), QStringLiteral("c"),
                                    QStringLiteral("r")})
            EXPECT_EQ(text.count(QLatin1Char('[') + kind + QLatin1Char(']')),
                      text.count(QStringLiteral("[/") + kind + QLatin1Char(']')))
                << "topic " << n << " tag " << kind.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("[color=")), text.count(QStringLiteral("[/color]"))) << n;

        select(n - 1);
        const QString rendered = win->Help->toPlainText();
        EXPECT_FALSE(rendered.contains(tag)) << "topic " << n << " keeps a tag";
    }
    EXPECT_EQ(red, 1);
}

TEST_F(BuiltInTopicsTest, EveryTopicOpensWithItsCaptionCentredAndBold)
{
    const QStringList captions = THelpWin::topicCaptions();
    for (int n = 1; n <= 14; ++n) {
        select(n - 1);
        // For a text without a line break, find gives npos and substr takes it whole.
        const std::string firstLine = shown().substr(0, shown().find('\n'));
        // The caption in the list and the heading inside the topic are separate texts that have to
        // stay equal.
        EXPECT_EQ(firstLine, "|c|{b:" + captions[n - 1].toStdString() + "}") << "topic " << n;
    }
}

TEST(CentredOrigin, HalvesTheDifferenceTruncating)
{
    struct Case {
        QSize screen, window;
        QPoint origin;
    };
    // Integer division rounds toward zero: 1025 - 568 = 457 gives 228, and 501 - 568 = -67 gives
    // -33, not -34. A window larger than the screen gets a negative origin.
    const Case cases[] = {
        {{1024, 768}, {568, 252}, {228, 258}},
        {{1025, 769}, {568, 252}, {228, 258}},
        {{1920, 1080}, {696, 480}, {612, 300}},
        {{500, 200}, {568, 252}, {-34, -26}},
        {{501, 201}, {568, 252}, {-33, -25}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(centredOrigin(c.screen, c.window), c.origin) << c.screen.width() << "x" << c.screen.height();
}

class AboutWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApplication<QApplication>();
        win = std::make_unique<TAboutWin>(nullptr);
    }
    std::unique_ptr<TAboutWin> win;
};

TEST_F(AboutWinTest, IsAFixedBoxWithTheTextAndThePicture)
{
    EXPECT_EQ(win->windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(win->size(), QSize(568, 252));
    // Equal limits keep the box from being resized.
    EXPECT_EQ(win->minimumSize(), win->maximumSize());
    EXPECT_FALSE(win->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(win->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(win->Memo1->geometry(), QRect(8, 3, 553, 254));
    EXPECT_TRUE(win->Memo1->isReadOnly());

    const auto *picture = win->findChild<QLabel *>(QStringLiteral("Image1"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), QSize(62, 62));
    EXPECT_TRUE(picture->hasScaledContents());
    // The parent is two pixels larger each way than the label it holds.
    EXPECT_EQ(picture->parentWidget()->geometry(), QRect(8, 120, 64, 64));
}

TEST_F(AboutWinTest, TextIsAQuotationThenIndentedCredits)
{
    const QStringList lines = win->Memo1->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 8);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("«")));
    // Adding 2 to the line that ends the quotation skips it and the line after it. If no line
    // matches, indexOf gives -1 and the sum is 1, which the next check refuses.
    const int afterQuote = int(lines.indexOf(QRegularExpression(QStringLiteral(".*»$")))) + 2;
    ASSERT_GT(afterQuote, 1);
    for (int i = afterQuote; i < lines.size(); ++i) {
        if (!lines[i].trimmed().isEmpty()) {
            EXPECT_TRUE(lines[i].startsWith(QStringLiteral("          "))) << lines[i].toStdString();
        }
    }
    EXPECT_TRUE(win->Memo1->toPlainText().contains(QStringLiteral("Talemill")));
}

TEST_F(AboutWinTest, PictureIsDrawnHere)
{
    const QImage image = aboutPicture();
    EXPECT_EQ(image.size(), QSize(100, 100));
    QSet<QRgb> colours;
    // Every fifth pixel each way gives 400 samples, and more than four colours among them rules
    // out a blank image.
    for (int y = 0; y < 100; y += 5)
        for (int x = 0; x < 100; x += 5)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 4);
}

TEST_F(AboutWinTest, IsCentredAtEveryShowing)
{
    const QRect screen = testApplication<QApplication>().primaryScreen()->geometry();
    for (int showing = 0; showing < 2; ++showing) {
        win->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
        EXPECT_EQ(win->frameGeometry().topLeft(),
                  screen.topLeft() + centredOrigin(screen.size(), win->frameGeometry().size()))
            << "showing " << showing + 1;
        // Moved away before hiding, so the second round passes only if showing centres the box
        // again instead of reusing its last place.
        win->move(3, 5);
        win->hide();
    }
}

TEST_F(AboutWinTest, TextNeverKeepsTheFocus)
{
    win->show();
    win->activateWindow();
    // A widget in an inactive window does not have the focus, so without this wait the focus check
    // below would pass for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    win->Memo1->setFocus();
    EXPECT_FALSE(win->Memo1->hasFocus());
    // The key goes to the window itself, which must close on Escape although the text refuses the
    // focus.
    QTest::keyClick(win.get(), Qt::Key_Escape);
    EXPECT_FALSE(win->isVisible());
}

} // namespace
