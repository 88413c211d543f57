/*
 * Drives the console's output view as a user, a program and a screen reader would, and checks that
 * they agree on one flat run of text in which a line break counts as one character. Lines are
 * appended with a style; keys and mouse events then move the caret and the selection, and the
 * results are read back as offsets, selected text, line rectangles or scroll bar values. The
 * widget tests share a fixture that shows and focuses a view. The accessibility tests add the
 * view's text interface to that, or listen to the events it sends.
 */
#include "shell/console_output.h"
#include "tests/test_app.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

// GoogleTest finds PrintTo by the namespace of its argument, so this one must sit where QString
// lives; the Qt macros open that namespace when Qt is built with one. Failures then show readable
// text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace
{

const ConsoleStyle Plain{false, 0, 0, 0};

TEST(ConsoleTextLines, EachKindOfLineBreakCutsOnce)
{
    // "\r\n" is one break, but "\n\r" is two, with an empty line between them. A break at the end
    // opens one more, empty line, and an empty text is still one line.
    const struct {
        const char *text;
        QStringList lines;
    } cases[] = {
        {"", {QString()}},
        {"one", {QStringLiteral("one")}},
        {"a\nb", {QStringLiteral("a"), QStringLiteral("b")}},
        {"a\r\nb", {QStringLiteral("a"), QStringLiteral("b")}},
        {"a\rb", {QStringLiteral("a"), QStringLiteral("b")}},
        {"a\n\rb", {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {"a\n", {QStringLiteral("a"), QString()}},
        {"\r\n\r\n", {QString(), QString(), QString()}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(consoleTextLines(QString::fromLatin1(c.text)), c.lines) << c.text;
}

// A shown, focused view of a given size.
class OutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        output.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont)); // a column is a width
        output.resize(400, 300);
        output.show();
        output.activateWindow();
        // The view gets the keyboard focus only while its window is active, so the wait comes
        // before setFocus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&output));
        output.setFocus();
    }
    void fill(const QStringList &lines)
    {
        for (const QString &line : lines)
            output.appendLine(line, Plain);
    }
    bool wholeInView(int line)
    {
        // A null rectangle counts as out of view. QRect's bottom is the last pixel row inside it,
        // so in a viewport 300 high a line may end at 299 but not at 300.
        const QRect rect = output.lineRect(line);
        return !rect.isNull() && rect.top() >= 0 && rect.bottom() < output.viewport()->height();
    }
    // The middle of a character, in viewport coordinates. The drag and Shift+click steps aim 2
    // pixels left of it, so that the caret clearly falls before the character and not after it.
    QPoint at(int offset) { return output.characterRect(offset).center(); }

    // Must stay above output: members are constructed in the order they are declared, and Qt
    // aborts if a widget is made without a QApplication.
    QApplication &app = testApplication<QApplication>(); // before any widget
    TConsoleOutput output;
};

TEST_F(OutputTest, LinesKeepTheirTextStyleAndFlatOffsets)
{
    EXPECT_EQ(output.text(), QString());
    EXPECT_EQ(output.textLength(), 0);
    const ConsoleStyle red{false, 255, 0, 0}, bold{true, 0, 0, 0};
    output.appendLine(QStringLiteral("ab"), red);
    output.appendLine(QString(), Plain);
    output.appendLine(QStringLiteral("cde"), bold);
    ASSERT_EQ(output.lineCount(), 3);
    EXPECT_EQ(output.lineStyle(0), red);
    EXPECT_EQ(output.lineStyle(2), bold);
    EXPECT_EQ(output.text(), QStringLiteral("ab\n\ncde"));
    EXPECT_EQ(output.textLength(), 7);
    EXPECT_EQ(output.text(1, 5), QStringLiteral("b\n\nc"));
    EXPECT_EQ(output.text(2, 3), QStringLiteral("\n"));
    EXPECT_EQ(output.text(-5, 99), output.text());
    const int lineOf[] = {0, 0, 0, 1, 2, 2, 2, 2};
    for (int offset = 0; offset <= 7; ++offset)
        EXPECT_EQ(output.lineAt(offset), lineOf[offset]) << offset;
    EXPECT_EQ(output.lineStart(2), 4);
    EXPECT_EQ(output.lineEnd(2), 7);
}

struct KeyStroke {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

TEST_F(OutputTest, CaretKeysMoveAndShiftExtendsTheSelection)
{
    // In flat offsets the first line covers 0 to 9 with its break at 10, and the second starts at
    // 11 and ends at 24. The opening bracket is at 17 and "delta" starts at 18.
    fill({QStringLiteral("alpha beta"), QStringLiteral("gamma (delta)")});
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    // With anchor and caret apart a case starts with a selection, and an anchor above the caret
    // means it was made backwards. Without Shift, Left and Right collapse it to the edge in the
    // key's direction. Two lines fill less than a page, so PageDown goes to the very end, 24, not
    // to column 0 of the last line, 11.
    const struct {
        int anchor, caret;
        std::vector<KeyStroke> keys;
        int wantCaret;
        const char *selected;
    } cases[] = {
        {0, 0, {{Qt::Key_Right, shift}, {Qt::Key_Right, shift}}, 2, "al"},
        {0, 0, {{Qt::Key_Right, ctrl | shift}}, 6, "alpha "},
        {8, 8, {{Qt::Key_Left, ctrl}}, 6, ""},
        {6, 6, {{Qt::Key_Left, ctrl}}, 0, ""},
        {10, 10, {{Qt::Key_Right, ctrl}}, 11, ""}, // over the line break
        {11, 11, {{Qt::Key_Left, ctrl}}, 10, ""},
        {11, 11, {{Qt::Key_Right, ctrl}}, 18, ""}, // past the bracket to "delta"
        {18, 18, {{Qt::Key_Right, ctrl}}, 24, ""}, // no word after: the line's end
        {0, 0, {{Qt::Key_End, shift}}, 10, "alpha beta"},
        {13, 13, {{Qt::Key_Home}}, 11, ""},
        {0, 0, {{Qt::Key_Down, shift}}, 11, "alpha beta\n"},
        {13, 13, {{Qt::Key_Up, shift}}, 2, "pha beta\nga"},
        {3, 3, {{Qt::Key_Down}, {Qt::Key_Up}}, 3, ""}, // the column is kept
        {13, 13, {{Qt::Key_Home, ctrl | shift}}, 0, "alpha beta\nga"},
        {0, 0, {{Qt::Key_End, ctrl}}, 24, ""},
        {0, 0, {{Qt::Key_PageDown, shift}}, 24, "alpha beta\ngamma (delta)"},
        {24, 24, {{Qt::Key_PageUp}}, 0, ""},
        {2, 8, {{Qt::Key_Left}}, 2, ""}, // a selection collapses to its edge
        {8, 2, {{Qt::Key_Right}}, 8, ""},
        {2, 8, {{Qt::Key_Left, shift}}, 7, "pha b"},
        {10, 10, {{Qt::Key_Right}}, 11, ""},
        {0, 0, {{Qt::Key_Left}}, 0, ""},
        {24, 24, {{Qt::Key_Right}}, 24, ""},
    };
    for (const auto &c : cases) {
        output.select(c.anchor, c.caret);
        for (const KeyStroke &stroke : c.keys)
            QTest::keyClick(&output, stroke.key, stroke.modifiers);
        EXPECT_EQ(output.caret(), c.wantCaret) << c.anchor << ".." << c.caret << " " << c.keys[0].key;
        EXPECT_EQ(output.selectedText(), QString::fromLatin1(c.selected)) << c.anchor << ".." << c.caret;
    }
}

TEST_F(OutputTest, CopyKeysPutTheSelectionOnTheClipboardAsPlainText)
{
    fill({QStringLiteral("первая"), QStringLiteral("вторая")});
    const KeyStroke copies[] = {{Qt::Key_C, Qt::ControlModifier}, {Qt::Key_Insert, Qt::ControlModifier}};
    for (const KeyStroke &copy : copies) {
        // Other text goes in first, so a key that copies nothing cannot pass on what the key
        // before it left there.
        QApplication::clipboard()->setText(QStringLiteral("прежнее"));
        output.select(3, 9);
        QTest::keyClick(&output, copy.key, copy.modifiers);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("вая\nвт")) << copy.key;
    }
    output.setCaret(4); // nothing selected: the clipboard keeps what it had
    QTest::keyClick(&output, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("вая\nвт"));

    QTest::keyClick(&output, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(output.selectedText(), QStringLiteral("первая\nвторая"));
    EXPECT_EQ(output.caret(), output.textLength());
    QTest::keyClick(&output, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("первая\nвторая"));
}

TEST_F(OutputTest, TheMouseSelectsByDragWordAndShiftClick)
{
    fill({QStringLiteral("alpha beta"), QStringLiteral("gamma")});
    QWidget *view = output.viewport();
    // The break is at 10 and "gamma" starts at 11, so a drag from 1 to 13 takes the rest of the
    // first line, the break and "ga".
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at(1) - QPoint(2, 0));
    EXPECT_EQ(output.caret(), 1);
    // A move has no button of its own, so NoButton comes first; the button held down goes in the
    // argument after it, and that marks the move as part of a drag.
    QMouseEvent move(QEvent::MouseMove, at(13) - QPoint(2, 0), view->mapToGlobal(at(13) - QPoint(2, 0)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at(13) - QPoint(2, 0));
    EXPECT_EQ(output.selectedText(), QStringLiteral("lpha beta\nga"));

    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, at(4) - QPoint(2, 0));
    EXPECT_EQ(output.selectedText(), QStringLiteral("lph")); // the anchor stays

    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, at(7));
    EXPECT_EQ(output.selectedText(), QStringLiteral("beta"));

    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(5, view->height() - 2)); // below the text
    EXPECT_EQ(output.caret(), output.textLength());
}

