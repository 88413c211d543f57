/*
 * Drives the console window of a running builder with key and mouse events, and checks what it
 * shows, what its history keeps and what reaches Lua. A typical test marks the console, types a
 * line and compares the lines added since the mark, each a pair of text and kind, so that
 * startup's own lines stay out. Where the echo proves too little, a Lua variable is read back.
 * Other tests call ConsoleWrite directly, to check kinds, caret and scrolling apart from Lua.
 */
#include "tests/builder_fixture.h"

#include "shell/console.h"
#include "shell/main.h"
#include "shell/text.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

using Lines = std::vector<ConsoleLine>;

class ConsoleTest : public BuilderFixture {
protected:
    TConsoleWin &console() { return *b().console; }
    // Reads the drop-down from index 0 down, which is newest first, so first() is the line entered
    // last; empty and repeated items are kept.
    QStringList history()
    {
        QStringList items;
        for (int i = 0; i < console().Input->count(); ++i)
            items << console().Input->itemText(i);
        return items;
    }
};

TEST_F(ConsoleTest, TheFirstShowingRunsStartupOnce)
{
    const Lines lines = consoleLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], (ConsoleLine{QStringLiteral("dofile 'startup.lua'"), Command}));
    EXPECT_EQ(lines[1], (ConsoleLine{QStringLiteral("world:check()"), Command}));
    EXPECT_EQ(luaText(QStringLiteral("player.parent.uid")), QStringLiteral("world"));

    // Marked after startup, so a second run of it at the next showing would appear as new lines
    // and fail the empty comparison below.
    markConsole();
    mainWin().N10Click(0); // hide the console
    EXPECT_FALSE(console().isVisible());
    EXPECT_FALSE(mainWin().viewAction(0)->isChecked());
    mainWin().N10Click(0); // and show it again
    EXPECT_TRUE(console().isVisible());
    EXPECT_TRUE(mainWin().viewAction(0)->isChecked());
    EXPECT_EQ(consoleLinesSinceMark(), Lines{});
}

// startup.lua's own output and errors, at the console's first showing.
class ChattyStartupTest : public ConsoleTest
{
protected:
    void prepareFolder(const QString &folder) override
    {
        QFile startup(QDir(folder).filePath(QStringLiteral("startup.lua")));
        ASSERT_TRUE(startup.open(QIODevice::Append));
        startup.write("\nprint ('started') error_print ('warned')\n");
    }
};

TEST_F(ChattyStartupTest, WhatStartupPrintsIsInTheConsole)
{
    const Lines lines = consoleLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], (ConsoleLine{QStringLiteral("dofile 'startup.lua'"), Command}));
    // Output made while the file runs follows its echo directly, in the place where
    // `world:check()` stands after a quiet startup. print puts a tab after its argument,
    // error_print adds none.
    EXPECT_EQ(lines[1], (ConsoleLine{QStringLiteral("started\t"), Print}));
    EXPECT_EQ(lines[2], (ConsoleLine{QStringLiteral("warned"), Error}));
}

TEST_F(ConsoleTest, EnterRunsTheLineAndEchoesItInBoldBlack)
{
    markConsole();
    typeInConsole(QStringLiteral("print (\"a\")"));
    EXPECT_EQ(consoleLinesSinceMark(),
              (Lines{{QStringLiteral("print (\"a\")"), Command}, {QStringLiteral("a\t"), Print}}));
    EXPECT_EQ(console().Input->currentText(), QString());
    EXPECT_EQ(history(), QStringList{QStringLiteral("print (\"a\")")});
}

TEST_F(ConsoleTest, HistoryIsNewestFirstAndKeepsEmptyAndRepeatedLines)
{
    markConsole();
    typeInConsole(QStringLiteral("x = 1"));
    typeInConsole(QString());
    typeInConsole(QStringLiteral("x = 1"));
    EXPECT_EQ(history(), (QStringList{QStringLiteral("x = 1"), QString(), QStringLiteral("x = 1")}));
    // The two assignments print nothing, so the three echoes have indices 0, 1 and 2, and index 1
    // is the empty line.
    EXPECT_EQ(consoleLinesSinceMark()[1], (ConsoleLine{QString(), Command}));
}

TEST_F(ConsoleTest, ATypedLineRunsAsTypedThoughTheHistoryHoldsALongerOne)
{
    // Puts `x = 12` in the history as bait: an editable combo box completes typed text inline by
    // default, which would turn `x = 1` into `x = 12`.
    typeInConsole(QStringLiteral("x = 12"));
    QLineEdit *line = console().Input->lineEdit();
    line->setFocus();
    QTest::keyClicks(line, QStringLiteral("x = 1"));
    EXPECT_EQ(line->text(), QStringLiteral("x = 1"));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(luaText(QStringLiteral("x")), QStringLiteral("1"));
}

