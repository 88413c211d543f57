/*
 * Drives the main window and its five docked tool windows through the shared builder fixture, as a
 * user would with menu commands and keys. Lua run through the fixture sets up the world, and the
 * console lines, the Lua globals and the widget that has the focus show the outcome. Much of it
 * concerns the focus: the F6 round, floating and hidden windows, context menus and Esc. Those
 * tests set the focus first, because keys are sent to whichever widget holds it.
 */
#include "tests/builder_fixture.h"

#include "errors/errors.h"
#include "help/about.h"
#include "objects/items_tree.h"
#include "properties/properties.h"
#include "shell/console.h"
#include "shell/main.h"
#include "vocabulary/vocabulary.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QTreeWidget>

namespace {

class MainWinTest : public BuilderFixture {
protected:
    int count(const QString &text)
    {
        int n = 0;
        // Whole lines are compared, and each match adds one.
        for (const ConsoleLine &line : consoleLines())
            n += line.text == text;
        return n;
    }
};

TEST_F(MainWinTest, TitleAndFiveDockedToolWindows)
{
    EXPECT_EQ(mainWin().windowTitle(), QStringLiteral("IF builder 'Talemill'"));
    EXPECT_EQ(mainWin().dockWidgetArea(b().items), Qt::LeftDockWidgetArea);
    EXPECT_EQ(mainWin().dockWidgetArea(b().properties), Qt::RightDockWidgetArea);
    EXPECT_EQ(mainWin().dockWidgetArea(b().vocabulary), Qt::BottomDockWidgetArea);
    EXPECT_EQ(mainWin().dockWidgetArea(b().errors), Qt::BottomDockWidgetArea);
    EXPECT_EQ(mainWin().dockWidgetArea(b().console), Qt::BottomDockWidgetArea);
    // The console lies right of the vocabulary, the parse errors above it.
    const QRect vocabulary = b().vocabulary->geometry(), errors = b().errors->geometry(),
                console = b().console->geometry();
    // Only relative positions are checked, since exact sizes depend on the platform's fonts and
    // style.
    EXPECT_GE(console.left(), vocabulary.right());
    EXPECT_EQ(errors.left(), console.left());
    EXPECT_LE(errors.bottom(), console.top());
    EXPECT_GE(b().items->width(), 100);
    EXPECT_GE(b().properties->width(), 100);
}

TEST_F(MainWinTest, StartUpRunsTheHelpSourceAndLogsStartupThenTheCheck)
{
    // A widget is not its own ancestor, so the combo box is asked about itself as well as about
    // the line edit inside it.
    EXPECT_TRUE(b().console->Input->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == b().console->Input);
    EXPECT_TRUE(b().host.LuaValueExists("HELP"));
    // Exactly one of each: a second line would mean that start-up ran or checked the world twice.
    EXPECT_EQ(count(QStringLiteral("dofile 'startup.lua'")), 1);
    EXPECT_EQ(count(QStringLiteral("world:check()")), 1);
}

TEST_F(MainWinTest, ViewTogglesHideAndShowWithTheirCheckMarks)
{
    for (int tag = 0; tag < 5; ++tag)
        EXPECT_TRUE(mainWin().viewAction(tag)->isChecked()) << tag;
    mainWin().N10Click(2); // the object tree
    EXPECT_FALSE(b().items->isVisible());
    EXPECT_FALSE(mainWin().viewAction(2)->isChecked());
    // Marked after hiding, so that only what showing the tree again logs is counted.
    markConsole();
    mainWin().N10Click(2); // shown again: it rebuilds
    EXPECT_TRUE(b().items->isVisible());
    EXPECT_TRUE(mainWin().viewAction(2)->isChecked());
    const auto lines = consoleLinesSinceMark();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, QStringLiteral("world:check()"));
    // The tags in use run from 0 to 4. For another number the call only has to return.
    mainWin().N10Click(9); // no such window
}