// A drag held past the bottom or top edge goes on scrolling, and the
// selection with it, until the button is let go.
TEST_F(OutputTest, ADragHeldPastAnEdgeGoesOnScrolling)
{
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("line %1").arg(i);
    fill(lines);
    QScrollBar *bar = output.verticalScrollBar();
    QWidget *view = output.viewport();
    for (const bool down : {true, false}) {
        bar->setValue(100);
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(10, view->height() / 2));
        const QPoint past(10, down ? view->height() + 20 : -20);
        QMouseEvent move(QEvent::MouseMove, past, view->mapToGlobal(past), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        // One move is sent and no more, so further scrolling has to come from the view itself
        // while qWait runs the event loop.
        QApplication::sendEvent(view, &move);
        QTest::qWait(400); // the pointer held still
        const int scrolled = bar->value() - 100;
        EXPECT_GT(down ? scrolled : -scrolled, 3) << down;
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, past);
        const int released = bar->value();
        QTest::qWait(200);
        EXPECT_EQ(bar->value(), released) << down;
        // The caret must have kept up with the scrolling: it ends in the line at the edge that was
        // passed, the bottom pixel row going down and the top one going up.
        EXPECT_EQ(output.lineAt(output.caret()), down ? output.lineAt(output.offsetAt(QPoint(10, view->height() - 1)))
                                                      : output.lineAt(output.offsetAt(QPoint(10, 0))))
            << down;
    }
}