// Tab walks the console in reading order, the output first, both ways; the
// window given the focus hands it to the input.
TEST_F(ConsoleTest, TabWalksTheOutputThenTheInput)
{
    expectTabWalk(console().Output, {console().Input, console().Parsing});
    console().setFocus();
    EXPECT_EQ(QApplication::focusWidget(), console().Input);
}

TEST_F(ConsoleTest, UpRecallsOlderLinesAndDownNewerOnes)
{
    for (const char *typed : {"a = 1", "b = 2", "c = 3"})
        typeInConsole(QString::fromLatin1(typed));
    QLineEdit *line = console().Input->lineEdit();
    // One continuous walk, each step starting where the last one ended. The fourth Up stays on the
    // oldest line, `a = 1`; the third Down passes the newest line and empties the field, and the
    // fourth changes nothing.
    const struct {
        Qt::Key key;
        const char *shown;
    } steps[] = {{Qt::Key_Up, "c = 3"},   {Qt::Key_Up, "b = 2"},   {Qt::Key_Up, "a = 1"}, {Qt::Key_Up, "a = 1"},
                 {Qt::Key_Down, "b = 2"}, {Qt::Key_Down, "c = 3"}, {Qt::Key_Down, ""},    {Qt::Key_Down, ""}};
    for (const auto &step : steps) {
        QTest::keyClick(line, step.key);
        EXPECT_EQ(line->text(), QString::fromLatin1(step.shown)) << step.key << " " << step.shown;
    }
    QTest::keyClick(line, Qt::Key_Up);
    QTest::keyClick(line, Qt::Key_Return); // a recalled line runs again
    EXPECT_EQ(history().first(), QStringLiteral("c = 3"));
    EXPECT_EQ(history().size(), 4);
}

TEST_F(ConsoleTest, ALineWithCharactersOutsideTheCodePageIsRunWithAWarning)
{
    markConsole();
    typeInConsole(QStringLiteral("print ('смайл \u263A')"));
    // The warning precedes the echo, and the echo already holds the `?`, so it shows the text that
    // ran. The Cyrillic letters are in the code page and pass unchanged.
    EXPECT_EQ(
        consoleLinesSinceMark(),
        (Lines{{QStringLiteral("В тексте есть знаки, которых нет в кодировке Windows-1251; они заменены знаком «?»."),
                Error},
               {QStringLiteral("print ('смайл ?')"), Command},
               {QStringLiteral("смайл ?\t"), Print}}));
}

TEST_F(ConsoleTest, ParseModeSendsThePhraseToTheParser)
{
    // Defines the function that parse mode calls and keeps its argument in a global, so the checks
    // below can read exactly what arrived.
    lua(QStringLiteral("function parse (text) heard = text end"));
    markConsole();
    console().Parsing->setChecked(true);
    typeInConsole(QStringLiteral("осмотреться"));
    EXPECT_EQ(consoleLinesSinceMark(), (Lines{{QStringLiteral("осмотреться"), Phrase}}));
    EXPECT_EQ(luaText(QStringLiteral("heard")), QStringLiteral("осмотреться"));
    EXPECT_EQ(history(), QStringList{QStringLiteral("осмотреться")});

    // Ctrl+Enter is the momentary form; a phrase holding "]]" still arrives whole.
    console().Parsing->setChecked(false);
    // `]]` would close a plain Lua long string early, so the exact comparison shows that the
    // phrase is not cut there.
    typeInConsole(QStringLiteral("скажи ]] и [["), true);
    EXPECT_EQ(luaText(QStringLiteral("heard")), QStringLiteral("скажи ]] и [["));
}

TEST_F(ConsoleTest, CtrlIsAMomentarySwitchEvenAfterAClick)
{
    QLineEdit *line = console().Input->lineEdit();
    QTest::keyPress(line, Qt::Key_Control);
    EXPECT_TRUE(console().Parsing->isChecked());
    QTest::keyRelease(line, Qt::Key_Control);
    EXPECT_FALSE(console().Parsing->isChecked());

    QTest::mouseClick(console().Parsing, Qt::LeftButton);
    EXPECT_TRUE(console().Parsing->isChecked());
    // The press finds the mode already on; the release turns it off even though a click had set
    // it.
    QTest::keyPress(line, Qt::Key_Control);
    QTest::keyRelease(line, Qt::Key_Control);
    EXPECT_FALSE(console().Parsing->isChecked());
}