TEST_F(MainWinTest, NewRebuildsTheWorldInTheSameState)
{
    // Two globals tell the cases apart: room belongs to the world and must go, while kept is a
    // plain variable and must survive, as it does only if the Lua state itself is not replaced.
    lua(QStringLiteral("kept = 1; world:create ('room', ''); update_items ()"));
    markConsole();
    mainWin().N13Click();
    const auto lines = consoleLinesSinceMark();
    ASSERT_GE(lines.size(), 2u);
    // The rebuild is logged as a single command and comes before whatever the start-up script
    // causes.
    EXPECT_EQ(lines[0].text, QStringLiteral("dofile 'startup.lua'; update_items()"));
    EXPECT_EQ(lines[0].kind, Command);
    EXPECT_FALSE(b().host.LuaValueExists("room"));
    EXPECT_TRUE(b().host.LuaValueExists("kept"));
    EXPECT_EQ(b().items->root()->childCount(), 1);
    EXPECT_EQ(mainWin().windowTitle(), QStringLiteral("IF builder 'Talemill'"));
}

TEST_F(MainWinTest, F6MovesTheFocusThroughTheToolWindows)
{
    b().items->Items->setFocus();
    // The round starts in the object tree and ends there, so the fifth press proves that it wraps.
    const QList<QDockWidget *> order{b().properties, b().vocabulary, b().errors, b().console, b().items};
    for (QDockWidget *expected : order) {
        // The key goes to the widget that has the focus now, since each press moves it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        EXPECT_TRUE(expected->isAncestorOf(QApplication::focusWidget())) << expected->objectName().toStdString();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(b().console->isAncestorOf(QApplication::focusWidget()));
    // With the properties hidden, two presses lead from the console to the object tree and on to
    // the vocabulary.
    mainWin().N10Click(3); // hidden windows are passed over
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_TRUE(b().vocabulary->isAncestorOf(QApplication::focusWidget()));
}

// The about box cannot grow: under the builder's style sheet too, its text
// is in its own font, and every line as laid out, and all of them, fit.
TEST_F(MainWinTest, TheAboutTextFitsItsBox)
{
    TAboutWin &about = *b().about;
    about.show();
    // The text is laid out for its final size only once the window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.Memo1->font().pixelSize(), 11);
    const int margin = int(about.Memo1->document()->documentMargin());
    // The document keeps a margin inside the viewport on each side, so the room for text is
    // smaller than the viewport.
    const QRect room = about.Memo1->viewport()->rect().adjusted(margin, margin, -margin, -margin);
    int height = 0;
    for (QTextBlock line = about.Memo1->document()->begin(); line.isValid(); line = line.next()) {
        ASSERT_EQ(line.layout()->lineCount(), 1) << line.text().toStdString();
        EXPECT_LE(line.layout()->lineAt(0).naturalTextWidth(), room.width()) << line.text().toStdString();
        height += int(line.layout()->lineAt(0).height());
    }
    EXPECT_LE(height, room.height());
    about.hide();
}

// A tool window taken out of the frame is still on the F6 round, both ways.
TEST_F(MainWinTest, F6ReachesAndLeavesAFloatingToolWindow)
{
    // A floating dock is a window of its own, so moving the focus there also needs a change of the
    // active window.
    b().console->setFloating(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b().console));
    b().errors->ErrorMes->setFocus();
    // The focus moves between windows once the one it goes to is active.
    const auto press = [](Qt::KeyboardModifiers modifiers, QWidget *goal) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, modifiers);
        // Waits for the goal and gives false if the focus has not arrived before the time runs
        // out.
        return QTest::qWaitFor([goal] { return goal->isAncestorOf(QApplication::focusWidget()); });
    };
    EXPECT_TRUE(press(Qt::NoModifier, b().console));
    EXPECT_TRUE(press(Qt::NoModifier, b().items));
    EXPECT_TRUE(press(Qt::ShiftModifier, b().console));
    EXPECT_TRUE(press(Qt::ShiftModifier, b().errors));
    // The key presses must not have left text in the input they passed through.
    EXPECT_EQ(b().console->Input->currentText(), QString());
    b().console->setFloating(false);
}