// Opened from the keyboard (Shift+F10, the Menu key), the context menu
// comes up at the caret, not where the mouse happens to be.
TEST_F(OutputTest, AContextMenuFromTheKeyboardOpensAtTheCaret)
{
    fill({QStringLiteral("alpha beta"), QStringLiteral("gamma")});
    output.setCaret(13);
    const QPoint expected = output.viewport()->mapToGlobal(output.characterRect(13).bottomLeft());
    QPoint shown;
    // The open menu runs an event loop of its own, and sendEvent does not return until it closes.
    // The timer is therefore queued first: it fires inside that loop, notes the position and
    // closes the menu. Without a menu `shown` stays at (0, 0).
    QTimer::singleShot(0, [&shown] {
        if (QWidget *menu = QApplication::activePopupWidget()) {
            shown = menu->pos();
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), output.viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(output.viewport(), &event);
    EXPECT_EQ(shown, expected);
}

// The end stays in view as lines come, a wrapped last line wholly; a user
// who scrolled up stays where he is until the view is sent to the end.
TEST_F(OutputTest, TheLastLineIsWhollyInViewAtTheEnd)
{
    const QString longLine = QStringLiteral("слово ").repeated(60);
    const struct {
        const char *name;
        QString last;
        bool scrollUpFirst;
        int narrowTo; // a width to resize to after the append; 0 for none
    } cases[] = {
        {"short", QStringLiteral("последняя"), false, 0},
        {"wrapped", longLine, false, 0},
        {"after a scroll up", longLine, true, 0},
        {"after a resize", longLine, false, 250},
    };
    for (const auto &c : cases) {
        TConsoleOutput view;
        view.resize(400, 300);
        view.show();
        for (int i = 0; i < 100; ++i)
            view.appendLine(QStringLiteral("строка %1").arg(i), Plain);
        if (c.scrollUpFirst) {
            view.lineRect(0); // lays the view out as painting would
            view.verticalScrollBar()->setValue(0);
            view.appendLine(c.last, Plain);
            // The new line must not pull a reader back from the top. scrollToEnd then takes the
            // view down, so the check at the bottom of the loop holds for this case too.
            EXPECT_EQ(view.verticalScrollBar()->value(), 0) << c.name;
            EXPECT_FALSE(view.lineRect(0).isNull()) << c.name;
            view.scrollToEnd();
        } else {
            view.appendLine(c.last, Plain);
        }
        if (c.narrowTo) {
            const int wideHeight = view.lineRect(100).height();
            view.resize(c.narrowTo, 300);
            ASSERT_TRUE(QTest::qWaitFor([&] { return view.width() == c.narrowTo; })) << c.name;
            EXPECT_GT(view.lineRect(100).height(), wideHeight) << c.name; // wrapped anew
        }
        const QRect last = view.lineRect(100);
        // The same rule as wholeInView, written out because that helper looks at the fixture's
        // view and not this one.
        EXPECT_TRUE(!last.isNull() && last.top() >= 0 && last.bottom() < view.viewport()->height()) << c.name;
        EXPECT_GT(view.verticalScrollBar()->maximum(), 0) << c.name;
        if (c.last == longLine) { // it does wrap
            EXPECT_GT(last.height(), 3 * view.fontMetrics().height()) << c.name;
        }
    }
}

// The scroll bar's end is measured a few lines at a time as lines come; it
// must be where one measure of all the lines puts it.
TEST_F(OutputTest, TheEndMeasuredAsLinesComeIsTheEndMeasuredAtOnce)
{
    // Every seventh line, from 0 on, repeats its text twelve times, so tall and short lines are
    // mixed and an error in one height would shift the end.
    const auto lineNumber = [](int i) {
        return QStringLiteral("строка %1 ").arg(i).repeated(i % 7 == 0 ? 12 : 1); // some wrap
    };
    TConsoleOutput all;
    // Same font and size as the fixture's view, or the lines would wrap at other places and the
    // two ends could not be compared.
    all.setFont(output.font());
    all.resize(400, 300);
    all.show();
    for (int i = 0; i < 120; ++i) {
        output.appendLine(lineNumber(i), Plain);
        all.appendLine(lineNumber(i), Plain);
        if (i % 3 == 0)
            output.lineRect(i); // measures what came so far
    }
    output.lineRect(0);
    all.lineRect(0);
    // Keeps the comparison from passing on two bars that have no range.
    EXPECT_GT(all.verticalScrollBar()->maximum(), 100);
    EXPECT_EQ(output.verticalScrollBar()->maximum(), all.verticalScrollBar()->maximum());
}

// A line taller than the view shows its end, the newest text.
TEST_F(OutputTest, ALastLineTallerThanTheViewShowsItsEnd)
{
    fill({QStringLiteral("первая"), QStringLiteral("длинное слово ").repeated(200)});
    const QRect last = output.lineRect(1);
    ASSERT_FALSE(last.isNull());
    EXPECT_LT(last.top(), 0);
    EXPECT_LE(last.bottom(), output.viewport()->height());
    EXPECT_GE(last.bottom(), output.viewport()->height() - 10);
}

TEST_F(OutputTest, TheCaretKeepsItsPlaceWhenALineIsAppended)
{
    fill({QStringLiteral("one"), QStringLiteral("two")});
    // Offsets 1 and 5 lie before the place where lines are added, so an append must leave both
    // ends of the selection as they are.
    output.select(1, 5);
    output.appendLine(QStringLiteral("three"), Plain);
    EXPECT_EQ(output.anchor(), 1);
    EXPECT_EQ(output.caret(), 5);
}

TEST_F(OutputTest, TheCaretKeyBringsAnOffScreenCaretIntoView)
{
    for (int i = 0; i < 200; ++i)
        output.appendLine(QStringLiteral("строка %1").arg(i), Plain);
    output.setCaret(0);
    QTest::keyClick(&output, Qt::Key_Right);
    EXPECT_TRUE(wholeInView(0));
    // Shows that the view really left the end and that 200 lines do not fit in it at once.
    EXPECT_FALSE(wholeInView(199));
    QTest::keyClick(&output, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(wholeInView(199));
}

// Adds the view's accessible interface to the fixture, and a text with an empty line in it. The
// first line covers 0 to 9 and its break is 10; the empty line starts at 11, which is also its own
// break; "gamma" covers 12 to 16, and 17 is the end.
class AccessibleOutputTest : public OutputTest
{
protected:
    void SetUp() override
    {
        OutputTest::SetUp();
        output.setAccessibleName(QStringLiteral("Журнал"));
        fill({QStringLiteral("alpha beta"), QString(), QStringLiteral("gamma")});
        face = QAccessible::queryAccessibleInterface(&output);
        ASSERT_TRUE(face);
        text = face->textInterface();
        ASSERT_TRUE(text);
    }
    // Qt's accessibility cache owns the interface, and the text interface is part of it, so
    // neither is deleted here.
    QAccessibleInterface *face = nullptr;
    QAccessibleTextInterface *text = nullptr;
};

TEST_F(AccessibleOutputTest, ARoleStatesAndTheWholeText)
{
    EXPECT_EQ(face->role(), QAccessible::EditableText);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Журнал"));
    const QAccessible::State state = face->state();
    EXPECT_TRUE(state.readOnly && state.multiLine && state.focusable && state.selectableText && state.focused);
    EXPECT_EQ(text->characterCount(), 17);
    EXPECT_EQ(text->text(0, 17), QStringLiteral("alpha beta\n\ngamma"));
    EXPECT_EQ(text->text(6, 13), QStringLiteral("beta\n\ng"));
}

TEST_F(AccessibleOutputTest, TextAtBeforeAndAfterAnOffset)
{
    // An empty text can mean an empty line or nothing at all, and the start tells them apart: in
    // the first case `after` is the empty line at 11, while `before` has -1. A line is given
    // without its break, and for words a space or a break is a piece of its own.
    const struct {
        int offset;
        QAccessible::TextBoundaryType boundary;
        const char *at;
        int atStart;
        const char *before;
        int beforeStart; // -1 when there is nothing before
        const char *after;
        int afterStart;
    } cases[] = {
        {0, QAccessible::LineBoundary, "alpha beta", 0, "", -1, "", 11},
        {10, QAccessible::LineBoundary, "alpha beta", 0, "", -1, "", 11}, // its line break
        {11, QAccessible::LineBoundary, "", 11, "alpha beta", 0, "gamma", 12},
        {14, QAccessible::ParagraphBoundary, "gamma", 12, "", 11, "", -1},
        {17, QAccessible::LineBoundary, "gamma", 12, "", 11, "", -1},
        {14, QAccessible::SentenceBoundary, "gamma", 12, "", 11, "", -1},
        {7, QAccessible::WordBoundary, "beta", 6, " ", 5, "\n", 10},
        {2, QAccessible::WordBoundary, "alpha", 0, "", -1, " ", 5},
        {5, QAccessible::WordBoundary, " ", 5, "alpha", 0, "beta", 6},
        {13, QAccessible::WordBoundary, "gamma", 12, "\n", 11, "", -1},
        {6, QAccessible::CharBoundary, "b", 6, " ", 5, "e", 7},
        {16, QAccessible::CharBoundary, "a", 16, "m", 15, "", -1},
        {3, QAccessible::NoBoundary, "alpha beta\n\ngamma", 0, "", -1, "", -1},
    };
    for (const auto &c : cases) {
        // Values that no case expects, so a call that leaves them unwritten is noticed.
        int start = -9, end = -9;
        const QString at = QString::fromLatin1(c.at), before = QString::fromLatin1(c.before),
                      after = QString::fromLatin1(c.after);
        EXPECT_EQ(text->textAtOffset(c.offset, c.boundary, &start, &end), at) << c.offset << " " << c.boundary;
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(c.atStart, c.atStart + int(at.size())))
            << c.offset << " " << c.boundary;
        EXPECT_EQ(text->textBeforeOffset(c.offset, c.boundary, &start, &end), before) << c.offset << " " << c.boundary;
        EXPECT_EQ(start, c.beforeStart) << c.offset << " " << c.boundary;
        EXPECT_EQ(text->textAfterOffset(c.offset, c.boundary, &start, &end), after) << c.offset << " " << c.boundary;
        EXPECT_EQ(start, c.afterStart) << c.offset << " " << c.boundary;
    }
    int start, end;
    // Offset 17, the end, still belongs to the last line, as the table shows; 18 is the first that
    // gives nothing.
    EXPECT_EQ(text->textAtOffset(18, QAccessible::LineBoundary, &start, &end), QString()); // past the end
    EXPECT_EQ(start, -1);
    output.setCaret(13); // -2 stands for the caret, -1 for the end
    EXPECT_EQ(text->textAtOffset(-2, QAccessible::WordBoundary, &start, &end), QStringLiteral("gamma"));
    EXPECT_EQ(text->textAtOffset(-1, QAccessible::LineBoundary, &start, &end), QStringLiteral("gamma"));
}

TEST_F(AccessibleOutputTest, TheCaretAndTheSelectionGoBothWays)
{
    output.setCaret(0);
    QTest::keyClick(&output, Qt::Key_End);
    EXPECT_EQ(text->cursorPosition(), 10);
    // End left the caret at 10, so this selects backwards to 0; the interface still gives the
    // lower offset first.
    QTest::keyClick(&output, Qt::Key_Home, Qt::ShiftModifier);
    ASSERT_EQ(text->selectionCount(), 1);
    int start, end;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 10));

    text->setSelection(0, 12, 15);
    EXPECT_EQ(output.selectedText(), QStringLiteral("gam"));
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);
    text->setCursorPosition(6);
    EXPECT_EQ(output.caret(), 6);

    // The rectangle and the point are both in screen coordinates, and the middle of a character
    // must give that same character, not the place after it.
    const QRect character = text->characterRect(6);
    ASSERT_FALSE(character.isNull());
    EXPECT_EQ(text->offsetAtPoint(character.center()), 6);
}