// Ctrl+S from the input opens a dialog, and the dialog gets the release of Ctrl.
TEST_F(ConsoleTest, ACtrlReleaseMissedElsewhereEndsTheParseModeOnReturn)
{
    QLineEdit *line = console().Input->lineEdit();
    line->setFocus();
    QTest::keyPress(line, Qt::Key_Control);
    ASSERT_TRUE(console().Parsing->isChecked());
    // With the focus moved, the release goes to the output and the input does not see it, so the
    // mode stays on until the input has the focus back.
    console().Output->setFocus();
    QTest::keyRelease(console().Output, Qt::Key_Control);
    EXPECT_TRUE(console().Parsing->isChecked());
    line->setFocus();
    EXPECT_FALSE(console().Parsing->isChecked());

    QTest::mouseClick(console().Parsing, Qt::LeftButton); // a lasting mode stays
    console().Output->setFocus();
    line->setFocus();
    EXPECT_TRUE(console().Parsing->isChecked());
}

TEST_F(ConsoleTest, AFailingLineIsEchoedReportedInRedAndKeptInHistory)
{
    markConsole();
    // Level 0 keeps Lua from putting the chunk name and line before the message, so the text can
    // be compared exactly.
    typeInConsole(QStringLiteral("error ('сломалось', 0)"));
    EXPECT_EQ(consoleLinesSinceMark(), (Lines{{QStringLiteral("error ('сломалось', 0)"), Command},
                                              {QStringLiteral("сломалось"), Error}}));
    EXPECT_EQ(history(), QStringList{QStringLiteral("error ('сломалось', 0)")});
}

TEST_F(ConsoleTest, EachKindHasItsStyleAndOtherKindsAppendNothing)
{
    markConsole();
    // Kinds 0 to 3 give one line each, 7 and -1 give none. These four lines and the two from the
    // write split at its newline make the six expected.
    for (int kind : {0, 1, 2, 3, 7, -1})
        console().ConsoleWrite("kind " + std::to_string(kind), kind);
    console().ConsoleWrite("two\nlines", Error);
    EXPECT_EQ(consoleLinesSinceMark(),
              (Lines{{QStringLiteral("kind 0"), Command}, {QStringLiteral("kind 1"), Print},
                     {QStringLiteral("kind 2"), Error}, {QStringLiteral("kind 3"), Phrase},
                     {QStringLiteral("two"), Error}, {QStringLiteral("lines"), Error}}));
    EXPECT_EQ(console().Output->caret(), console().Output->textLength());
}

TEST_F(ConsoleTest, AWriteTakesTheCaretBackToTheEndFromWhereverTheUserPutIt)
{
    console().ConsoleWrite("first", Print);
    TConsoleOutput *output = console().Output;
    // With `extend` true the anchor stays at the end while the caret goes to 0, which selects the
    // whole text; the write must drop that selection too.
    for (const bool extend : {false, true}) {
        output->setCaret(0, extend);
        console().ConsoleWrite("next", Print);
        EXPECT_EQ(output->caret(), output->textLength()) << extend;
        EXPECT_EQ(output->anchor(), output->caret()) << extend;
    }
}

TEST_F(ConsoleTest, TheNewestLineIsInViewAfterEachWriteAndAfterAScrollUp)
{
    TConsoleOutput *output = console().Output;
    // True only when the last line lies wholly within the height of the view; a null rectangle
    // counts as not shown.
    const auto lastLineShown = [output] {
        const QRect line = output->lineRect(output->lineCount() - 1);
        return !line.isNull() && line.top() >= 0 && line.bottom() <= output->viewport()->height();
    };
    for (int i = 0; i < 300; ++i)
        console().ConsoleWrite("line " + std::to_string(i), Print);
    EXPECT_TRUE(lastLineShown());
    ASSERT_GT(output->verticalScrollBar()->maximum(), 0); // more lines than the view holds
    output->verticalScrollBar()->setValue(0);
    ASSERT_FALSE(lastLineShown());
    console().ConsoleWrite("one more", Error);
    EXPECT_TRUE(lastLineShown());
}

TEST_F(ConsoleTest, WhatAChunkWritesFollowsItsEchoInOrder)
{
    markConsole();
    typeInConsole(QStringLiteral("for i = 1, 3 do print (i) end error_print ('done')"));
    EXPECT_EQ(consoleLinesSinceMark(),
              (Lines{{QStringLiteral("for i = 1, 3 do print (i) end error_print ('done')"), Command},
                     {QStringLiteral("1\t"), Print}, {QStringLiteral("2\t"), Print},
                     {QStringLiteral("3\t"), Print}, {QStringLiteral("done"), Error}}));
}

} // namespace
