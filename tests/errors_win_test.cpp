/*
 * Drives the parse error window by mouse, keyboard and direct calls, and compares what it shows
 * with the Lua table PARSE_ERROR and the statements echoed to the console. Picking an entry loads
 * the message of the same number into the text box; when the box loses the focus, its text goes
 * back to Lua as an assignment. The tests follow that loop: pick, type, mark the console, move the
 * focus, then look at the echo and the table. What ran before the mark stays out of the
 * comparison.
 */
#include "tests/builder_fixture.h"

#include "errors/errors.h"
#include "shell/text.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

namespace
{

class ErrorsWinTest : public BuilderFixture
{
protected:
    // The messages differ by their number, so a test can tell which one was loaded. The table is
    // replaced without the window knowing, so the first kind has to be selected afterwards to load
    // its new text.
    void SetUp() override
    {
        BuilderFixture::SetUp();
        lua(QStringLiteral("PARSE_ERROR = {}; for k = 1, 9 do PARSE_ERROR [k] = 'сообщение ' .. k end"));
        win().SelectFirstErrorKind();
    }

    TErrorsWin &win() { return *b().errors; }
    // Positions count from 1 like the keys of PARSE_ERROR, the tree from 0: entry 9 is item 8.
    QTreeWidgetItem *entry(int position) { return win().Errors->topLevelItem(position - 1); }
    void clickEntry(int position)
    {
        // The rectangle is in viewport coordinates, so an entry that is not scrolled into view
        // could be clicked outside the viewport.
        win().Errors->scrollToItem(entry(position));
        const QRect rect = win().Errors->visualItemRect(entry(position));
        QTest::mouseClick(win().Errors->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    void focusMessage()
    {
        win().ErrorMes->setFocus();
        ASSERT_TRUE(win().ErrorMes->hasFocus());
    }
    void typeMessage(const QString &text)
    {
        focusMessage();
        // With the old text selected, the first key typed replaces it.
        win().ErrorMes->selectAll();
        for (const QChar ch : text) {
            // A line break goes in as the Return key. Other characters travel as the text of a key
            // event without a key code, so Cyrillic letters arrive as they are.
            if (ch == QLatin1Char('\n'))
                QTest::keyClick(win().ErrorMes, Qt::Key_Return);
            else
                QTest::sendKeyEvent(QTest::Click, win().ErrorMes, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
    QString message() { return win().ErrorMes->toPlainText(); }
    // The statements echoed since the mark, a statement of several lines joined again.
    QString echoedSinceMark()
    {
        QStringList lines;
        for (const ConsoleLine &line : consoleLinesSinceMark())
            lines << line.text;
        return lines.join(QLatin1Char('\n'));
    }
    void writeScript(const char *name, const char *text)
    {
        // Opening for writing truncates, so a script already in the folder is replaced; the file
        // is closed when the helper returns.
        QFile file(inFolder(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

TEST_F(ErrorsWinTest, NineKindsInOrder)
{
    const char *const captions[] = {"Ожидается глагол",
                                    "Неизвестное слово",
                                    "Неопределенное местоимение",
                                    "Неправильное использование союза \"и\"",
                                    "На сцене нет указанного объекта",
                                    "Для указанного объекта не определено действие",
                                    "Слишком много объектов с таким именем на сцене",
                                    "Неопределенное действие по команде \"опять\"",
                                    "Неправильный синтаксис"};
    ASSERT_EQ(win().Errors->topLevelItemCount(), 9);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(entry(k + 1)->text(0), QString::fromUtf8(captions[k]));
    EXPECT_EQ(win().Errors->headerItem()->text(0), QStringLiteral("Ошибки парсинга"));
    EXPECT_EQ(win().windowTitle(), QStringLiteral("Ошибки парсинга"));
    EXPECT_TRUE(entry(1)->isSelected());
    EXPECT_EQ(message(), QStringLiteral("сообщение 1"));
}

TEST_F(ErrorsWinTest, SelectingAnEntryLoadsItsMessage)
{
    clickEntry(9);
    EXPECT_EQ(message(), QStringLiteral("сообщение 9"));
    clickEntry(1);
    EXPECT_EQ(message(), QStringLiteral("сообщение 1"));
    // The window reads the new values when the entries are clicked: the number 42 shows as its
    // digits, a table as nothing.
    lua(QStringLiteral("PARSE_ERROR [4] = 42; PARSE_ERROR [5] = {}"));
    clickEntry(4);
    EXPECT_EQ(message(), QStringLiteral("42"));
    clickEntry(5);
    EXPECT_EQ(message(), QString()) << "a table loads as empty text";
    EXPECT_EQ(win().EditedErrorIndex(), "5") << "loading a different text counts as a change";
}

TEST_F(ErrorsWinTest, AnEditIsWrittenToItsKindBeforeTheNextIsShown)
{
    clickEntry(3);
    typeMessage(QStringLiteral("Кого?"));
    markConsole();
    // The click takes the focus from the text box, and the write must go to kind 3 before kind 5
    // replaces the text. A second statement, or one aimed at entry 5, would fail the comparison.
    clickEntry(5);
    EXPECT_EQ(commandsSinceMark(), std::vector<QString>{QStringLiteral("PARSE_ERROR [3] = [[Кого?]]")});
    EXPECT_EQ(luaText(QStringLiteral("PARSE_ERROR [3]")), QStringLiteral("Кого?"));
    EXPECT_EQ(message(), QStringLiteral("сообщение 5"));
}

TEST_F(ErrorsWinTest, AProgramSelectionWritesThePendingEditFirst)
{
    clickEntry(2);
    typeMessage(QStringLiteral("Что?"));
    markConsole();
    // No click or key moves the focus here: the call itself must bring about the write to kind 2
    // before it loads kind 1.
    win().SelectFirstErrorKind();
    EXPECT_EQ(commandsSinceMark(), std::vector<QString>{QStringLiteral("PARSE_ERROR [2] = [[Что?]]")});
    EXPECT_EQ(message(), QStringLiteral("сообщение 1"));
}

// A text to type and the exact statement expected for it. The name becomes part of the test's
// name, so it must be unique and free of spaces.
struct WriteCase {
    const char *name, *text, *echo;
};

// Google Test finds this overload by argument lookup and prints the name in its messages instead
// of the bytes of the struct.
void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.name;
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ErrorMessages : public ErrorsWinTest, public ::testing::WithParamInterface<WriteCase>
{
};

TEST_P(ErrorMessages, AreHeldExactlyAsTyped)
{
    clickEntry(6);
    typeMessage(QString::fromUtf8(GetParam().text));
    markConsole();
    win().Errors->setFocus();
    EXPECT_EQ(luaText(QStringLiteral("PARSE_ERROR [6]")), QString::fromUtf8(GetParam().text));
    EXPECT_EQ(echoedSinceMark(), QString::fromUtf8(GetParam().echo));
    // The continuation lines of a statement must be marked as commands too.
    for (const ConsoleLine &line : consoleLinesSinceMark())
        EXPECT_EQ(line.kind, Command);
}

// The texts must survive Lua's long brackets. Plain brackets around 'x]' would give [[x]]], which
// closes right after x and leaves a stray bracket, so an equals sign is added. Lua drops a line
// break that directly follows the opening bracket, so a text starting with one is written with
// two.
INSTANTIATE_TEST_SUITE_P(Cases, ErrorMessages,
                         ::testing::Values(WriteCase{"OneLine", "Не понимаю.", "PARSE_ERROR [6] = [[Не понимаю.]]"},
                                           WriteCase{"SeveralLines", "Первая\nВторая",
                                                     "PARSE_ERROR [6] = [[Первая\nВторая]]"},
                                           WriteCase{"ClosingBrackets", "a]]b", "PARSE_ERROR [6] = [=[a]]b]=]"},
                                           WriteCase{"EndsInABracket", "x]", "PARSE_ERROR [6] = [=[x]]=]"},
                                           WriteCase{"LeadingLineBreak", "\nниже", "PARSE_ERROR [6] = [[\n\nниже]]"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Leaving the text box writes its text back; the project counts as modified
// only when that changed the message.
struct ModifiedCase {
    const char *name;
    const char *held;  // Lua value of PARSE_ERROR [3] before
    const char *typed; // nullptr: the box is tabbed into and out of
    // The modified flag as set before the box is left, and as expected afterwards.
    bool before, after;
};

void PrintTo(const ModifiedCase &c, std::ostream *os)
{
    *os << c.name;
}

class ErrorsModified : public ErrorsWinTest, public ::testing::WithParamInterface<ModifiedCase>
{
};

TEST_P(ErrorsModified, OnlyByAChangedMessage)
{
    const ModifiedCase &c = GetParam();
    // The held value is pasted in as a Lua expression, so strings bring their own quotes while 42
    // and nil stand bare.
    lua(QStringLiteral("PARSE_ERROR [3] = %1").arg(QString::fromUtf8(c.held)));
    clickEntry(3);
    ASSERT_EQ(win().EditedErrorIndex(), "3");
    // Set after the click, so whatever the selection does to the flag cannot count.
    b().modified = c.before;
    if (c.typed) {
        typeMessage(QString::fromUtf8(c.typed));
    } else {
        QTest::keyClick(win().Errors, Qt::Key_Tab);
        ASSERT_TRUE(win().ErrorMes->hasFocus());
    }
    const QString text = message();
    markConsole();
    QTest::keyClick(win().ErrorMes, Qt::Key_Tab);
    ASSERT_FALSE(win().ErrorMes->hasFocus());
    const QString echoed = echoedSinceMark();
    EXPECT_TRUE(echoed.startsWith(QStringLiteral("PARSE_ERROR [3] = "))) << "the text is written back all the same";
    EXPECT_EQ(echoed.count(QStringLiteral("PARSE_ERROR")), 1) << echoed.toStdString();
    // The type is part of the comparison because 42 and '42' concatenate alike: a held number must
    // come back as 'string:42'.
    EXPECT_EQ(luaText(QStringLiteral("type (PARSE_ERROR [3]) .. ':' .. PARSE_ERROR [3]")),
              QStringLiteral("string:") + text);
    EXPECT_EQ(b().modified, c.after);
}

// What counts is the Lua value with its type, not the look of the box. 42 and nil show the same
// text before and after, yet become '42' and an empty string, so they modify the project. The
// bracket and line break cases must load and write back without losing a character, or the flag
// would be set.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorsModified,
    ::testing::Values(ModifiedCase{"TabbedThroughUnmodified", "'сообщение 3'", nullptr, false, false},
                      ModifiedCase{"TabbedThroughKeepsAnEarlierModification", "'сообщение 3'", nullptr, true, true},
                      ModifiedCase{"RetypedAsItWas", "'сообщение 3'", "сообщение 3", false, false},
                      ModifiedCase{"ClosingBracketsTabbedThrough", "'a]]b'", nullptr, false, false},
                      ModifiedCase{"LeadingLineBreakTabbedThrough", "'\\nниже'", nullptr, false, false},
                      ModifiedCase{"Changed", "'сообщение 3'", "другое", false, true},
                      ModifiedCase{"ANumberBecomesAString", "42", nullptr, false, true},
                      ModifiedCase{"AMissingMessageBecomesEmptyText", "nil", nullptr, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ErrorsWinTest, EachKindShowsAndSaysItsWholeCaption)
{
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(win().Errors);
    ASSERT_TRUE(list && list->tableInterface());
    for (int position = 1; position <= 9; ++position) {
        const QString caption = entry(position)->text(0);
        // The tooltip is asked for at a point of the viewport, so the entry has to be visible
        // there.
        win().Errors->scrollToItem(entry(position));
        const QPoint at = win().Errors->visualItemRect(entry(position)).center();
        QHelpEvent help(QEvent::ToolTip, at, win().Errors->viewport()->mapToGlobal(at));
        QApplication::sendEvent(win().Errors->viewport(), &help);
        EXPECT_EQ(QToolTip::text(), caption) << position;
        QAccessibleInterface *cell = list->tableInterface()->cellAt(position - 1, 0);
        ASSERT_TRUE(cell) << position;
        EXPECT_EQ(cell->text(QAccessible::Name), caption) << position;
    }
    QToolTip::hideText();
}

TEST_F(ErrorsWinTest, LeavingBeforeAnyChangeWritesNothing)
{
    lua(QStringLiteral("PARSE_ERROR = nil"));
    // A second window on the same builder, opened while the table is missing. The empty text it
    // loads equals its empty box, so no entry is recorded as edited and leaving the box writes
    // nothing.
    TErrorsWin fresh(b(), &mainWin());
    fresh.show();
    fresh.FormShow();
    EXPECT_EQ(fresh.ErrorMes->toPlainText(), QString());
    EXPECT_EQ(fresh.EditedErrorIndex(), "");
    markConsole();
    fresh.ErrorMes->setFocus();
    fresh.Errors->setFocus();
    EXPECT_TRUE(commandsSinceMark().empty());
}

TEST_F(ErrorsWinTest, EveryExitAfterAChangeWritesBack)
{
    ASSERT_EQ(win().EditedErrorIndex(), "1");
    markConsole();
    focusMessage();
    // Two rounds in and out without typing give two statements: once an index is set, the write
    // does not depend on a changed text.
    win().Errors->setFocus();
    focusMessage();
    win().Errors->setFocus();
    EXPECT_EQ(commandsSinceMark().size(), 2u);
}

TEST_F(ErrorsWinTest, CopyAndPasteRestoreTheWholeSetSilently)
{
    markConsole();
    win().N1Click();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QStringLiteral("сообщение 7"))) << copied.toStdString();
    // The new table has a single message, so message 7 can only come back from the clipboard.
    lua(QStringLiteral("PARSE_ERROR = {'другое'}"));
    win().SelectFirstErrorKind();
    EXPECT_EQ(message(), QStringLiteral("другое"));
    win().N2Click();
    EXPECT_EQ(luaText(QStringLiteral("PARSE_ERROR [7]")), QStringLiteral("сообщение 7"));
    EXPECT_EQ(message(), QStringLiteral("сообщение 1"));
    EXPECT_TRUE(entry(1)->isSelected());
    EXPECT_TRUE(commandsSinceMark().empty());
}

TEST_F(ErrorsWinTest, CopyTakesWhateverCopyErrorsLeavesInTemp)
{
    writeScript("copyerrors.lua", "temp = 'PARSE_ERROR [1] = \"x\"'");
    win().N1Click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("PARSE_ERROR [1] = \"x\""));
    // The failing script clears temp first, and the clipboard must become empty rather than keep
    // the earlier copy.
    writeScript("copyerrors.lua", "temp = nil; error ('broken')");
    win().N1Click();
    EXPECT_EQ(QApplication::clipboard()->text(), QString());
}

TEST_F(ErrorsWinTest, PastingNonsenseStillSelectsTheFirstKind)
{
    clickEntry(8);
    QApplication::clipboard()->setText(QStringLiteral("this is not lua ("));
    win().N2Click();
    EXPECT_TRUE(entry(1)->isSelected());
    EXPECT_EQ(message(), QStringLiteral("сообщение 1"));
}

TEST_F(ErrorsWinTest, OpeningTheMenuWritesThePendingEdit)
{
    clickEntry(4);
    typeMessage(QStringLiteral("и?"));
    markConsole();
    win().PopupMenu1Popup();
    EXPECT_TRUE(win().Errors->hasFocus());
    EXPECT_EQ(commandsSinceMark(), std::vector<QString>{QStringLiteral("PARSE_ERROR [4] = [[и?]]")});
    const QList<QAction *> actions = win().PopupMenu1->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Копировать"));
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Вставить"));
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
}

TEST_F(ErrorsWinTest, CtrlCInTheListCopiesTheSetButNotInTheTextBox)
{
    writeScript("copyerrors.lua", "temp = 'copied'");
    QApplication::clipboard()->clear();
    focusMessage();
    win().ErrorMes->selectAll();
    // In the box the shortcut keeps its usual meaning and copies the selected text; in the list it
    // copies the whole set.
    QTest::keyClick(win().ErrorMes, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("сообщение 1"));
    win().Errors->setFocus();
    QTest::keyClick(win().Errors, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("copied"));
}

TEST_F(ErrorsWinTest, TheColumnStaysFourPixelsNarrowerThanTheList)
{
    // A list 279 wide gives a column of 275, and the column must follow both narrowing and
    // widening.
    for (const int width : {279, 200, 350}) {
        win().Errors->resize(width, 100);
        EXPECT_EQ(win().Errors->header()->sectionSize(0), width - 4);
    }
}

TEST_F(ErrorsWinTest, SelectFirstErrorKindReloadsAnAlreadySelectedEntry)
{
    // SetUp has already selected entry 1, so selecting it again changes no selection; the reload
    // must not depend on such a change.
    lua(QStringLiteral("PARSE_ERROR [1] = 'новое'"));
    win().SelectFirstErrorKind();
    EXPECT_EQ(message(), QStringLiteral("новое"));
}

} // namespace