// What a screen reader hears: each appended line, each caret move and
// each change of the selection. Offscreen Qt has no platform accessibility,
// so QAccessible::isActive() stays false there and the view's own listener
// stands in for a screen reader.
struct Heard {
    QAccessible::Event type;
    // Where text went in, where the caret went or where the selection starts; -1 for other events.
    int position;
    // The text inserted, or the selection's end written as a number; empty for a caret move.
    QString text;
};
// A plain function has no place to keep its list, so `listen` finds it here. This must point to a
// list for as long as the listener is set, since `listen` writes through it without a check.
std::vector<Heard> *heardEvents = nullptr;

void listen(QAccessibleEvent *event)
{
    Heard heard{event->type(), -1, QString()};
    if (event->type() == QAccessible::TextInserted) {
        auto *insert = static_cast<QAccessibleTextInsertEvent *>(event);
        heard.position = insert->changePosition();
        heard.text = insert->textInserted();
    } else if (event->type() == QAccessible::TextCaretMoved) {
        heard.position = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
    } else if (event->type() == QAccessible::TextSelectionChanged) {
        auto *selection = static_cast<QAccessibleTextSelectionEvent *>(event);
        heard.position = selection->selectionStart();
        heard.text = QString::number(selection->selectionEnd());
    }
    EXPECT_EQ(event->accessibleInterface()->role(), QAccessible::EditableText);
    heardEvents->push_back(heard);
}

