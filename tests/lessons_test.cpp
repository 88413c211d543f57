// Follows the eight lessons of the built-in help through the builder's own
// windows and console. The code and phrases typed, and the answers expected,
// are read from the help as the viewer shows it (green for what the author
// types, blue for what the parser answers), so the lessons are tested as written.
#include "tests/builder_fixture.h"

#include "errors/errors.h"
#include "help/help.h"
#include "objects/items_tree.h"
#include "properties/properties.h"
#include "shell/console.h"
#include "shell/text.h"
#include "vocabulary/vocabulary.h"
#include "vocabulary/word_grid.h"
#include "vocabulary/word_grid_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeView>
#include <QTreeWidget>

namespace
{

// helpRun compares fragment colours with these for equality, so a slightly different shade in the
// rendered help would make its runs invisible to the tests.
const QColor Typed(0, 128, 0);  // help colour 2: code and typed commands
const QColor Answer(0, 0, 255); // help colour 1: the parser's answers

// The lessons are methods and not test bodies, so that a test can replay the earlier ones first: a
// lesson works on the objects, texts and vocabulary its predecessors left in the same builder. The
// helpers act through widgets or their handlers, then compare the console echo, the Lua state and
// the trees.
class LessonsTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        // Stands in for the input dialog. It notes the title and hands out the oldest queued
        // answer; with an empty queue it returns no value instead of waiting for a user.
        props().inputText = [this](const QString &title, const QString &) -> std::optional<QString> {
            asked << title;
            if (answers.isEmpty())
                return std::nullopt;
            return answers.takeFirst();
        };
        // Messages from three windows go into one list, which TearDown requires to be empty. Any
        // message raised during a lesson therefore fails the test, even if the step that caused it
        // looked right.
        props().showMessage = [this](const QString &, const QString &text) { messages << text; };
        items().warn = [this](const QString &text) { messages << text; };
        b().vocabulary->setErrorBox([this](const QString &text) { messages << text; });
    }
    void TearDown() override
    {
        // Checked before the base class tears down, and joined with a bar so that several messages
        // can be told apart in the report.
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        BuilderFixture::TearDown();
    }

    TItemsWin &items() { return *b().items; }
    TPropertiesWin &props() { return *b().properties; }
    THelpWin &help() { return *b().help; }

    // The help -----------------------------------------------------------------

    // Shows lesson n (0 is the general topic) by clicking it in the list.
    void showTopic(int n)
    {
        help().show();
        help().activateWindow();
        // Window activation is asynchronous, so the click has to wait for it. A failed ASSERT here
        // returns from this helper alone; the calling helper goes on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &help(); }));
        QListWidgetItem *item = help().Topics->item(n);
        ASSERT_TRUE(item);
        // visualItemRect answers in viewport coordinates, so a row that is scrolled out of view
        // would get its click outside the visible list.
        help().Topics->scrollToItem(item);
        QTest::mouseClick(help().Topics->viewport(), Qt::LeftButton, {}, help().Topics->visualItemRect(item).center());
        ASSERT_EQ(help().Topics->currentRow(), n);
    }
    // The run of one colour, line breaks within it included, that begins with
    // the first occurrence of `start` shown in that colour in lesson n; it is
    // left selected in the viewer.
    QString helpRun(int n, const QString &start, const QColor &colour)
    {
        showTopic(n);
        QTextDocument *document = help().Help->document();
        // Positions in the plain text and in the document agree, because a block separator counts
        // as one character in both. That lets fragment positions and indexOf results index the
        // same array.
        const QString text = document->toPlainText();
        // One slot more than the text, left false, so that the look at the following character in
        // the loop below stays in range at the last character.
        std::vector<bool> coloured(size_t(text.size()) + 1, false);
        // A separator between blocks belongs to no fragment and keeps its flag false, even between
        // two lines of the same colour. The scan below has to bridge it explicitly.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().foreground().color() == colour)
                    for (int p = it.fragment().position(); p < it.fragment().position() + it.fragment().length(); ++p)
                        coloured[size_t(p)] = true;
        // A run that is exactly `start` wins over one that only begins with it.
        int found = -1, foundEnd = -1;
        // An occurrence counts only where a coloured run starts: its first character is flagged
        // and the one before it is not. With the run "apple:moveto (desk)", a search for "desk"
        // skips this place, because the parenthesis before it has the same colour.
        for (int from = int(text.indexOf(start)); from >= 0; from = int(text.indexOf(start, from + 1))) {
            if (!coloured[size_t(from)] || (from > 0 && coloured[size_t(from) - 1]))
                continue;
            int to = from;
            // A line break joins the run only if the next character is coloured. A trailing break
            // is thus left out, and an empty line ends the run, since the second break is not
            // flagged.
            while (to < text.size() && (coloured[size_t(to)] || (text[to] == u'\n' && coloured[size_t(to) + 1])))
                ++to;
            // The first candidate is kept until an exact one turns up. Searching "room" where
            // "room:look ()" comes first keeps that run of 12 characters for now; a later run of 4
            // characters replaces it and ends the loop.
            if (found < 0 || to - from == start.size()) {
                found = from;
                foundEnd = to;
            }
            if (to - from == start.size())
                break;
        }
        if (found >= 0) {
            // copyFromHelp depends on this selection: its Ctrl+C copies what is selected here.
            QTextCursor selection(document);
            selection.setPosition(found);
            selection.setPosition(foundEnd, QTextCursor::KeepAnchor);
            help().Help->setTextCursor(selection);
            return text.mid(found, foundEnd - found);
        }
        // The ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded and the caller continues with an empty string.
        ADD_FAILURE() << "lesson " << n << " shows no \"" << start.toStdString() << "\" in that colour";
        return QString();
    }
    // The author goes back from the help to the builder's window.
    void backToBuilder()
    {
        // Counterpart of showTopic. Focus checks and keys sent to the focus widget work on the
        // active window, so the builder has to be active again before a lesson goes on.
        mainWin().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &mainWin(); }));
    }
    QString typed(int n, const QString &start)
    {
        // The text is fetched before the windows change. A call to this in the middle of a lesson
        // moves the window focus to the help and back, which matters to steps that react to losing
        // focus.
        const QString run = helpRun(n, start, Typed);
        backToBuilder();
        return run;
    }
    // A run of several lines without the tab that opens each help paragraph.
    QString typedLines(int n, const QString &start)
    {
        // Only a tab that follows a line break is removed. The first line needs nothing, since the
        // run begins at `start` itself.
        return typed(n, start).replace(QStringLiteral("\n\t"), QStringLiteral("\n"));
    }
    QString answer(int n, const QString &start)
    {
        // The separate colour lets one word be looked up in two roles: "room" as an answer in
        // lesson 1 is not confused with "room" inside typed code.
        const QString run = helpRun(n, start, Answer);
        backToBuilder();
        return run;
    }
    // Selects the code in the help and copies it with Ctrl+C, as the help
    // advises: the copy has no tab of the help's paragraphs.
    QString copyFromHelp(int n, const QString &start)
    {
        // helpRun is called first for its side effect as well: it leaves the code selected. The
        // expected text is its result with the paragraph tabs taken out, which the copy must
        // match.
        const QString code = helpRun(n, start, Typed).replace(QStringLiteral("\n\t"), QStringLiteral("\n"));
        // Emptied first, so that code left over from an earlier copy cannot pass for the result of
        // this one.
        QApplication::clipboard()->clear();
        help().Help->setFocus(Qt::MouseFocusReason); // the author selects in the viewer
        EXPECT_TRUE(help().Help->hasFocus());
        QTest::keyClick(help().Help, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), code);
        // The code stays on the clipboard after the return. writeBody pastes it from there, so
        // nothing may be copied in between.
        backToBuilder();
        return code;
    }

    // The console ----------------------------------------------------------------

    QStringList linesOfKind(int kind) const
    {
        // Looks only at lines written since the last markConsole. A step therefore marks the
        // console just before the action whose output it wants, and a later mark puts the earlier
        // lines out of reach.
        QStringList lines;
        for (const ConsoleLine &line : consoleLinesSinceMark())
            if (line.kind == kind)
                lines << line.text;
        return lines;
    }
    // The commands are joined by line breaks, so an action that echoes several commands is
    // compared as one string.
    QString echoed() const { return linesOfKind(Command).join(u'\n'); }
    // What print wrote: it ends each argument with a tab, blank on the screen.
    QStringList printed() const
    {
        QStringList lines = linesOfKind(Print);
        // Just the last tab is cut, and those between arguments remain: "1\tapple\tяблоко\t"
        // becomes "1\tapple\tяблоко".
        for (QString &line : lines)
            if (line.endsWith(u'\t'))
                line.chop(1);
        return lines;
    }
    // Types a phrase (Ctrl+Enter) or a Lua line (Enter); gives what was printed.
    QStringList play(const QString &phrase)
    {
        // The mark comes before the typing, so the result holds the output of this phrase alone,
        // one entry for a printed line.
        markConsole();
        typeInConsole(phrase, true);
        // The phrase must be echoed exactly once and unchanged, and no error line may appear. An
        // unexpected answer is left for the caller to judge from the returned lines.
        EXPECT_EQ(linesOfKind(Phrase), QStringList{phrase});
        EXPECT_EQ(linesOfKind(Error), QStringList()) << phrase.toStdString();
        return printed();
    }
    QStringList run(const QString &statement)
    {
        // As in play, but the text is entered as Lua, so no echoed phrase is expected.
        markConsole();
        typeInConsole(statement);
        EXPECT_EQ(linesOfKind(Error), QStringList()) << statement.toStdString();
        return printed();
    }

    // The object tree ------------------------------------------------------------

    QTreeWidgetItem *node(const QString &id) { return items().FindObjectNode(items().root(), toCp1251(id)); }
    // The tree works with Windows-1251 strings. Converting here, and in the opposite direction in
    // node, lets the tests compare with ordinary QString literals.
    QString selected() { return fromCp1251(items().selectedCaption()); }
    void clickNode(const QString &id)
    {
        QTreeWidgetItem *n = node(id);
        ASSERT_TRUE(n) << id.toStdString();
        if (items().Items->currentItem() == n) { // a second click would start renaming
            // writeBody relies on this branch. The object is already current there, and moving the
            // focus to the tree is what takes it away from the method editor and commits the body.
            items().Items->setFocus(Qt::MouseFocusReason);
            return;
        }
        items().Items->scrollToItem(n);
        QTest::mouseClick(items().Items->viewport(), Qt::LeftButton, {}, items().Items->visualItemRect(n).center());
        ASSERT_EQ(selected(), id);
    }
    // Insert under the owner, type the identifier into the caption, Enter.
    void insertObject(const QString &owner, const QString &id)
    {
        // Insert creates the object under the current node, so the owner has to be selected first.
        clickNode(owner);
        markConsole();
        QTest::keyClick(items().Items, Qt::Key_Insert);
        // The caption editor is found as whatever has the focus after Insert. The cast gives null
        // if that is not a line edit, for example when no editor opened.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(editor) << "no caption editor after Insert";
        // Everything is selected so that the typed identifier replaces the provisional caption
        // instead of being added to it.
        editor->selectAll();
        QTest::keyClicks(editor, id);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the view commits a confirmed edit from its event loop
        // Two commands are expected: the creation and the renaming. The double assignment has a
        // single value on its right, so for "room" Lua sets room to the object and newobject0 to
        // nil. That frees the provisional name, which is why the next insertion can expect
        // newobject0 again.
        EXPECT_EQ(echoed(), owner + QStringLiteral(":create (\"newobject0\", \"\")\n") + id +
                                QStringLiteral(", newobject0 = newobject0; ") + id + QStringLiteral(".uid = \"") + id +
                                QStringLiteral("\""));
        // The echo shows only what was sent. This and the next line check that the Lua object has
        // the right owner and that the tree selection followed the new identifier.
        EXPECT_EQ(luaText(id + QStringLiteral(".parent.uid")), owner);
        EXPECT_EQ(selected(), id);
    }
    void drag(const QString &source, const QString &target, bool ctrl, bool alt,
              const QString &from = QStringLiteral("Items"))
    {
        // Neither handler is told which object is dragged, so the source has to be the selected
        // node.
        clickNode(source);
        ASSERT_TRUE(items().ItemsDragOver(from, node(target), ctrl, alt));
        markConsole();
        // The drop gets no modifier keys; they are given to ItemsDragOver just before, so the two
        // calls belong together in this order. In the lessons no key moves the object, ctrl clones
        // it and alt adds a reference.
        items().ItemsDragDrop(from, node(target));
    }

    // The properties window ------------------------------------------------------

    // Each character to the widget that has the focus now, as a typist does.
    void typeHere(const QString &text)
    {
        // The focus widget is asked for again at each character, because the first one typed into
        // a grid cell can open an editor that takes the rest. The character travels as the event's
        // text with an unknown key code, which also works for Cyrillic.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void typeInto(QWidget *widget, const QString &text)
    {
        // Sends to one fixed widget, for fields that keep the focus while being typed into. A line
        // break becomes the Return key, so a text of several lines suits only an editor where
        // Return starts a new line.
        for (QChar c : text) {
            if (c == u'\n')
                QTest::keyClick(widget, Qt::Key_Return);
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // Types the parser name into "Имя" and presses Enter.
    void nameObject(const QString &id, const QString &name)
    {
        clickNode(id);
        QTest::mouseClick(props().ObjName, Qt::LeftButton);
        ASSERT_TRUE(props().ObjName->hasFocus());
        props().ObjName->selectAll();
        typeInto(props().ObjName, name);
        // Marked after the typing, so the echo has to come from Return.
        markConsole();
        QTest::keyClick(props().ObjName, Qt::Key_Return);
        EXPECT_EQ(echoed(), id + QStringLiteral(".name = '") + name + QStringLiteral("'"));
        EXPECT_EQ(luaText(id + QStringLiteral(".name")), name);
    }
    void clickPropertyList()
    {
        // A click on a row is used to give the list the focus, which the Insert key needs. The
        // first row serves because it is there before any action is added.
        QTreeWidgetItem *first = props().PropNames->topLevelItem(0);
        ASSERT_TRUE(first);
        QTest::mouseClick(props().PropNames->viewport(), Qt::LeftButton, {},
                          props().PropNames->visualItemRect(first).center());
        ASSERT_TRUE(props().PropNames->hasFocus());
    }
    // Insert in the property list, the verb in the dialog, OK.
    void addAction(const QString &id, const QString &verb)
    {
        clickNode(id);
        clickPropertyList();
        asked.clear();
        answers << verb;
        QTest::keyClick(props().PropNames, Qt::Key_Insert);
        EXPECT_EQ(asked, QStringList{QStringLiteral("Добавление действия к объекту ") + id});
        ASSERT_EQ(props().PropNames->currentItem()->text(0), verb);
        EXPECT_TRUE(props().Method->isVisible());
        // The header shown above the editor has a blank before "(event)", while the definition
        // echoed to the console has none. Lesson 1 checks both spellings against the help.
        EXPECT_EQ(props().Begin->text(), QStringLiteral("function ") + id + u':' + verb + QStringLiteral(" (event)"));
        EXPECT_EQ(props().End->text(), QStringLiteral("end"));
    }
    // Writes the body into the method editor: typed when it is one line,
    // pasted from the help otherwise; leaving the editor by a click in the tree
    // commits it. Gives the echoed statement.
    QString writeBody(const QString &id, const QString &body)
    {
        // Expects the method editor to be open already, through addAction or one of the handlers
        // that open it. The old contents are selected so that the new body replaces them.
        QTest::mouseClick(props().Method->viewport(), Qt::LeftButton);
        EXPECT_TRUE(props().Method->hasFocus());
        props().Method->selectAll();
        // A body with a line break is taken from the clipboard, so copyFromHelp must have put it
        // there beforehand. The comparison below catches a clipboard that holds something else.
        if (body.contains(u'\n'))
            QTest::keyClick(props().Method, Qt::Key_V, Qt::ControlModifier);
        else
            typeInto(props().Method, body);
        EXPECT_EQ(props().Method->toPlainText(), body);
        // The definition is echoed when the editor loses the focus, so the mark has to stand
        // between the typing and the click.
        markConsole();
        clickNode(id);
        EXPECT_FALSE(props().Method->hasFocus());
        EXPECT_EQ(linesOfKind(Error), QStringList());
        return echoed();
    }
    // An action with its body from lesson n: the echo is the definition.
    void writeAction(const QString &id, const QString &verb, int n, const QString &start)
    {
        // The action is added before the trip to the help. The chosen object and the open editor
        // stay as they are meanwhile, and writeBody clicks into the editor again afterwards.
        addAction(id, verb);
        const QString body = copyFromHelp(n, start);
        EXPECT_EQ(writeBody(id, body), QStringLiteral("function ") + id + u':' + verb + QStringLiteral("(event)\n") +
                                           body + QStringLiteral("\nend"));
        // The body exists twice: as text in ide_data under the verb, and as a compiled function on
        // the object itself. For apple and take these are apple.ide_data.take and apple.take.
        EXPECT_EQ(luaText(id + QStringLiteral(".ide_data.") + verb), body);
        EXPECT_EQ(luaText(QStringLiteral("type (") + id + u'.' + verb + u')'), QStringLiteral("function"));
    }

    // The data editor ------------------------------------------------------------

    QModelIndex dataNode(const QString &caption)
    {
        // Searches the top level only, by the full caption such as ".capacity = 2". If no row has
        // it, the result is an invalid index, which callers test with isValid.
        QAbstractItemModel *model = props().Data->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString() == caption)
                return model->index(row, 0);
        return {};
    }
    void showData(const QString &id)
    {
        clickNode(id);
        const QTreeWidgetItem *data = props().PropNames->topLevelItem(0);
        // The data row is expected to be the first in the list; if something else stood there, the
        // click would open the wrong editor.
        ASSERT_EQ(data->text(0), QStringLiteral("Данные"));
        QTest::mouseClick(props().PropNames->viewport(), Qt::LeftButton, {},
                          props().PropNames->visualItemRect(data).center());
        ASSERT_TRUE(props().Data->isVisible());
    }
    // A click in the data tree, Insert, the field in "Добавление поля".
    void addDataField(const QString &id, const QString &field)
    {
        showData(id);
        // Aims 5 pixels from the bottom left corner, below the few rows, so that the tree gets the
        // focus without a field being hit and the new field goes directly into the object's data.
        QTest::mouseClick(props().Data->viewport(), Qt::LeftButton, {},
                          QPoint(5, props().Data->viewport()->height() - 5));
        asked.clear();
        answers << field;
        // The mark stays in force after the return, so the caller can compare echoed() with the
        // assignment that Insert produced.
        markConsole();
        QTest::keyClick(props().Data, Qt::Key_Insert);
        EXPECT_EQ(asked, QStringList{QStringLiteral("Добавление поля")});
    }
    void clickDataNode(const QString &caption)
    {
        const QModelIndex index = dataNode(caption);
        ASSERT_TRUE(index.isValid()) << caption.toStdString();
        QTest::mouseClick(props().Data->viewport(), Qt::LeftButton, {}, props().Data->visualRect(index).center());
    }
    // Clicks the value's row, types the new value into the field, Enter.
    void setDataValue(const QString &id, const QString &key, const QString &from, const QString &to)
    {
        showData(id);
        // `from` must be the value shown now, since it is part of the caption searched: key
        // "capacity" with "2" looks for ".capacity = 2". A wrong idea of the current value fails
        // here and not later.
        clickDataNode(u'.' + key + QStringLiteral(" = ") + from);
        EXPECT_EQ(props().Field->text(), from);
        ASSERT_TRUE(props().Field->hasFocus());
        props().Field->selectAll();
        typeInto(props().Field, to);
        markConsole();
        QTest::keyClick(props().Field, Qt::Key_Return);
        EXPECT_EQ(echoed(), id + QStringLiteral(".data.") + key + QStringLiteral(" = ") + to);
        // The row is looked up again under its new caption, which shows that the tree was updated
        // along with the Lua value.
        EXPECT_TRUE(dataNode(u'.' + key + QStringLiteral(" = ") + to).isValid());
    }

    // The lessons, each as the author follows it ----------------------------------

    void lesson1();
    void lesson2();
    void lesson3();
    void lesson4();
    void lesson5();
    void lesson6();
    void lesson7();
    void lesson8();

    // `answers` is filled before a dialog is expected and used up from the front; `asked` holds
    // the titles and is emptied by the helpers that check it; `messages` only grows until TearDown
    // reads it.
    QStringList answers, asked, messages;
};

// Урок 1: a room, the player in it, a name, look, the parser.
void LessonsTest::lesson1()
{
    // Several lessons run inside one test and share helpers, so the trace tells which lesson a
    // failing helper was serving.
    SCOPED_TRACE("lesson 1");
    // In these shapes a node is its caption, a number and its children in brackets. The number is
    // 0 for an object under its owner and 1 for a reference, as with the door in lesson 6.
    EXPECT_EQ(treeShape(items().root()), QStringLiteral("world:0[player:0]"));
    const QString echo = typedLines(1, QStringLiteral("world:create"));
    insertObject(QStringLiteral("world"), QStringLiteral("room"));
    // insertObject has compared the console with text it built itself. This ties the same two
    // commands to the wording of the help.
    EXPECT_EQ(echo, QStringLiteral(
                        "world:create (\"newobject0\", \"\")\nroom, newobject0 = newobject0; room.uid = \"room\""));

    drag(QStringLiteral("player"), QStringLiteral("room"), false, false);
    // Only the first echoed command is compared. value(0) gives an empty string if there is none,
    // so the test fails instead of reading past the end.
    EXPECT_EQ(linesOfKind(Command).value(0), typed(1, QStringLiteral("player:moveto")));
    EXPECT_EQ(treeShape(items().root()), QStringLiteral("world:0[room:0[player:0]]"));

    nameObject(QStringLiteral("room"), typed(1, QStringLiteral("комната")));
    EXPECT_EQ(typed(1, QStringLiteral("room.name")), QStringLiteral("room.name = 'комната'"));

    addAction(QStringLiteral("room"), typed(1, QStringLiteral("look")));
    EXPECT_EQ(typed(1, QStringLiteral("function room:look (event)")), props().Begin->text());
    const QString body = typed(1, QStringLiteral("print (\"Вы стоите"));
    EXPECT_EQ(writeBody(QStringLiteral("room"), body),
              QStringLiteral("function room:look(event)\n") + body + QStringLiteral("\nend"));
    EXPECT_EQ(typed(1, QStringLiteral("function room:look(event)")), QStringLiteral("function room:look(event)"));

    const QStringList described = {answer(1, QStringLiteral("Вы стоите"))};
    // A phrase naming the room, the bare verb and a direct Lua call must print the same single
    // line.
    EXPECT_EQ(play(typed(1, QStringLiteral("осмотреть комнату"))), described);
    // The front line is the phrase itself, because play marks the console before typing and the
    // answer comes after it.
    const ConsoleLine phrase = consoleLinesSinceMark().front();
    EXPECT_EQ(phrase.kind, Phrase); // green
    EXPECT_EQ(play(typed(1, QStringLiteral("осмотреться"))), described);
    EXPECT_EQ(run(typed(1, QStringLiteral("room:look ()"))), described);
    EXPECT_EQ(run(typed(1, QStringLiteral("print (player.parent.uid)"))),
              QStringList{answer(1, QStringLiteral("room"))});
}

TEST_F(LessonsTest, Lesson1CreatesARoom)
{
    // The fixture is built anew for each test, so nothing of this room reaches the tests below;
    // they run lesson1 again.
    lesson1();
}

// Урок 2: a desk and an apple, passing look to the owner, take, clones, items.
void LessonsTest::lesson2()
{
    SCOPED_TRACE("lesson 2");
    insertObject(QStringLiteral("room"), typed(2, QStringLiteral("desk")));
    nameObject(QStringLiteral("desk"), typed(2, QStringLiteral("стол")));
    writeAction(QStringLiteral("desk"), QStringLiteral("look"), 2, QStringLiteral("print (\"Старый"));

    insertObject(QStringLiteral("desk"), typed(2, QStringLiteral("apple")));
    nameObject(QStringLiteral("apple"), typed(2, QStringLiteral("яблоко")));
    // The order matters: the apple has no look of its own yet, so the answer is the desk's, passed
    // on to the owner. After the next line it would be the apple's.
    EXPECT_EQ(play(typed(2, QStringLiteral("осмотреть яблоко"))), QStringList{answer(2, QStringLiteral("Старый"))});
    writeAction(QStringLiteral("apple"), QStringLiteral("look"), 2, QStringLiteral("print (\"Румяное"));
    writeAction(QStringLiteral("apple"), QStringLiteral("take"), 2, QStringLiteral("if self.parent == player"));

    const QString take = typed(2, QStringLiteral("возьми яблоко"));
    EXPECT_EQ(play(take), QStringList{answer(2, QStringLiteral("Вы берете"))});
    // The same phrase takes the other branch of the body now, because the first one made the
    // player the apple's parent.
    EXPECT_EQ(play(take), QStringList{answer(2, QStringLiteral("Яблоко уже"))});
    EXPECT_EQ(luaText(QStringLiteral("apple.parent.uid")), QStringLiteral("player"));

    // The tree follows only when asked: Ctrl+R in the tree, or update_items ().
    EXPECT_EQ(treeShape(node(QStringLiteral("desk"))), QStringLiteral("desk:0[apple:0]"));
    clickNode(QStringLiteral("desk"));
    markConsole();
    // The key goes to the tree. The apple is with the player in Lua by now, yet the tree showed it
    // under the desk until this refresh.
    QTest::keyClick(items().Items, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(linesOfKind(Command).value(0), typed(2, QStringLiteral("update_items")));
    EXPECT_EQ(treeShape(node(QStringLiteral("player"))), QStringLiteral("player:0[apple:0]"));

    // No Ctrl+R follows, so the statement run here has to bring the tree up to date as well.
    run(typed(2, QStringLiteral("apple:moveto (desk)")));
    EXPECT_EQ(treeShape(node(QStringLiteral("desk"))), QStringLiteral("desk:0[apple:0]"));

    // Dropped on the owner it already has, with ctrl held: the apple stays and a copy named apple0
    // appears beside it.
    drag(QStringLiteral("apple"), QStringLiteral("desk"), true, false);
    EXPECT_EQ(echoed(), typed(2, QStringLiteral("desk:clone")));
    EXPECT_EQ(treeShape(node(QStringLiteral("desk"))), QStringLiteral("desk:0[apple:0 apple0:0]"));
    EXPECT_EQ(luaText(QStringLiteral("apple0.name")), QStringLiteral("яблоко"));
    // Joining the two type names lets one evaluation check both functions; if either were absent,
    // "nil" would show up in the string.
    EXPECT_EQ(luaText(QStringLiteral("type (apple0.take) .. type (apple0.look)")), QStringLiteral("functionfunction"));

    const QStringList listed = run(typed(2, QStringLiteral("for i, o in ipairs (desk.items)")));
    // The tabs separate the arguments of print. The original comes first and the clone second, so
    // the order of the desk's items is checked too.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("1\tapple\tяблоко"), QStringLiteral("2\tapple0\tяблоко")}));
    EXPECT_EQ(run(typed(2, QStringLiteral("print (player:count ())"))), QStringList{QStringLiteral("0")});
    EXPECT_EQ(run(typed(2, QStringLiteral("print (desk:contains (apple))"))), QStringList{QStringLiteral("true")});
}

TEST_F(LessonsTest, Lesson2CreatesThings)
{
    lesson1();
    lesson2();
}

// Урок 3: data, put through event.object, a property copied by a drag.
void LessonsTest::lesson3()
{
    SCOPED_TRACE("lesson 3");
    const QString capacity = typed(3, QStringLiteral("capacity = 2"));
    addDataField(QStringLiteral("desk"), capacity);
    EXPECT_EQ(echoed(), typed(3, QStringLiteral("desk.data.capacity = 2")));
    EXPECT_TRUE(dataNode(typed(3, QStringLiteral(".capacity = 2"))).isValid());

    setDataValue(QStringLiteral("desk"), QStringLiteral("capacity"), QStringLiteral("2"), QStringLiteral("3"));
    EXPECT_EQ(echoed(), typed(3, QStringLiteral("desk.data.capacity = 3")));
    // Ctrl+Delete removes the selected field; the author then puts capacity back.
    clickDataNode(QStringLiteral(".capacity = 3"));
    // The click on the row has given the value field the focus and chosen capacity; the mark then
    // leaves just the deletion to be echoed.
    markConsole();
    QTest::keyClick(props().Field, Qt::Key_Delete, Qt::ControlModifier);
    // Removal is an assignment of nil, which is how Lua drops a table field. The steps below need
    // the value 2, so the field is added again.
    EXPECT_EQ(echoed(), QStringLiteral("desk.data.capacity = nil"));
    addDataField(QStringLiteral("desk"), capacity);
    EXPECT_EQ(run(typed(3, QStringLiteral("print (desk.data.capacity)"))), QStringList{QStringLiteral("2")});

    writeAction(QStringLiteral("apple"), QStringLiteral("put"), 3, QStringLiteral("local place"));

    // The put row dragged from apple's list onto apple0 in the tree.
    clickNode(QStringLiteral("apple"));
    // The drag handler receives the name of the list only, so the row to be copied has to be the
    // selected one.
    props().SelectProperty("put");
    ASSERT_TRUE(items().ItemsDragOver(QStringLiteral("PropNames"), node(QStringLiteral("apple0")), false, false));
    items().ItemsDragDrop(QStringLiteral("PropNames"), node(QStringLiteral("apple0")));
    // In Lua this gives the type name if the two texts are equal and false otherwise, so a single
    // result proves both the copied source and the compiled function.
    EXPECT_EQ(luaText(QStringLiteral("apple0.ide_data.put == apple.ide_data.put and type (apple0.put)")),
              QStringLiteral("function"));

    const QString take = typed(3, QStringLiteral("возьми яблоко"));
    EXPECT_EQ(play(take), QStringList{answer(3, QStringLiteral("Вы берете"))});
    // Clones are one kind to the parser: the first one found is taken, no question asked.
    EXPECT_EQ(luaText(QStringLiteral("apple.parent.uid .. apple0.parent.uid")), QStringLiteral("playerdesk"));
    // The apple in hand is chosen again although apple0 still lies on the desk, hence the refusal
    // from lesson 2 and not a second take.
    EXPECT_EQ(play(take), QStringList{answer(2, QStringLiteral("Яблоко уже"))});
    EXPECT_EQ(play(typed(3, QStringLiteral("положи его"))), QStringList{answer(3, QStringLiteral("Куда"))});
    const QString putOnDesk = typed(3, QStringLiteral("положи его на стол"));
    EXPECT_EQ(play(putOnDesk), QStringList{answer(3, QStringLiteral("Вы кладете"))});

    // With apple0 on the desk and the apple in hand, the desk holds 1. A capacity of 1 leaves no
    // room and the put is refused; a capacity of 2 accepts it, and the count becomes 2.
    setDataValue(QStringLiteral("desk"), QStringLiteral("capacity"), QStringLiteral("2"), QStringLiteral("1"));
    EXPECT_EQ(play(take), QStringList{answer(2, QStringLiteral("Вы берете"))});
    EXPECT_EQ(play(putOnDesk), QStringList{answer(3, QStringLiteral("На стол больше"))});
    setDataValue(QStringLiteral("desk"), QStringLiteral("capacity"), QStringLiteral("1"), QStringLiteral("2"));
    EXPECT_EQ(play(putOnDesk), QStringList{answer(3, QStringLiteral("Вы кладете"))});
    EXPECT_EQ(luaText(QStringLiteral("desk:count ()")), QStringLiteral("2"));

    // A dragged "Данные" row gives the target a copy of the whole table.
    lua(QStringLiteral("world:create ('shelf', '')"));
    // An object created through lua() is not in the tree yet, and node would not find the shelf as
    // a drop target.
    items().RefreshWorld("desk");
    showData(QStringLiteral("desk"));
    ASSERT_TRUE(items().ItemsDragOver(QStringLiteral("PropNames"), node(QStringLiteral("shelf")), false, false));
    items().ItemsDragDrop(QStringLiteral("PropNames"), node(QStringLiteral("shelf")));
    // Lua compares tables by identity, so an equal capacity in two unequal tables means that the
    // contents were copied and not shared. The final string makes the success visible in one
    // result.
    EXPECT_EQ(luaText(QStringLiteral("shelf.data.capacity == 2 and shelf.data ~= desk.data and 'copy'")),
              QStringLiteral("copy"));
    // The shelf is taken out again, and its global variable too, so that the following lessons
    // meet the world the help describes.
    lua(QStringLiteral("shelf:remove (); shelf = nil"));
    items().RefreshWorld("desk");
}

TEST_F(LessonsTest, Lesson3WorksWithData)
{
    lesson1();
    lesson2();
    lesson3();
}

// Урок 4: a noun typed into the grid and applied, search, the conflict check.
void LessonsTest::lesson4()
{
    SCOPED_TRACE("lesson 4");
    TVocabularyWin &vocabulary = *b().vocabulary;
    WordGridView &grid = *vocabulary.Vocabulary;
    vocabulary.VocabularyTab->setCurrentIndex(1);
    EXPECT_EQ(vocabulary.VocabularyTab->tabText(1), QStringLiteral("Имена"));
    // The last row is the blank one for a new entry. The assertion guards the steps below, which
    // would otherwise overwrite an existing noun.
    const int last = grid.grid().rowCount() - 1;
    ASSERT_TRUE(grid.grid().cell(0, last).isEmpty());
    const QString word = typed(4, QStringLiteral("чулан")), pattern = typed(4, QStringLiteral("чулан*"));
    EXPECT_EQ(word, QStringLiteral("чулан"));
    grid.scrollTo(grid.model()->index(last, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(last, 0)).center());
    // The first letter goes to the grid and the rest to the cell editor it opens, which is why
    // typeHere is used. Tab then moves on to the pattern, and Return finishes the entry.
    typeHere(word);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeHere(pattern);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The grid's own cells are addressed as column, row, while the Qt model takes row, column. The
    // same cell is cell(0, last) here and index(last, 0) above.
    EXPECT_EQ(fromCp1251(grid.grid().cell(0, last)), word);
    EXPECT_EQ(fromCp1251(grid.grid().cell(1, last)), pattern);

    markConsole();
    QTest::mouseClick(vocabulary.Accept, Qt::LeftButton);
    EXPECT_EQ(linesOfKind(Command).value(0), typed(4, QStringLiteral("dofile 'nouns.lua'")));
    EXPECT_EQ(linesOfKind(Error), QStringList()); // no conflict: the word was new
    QFile nouns(inFolder(QStringLiteral("nouns.lua")));
    ASSERT_TRUE(nouns.open(QIODevice::ReadOnly));
    // Line ends are unified first, and the breaks on both sides make sure that the entry is a
    // whole line of its own and not part of another.
    EXPECT_TRUE(
        fromCp1251(nouns.readAll().replace("\r\n", "\n").toStdString()).contains(QStringLiteral("\nчулан чулан*\n")));
    // The form looked up was not entered anywhere; it is found through the pattern, and its base
    // is the key word.
    EXPECT_EQ(luaText(QStringLiteral("nouns:lookup ('чулане').base")), word);

    // The search field goes to the row and selects its key word.
    grid.setCurrentDirectly({0, 0});
    vocabulary.Search->setFocus();
    vocabulary.Search->clear();
    typeInto(vocabulary.Search, QStringLiteral("чулан*"));
    // Row 0 was made current before the search, so this holds only if the search moved there. The
    // pattern was typed, yet the key word in column 0 is selected.
    EXPECT_EQ(grid.currentCell(), Cell(0, last));

    // A second line for the same word: the check says so in red.
    const int spare = grid.grid().rowCount() - 1;
    // Filling the former last row produced a new blank one after it, and `spare` is that row.
    grid.scrollTo(grid.model()->index(spare, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(spare, 0)).center());
    // The new key word gets the pattern "чулан", which the earlier pattern "чулан*" matches as
    // well. One word form then leads to two nouns, and the error has to name both.
    typeHere(QStringLiteral("чулан2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeHere(QStringLiteral("чулан"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    markConsole();
    QTest::mouseClick(vocabulary.Accept, Qt::LeftButton);
    const QStringList conflict = linesOfKind(Error);
    // Asserted and not merely expected, since conflict[0] is read next.
    ASSERT_EQ(conflict.size(), 1) << conflict.join(u'|').toStdString();
    EXPECT_TRUE(conflict[0].contains(QStringLiteral("«чулан2»")) && conflict[0].contains(QStringLiteral("«чулан»")))
        << conflict[0].toStdString();
    // Delete on the key word removes the whole line; applied again, all is quiet.
    grid.setFocus();
    // Made current directly, without a click, so that no cell editor opens and the Delete key
    // reaches the grid as a command on the line.
    grid.setCurrentDirectly({0, spare});
    QTest::keyClick(&grid, Qt::Key_Delete);
    EXPECT_EQ(fromCp1251(grid.grid().cell(0, spare)), QString());
    markConsole();
    QTest::mouseClick(vocabulary.Accept, Qt::LeftButton);
    EXPECT_EQ(linesOfKind(Error), QStringList());

    // Until applied, a change lives in the grid only; another tab discards it.
    grid.scrollTo(grid.model()->index(spare, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(spare, 0)).center());
    typeHere(QStringLiteral("кладовка"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(fromCp1251(grid.grid().cell(0, spare)), QStringLiteral("кладовка"));
    vocabulary.VocabularyTab->setCurrentIndex(2);
    vocabulary.VocabularyTab->setCurrentIndex(1);
    EXPECT_EQ(fromCp1251(grid.grid().cell(0, spare)), QString());
}

TEST_F(LessonsTest, Lesson4WorksWithTheVocabulary)
{
    lesson1();
    lesson4();
}

// Урок 5: "все", plurals, pronouns, chains, again, a quotation.
void LessonsTest::lesson5()
{
    SCOPED_TRACE("lesson 5");
    // The starting point lesson 3 leaves: both apples on the desk and room for exactly two. The
    // counts of answers below depend on it.
    ASSERT_EQ(luaText(QStringLiteral("apple.parent.uid .. apple0.parent.uid .. desk.data.capacity")),
              QStringLiteral("deskdesk2"));
    const QString taken = answer(5, QStringLiteral("Вы берете"));
    // One phrase covers two objects, and each answers for itself, so the same line is expected
    // twice.
    EXPECT_EQ(play(typed(5, QStringLiteral("возьми все"))), (QStringList{taken, taken}));
    EXPECT_EQ(luaText(QStringLiteral("apple.parent.uid .. apple0.parent.uid")), QStringLiteral("playerplayer"));
    const QString put = QStringLiteral("Вы кладете яблоко на стол.");
    EXPECT_EQ(play(typed(5, QStringLiteral("положи все на стол"))), (QStringList{put, put}));

    // The line is only compared with the help here and is not entered into the grid, so the next
    // phrase relies on the vocabulary knowing the plural already.
    EXPECT_EQ(typed(5, QStringLiteral("яблоко+")), QStringLiteral("яблоко+ яблоки яблок яблокам яблоками яблоках"));
    EXPECT_EQ(play(typed(5, QStringLiteral("возьми яблоки"))), (QStringList{taken, taken}));
    // Puts both apples back without a phrase, because the next one must find them on the desk
    // again.
    run(QStringLiteral("apple:moveto (desk); apple0:moveto (desk)"));

    EXPECT_EQ(play(typed(5, QStringLiteral("возьми яблоко и положи"))), (QStringList{taken, put}));
    EXPECT_EQ(play(QStringLiteral("осмотри стол. Потом возьми яблоко; положи его на стол")),
              (QStringList{QStringLiteral("Старый дубовый стол."), taken, put}));
    EXPECT_EQ(play(typed(5, QStringLiteral("осмотри стол и яблоко"))),
              (QStringList{QStringLiteral("Старый дубовый стол."),
                           QStringLiteral("Румяное яблоко. Так и хочется его съесть.")}));
    // Sets the phrase that the three words below repeat. A repetition does not replace it, so the
    // same answer is expected three times.
    EXPECT_EQ(play(QStringLiteral("осмотри стол")), QStringList{QStringLiteral("Старый дубовый стол.")});
    for (const QString &again :
         {typed(5, QStringLiteral("снова")), typed(5, QStringLiteral("опять")), typed(5, QStringLiteral("еще"))})
        EXPECT_EQ(play(again), QStringList{QStringLiteral("Старый дубовый стол.")}) << again.toStdString();

    writeAction(QStringLiteral("room"), QStringLiteral("say"), 5, QStringLiteral("if event.phrase"));
    const QString echo = answer(5, QStringLiteral("Эхо"));
    EXPECT_EQ(play(typed(5, QStringLiteral("скажи \""))), QStringList{echo});
    for (const QString &quoted : {QStringLiteral("скажи «привет»"), QStringLiteral("скажи „привет“")})
        EXPECT_EQ(play(quoted), QStringList{echo}) << quoted.toStdString();
    EXPECT_EQ(play(QStringLiteral("скажи")), QStringList{QStringLiteral("Что сказать?")});
    const QStringList unclosed = play(QStringLiteral("скажи \"привет"));
    ASSERT_EQ(unclosed.size(), 1);
    // An entry of PARSE_ERROR holds several wordings, one on a line. The reply may be any of them,
    // so it is looked for in the list and not compared with a fixed text.
    EXPECT_TRUE(luaText(QStringLiteral("PARSE_ERROR [9]")).split(u'\n').contains(unclosed[0]))
        << unclosed[0].toStdString();

    // Two different things under one word: the parser asks, a reply of names settles it.
    lua(QStringLiteral("pear = desk:create ('pear', 'красный яблоко')"));
    // The two apples count as one kind, so they alone raise no question. The pear answers to the
    // same noun under a different name, and that makes the parser ask.
    const QStringList asked7 = play(QStringLiteral("осмотри яблоко"));
    ASSERT_EQ(asked7.size(), 1);
    EXPECT_TRUE(asked7[0].contains(QStringLiteral("красный яблоко"))) << asked7[0].toStdString();
    // The pear was created without a look, so once it is chosen the action passes to its owner,
    // and the desk's description is printed.
    EXPECT_EQ(play(QStringLiteral("красный")), QStringList{QStringLiteral("Старый дубовый стол.")});
    // Without this the pear would stay on the desk, and "яблоко" would raise the same question in
    // later lessons.
    lua(QStringLiteral("pear:remove (); pear = nil"));
    EXPECT_EQ(luaText(QStringLiteral("apple.parent.uid .. apple0.parent.uid")), QStringLiteral("deskdesk"));
}

TEST_F(LessonsTest, Lesson5TriesTheParser)
{
    lesson1();
    lesson2();
    lesson3();
    lesson5();
}

// The lesson's own chain: a comma before "затем", as Russian writes it.
TEST_F(LessonsTest, Lesson5ChainWithACommaBeforeThen)
{
    lesson1();
    lesson2();
    lesson3();
    // The phrase starts from the state lesson 3 leaves, with an apple on the desk to take; lesson5
    // is not needed for it.
    EXPECT_EQ(play(typed(5, QStringLiteral("осмотри стол, затем"))),
              (QStringList{QStringLiteral("Старый дубовый стол."), answer(5, QStringLiteral("Вы берете"))}));
}

// Урок 6: a closet, a door with enter shared by a reference, finding objects.
void LessonsTest::lesson6()
{
    SCOPED_TRACE("lesson 6");
    // Created under the world, so the closet stands beside the room and not inside it.
    insertObject(QStringLiteral("world"), typed(6, QStringLiteral("closet")));
    nameObject(QStringLiteral("closet"), typed(6, QStringLiteral("чулан")));
    writeAction(QStringLiteral("closet"), QStringLiteral("look"), 6, QStringLiteral("print (\"Тесный"));

    insertObject(QStringLiteral("room"), typed(6, QStringLiteral("door")));
    nameObject(QStringLiteral("door"), typed(6, QStringLiteral("дверь")));
    // The action added the other way: the verb dragged from the vocabulary.
    TVocabularyWin &vocabulary = *b().vocabulary;
    WordGridView &grid = *vocabulary.Vocabulary;
    vocabulary.VocabularyTab->setCurrentIndex(0);
    int row = 0;
    // The bound is tested before the cell is read, and the assertion after the loop tells a
    // missing verb from a found one.
    while (row < grid.grid().rowCount() && grid.grid().cell(0, row) != "enter")
        ++row;
    ASSERT_LT(row, grid.grid().rowCount());
    grid.setCurrentDirectly({0, row});
    // The drag is played through its handlers: the current cell supplies the verb, and the drop
    // adds it to the object shown in the properties window, here the door. No dialog takes part,
    // so no answer is queued.
    grid.VocabularyStartDrag();
    ASSERT_TRUE(props().PropNamesDragOver(&grid));
    props().PropNamesDragDrop(&grid);
    ASSERT_EQ(props().PropNames->currentItem()->text(0), QStringLiteral("enter"));
    const QString body = copyFromHelp(6, QStringLiteral("if player.parent == room"));
    EXPECT_EQ(writeBody(QStringLiteral("door"), body),
              QStringLiteral("function door:enter(event)\n") + body + QStringLiteral("\nend"));

    drag(QStringLiteral("door"), QStringLiteral("closet"), false, true);
    EXPECT_EQ(echoed(), typed(6, QStringLiteral("closet:add (door)")));
    EXPECT_EQ(treeShape(node(QStringLiteral("closet"))), QStringLiteral("closet:0[door:1]"));
    // The door keeps the room as its parent, although the closet now lists it. The 1 in the tree
    // above marks this second place.
    EXPECT_EQ(luaText(QStringLiteral("door.parent.uid")), QStringLiteral("room"));

    const QString go = typed(6, QStringLiteral("войди в дверь"));
    EXPECT_EQ(play(go), QStringList{answer(6, QStringLiteral("Тесный"))});
    EXPECT_EQ(luaText(QStringLiteral("player.parent.uid")), QStringLiteral("closet"));
    // The player has moved in the tree too, beside the referenced door, with no refresh asked for
    // by the test.
    EXPECT_EQ(treeShape(node(QStringLiteral("closet"))), QStringLiteral("closet:0[door:1 player:0]"));
    EXPECT_EQ(play(typed(6, QStringLiteral("осмотри стол"))).size(), 1);
    EXPECT_EQ(play(go), QStringList{answer(1, QStringLiteral("Вы стоите"))});
    EXPECT_EQ(luaText(QStringLiteral("player.parent.uid")), QStringLiteral("room"));
    // Back to the closet: the walk so far went room, closet, room. There the desk is out of reach,
    // which the next phrase needs.
    play(go);
    const QStringList absent = play(typed(6, QStringLiteral("осмотри стол")));
    ASSERT_EQ(absent.size(), 1);
    // The error text has a %s for the word not found. It is filled in before splitting, so that
    // every wording can be compared with the reply as a whole.
    EXPECT_TRUE(luaText(QStringLiteral("PARSE_ERROR [5]"))
                    .replace(QStringLiteral("%s"), QStringLiteral("стол"))
                    .split(u'\n')
                    .contains(absent[0]))
        << absent[0].toStdString();
    // Returns the player to the room, where the desk is, because lesson 7 goes on from there when
    // the lessons run in one world.
    play(go);

    EXPECT_EQ(run(typed(6, QStringLiteral("print (door.name)"))), QStringList{QStringLiteral("дверь")});
    // The tree's search field selects the object typed.
    items().Search->setFocus();
    items().Search->clear();
    // No Return follows, so the selection has to move while the identifier is being typed.
    QTest::keyClicks(items().Search, QStringLiteral("door"));
    EXPECT_EQ(selected(), QStringLiteral("door"));
}

TEST_F(LessonsTest, Lesson6LearnsToWalk)
{
    lesson1();
    lesson2();
    lesson3();
    lesson4();
    lesson6();
}

// Урок 7: catchers on the desk and on the world.
void LessonsTest::lesson7()
{
    SCOPED_TRACE("lesson 7");
    clickNode(QStringLiteral("desk"));
    // Run with the desk selected, this opens the editor for a catcher: the header and footer are a
    // call to desk:add around a function, not a method definition.
    props().N4Click();
    EXPECT_EQ(props().Begin->text(), typed(7, QStringLiteral("desk:add (function (event)")));
    EXPECT_EQ(props().End->text(), typed(7, QStringLiteral("end)")));
    const QString catcher = copyFromHelp(7, QStringLiteral("if event.verb"));
    // The echoed statement sets hooks to nil before adding, so writing the catcher again replaces
    // the earlier one instead of piling up a second.
    EXPECT_EQ(writeBody(QStringLiteral("desk"), catcher),
              typed(7, QStringLiteral("desk.hooks = nil")) + u'\n' + catcher + QStringLiteral("\nend)"));

    ASSERT_EQ(luaText(QStringLiteral("apple.parent.uid .. apple0.parent.uid")), QStringLiteral("deskdesk"));
    const QString take = typed(7, QStringLiteral("возьми яблоко"));
    // Refused, because desk.data has no `allowed` field yet. The same phrase succeeds below as
    // soon as the field is true, without any change to the catcher.
    EXPECT_EQ(play(take), QStringList{answer(7, QStringLiteral("Без спроса"))});
    addDataField(QStringLiteral("desk"), typed(7, QStringLiteral("allowed = true")));
    EXPECT_EQ(echoed(), QStringLiteral("desk.data.allowed = true"));
    EXPECT_EQ(play(take), QStringList{answer(7, QStringLiteral("Вы берете"))});

    clickNode(QStringLiteral("world"));
    props().N4Click();
    const QString counter = copyFromHelp(7, QStringLiteral("world.data.moves"));
    // For the world the reset and the header stand on one line. The counter starts with this
    // commit, so phrases played earlier are not part of the total.
    EXPECT_EQ(writeBody(QStringLiteral("world"), counter),
              QStringLiteral("world.hooks = nil; world:add (function (event)\n") + counter + QStringLiteral("\nend)"));
    play(QStringLiteral("осмотреться"));
    play(QStringLiteral("осмотри стол"));
    // The apple is in the player's hands since the permitted take above, so this phrase can be
    // carried out. It is the third one counted, after the two looks.
    play(QStringLiteral("положи яблоко на стол"));
    play(QStringLiteral("яблоко")); // not understood: no action, nothing counted
    EXPECT_EQ(run(typed(7, QStringLiteral("print (world.data.moves)"))), QStringList{QStringLiteral("3")});
}

TEST_F(LessonsTest, Lesson7CatchesActions)
{
    lesson1();
    lesson2();
    lesson3();
    lesson7();
}

// Урок 8: the parse-errors window and an own parse_error.
void LessonsTest::lesson8()
{
    SCOPED_TRACE("lesson 8");
    const QString noVerb = typed(8, QStringLiteral("яблоко"));
    const QStringList said = play(noVerb);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(
        luaText(QStringLiteral("PARSE_ERROR [1]")).replace(QStringLiteral("%s"), noVerb).split(u'\n').contains(said[0]))
        << said[0].toStdString();

    TErrorsWin &errors = *b().errors;
    // Row 0 of the window corresponds to PARSE_ERROR [1], as Lua numbers its entries from 1.
    QTreeWidgetItem *first = errors.Errors->topLevelItem(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text(0), QStringLiteral("Ожидается глагол"));
    // The titles are joined in quotes with commas and looked for as one piece in the help, so a
    // changed title or a changed order fails as well.
    QStringList kinds;
    for (int k = 0; k < errors.Errors->topLevelItemCount(); ++k)
        kinds << QStringLiteral("\"") + errors.Errors->topLevelItem(k)->text(0) + u'"';
    showTopic(8);
    EXPECT_TRUE(help().Help->toPlainText().contains(kinds.join(QStringLiteral(", "))))
        << kinds.join(u',').toStdString();
    // showTopic has left the help window active, and the clicks below belong to the builder.
    backToBuilder();

    // The row has to be chosen first, since the message editor shows the text of the selected
    // error and the new wording must go to entry 1.
    QTest::mouseClick(errors.Errors->viewport(), Qt::LeftButton, {}, errors.Errors->visualItemRect(first).center());
    const QString message = typed(8, QStringLiteral("Начните с глагола"));
    QTest::mouseClick(errors.ErrorMes->viewport(), Qt::LeftButton);
    errors.ErrorMes->selectAll();
    typeInto(errors.ErrorMes, message);
    markConsole();
    typeInConsole(QStringLiteral("x = 1")); // leaving the text for the console writes it
    // The comparison stops at the assignment sign because the message follows it; the full text is
    // checked in Lua on the next line.
    EXPECT_TRUE(echoed().startsWith(typed(8, QStringLiteral("PARSE_ERROR [1] =")))) << echoed().toStdString();
    EXPECT_EQ(luaText(QStringLiteral("PARSE_ERROR [1]")), message);
    // The reply can be any line of the message, so the phrase is repeated six times, and each
    // reply must be one of the lines just written.
    for (int k = 0; k < 6; ++k) {
        const QStringList reply = play(noVerb);
        ASSERT_EQ(reply.size(), 1);
        EXPECT_TRUE(message.split(u'\n').contains(reply[0])) << reply[0].toStdString();
    }

    clickNode(QStringLiteral("world"));
    props().N10Click();
    EXPECT_EQ(props().PropNames->currentItem()->text(0), QStringLiteral("Конструктор"));
    const QString own = copyFromHelp(8, QStringLiteral("function parse_error"));
    // The echo defines the constructor and calls it at once, so the parse_error inside it takes
    // effect for the very next phrase.
    EXPECT_EQ(writeBody(QStringLiteral("world"), own),
              QStringLiteral("function world:constructor ()\n") + own + QStringLiteral("\nend\nworld:constructor ()"));
    EXPECT_EQ(play(typed(8, QStringLiteral("возьми абракадабру"))), QStringList{answer(8, QStringLiteral("Слово"))});
    // The phrase that drew replies from PARSE_ERROR [1] a moment ago now gets the general answer
    // of the world's own parse_error.
    EXPECT_EQ(play(noVerb), QStringList{QStringLiteral("Не понимаю. Попробуйте сказать иначе.")});
}

TEST_F(LessonsTest, Lesson8ExpectsAVerb)
{
    lesson1();
    lesson2();
    lesson8();
}

// The whole course in one world, lesson after lesson.
TEST_F(LessonsTest, AllEightLessonsInOneWorld)
{
    // The order is fixed by what the lessons leave behind: lesson 5 returns both apples to the
    // desk and removes the pear, and lesson 6 ends with the player in the room, which lesson 7
    // needs.
    lesson1();
    lesson2();
    lesson3();
    lesson4();
    lesson5();
    lesson6();
    lesson7();
    lesson8();
}

} // namespace