// Hiding the window that has the focus hands it to the object tree, or when
// the tree is hidden, to the next window in the F6 order.
TEST_F(MainWinTest, HidingTheFocusedWindowHandsTheFocusOn)
{
    // Tag 2 is the tree itself, whose focus goes to the properties, next in the F6 order. The
    // other two hand it to the tree.
    const struct {
        int tag;
        QDockWidget *hidden, *next;
    } cases[] = {{2, b().items, b().properties}, {3, b().properties, b().items}, {0, b().console, b().items}};
    for (const auto &c : cases) {
        c.hidden->setFocus();
        // Focus set on a dock has to end up in a control inside it, or hiding the dock would prove
        // nothing.
        ASSERT_TRUE(c.hidden->isAncestorOf(QApplication::focusWidget())) << c.tag;
        mainWin().N10Click(c.tag);
        EXPECT_FALSE(c.hidden->isVisible()) << c.tag;
        EXPECT_TRUE(c.next->isAncestorOf(QApplication::focusWidget())) << c.tag;
        // The same command toggles, so this shows the window again and the next case starts with
        // all of them visible.
        mainWin().N10Click(c.tag);
    }
}

TEST_F(MainWinTest, ShiftF10OpensTheContextMenuOfTheFocusedControl)
{
    // The lamp gets one property, so that the property list has an entry to select and the method
    // editor something to show.
    lua(QStringLiteral("world:create ('lamp', ''); lamp.ide_data = {take = 'x'}; update_items ()"));
    b().items->Items->setCurrentItem(b().items->FindObjectNode(b().items->root(), "lamp"));
    b().properties->SelectProperty("take");
    const struct {
        QWidget *control;
        const char *menu;
    } cases[] = {{b().properties->PropNames, "PopupMenu1"},
                 {b().items->Items, "PopupMenu1"},
                 {b().properties->Method, "PopupMenu2"},
                 {b().console->Input->lineEdit(), "qt_edit_menu"}}; // a line's own menu
    for (const auto &c : cases) {
        QApplication::setActiveWindow(&mainWin()); // a closed popup leaves none active offscreen
        c.control->setFocus();
        ASSERT_TRUE(c.control->hasFocus()) << c.control->objectName().toStdString();
        QString opened;
        // Set before the key is sent, so that it fires even if a menu runs an event loop of its
        // own and keeps keyClick from returning until it is closed.
        QTimer::singleShot(0, [&opened] {
            // Without a popup the name stays empty and the comparison below fails.
            if (QWidget *popup = QApplication::activePopupWidget()) {
                opened = popup->objectName();
                popup->close();
            }
        });
        QTest::keyClick(c.control, Qt::Key_F10, Qt::ShiftModifier);
        // The next case must not start under an open menu, which would take its keys.
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }));
        EXPECT_EQ(opened, QString::fromLatin1(c.menu)) << c.control->objectName().toStdString();
    }
}

TEST_F(MainWinTest, EscInADockedWindowEndsTheProgram)
{
    // The key goes to the line edit inside the console's combo box, so Esc has to get from there
    // to the main window.
    QLineEdit *input = b().console->Input->lineEdit();
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Escape);
    EXPECT_FALSE(mainWin().isVisible());
}

// Esc in the menu bar, after it closed a menu, only leaves the menu bar.
TEST_F(MainWinTest, EscInTheMenuBarOnlyLeavesIt)
{
    // Here the same key must not reach the command that closes the program.
    QMenuBar *bar = mainWin().menuBar();
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_TRUE(mainWin().isVisible());
}

} // namespace