TEST_F(OutputTest, AScreenReaderHearsInsertsCaretMovesAndSelections)
{
    std::vector<Heard> events;
    heardEvents = &events;
    TConsoleOutput::setAccessibilityListener(listen);
    output.appendLine(QStringLiteral("один"), Plain);
    output.appendLine(QStringLiteral("два"), Plain);
    output.setCaret(2);
    output.setCaret(5, true);
    output.setCaret(5, true); // no move, no change: nothing to hear
    QTest::keyClick(&output, Qt::Key_Right, Qt::ShiftModifier);
    // The listener is set for the class, not for one view, so it would outlast this test. It is
    // removed before the pointer is cleared and before `events` goes away.
    TConsoleOutput::setAccessibilityListener(nullptr);
    heardEvents = nullptr;

    // Picks the events of one type, because a move that extends the selection sends both a caret
    // and a selection event; the order between types is not checked.
    const auto of = [&events](QAccessible::Event type) {
        std::vector<std::pair<int, QString>> picked;
        for (const Heard &h : events)
            if (h.type == type)
                picked.push_back({h.position, h.text});
        return picked;
    };
    using Heards = std::vector<std::pair<int, QString>>;
    // The first text is four characters long, so the second goes in at 4 and brings the break
    // before it along. Neither append shows up as a caret move below.
    EXPECT_EQ(of(QAccessible::TextInserted), (Heards{{0, QStringLiteral("один")}, {4, QStringLiteral("\nдва")}}));
    EXPECT_EQ(of(QAccessible::TextCaretMoved), (Heards{{2, QString()}, {5, QString()}, {6, QString()}}));
    EXPECT_EQ(of(QAccessible::TextSelectionChanged), (Heards{{2, QStringLiteral("5")}, {2, QStringLiteral("6")}}));
}

} // namespace
