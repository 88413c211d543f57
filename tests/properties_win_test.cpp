// The properties window driven through the running builder: the list and
// the name, the method editor, the data editor.
#include "objects/items_tree.h"
#include "properties/properties.h"
#include "properties/property_images.h"
#include "shell/text.h"
#include "tests/builder_fixture.h"
#include "vocabulary/vocabulary.h"
#include "vocabulary/word_grid.h"
#include "vocabulary/word_grid_view.h"

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace
{

// Drives the properties window much as a user would: Lua statements build an object, the tree
// shows it, and keys or clicks then reach the real widgets. Results are read back from three
// places: the widgets, the Lua values and the statements echoed to the console. The input and
// message hooks are replaced, so a prompt takes its reply from `answer` and no dialog waits for a
// user. Edits are written when a field loses the focus, so tests about a write focus, type, mark
// the console and only then leave the field. The derived fixtures add the vocabulary drag and the
// data tree on top of the same helpers.
class PropertiesWinTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        // The lambda reads `answer` at the moment of the call, so one test can change it between
        // prompts. Title and prompt are joined with a bar, which lets a test compare both in one
        // string.
        w().inputText = [this](const QString &title, const QString &prompt) {
            asked.push_back(title + u'|' + prompt);
            return answer;
        };
        // Only the text is kept, not the title; tests count the entries to tell a refusal from
        // silence.
        w().showMessage = [this](const QString &, const QString &text) { messages.push_back(text); };
    }

    TPropertiesWin &w() { return *b().properties; }

    // Creates objects with Lua and shows `id` as the tree does after a change.
    void show(const QString &id, const QString &setup = QString())
    {
        // The Lua setup has to run before the refresh below, since the refresh looks the object up
        // by its id.
        if (!setup.isEmpty())
            lua(setup);
        // The builder takes ids as Windows-1251 bytes, so Qt strings are converted at this border.
        b().items->RefreshWorld(toCp1251(id));
    }
    void selectInTree(const QString &id)
    {
        // The assertion below returns from this helper only; the calling test carries on and fails
        // again at its own checks. Setting the current item raises the same change signal as a
        // click on the node, and that is what makes the window switch objects.
        QTreeWidgetItem *node = b().items->FindObjectNode(b().items->root(), toCp1251(id));
        ASSERT_TRUE(node) << id.toStdString();
        b().items->Items->setCurrentItem(node);
    }
    QStringList listCaptions()
    {
        QStringList captions;
        for (int i = 0; i < w().PropNames->topLevelItemCount(); ++i)
            captions << w().PropNames->topLevelItem(i)->text(0);
        return captions;
    }
    // The picture number sits in the user role of column 0. A missing value would read as 0, which
    // is also the constructor's number, so a wrong image shows only against a full expected list.
    std::vector<int> listImages()
    {
        std::vector<int> images;
        for (int i = 0; i < w().PropNames->topLevelItemCount(); ++i)
            images.push_back(w().PropNames->topLevelItem(i)->data(0, Qt::UserRole).toInt());
        return images;
    }
    void selectProperty(const QString &caption)
    {
        // The list is searched by the caption it shows, not by the key in ide_data: the
        // constructor is found as "Конструктор". With no current item the comparison below uses an
        // empty string, so a failed selection is reported instead of dereferencing null.
        w().SelectProperty(toCp1251(caption));
        ASSERT_EQ(w().PropNames->currentItem() ? w().PropNames->currentItem()->text(0) : QString(), caption);
    }
    // Characters one by one (QTest::keyClicks cannot send Cyrillic); "\r" is Enter.
    void typeInto(QWidget *widget, const QString &text)
    {
        // Each character is a key event of its own, because pairing, indentation and keyword marks
        // react to single keys. Enter and Tab need their real key codes; other characters travel
        // as the event's text under an unknown key.
        for (QChar c : text) {
            if (c == u'\r')
                QTest::keyClick(widget, Qt::Key_Return);
            else if (c == u'\t')
                QTest::keyClick(widget, Qt::Key_Tab);
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // The property `caption` shown, and `text` typed into the method editor.
    void typeInMethod(const QString &caption, const QString &text)
    {
        // Selecting loads the source and leaves the caret at position 0, so the text lands in
        // front of whatever was there. Callers use this on empty sources, where the typed text
        // becomes the whole body.
        selectProperty(caption);
        focus(w().Method);
        typeInto(w().Method, text);
    }
    // What the method editor's exit writes when the editor is entered and left untouched.
    QString echoedByVisitingTheEditor()
    {
        // Marked before the focus comes in, so a write caused by entering would be caught as well
        // as one caused by leaving.
        markConsole();
        focus(w().Method);
        w().Method->clearFocus();
        return echoedSinceMark();
    }
    void focus(QWidget *widget)
    {
        widget->setFocus();
        // Without this check a test that expects no write on exit could pass for the wrong reason:
        // a widget that had no focus gets no focus-out event either.
        ASSERT_TRUE(widget->hasFocus());
    }
    // The statements echoed since the mark, each line of the console joined back.
    QString echoedSinceMark() const
    {
        const std::vector<QString> commands = commandsSinceMark();
        return QStringList(commands.begin(), commands.end()).join(u'\n');
    }
    // Keeps the lines of the error kind only; an empty result means that Lua and the window
    // reported no error since the mark.
    QString errorsSinceMark() const
    {
        QStringList lines;
        for (const ConsoleLine &line : consoleLinesSinceMark())
            if (line.kind == Error)
                lines << line.text;
        return lines.join(u'\n');
    }
    // A cursor's character format is that of the character before it, hence the step of one: to
    // test the character at 0 the cursor stands at 1.
    bool boldAt(int position)
    {
        QTextCursor cursor(w().Method->document());
        cursor.setPosition(position + 1);
        return cursor.charFormat().fontWeight() >= QFont::Bold;
    }

    // Empty stands for a cancelled prompt, and it starts that way, so a test that expects input
    // has to set it first. An answer of blanks is something else: it counts as input and is
    // refused with a message.
    std::optional<QString> answer;
    QStringList asked;
    QStringList messages;
};

// Has no closing semicolon, so tests append "; ..." to run more statements in the same chunk,
// right after the object exists.
const QString Lamp = QStringLiteral("lamp = world:create ('lamp', 'лампа')");

TEST_F(PropertiesWinTest, ListShowsPropertiesInTraversalOrderWithImages)
{
    show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.ide_data = {hooks = '', constructor = '', take = ''}"));
    QStringList expected = {QStringLiteral("Данные")};
    std::vector<int> images = {3};
    // The order of `pairs` is not fixed by the language, so the expected list is built by walking
    // the same table in Lua instead of being written down. Each key carries a trailing blank,
    // which is why empty parts are skipped in the split. "Данные" stands ahead of them all,
    // whatever the order.
    lua(QStringLiteral("order = ''; for k in pairs (lamp.ide_data) do order = order .. k .. ' ' end"));
    for (const QString &key : luaText(QStringLiteral("order")).split(u' ', Qt::SkipEmptyParts)) {
        expected << (key == QStringLiteral("hooks")         ? QStringLiteral("Отлавливатель")
                     : key == QStringLiteral("constructor") ? QStringLiteral("Конструктор")
                                                            : key);
        images.push_back(key == QStringLiteral("hooks") ? 2 : key == QStringLiteral("constructor") ? 0 : 1);
    }
    EXPECT_EQ(listCaptions(), expected);
    EXPECT_EQ(listImages(), images);
    EXPECT_EQ(w().ObjName->text(), QStringLiteral("лампа"));
    // Showing an object selects the first entry, so the data tree is visible and the method editor
    // hidden until a property is chosen.
    EXPECT_EQ(w().PropNames->currentItem(), w().PropNames->topLevelItem(0));
    EXPECT_TRUE(w().Data->isVisible());
    EXPECT_FALSE(w().Method->isVisible());
    // The search box receives the id, whereas the name field above holds the name.
    EXPECT_EQ(b().items->Search->text(), QStringLiteral("lamp"));
}

TEST_F(PropertiesWinTest, FourDistinctPictures)
{
    std::vector<QImage> pictures;
    for (PropertyImage image : {ConstructorImage, ActionImage, HooksImage, DataImage})
        pictures.push_back(propertyIcon(image).pixmap(16, 16).toImage());
    pictures.push_back(dataNodeIcon(true).pixmap(16, 16).toImage());
    pictures.push_back(dataNodeIcon(false).pixmap(16, 16).toImage());
    // Compares each pair once: six pictures give 15 comparisons. The size is checked as well,
    // since two pictures of unequal size would count as different without saying anything about
    // what they show.
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i].size(), QSize(16, 16));
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(pictures[i], pictures[j]) << i << " " << j;
    }
}

TEST_F(PropertiesWinTest, ObjectWithoutIdeDataGetsAnEmptyOne)
{
    // The explicit nil makes sure the table can come only from showing the object. The list would
    // look the same with no table behind it, so the second check asks Lua.
    show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.ide_data = nil"));
    EXPECT_EQ(listCaptions(), QStringList{QStringLiteral("Данные")});
    EXPECT_EQ(luaText(QStringLiteral("type (lamp.ide_data)")), QStringLiteral("table"));
}

TEST_F(PropertiesWinTest, MissingObjectLeavesDataAloneAndTheName)
{
    show(QStringLiteral("lamp"), Lamp);
    // An id that is not in the world leaves "Данные" in the list with nothing selected, and the
    // name field still holds the name of the object shown before. The name field alone therefore
    // does not tell which object is shown.
    w().ShowObject("nosuch");
    EXPECT_EQ(listCaptions(), QStringList{QStringLiteral("Данные")});
    EXPECT_EQ(w().PropNames->currentItem(), nullptr);
    EXPECT_EQ(w().ObjName->text(), QStringLiteral("лампа"));
}

TEST_F(PropertiesWinTest, DeleteWithDataSelectedDoesNothing)
{
    // The two captions expected below are "Данные" and "take". The data entry stands for no member
    // of the object, so deleting it must neither shorten the list nor echo a statement.
    show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.ide_data = {take = 'x'}"));
    markConsole();
    w().N1Click();
    EXPECT_EQ(listCaptions().size(), 2);
    EXPECT_TRUE(consoleLinesSinceMark().empty());
}

TEST_F(PropertiesWinTest, DeleteOfTheLastItemSelectsTheOneBefore)
{
    // Both the sources and the functions are set up, because a deletion has to remove the two of
    // them, though only the member's removal is echoed.
    show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.ide_data = {take = 'a', drop = 'b'}"
                                                       "; function lamp:take () end; function lamp:drop () end"));
    // Which action comes last depends on Lua's traversal, so both captions are read from the list:
    // index 0 is "Данные", 1 the neighbour, 2 the one to delete. They are copied here because the
    // deletion changes the list.
    const QString last = listCaptions().last();
    const QString before = listCaptions().at(1);
    selectProperty(last);
    markConsole();
    w().N1Click();
    EXPECT_EQ(echoedSinceMark(), QStringLiteral("lamp.") + last + QStringLiteral(" = nil"));
    EXPECT_EQ(listCaptions(), (QStringList{QStringLiteral("Данные"), before}));
    EXPECT_EQ(w().PropNames->currentItem()->text(0), before);
    // The editor must follow the new selection; left with the deleted source, it would show one
    // action's text under another's name.
    EXPECT_EQ(w().Method->toPlainText(), before == QStringLiteral("take") ? QStringLiteral("a") : QStringLiteral("b"));
    EXPECT_EQ(luaText(QStringLiteral("type (lamp.") + last + QStringLiteral(")")), QStringLiteral("nil"));
    EXPECT_EQ(luaText(QStringLiteral("type (lamp.ide_data.") + last + QStringLiteral(")")), QStringLiteral("nil"));
}

TEST_F(PropertiesWinTest, AddActionAsksAndSelectsIt)
{
    show(QStringLiteral("lamp"), Lamp);
    answer = QStringLiteral("take");
    w().N2Click();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Добавление действия к объекту lamp|Введите добавляемое действие")});
    EXPECT_EQ(luaText(QStringLiteral("lamp.ide_data.take")), QString());
    // Tells a stored empty string from an absent entry: the new action must exist in ide_data even
    // before anything is typed for it.
    EXPECT_EQ(luaText(QStringLiteral("type (lamp.ide_data.take)")), QStringLiteral("string"));
    EXPECT_EQ(w().PropNames->currentItem()->text(0), QStringLiteral("take"));
    EXPECT_TRUE(w().Method->isVisible());
    EXPECT_EQ(w().Begin->text(), QStringLiteral("function lamp:take (event)"));
    EXPECT_EQ(w().End->text(), QStringLiteral("end"));
}

// The whole keyboard road through a real dialog: Insert in the list, the
// name typed, Tab into the editor, the body typed, another object chosen.
TEST_F(PropertiesWinTest, ABodyTypedAfterTheAddDialogIsWritten)
{
    show(QStringLiteral("lamp"), Lamp);
    // This test brings back a real dialog in place of the hook. The timer is queued before the
    // dialog opens and fires inside its modal event loop; getText blocks until the dialog closes,
    // so nothing placed after the call could fill it in.
    w().inputText = [this](const QString &title, const QString &prompt) -> std::optional<QString> {
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            dialog->setTextValue(QStringLiteral("open"));
            dialog->accept();
        });
        return QInputDialog::getText(&w(), title, prompt);
    };
    focus(w().PropNames);
    QTest::keyClick(w().PropNames, Qt::Key_Insert);
    // The main window must be active again after the dialog, or the Tab below would not move the
    // focus inside it.
    EXPECT_EQ(QApplication::activeWindow(), &mainWin());
    QTest::keyClick(w().PropNames, Qt::Key_Tab);
    // Tab reaches the method editor because the add selected the new action, which swapped the
    // data tree for the editor.
    ASSERT_EQ(QApplication::focusWidget(), w().Method);
    typeInto(w().Method, QStringLiteral("x = 1"));
    // The editor is not left by hand: choosing another object has to write the body, and write it
    // to the lamp.
    selectInTree(QStringLiteral("player"));
    EXPECT_EQ(luaText(QStringLiteral("lamp.ide_data.open")), QStringLiteral("x = 1"));
    EXPECT_EQ(luaText(QStringLiteral("type (lamp.open)")), QStringLiteral("function"));
}

TEST_F(PropertiesWinTest, AddActionWithBlanksStoresTrimmedKeyButKeepsDataSelected)
{
    show(QStringLiteral("lamp"), Lamp);
    // The key is stored without the blanks and appears in the list, yet the selection does not
    // move to it as it does after a plain "take".
    answer = QStringLiteral("  take  ");
    w().N2Click();
    EXPECT_EQ(luaText(QStringLiteral("type (lamp.ide_data.take)")), QStringLiteral("string"));
    EXPECT_TRUE(listCaptions().contains(QStringLiteral("take")));
    EXPECT_EQ(w().PropNames->currentItem()->text(0), QStringLiteral("Данные"));
}

// Tab walks the window in reading order, the name field first, both ways.
TEST_F(PropertiesWinTest, TabWalksTheNameFieldThenTheList)
{
    lua(QStringLiteral("world:create ('room', 'комната'); room.ide_data = {look = 'x = 1'}; update_items ()"));
    w().ShowObject("room");
    // An action has to be selected, since it is the method editor and not the data tree that
    // follows the list in this walk.
    selectProperty(QStringLiteral("look"));
    expectTabWalk(w().ObjName, {w().PropNames, w().Method});
    // Tab is text in the editor: Ctrl+Tab leaves it, Ctrl+Shift+Tab goes back.
    QTest::keyClick(w().Method, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_FALSE(w().Method->hasFocus());
    EXPECT_FALSE(w().Method->toPlainText().contains(u'\t'));
    focus(w().Method);
    // Shift+Tab arrives in Qt as the Backtab key, so this sends that key together with both
    // modifiers.
    QTest::keyClick(w().Method, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w().PropNames);
}

// Leaving the method editor writes the last edit again, as always; written
// again unchanged, it is no unsaved work, unless it is a constructor (which
// runs again and may change data).
TEST_F(PropertiesWinTest, AnEditWrittenAgainUnchangedIsNoUnsavedWork)
{
    // The two properties differ in what a write does. An action is only defined again, while a
    // constructor is defined and then called, so even the same text can change the object.
    lua(QStringLiteral("world:create ('room', ''); room.ide_data = {look = 'x = 1', constructor = 'n = 1'}; "
                       "update_items ()"));
    w().ShowObject("room");
    const struct {
        QString property;
        bool modifiedAgain;
    } cases[] = {{QStringLiteral("look"), false}, {QStringLiteral("Конструктор"), true}};
    for (const auto &c : cases) {
        selectProperty(c.property);
        focus(w().Method);
        QTest::keyClick(w().Method, Qt::Key_End, Qt::ControlModifier);
        // A single blank is a real change of the source, which makes the first exit below an edit
        // and not a repetition.
        typeInto(w().Method, QStringLiteral(" "));
        // Reset after the typing, so that only the write on exit can set it again.
        b().modified = false;
        w().Method->clearFocus();
        EXPECT_TRUE(b().modified) << c.property.toStdString();
        b().modified = false; // as after a save
        // The echo proves that the statement did run a second time; without it an unset flag could
        // just mean that nothing was written.
        EXPECT_FALSE(echoedByVisitingTheEditor().isEmpty()) << c.property.toStdString();
        EXPECT_EQ(b().modified, c.modifiedAgain) << c.property.toStdString();
    }
}

TEST_F(PropertiesWinTest, ActionNameThatIsNoLuaNameIsRefused)
{
    show(QStringLiteral("lamp"), Lamp);
    // Each name breaks the rule in its own way: a blank inside, a leading digit, a Lua keyword,
    // letters outside ASCII, a dot, nothing but blanks. Each has to bring exactly one message and
    // no Lua error, so the refusal comes before any statement is run.
    for (const QString &name : {QStringLiteral("two words"), QStringLiteral("1st"), QStringLiteral("end"),
                                QStringLiteral("взять"), QStringLiteral("a.b"), QStringLiteral("   ")}) {
        messages.clear();
        markConsole();
        answer = name;
        w().N2Click();
        EXPECT_EQ(messages.size(), 1) << name.toStdString();
        EXPECT_EQ(listCaptions(), QStringList{QStringLiteral("Данные")}) << name.toStdString();
        EXPECT_EQ(errorsSinceMark(), QString()) << name.toStdString();
    }
    // `next` gives nil for an empty table, so the word "empty" shows that none of the attempts
    // left an entry behind.
    EXPECT_EQ(luaText(QStringLiteral("next (lamp.ide_data) or 'empty'")), QStringLiteral("empty"));
}

// An action takes the place of the object's member of its name: the world's
// own methods and fields are refused, an action the object already has and
// the constructor are not.
TEST_F(PropertiesWinTest, ActionNameThatTheObjectUsesIsRefused)
{
    show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.ide_data = {look = 'x = 1'}; lamp.weight = 3"));
    const struct {
        const char *name, *caption; // caption: how the list shows an accepted one
        bool refused;
    } cases[] = {
        {"remove", "remove", true},
        {"moveto", "moveto", true},
        {"items", "items", true}, // a field that a lamp, which holds nothing, has not set
        {"parents", "parents", true},
        {"uid", "uid", true},
        {"weight", "weight", true}, // the author's own field
        {"look", "look", false},    // the lamp's own action
        {"constructor", "Конструктор", false},
        {"take", "take", false},
    };
    // All rows run against the same lamp, so accepted actions stay in the list for the rows after
    // them. Each row looks for its own caption, which keeps them independent.
    for (const auto &c : cases) {
        messages.clear();
        answer = QString::fromUtf8(c.name);
        w().N2Click();
        EXPECT_EQ(messages.size(), c.refused ? 1 : 0) << c.name;
        if (c.refused) {
            EXPECT_EQ(messages.value(0), QStringLiteral("«%1» не годится в имя действия: у объекта lamp уже есть поле "
                                                        "или метод с этим именем, и действие заняло бы его место.")
                                             .arg(QString::fromUtf8(c.name)));
        }
        // For "look" this holds before the add as well; what counts there is that adding an
        // existing action again brings no message and does not lose it.
        EXPECT_EQ(listCaptions().contains(QString::fromUtf8(c.caption)), !c.refused) << c.name;
    }
    // A refusal must leave the member as it was: `remove` is still a function, `items` is still
    // unset and the weight is still 3, joined into one string.
    EXPECT_EQ(luaText(QStringLiteral("type (lamp.remove) .. type (lamp.items) .. lamp.weight")),
              QStringLiteral("functionnil3"));
}

TEST_F(PropertiesWinTest, CancelledAddRunsNothing)
{
    show(QStringLiteral("lamp"), Lamp);
    // Cancelling is silent, unlike an answer of blanks, which brings a message.
    answer.reset();
    w().N2Click();
    EXPECT_EQ(listCaptions(), QStringList{QStringLiteral("Данные")});
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PropertiesWinTest, ConstructorAndCatcherLabels)
{
    show(QStringLiteral("lamp"), Lamp);
    w().N10Click();
    EXPECT_EQ(w().PropNames->currentItem()->text(0), QStringLiteral("Конструктор"));
    // The label puts the creating call in front of the constructor, so it shows the object's name
    // too and has to follow when the name changes.
    EXPECT_EQ(w().Begin->text(), QStringLiteral("world:create (\"lamp\", \"лампа\"); function lamp:constructor ()"));
    EXPECT_EQ(w().End->text(), QStringLiteral("end"));
    w().N4Click();
    EXPECT_EQ(w().PropNames->currentItem()->text(0), QStringLiteral("Отлавливатель"));
    EXPECT_EQ(w().Begin->text(), QStringLiteral("lamp:add (function (event)"));
    // The catcher is an anonymous function passed to `add`, so its closing label needs the bracket
    // that the other two kinds do not have.
    EXPECT_EQ(w().End->text(), QStringLiteral("end)"));

    // For the world itself the constructor's label has no creating call in front.
    show(QStringLiteral("world"));
    w().N10Click();
    EXPECT_EQ(w().Begin->text(), QStringLiteral("function world:constructor ()"));
}

TEST_F(PropertiesWinTest, NameTypedWhileConstructorShownFollowsInBeginAndCommitsOnEachExit)
{
    show(QStringLiteral("lamp"), Lamp);
    w().N10Click();
    focus(w().ObjName);
    // Puts the caret behind the name without selecting it, so the typing appends.
    w().ObjName->end(false);
    // The blanks at both ends test the trimming: "лампа" plus " ж " becomes "лампа ж", with the
    // inner blank kept and the last one dropped, both in the label and in the written name.
    typeInto(w().ObjName, QStringLiteral(" ж "));
    EXPECT_EQ(w().Begin->text(), QStringLiteral("world:create (\"lamp\", \"лампа ж\"); function lamp:constructor ()"));
    markConsole();
    QTest::keyClick(w().ObjName, Qt::Key_Return);
    EXPECT_EQ(echoedSinceMark(), QStringLiteral("lamp.name = 'лампа ж'"));
    markConsole();
    // The name field writes again on exit even after Enter has written the same name. The value
    // field of the data editor differs: there the exit after Enter writes nothing more.
    w().ObjName->clearFocus();
    EXPECT_EQ(echoedSinceMark(), QStringLiteral("lamp.name = 'лампа ж'"));
    EXPECT_EQ(luaText(QStringLiteral("lamp.name")), QStringLiteral("лампа ж"));
}

TEST_F(PropertiesWinTest, NameWithQuoteIsStoredExactly)
{
    show(QStringLiteral("lamp"), Lamp);
    focus(w().ObjName);
    w().ObjName->selectAll();
    typeInto(w().ObjName, QStringLiteral("it's"));
    markConsole();
    w().ObjName->clearFocus();
    // The quote is escaped for the Lua literal only; the value read back below has no backslash.
    EXPECT_EQ(echoedSinceMark(), QStringLiteral("lamp.name = 'it\\'s'"));
    EXPECT_EQ(luaText(QStringLiteral("lamp.name")), QStringLiteral("it's"));
}

// One body typed into the method editor, with the statement its exit must echo. The caption
// chooses both how the property is reached and which ide_data key is read back. The name becomes
// part of the test's name, so it has to be unique and alphanumeric.
struct CommitCase {
    const char *name;
    const char *object;
    const char *caption;
    const char *body;
    const char *echoed;
    const char *check; // a Lua expression that is "ok" once the commit ran
};

// GoogleTest finds this overload by argument lookup and uses it in failure output; without it the
// struct would be printed as raw bytes.
void PrintTo(const CommitCase &c, std::ostream *os)
{
    *os << c.name;
}

class MethodCommitTest : public PropertiesWinTest, public ::testing::WithParamInterface<CommitCase>
{
};

TEST_P(MethodCommitTest, ExitWritesTheSourceAndEchoesTheDefinition)
{
    const CommitCase &c = GetParam();
    // `take` is there from the start, so the action rows can select it in the list. The catcher
    // and the constructor have no entry yet and are added through their own handlers below.
    show(QString::fromUtf8(c.object), Lamp + QStringLiteral("; lamp.ide_data = {take = ''}; world.ide_data = {}"));
    if (QString::fromUtf8(c.caption) == QStringLiteral("Отлавливатель"))
        w().N4Click();
    else if (QString::fromUtf8(c.caption) == QStringLiteral("Конструктор"))
        w().N10Click();
    else
        selectProperty(QString::fromUtf8(c.caption));
    focus(w().Method);
    // Removes whatever the entry was loaded with, so the stored source can be compared with the
    // body exactly.
    w().Method->selectAll();
    QTest::keyClick(w().Method, Qt::Key_Delete);
    // Otherwise the row whose body holds an opening "[[" would get a line break and a closing "]]"
    // typed for it, and the source would no longer match.
    w().N5->setChecked(false); // the body as typed, without substitution
    typeInto(w().Method, QString::fromUtf8(c.body));
    markConsole();
    w().Method->clearFocus();
    EXPECT_EQ(echoedSinceMark(), QString::fromUtf8(c.echoed));
    EXPECT_EQ(errorsSinceMark(), QString());
    // The list shows captions for the two special entries, while ide_data files them under fixed
    // Latin keys; an action's caption is its key.
    const std::string key = QString::fromUtf8(c.caption) == QStringLiteral("Отлавливатель") ? "hooks"
                            : QString::fromUtf8(c.caption) == QStringLiteral("Конструктор") ? "constructor"
                                                                                            : c.caption;
    // Only the body is stored. The function line and the closing `end` are added for the echoed
    // statement and must not find their way into the source.
    EXPECT_EQ(luaText(QString::fromUtf8(c.object) + QStringLiteral(".ide_data.") + QString::fromStdString(key)),
              QString::fromUtf8(c.body).replace(u'\r', u'\n'));
    EXPECT_EQ(luaText(QString::fromUtf8(c.check)), QStringLiteral("ok"));
}

// The first half of a check calls the function for its effect; it returns nothing, so `or` goes on
// to the value it set. The catcher's statement clears `hooks` before adding, so a rewritten
// catcher replaces the earlier one. The constructor row counts its calls, and `made == 1` shows
// that it ran once. The last two rows hold the delimiters of Lua's long strings, which must
// survive being stored.
const CommitCase commitCases[] = {
    {"Action", "lamp", "take", "taken = 1", "function lamp:take(event)\ntaken = 1\nend",
     "(lamp:take () or taken == 1) and 'ok'"},
    {"CatcherOfWorld", "world", "Отлавливатель", "return true",
     "world.hooks = nil; world:add (function (event)\nreturn true\nend)", "world.hooks () and 'ok'"},
    {"ConstructorRunsAtOnce", "lamp", "Конструктор", "self.made = (self.made or 0) + 1",
     "function lamp:constructor ()\nself.made = (self.made or 0) + 1\nend\nlamp:constructor ()",
     "lamp.made == 1 and 'ok'"},
    {"SourceWithClosingBrackets", "lamp", "take", "s = ']]'", "function lamp:take(event)\ns = ']]'\nend",
     "(lamp:take () or s == ']]') and 'ok'"},
    {"SourceWithUnbalancedOpening", "lamp", "take", "s = '[['", "function lamp:take(event)\ns = '[['\nend",
     "(lamp:take () or s == '[[') and 'ok'"},
};

INSTANTIATE_TEST_SUITE_P(Commits, MethodCommitTest, ::testing::ValuesIn(commitCases),
                         [](const ::testing::TestParamInfo<CommitCase> &info) { return std::string(info.param.name); });

TEST_F(PropertiesWinTest, SelectingAnotherObjectWritesTheEditedSourceFirst)
{
    show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.ide_data = {take = ''}"));
    // The editor still has the focus and an unwritten edit when the tree moves on. The order
    // matters: were the new object shown first, the text could be lost or go to the player.
    typeInMethod(QStringLiteral("take"), QStringLiteral("x = 1"));
    selectInTree(QStringLiteral("player"));
    EXPECT_EQ(luaText(QStringLiteral("lamp.ide_data.take")), QStringLiteral("x = 1"));
    EXPECT_EQ(luaText(QStringLiteral("type (lamp.take)")), QStringLiteral("function"));
    EXPECT_EQ(w().ObjName->text(), luaText(QStringLiteral("player.name")));
    EXPECT_EQ(b().items->Search->text(), QStringLiteral("player"));
}

TEST_F(PropertiesWinTest, NameEditWithDataSelectedThenVisitingTheEditorWritesNoSource)
{
    // An edit of the name must not count as an edit of a method. After the name is written and
    // `take` is shown, entering and leaving its editor finds nothing to write, so the source stays
    // "old".
    show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.ide_data = {take = 'old'}"));
    focus(w().ObjName);
    typeInto(w().ObjName, QStringLiteral("x"));
    w().ObjName->clearFocus();
    selectProperty(QStringLiteral("take"));
    EXPECT_EQ(echoedByVisitingTheEditor(), QString());
    EXPECT_EQ(luaText(QStringLiteral("lamp.ide_data.take")), QStringLiteral("old"));
}

TEST_F(PropertiesWinTest, ClearedPendingEditWritesNothing)
{
    show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.ide_data = {take = ''}"));
    typeInMethod(QStringLiteral("take"), QStringLiteral("x = 1"));
    // The typed text is still in the editor; only the record that it waits to be written is
    // dropped, and the exit has to obey that record.
    w().clearPendingEdit();
    markConsole();
    w().Method->clearFocus();
    EXPECT_EQ(echoedSinceMark(), QString());
    EXPECT_EQ(luaText(QStringLiteral("lamp.ide_data.take")), QString());
}

TEST_F(PropertiesWinTest, ADeletedActionIsNotWrittenBackByALaterExit)
{
    show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.ide_data = {take = '', look = ''}"));
    typeInMethod(QStringLiteral("take"), QStringLiteral("x = 1"));
    // This exit writes `take`, and the window keeps it as the last edit, which later exits write
    // again.
    w().Method->clearFocus();
    selectProperty(QStringLiteral("take"));
    // The deletion has to drop the remembered edit too, or leaving the editor of `look` would
    // define `take` anew and restore its source.
    w().N1Click();
    selectProperty(QStringLiteral("look"));
    EXPECT_EQ(echoedByVisitingTheEditor(), QString());
    EXPECT_EQ(luaText(QStringLiteral("type (lamp.take)")), QStringLiteral("nil"));
    EXPECT_EQ(luaText(QStringLiteral("type (lamp.ide_data.take)")), QStringLiteral("nil"));
}

TEST_F(PropertiesWinTest, AnEditOfADeletedObjectNeverLandsOnANewOneOfTheSameName)
{
    show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.ide_data = {take = ''}"));
    typeInMethod(QStringLiteral("take"), QStringLiteral("x = 1"));
    selectInTree(QStringLiteral("lamp"));
    // Deletes the object while an edit of it has been typed. The object created next has the same
    // id, so an edit remembered by id alone would find a target again.
    b().items->ItemsKeyDown(Qt::Key_Delete);
    show(QStringLiteral("lamp"), QStringLiteral("world:create ('lamp', 'новая')"));
    markConsole();
    // Visiting the name field gives any leftover edit a chance to be written; the silent console
    // and the new name show that none was left.
    focus(w().ObjName);
    w().ObjName->clearFocus();
    EXPECT_EQ(echoedSinceMark(), QString());
    EXPECT_EQ(luaText(QStringLiteral("lamp.name")), QStringLiteral("новая"));
}

TEST_F(PropertiesWinTest, ASourceWithCharactersOutsideTheCodePageIsStoredWithAWarning)
{
    show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.ide_data = {take = ''}"));
    // The character has no place in Windows-1251. The write goes through all the same, with a
    // question mark in its stead, and the notice appears as an error line when the editor is left.
    typeInMethod(QStringLiteral("take"), QStringLiteral("x = '\u263A'"));
    markConsole();
    w().Method->clearFocus();
    EXPECT_EQ(errorsSinceMark(),
              QStringLiteral("В тексте есть знаки, которых нет в кодировке Windows-1251; они заменены знаком «?»."));
    EXPECT_EQ(luaText(QStringLiteral("lamp.ide_data.take")), QStringLiteral("x = '?'"));
}

TEST_F(PropertiesWinTest, KeywordsAreBoldWhenLoaded)
{
    // Upper and lower case do not matter, but only blanks bound a word: "(function" and "end)"
    // stay plain because the bracket belongs to them. The positions looked at are 0, 4 and 7 for
    // the bold words, then 11, 21 and 26 for the plain ones.
    show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.ide_data = {take = 'End IF nil (function end) x'}"));
    selectProperty(QStringLiteral("take"));
    const QString text = w().Method->toPlainText();
    for (const char *word : {"End", "IF", "nil"})
        EXPECT_TRUE(boldAt(int(text.indexOf(QString::fromLatin1(word))))) << word;
    for (const char *word : {"(function", "end)", "x"})
        EXPECT_FALSE(boldAt(int(text.indexOf(QString::fromLatin1(word))))) << word;
    EXPECT_EQ(w().Method->textCursor().position(), 0);
}

TEST_F(PropertiesWinTest, TypedKeywordTurnsBoldAndPlainAgain)
{
    show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.ide_data = {take = ''}"));
    selectProperty(QStringLiteral("take"));
    focus(w().Method);
    // The word starts at 2. With "d" it fills 2 to 4 and turns bold as a whole; the "s" at 5 makes
    // it "ends", and the letters already marked have to become plain again.
    typeInto(w().Method, QStringLiteral("x en"));
    EXPECT_FALSE(boldAt(2));
    typeInto(w().Method, QStringLiteral("d"));
    EXPECT_TRUE(boldAt(2));
    EXPECT_TRUE(boldAt(4));
    typeInto(w().Method, QStringLiteral("s"));
    EXPECT_FALSE(boldAt(2));
    EXPECT_FALSE(boldAt(5));
}

// One undo takes back a run of typed letters with the marks they made, as
// a line edit does, and one redo brings both back; a line break, or typing
// somewhere else, starts another step. What the editor is left holding is
// what its exit writes.
TEST_F(PropertiesWinTest, UndoAndRedoTakeTypingBackWithItsMarks)
{
    show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.ide_data = {take = 'x = 1'}"));
    selectProperty(QStringLiteral("take"));
    focus(w().Method);
    QTest::keyClick(w().Method, Qt::Key_End, Qt::ControlModifier);
    typeInto(w().Method, QStringLiteral(" end"));
    // The loaded text fills 0 to 4 and the typed blank is at 5, so the keyword begins at 6.
    ASSERT_TRUE(boldAt(6));
    const auto press = [this](bool undo, int times) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(w().Method, Qt::Key_Z, undo ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
    };

    press(true, 1);
    EXPECT_EQ(w().Method->toPlainText(), QStringLiteral("x = 1"));
    press(true, 1); // the loaded text is where undo stops
    EXPECT_EQ(w().Method->toPlainText(), QStringLiteral("x = 1"));
    press(false, 1);
    EXPECT_EQ(w().Method->toPlainText(), QStringLiteral("x = 1 end"));
    EXPECT_TRUE(boldAt(6));

    QTest::keyClick(w().Method, Qt::Key_Return);
    typeInto(w().Method, QStringLiteral("y = 2"));
    // Moving the caret closes the current step, so the two dashes are undone apart from the line
    // typed before.
    QTest::keyClick(w().Method, Qt::Key_Home, Qt::ControlModifier);
    typeInto(w().Method, QStringLiteral("--"));
    const QString typed = w().Method->toPlainText();
    ASSERT_EQ(typed, QStringLiteral("--x = 1 end\ny = 2"));
    // Four undo steps lead back: the dashes, the second line's text, the line break by itself,
    // then " end".
    const QString steps[] = {QStringLiteral("x = 1 end\ny = 2"), QStringLiteral("x = 1 end\n"),
                             QStringLiteral("x = 1 end"), QStringLiteral("x = 1")};
    for (const QString &step : steps) {
        press(true, 1);
        EXPECT_EQ(w().Method->toPlainText(), step);
    }
    press(false, 4);
    EXPECT_EQ(w().Method->toPlainText(), typed);
    // The two dashes in front moved the keyword from 6 to 8, and its mark has to come back with
    // the text.
    EXPECT_TRUE(boldAt(8));
    // Three of the four steps are taken back, so the exit writes a state in the middle of the
    // history, not the longest text that was typed.
    press(true, 3);
    w().Method->clearFocus();
    EXPECT_EQ(luaText(QStringLiteral("lamp.ide_data.take")), QStringLiteral("x = 1 end"));

    // Redone inside a word, the caret is where the typing left it.
    lua(QStringLiteral("lamp.ide_data.take = 'abcdef\\nghi'"));
    // Lua changed the source without the window knowing, so the object is shown again to load it.
    w().ShowObject("lamp");
    selectProperty(QStringLiteral("take"));
    focus(w().Method);
    QTest::keyClick(w().Method, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(w().Method, Qt::Key_Right);
    // The caret stands between "c" and "d". After the undo and redo it must be behind the "x", so
    // that "Z" follows it; a caret left at the start or the end of the text would put the letter
    // elsewhere.
    typeInto(w().Method, QStringLiteral("x"));
    press(true, 1);
    press(false, 1);
    typeInto(w().Method, QStringLiteral("Z"));
    EXPECT_EQ(w().Method->toPlainText(), QStringLiteral("abcxZdef\nghi"));
}

// Keys typed into an empty editor and the result expected, text and caret together in one string.
struct EditorCase {
    const char *name;
    const char *keys;  // "\r" is Enter, "\t" Tab
    const char *after; // "|" marks the caret
};

void PrintTo(const EditorCase &c, std::ostream *os)
{
    *os << c.name;
}

class MethodEditorTypingTest : public PropertiesWinTest, public ::testing::WithParamInterface<EditorCase>
{
};

TEST_P(MethodEditorTypingTest, SubstitutionInTheRealEditor)
{
    show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.ide_data = {take = ''}"));
    selectProperty(QStringLiteral("take"));
    focus(w().Method);
    typeInto(w().Method, QString::fromUtf8(GetParam().keys));
    QString text = w().Method->toPlainText();
    // Puts the bar where the caret is, so a single comparison covers both the text and the
    // position.
    text.insert(w().Method->textCursor().position(), u'|');
    EXPECT_EQ(text, QString::fromUtf8(GetParam().after));
}

// "then" and "do" at a line's end open a block: Enter indents one tab deeper and adds the closing
// `end` at the old depth, so two tabs give three for the caret and two for `end`. "elseif" and
// "else" only indent, as they belong to a block that has its own end. The second "[" brings the
// line break and "]]" with no Enter typed. Other lines just repeat their leading tabs.
const EditorCase editorCases[] = {
    {"Then", "\t\tif a then\r", "\t\tif a then\n\t\t\t|\n\t\tend"},
    {"Elseif", "elseif b then\r", "elseif b then\n\t|"},
    {"Do", "for i=1,3 do\r", "for i=1,3 do\n\t|\nend"},
    {"LongBracket", "s = [[", "s = [[\n|]]"},
    {"EnterKeepsTabs", "\tx\r", "\tx\n\t|"},
    {"Else", "\telse\r", "\telse\n\t\t|"},
};

INSTANTIATE_TEST_SUITE_P(Rules, MethodEditorTypingTest, ::testing::ValuesIn(editorCases),
                         [](const ::testing::TestParamInfo<EditorCase> &info) { return std::string(info.param.name); });

TEST_F(PropertiesWinTest, EnterAtColumnZeroPushesTheLineDown)
{
    show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.ide_data = {take = 'a\\nfoo'}"));
    selectProperty(QStringLiteral("take"));
    focus(w().Method);
    QTextCursor caret = w().Method->textCursor();
    // Position 2 is the start of "foo". Enter there leaves an empty line above and keeps the caret
    // in front of the word, now at 3.
    caret.setPosition(2);
    w().Method->setTextCursor(caret);
    QTest::keyClick(w().Method, Qt::Key_Return);
    EXPECT_EQ(w().Method->toPlainText(), QStringLiteral("a\n\nfoo"));
    EXPECT_EQ(w().Method->textCursor().position(), 3);
}

TEST_F(PropertiesWinTest, WithoutSubstitutionEnterIsAPlainLineBreak)
{
    show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.ide_data = {take = ''}"));
    selectProperty(QStringLiteral("take"));
    focus(w().Method);
    w().N5->setChecked(false);
    // The same keys with substitution on would have given a deeper indentation, an `end` and a
    // closing "]]"; here each key leaves only what it types.
    typeInto(w().Method, QStringLiteral("\tif a then\r[["));
    EXPECT_EQ(w().Method->toPlainText(), QStringLiteral("\tif a then\n[["));
}

TEST_F(PropertiesWinTest, PasteMarksKeywordsAndKeepsTheCaret)
{
    show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.ide_data = {take = ''}"));
    selectProperty(QStringLiteral("take"));
    focus(w().Method);
    // A paste arrives as one insertion and not key by key, so the marks cannot depend on typing.
    // "if" starts at 0 and "end" at 12; the "x" at 3 stays plain. The caret ends behind all 15
    // characters.
    QApplication::clipboard()->setText(QStringLiteral("if x then y end"));
    QTest::keyClick(w().Method, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w().Method->toPlainText(), QStringLiteral("if x then y end"));
    EXPECT_EQ(w().Method->textCursor().position(), 15);
    EXPECT_TRUE(boldAt(0));
    EXPECT_TRUE(boldAt(12));
    EXPECT_FALSE(boldAt(3));
}

TEST_F(PropertiesWinTest, CtrlYDeletesTheCaretLine)
{
    show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.ide_data = {take = 'one\\ntwo\\nthree'}"));
    selectProperty(QStringLiteral("take"));
    focus(w().Method);
    QTextCursor caret = w().Method->textCursor();
    // Inside "two", which fills 4 to 6; the whole line goes, together with its break.
    caret.setPosition(5);
    w().Method->setTextCursor(caret);
    QTest::keyClick(w().Method, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w().Method->toPlainText(), QStringLiteral("one\nthree"));
    // Now inside "three", the last line. It has no break after it, so the one in front must go, or
    // an empty line would be left. The menu handler does the same as the key.
    caret.setPosition(6);
    w().Method->setTextCursor(caret);
    w().N8Click();
    EXPECT_EQ(w().Method->toPlainText(), QStringLiteral("one"));
}

TEST_F(PropertiesWinTest, DropFromAnotherSourceIsRefused)
{
    show(QStringLiteral("lamp"), Lamp);
    QObject stranger;
    // An object name does not make a drag source acceptable. The drop is tried as well, so the
    // refusal does not rest on the drag-over check having stopped it.
    stranger.setObjectName(QStringLiteral("Items"));
    EXPECT_FALSE(w().PropNamesDragOver(&stranger));
    EXPECT_FALSE(w().PropNamesDragOver(nullptr));
    w().PropNamesDragDrop(&stranger);
    EXPECT_EQ(listCaptions(), QStringList{QStringLiteral("Данные")});
}

class VerbDropTest : public PropertiesWinTest
{
protected:
    WordGridView &grid() { return *b().vocabulary->Vocabulary; }
    // Starts a drag from the row whose key word is `word` ("" for an empty row).
    void dragRow(const QByteArray &word)
    {
        // Looks through the key word column and takes the first match. The current cell is set
        // before the drag starts, because the dragged word is taken from there.
        for (int row = 0; row < grid().grid().rowCount(); ++row) {
            if (grid().grid().cell(0, row) == word) {
                grid().setCurrentDirectly({0, row});
                grid().VocabularyStartDrag();
                return;
            }
        }
        FAIL() << "no row " << word.toStdString();
    }
};

TEST_F(VerbDropTest, DroppedVerbBecomesAnAction)
{
    show(QStringLiteral("lamp"), Lamp);
    // The tab is chosen before the row is looked up, since the grid shows the words of the current
    // tab.
    b().vocabulary->VocabularyTab->setCurrentIndex(0);
    dragRow("take");
    EXPECT_TRUE(w().PropNamesDragOver(&grid()));
    markConsole();
    // Ends in the same state as adding the action by name: an empty source, the new entry selected
    // and its opening line shown.
    w().PropNamesDragDrop(&grid());
    EXPECT_EQ(luaText(QStringLiteral("type (lamp.ide_data.take)")), QStringLiteral("string"));
    EXPECT_EQ(w().PropNames->currentItem()->text(0), QStringLiteral("take"));
    EXPECT_EQ(w().Begin->text(), QStringLiteral("function lamp:take (event)"));
    EXPECT_EQ(echoedSinceMark(), QString()); // the empty entry is not echoed
}

TEST_F(VerbDropTest, AgainAnEmptyRowAndOtherTabsAreRefused)
{
    show(QStringLiteral("lamp"), Lamp);
    b().vocabulary->VocabularyTab->setCurrentIndex(0);
    // Two refusals on the accepted tab: this particular word, and a row whose key word is empty.
    dragRow("again");
    EXPECT_FALSE(w().PropNamesDragOver(&grid()));
    dragRow("");
    EXPECT_FALSE(w().PropNamesDragOver(&grid()));
    for (int tab : {1, 2}) {
        b().vocabulary->VocabularyTab->setCurrentIndex(tab);
        grid().setCurrentDirectly({0, 0});
        grid().VocabularyStartDrag();
        // Makes sure a word really is being dragged, so that the refusal below is due to the tab
        // and not to an empty word.
        ASSERT_FALSE(b().vocabulary->DraggedKeyWord().empty());
        EXPECT_FALSE(w().PropNamesDragOver(&grid())) << tab;
    }
}

// The data editor.

class DataEditorTest : public PropertiesWinTest
{
protected:
    // The text is pasted behind the assignment, so it may be any Lua expression, with further
    // statements after a semicolon. "Данные" is selected when an object is shown, which is why the
    // tree must already be visible.
    void showLamp(const QString &data)
    {
        show(QStringLiteral("lamp"), Lamp + QStringLiteral("; lamp.data = ") + data);
        ASSERT_TRUE(w().Data->isVisible());
    }
    QAbstractItemModel &model() { return *w().Data->model(); }
    // Every node, depth-first, as the expanded tree shows them.
    std::vector<QModelIndex> nodes()
    {
        std::vector<QModelIndex> all;
        // A std::function, because the visitor has to call itself by name. A parent is stored
        // before its children. The collected indexes hold only until the model changes, so tests
        // copy the captions before an edit.
        std::function<void(const QModelIndex &)> visit = [&](const QModelIndex &parent) {
            for (int row = 0; row < model().rowCount(parent); ++row) {
                const QModelIndex child = model().index(row, 0, parent);
                all.push_back(child);
                visit(child);
            }
        };
        visit(QModelIndex());
        return all;
    }
    static QString text(const QModelIndex &index) { return index.data().toString(); }
    // A caption includes the value, as in ".weight = 2.5", so a node has to be looked up under its
    // new caption after an edit. Of equal captions the first one wins. On failure an invalid index
    // comes back, which callers have to check.
    QModelIndex node(const QString &caption)
    {
        for (const QModelIndex &index : nodes())
            if (text(index) == caption)
                return index;
        ADD_FAILURE() << "no node " << caption.toStdString();
        return {};
    }
    void click(const QString &caption)
    {
        const QModelIndex index = node(caption);
        ASSERT_TRUE(index.isValid());
        // visualRect is given in viewport coordinates, so the click goes to the viewport and not
        // to the tree widget around it.
        QTest::mouseClick(w().Data->viewport(), Qt::LeftButton, {}, w().Data->visualRect(index).center());
    }
    // Gives an empty string when nothing is selected, since an invalid index has no data.
    QString current() { return text(w().Data->currentIndex()); }
};

// Makes six nodes: four at the top and two inside `inv`. The counts in the tests below rest on
// this.
const QString Example = QStringLiteral("{caption = 'лампа', lit = true, weight = 2.5, inv = {1, 'x'}}");

TEST_F(DataEditorTest, TableShowsAsAnExpandedTree)
{
    showLamp(Example);
    QStringList top;
    for (int row = 0; row < model().rowCount(); ++row)
        top << text(model().index(row, 0));
    // The named keys come in Lua's traversal order, so they are sorted before comparing; the array
    // entries below are checked in place.
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (QStringList{QStringLiteral(".caption = 'лампа'"), QStringLiteral(".inv"),
                                QStringLiteral(".lit = true"), QStringLiteral(".weight = 2.5")}));
    const QModelIndex inv = node(QStringLiteral(".inv"));
    ASSERT_TRUE(inv.isValid());
    ASSERT_EQ(model().rowCount(inv), 2);
    EXPECT_EQ(text(model().index(0, 0, inv)), QStringLiteral("[1] = 1"));
    EXPECT_EQ(text(model().index(1, 0, inv)), QStringLiteral("[2] = 'x'"));
    EXPECT_TRUE(w().Data->isExpanded(inv));
    // The user role separates the kinds of node: 0 for a table, 1 for a plain value.
    EXPECT_EQ(inv.data(Qt::UserRole).toInt(), 0);
    EXPECT_EQ(model().index(0, 0, inv).data(Qt::UserRole).toInt(), 1);
    EXPECT_EQ(nodes().size(), 6u);
    EXPECT_FALSE(w().Field->isEnabled());
}

TEST_F(DataEditorTest, ClickLoadsTheValueOrMarksATable)
{
    showLamp(QStringLiteral("{caption = 'лампа', lit = true, inv = {1}, bag = {}}"));
    // The field's accessible name says which entry it holds.
    const struct {
        QString caption, field, name;
        bool editable;
    } cases[] = {
        {QStringLiteral(".lit = true"), QStringLiteral("true"), QStringLiteral("Значение поля lamp.data.lit"), true},
        {QStringLiteral(".caption = 'лампа'"), QStringLiteral("'лампа'"),
         QStringLiteral("Значение поля lamp.data.caption"), true},
        {QStringLiteral("[1] = 1"), QStringLiteral("1"), QStringLiteral("Значение поля lamp.data.inv[1]"), true},
        {QStringLiteral(".inv"), QStringLiteral("(таблица)"), QStringLiteral("Значение поля"), false},
        {QStringLiteral(".bag"), QStringLiteral("(таблица)"), QStringLiteral("Значение поля"), false},
    };
    // The rows run one after another on the same widgets, so the tables at the end also show that
    // text, name, state and focus left by a value are reset. A value enables the field and takes
    // the focus there; a table keeps the focus in the tree.
    for (const auto &c : cases) {
        click(c.caption);
        EXPECT_EQ(w().Field->text(), c.field) << c.caption.toStdString();
        EXPECT_EQ(w().Field->accessibleName(), c.name) << c.caption.toStdString();
        EXPECT_EQ(w().Field->isEnabled(), c.editable) << c.caption.toStdString();
        EXPECT_EQ(w().Field->hasFocus(), c.editable) << c.caption.toStdString();
        EXPECT_EQ(w().Data->hasFocus(), !c.editable) << c.caption.toStdString();
    }
}

TEST_F(DataEditorTest, EnterWritesTheFieldAndReselectsTheNode)
{
    showLamp(Example);
    click(QStringLiteral(".weight = 2.5"));
    w().Field->selectAll();
    typeInto(w().Field, QStringLiteral("3"));
    markConsole();
    QTest::keyClick(w().Field, Qt::Key_Return);
    EXPECT_EQ(echoedSinceMark(), QStringLiteral("lamp.data.weight = 3"));
    // The write changes the caption, so the node is found again by its place in the data and not
    // by the text it had.
    EXPECT_EQ(current(), QStringLiteral(".weight = 3"));
    EXPECT_EQ(w().Field->text(), QStringLiteral("3"));
    EXPECT_TRUE(w().Field->hasFocus());
    markConsole();
    w().Field->clearFocus(); // written already: the exit writes nothing more
    EXPECT_EQ(echoedSinceMark(), QString());
}

// A string shows in the field as a literal that reads back the same string,
// so that editing one character changes only that character.
TEST_F(DataEditorTest, AStringEditedInTheFieldKeepsItsBackslashesQuotesAndLineBreaks)
{
    // The caption shows the raw string between quotes, the field an escaped literal. In the
    // `quote` row the caption has a bare quote inside while the field puts a backslash before it.
    const struct {
        QString caption, field;
        const char *key;
    } cases[] = {
        {QStringLiteral(".path = 'C:\\Игры\\tale'"), QStringLiteral("'C:\\\\Игры\\\\tale'"), "path"},
        {QStringLiteral(".quote = 'д'Артаньян'"), QStringLiteral("'д\\'Артаньян'"), "quote"},
        {QStringLiteral(".lines = 'раз\nдва'"), QStringLiteral("'раз\\nдва'"), "lines"},
        {QStringLiteral(".plain = 'лампа'"), QStringLiteral("'лампа'"), "plain"},
    };
    showLamp(QStringLiteral("{path = 'C:\\\\Игры\\\\tale', quote = \"д'Артаньян\", lines = 'раз\\nдва', "
                            "plain = 'лампа'}"));
    for (const auto &c : cases) {
        click(c.caption);
        EXPECT_EQ(w().Field->text(), c.field) << c.key;
        const std::string path = std::string("lamp.data.") + c.key;
        const std::string before = b().host.LuaValueText(path);
        // Moves in front of the closing quote, so the new character lands inside the literal as
        // its last one.
        w().Field->end(false);
        w().Field->cursorBackward(false);
        typeInto(w().Field, QStringLiteral("!"));
        QTest::keyClick(w().Field, Qt::Key_Return);
        EXPECT_EQ(b().host.LuaValueText(path), before + "!") << c.key;
    }
}

TEST_F(DataEditorTest, LeavingTheFieldWritesIt)
{
    showLamp(Example);
    click(QStringLiteral("[2] = 'x'"));
    w().Field->selectAll();
    // The field completes the brace to "{  }", which is what gets written: a new empty table in
    // place of the string.
    typeInto(w().Field, QStringLiteral("{"));
    markConsole();
    w().PropNames->setFocus();
    EXPECT_EQ(echoedSinceMark(), QStringLiteral("lamp.data.inv[2] = {  }"));
    EXPECT_EQ(luaText(QStringLiteral("type (lamp.data.inv[2])")), QStringLiteral("table"));
}

TEST_F(DataEditorTest, FieldPairsQuotesAndBraces)
{
    showLamp(Example);
    // A typed quote is doubled with the caret between the two. A brace gets two blanks and its
    // partner, with the caret at 2, between the blanks. Other characters stay alone.
    const struct {
        QString typed, text;
        int caret;
    } cases[] = {
        {QStringLiteral("\""), QStringLiteral("\"\""), 1},
        {QStringLiteral("'"), QStringLiteral("''"), 1},
        {QStringLiteral("{"), QStringLiteral("{  }"), 2},
        {QStringLiteral("a"), QStringLiteral("a"), 1},
    };
    for (const auto &c : cases) {
        // The caption contains the value, so this lookup works on each turn only while the entry
        // is still true.
        click(QStringLiteral(".lit = true"));
        w().Field->selectAll();
        typeInto(w().Field, c.typed);
        EXPECT_EQ(w().Field->text(), c.text) << c.typed.toStdString();
        EXPECT_EQ(w().Field->cursorPosition(), c.caret) << c.typed.toStdString();
        w().Field->setText(QStringLiteral("true")); // leave the entry as it was
    }
}

// One answer to the add prompt, with the node selected beforehand and the statement it must lead
// to.
struct AddCase {
    const char *name;
    const char *selected; // "" for no node
    const char *input;
    const char *echoed;
};

void PrintTo(const AddCase &c, std::ostream *os)
{
    *os << c.name;
}

class DataAddTest : public DataEditorTest, public ::testing::WithParamInterface<AddCase>
{
};

TEST_P(DataAddTest, AddGoesIntoTheSelectedTableOrBesideTheValue)
{
    showLamp(Example);
    const AddCase &c = GetParam();
    if (*c.selected)
        click(QString::fromUtf8(c.selected));
    else
        w().Data->setCurrentIndex(QModelIndex());
    const QString before = current();
    answer = QString::fromUtf8(c.input);
    markConsole();
    w().N9Click();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Добавление поля|Введите <имя добавляемого поля> = <Значение>")});
    EXPECT_EQ(echoedSinceMark(), QString::fromUtf8(c.echoed));
    // With nothing selected before the add, nothing may be selected after it, not even the new
    // entry.
    if (before.isEmpty()) {
        EXPECT_EQ(current(), QString());
    }
}

// A selected table receives the field itself; a selected value passes it on to the table that
// holds it, so "[1] = 1" leads to `inv`. With no selection the top table is used. The answer is
// joined on after a dot as typed, so "[3]" gives a statement Lua cannot parse; it is echoed even
// so.
const AddCase addCases[] = {
    {"IntoTable", ".inv", "x = 'y'", "lamp.data.inv.x = 'y'"},
    {"BesideValue", ".lit = true", "n = 1", "lamp.data.n = 1"},
    {"BesideNestedValue", "[1] = 1", "k = 2", "lamp.data.inv.k = 2"},
    {"NothingSelected", "", "z = false", "lamp.data.z = false"},
    {"BracketIsRejectedByLua", ".lit = true", "[3] = 'y'", "lamp.data.[3] = 'y'"},
};

INSTANTIATE_TEST_SUITE_P(Inputs, DataAddTest, ::testing::ValuesIn(addCases),
                         [](const ::testing::TestParamInfo<AddCase> &info) { return std::string(info.param.name); });

TEST_F(DataEditorTest, AddedEntryShowsAndTheSelectionStays)
{
    showLamp(Example);
    click(QStringLiteral(".inv"));
    answer = QStringLiteral("x = 'y'");
    w().N9Click();
    EXPECT_EQ(luaText(QStringLiteral("lamp.data.inv.x")), QStringLiteral("y"));
    EXPECT_TRUE(node(QStringLiteral(".x = 'y'")).isValid());
    // The table stays selected, so several fields can be added to it in a row.
    EXPECT_EQ(current(), QStringLiteral(".inv"));
}

// Adding a key to a full table rehashes it: its entries come in another order.
TEST_F(DataEditorTest, AfterAnAddTheFieldShowsAndWritesTheEntryStillSelected)
{
    showLamp(QStringLiteral("{a = 1, b = 2, c = 3, d = 4}"));
    click(QStringLiteral(".b = 2"));
    answer = QStringLiteral("e = 5");
    w().N9Click();
    EXPECT_EQ(current(), QStringLiteral(".b = 2"));
    EXPECT_EQ(w().Field->text(), QStringLiteral("2"));
    w().Field->selectAll();
    // The selection has to follow the key and not the row number. If it followed the row, the
    // field could hold another entry's value, and this write would land on a neighbour; the loop
    // below checks the others for that.
    typeInto(w().Field, QStringLiteral("20\r"));
    EXPECT_EQ(luaText(QStringLiteral("lamp.data.b")), QStringLiteral("20"));
    for (const char *other : {"a", "c", "d", "e"})
        EXPECT_NE(luaText(QStringLiteral("lamp.data.") + QLatin1String(other)), QStringLiteral("20")) << other;
}

TEST_F(DataEditorTest, AnEditPendingWhenAnEntryIsAddedIsWrittenToItsOwnEntry)
{
    showLamp(QStringLiteral("{a = 1, b = 2, c = 3, d = 4}"));
    click(QStringLiteral(".b = 2"));
    w().Field->selectAll();
    typeInto(w().Field, QStringLiteral("20"));
    answer = QStringLiteral("e = 5");
    // The field has not been left, so the add itself must write the pending value first, while the
    // path still belongs to `b`.
    w().N9Click();
    EXPECT_EQ(luaText(QStringLiteral("lamp.data.b")), QStringLiteral("20"));
    EXPECT_EQ(luaText(QStringLiteral("lamp.data.e")), QStringLiteral("5"));
}

TEST_F(DataEditorTest, ClearedPendingFieldEditWritesNothing)
{
    showLamp(Example);
    click(QStringLiteral(".weight = 2.5"));
    typeInto(w().Field, QStringLiteral("0"));
    w().clearPendingEdit(); // a project was opened meanwhile
    markConsole();
    w().Field->clearFocus();
    EXPECT_EQ(echoedSinceMark(), QString());
}

TEST_F(DataEditorTest, CancelledAddRunsNothing)
{
    showLamp(Example);
    answer.reset();
    markConsole();
    w().N9Click();
    EXPECT_EQ(echoedSinceMark(), QString());
}

TEST_F(DataEditorTest, DeleteSelectsTheNextNode)
{
    showLamp(QStringLiteral("{a = 1, b = 2, c = 3}"));
    const std::vector<QModelIndex> before = nodes();
    // Captions are copied because the deletion rebuilds the tree. Which of the three keys comes
    // first is left to Lua.
    const QString first = text(before[0]), second = text(before[1]);
    click(first);
    markConsole();
    // Ctrl is needed because a plain Delete in the field edits its text.
    QTest::keyClick(w().Field, Qt::Key_Delete, Qt::ControlModifier);
    // Cuts the key out of the caption: ".a = 1" gives ".a", then "a".
    EXPECT_EQ(echoedSinceMark(), QStringLiteral("lamp.data.") + first.left(2).mid(1) + QStringLiteral(" = nil"));
    EXPECT_EQ(nodes().size(), 2u);
    EXPECT_EQ(current(), second);
    EXPECT_TRUE(w().Field->isEnabled());
}

TEST_F(DataEditorTest, DeletingTheLastNodeLeavesNothingSelected)
{
    showLamp(QStringLiteral("{only = 1}"));
    click(QStringLiteral(".only = 1"));
    markConsole();
    // There is no other node to move to, so the field must be emptied and disabled; a stale value
    // there could be written back to the deleted entry.
    w().N11Click();
    EXPECT_EQ(echoedSinceMark(), QStringLiteral("lamp.data.only = nil"));
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_FALSE(w().Data->currentIndex().isValid());
    EXPECT_EQ(w().Field->text(), QString());
    EXPECT_FALSE(w().Field->isEnabled());
}

TEST_F(DataEditorTest, DeletingATableDeletesItsSubtree)
{
    showLamp(Example);
    click(QStringLiteral(".inv"));
    w().N11Click();
    EXPECT_EQ(luaText(QStringLiteral("type (lamp.data.inv)")), QStringLiteral("nil"));
    // Six nodes less `inv` and its two entries.
    EXPECT_EQ(nodes().size(), 3u);
}

TEST_F(DataEditorTest, KeyInTheTreeLoadsTheNodeItSelects)
{
    showLamp(QStringLiteral("{list = {10, 20}}"));
    click(QStringLiteral(".list"));
    // Clicking a table keeps the focus in the tree, so the Down key reaches the tree. Landing on a
    // value then moves the focus into the field, ready for typing.
    ASSERT_TRUE(w().Data->hasFocus());
    QTest::keyClick(w().Data, Qt::Key_Down);
    EXPECT_EQ(current(), QStringLiteral("[1] = 10"));
    EXPECT_EQ(w().Field->text(), QStringLiteral("10"));
    EXPECT_TRUE(w().Field->hasFocus());
}

// Tab and Shift+Tab bring the focus into the tree and leave it there, so its
// context menu and its keys can be used; a key pressed in it still loads.
TEST_F(DataEditorTest, TabIntoTheTreeLeavesTheFocusThere)
{
    // As a keyboard does: the press goes to the focused control, the release
    // to the one focused after it.
    const auto key = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyPress(QApplication::focusWidget(), key, modifiers);
        QTest::keyRelease(QApplication::focusWidget(), key, modifiers);
    };
    showLamp(QStringLiteral("{list = {10, 20}}"));
    click(QStringLiteral("[1] = 10"));
    ASSERT_TRUE(w().Field->hasFocus());
    // The focus arriving by Tab must not load the selected value, since loading moves the focus on
    // to the field and the tree could not be stopped at from the keyboard.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(w().Data->hasFocus());
    w().PropNames->setFocus();
    key(Qt::Key_Tab);
    EXPECT_TRUE(w().Data->hasFocus());
    key(Qt::Key_Down);
    EXPECT_EQ(current(), QStringLiteral("[2] = 20"));
    EXPECT_TRUE(w().Field->hasFocus());
}

TEST_F(DataEditorTest, UpAndDownWriteThePendingEditToItsOwnNode)
{
    showLamp(QStringLiteral("{list = {10, 20}}"));
    click(QStringLiteral("[1] = 10"));
    w().Field->selectAll();
    typeInto(w().Field, QStringLiteral("11"));
    markConsole();
    // The steps have to come in this order: write 11 to the first entry, move down, load 20. Were
    // the move first, the 11 would go to the second entry, which is why that value is read back
    // below.
    QTest::keyClick(w().Field, Qt::Key_Down);
    EXPECT_EQ(echoedSinceMark(), QStringLiteral("lamp.data.list[1] = 11"));
    EXPECT_EQ(current(), QStringLiteral("[2] = 20"));
    EXPECT_EQ(w().Field->text(), QStringLiteral("20"));
    EXPECT_EQ(luaText(QStringLiteral("lamp.data.list[2]")), QStringLiteral("20"));
    QTest::keyClick(w().Field, Qt::Key_Up);
    EXPECT_EQ(current(), QStringLiteral("[1] = 11"));
    QTest::keyClick(w().Field, Qt::Key_Up);
    EXPECT_EQ(current(), QStringLiteral(".list"));
    EXPECT_EQ(w().Field->text(), QStringLiteral("(таблица)"));
}

TEST_F(DataEditorTest, ObjectsAndSelfReferencesShowWithoutChildren)
{
    // `loop` refers to the table being shown, so following it would not end. Game objects stop as
    // well, although Lua holds them as tables. All three are marked as tables and cannot be edited
    // in the field.
    showLamp(QStringLiteral("{}; lamp.data.me = lamp; lamp.data.who = player; lamp.data.loop = lamp.data"));
    for (const QString &caption : {QStringLiteral(".me"), QStringLiteral(".who"), QStringLiteral(".loop")}) {
        const QModelIndex index = node(caption);
        ASSERT_TRUE(index.isValid());
        EXPECT_EQ(model().rowCount(index), 0);
        EXPECT_EQ(index.data(Qt::UserRole).toInt(), 0);
    }
    click(QStringLiteral(".me"));
    EXPECT_EQ(w().Field->text(), QStringLiteral("(таблица)"));
}

TEST_F(DataEditorTest, SwitchingToAnActionHidesTheTreeAndBackShowsIt)
{
    showLamp(Example);
    lua(QStringLiteral("lamp.ide_data = {take = ''}"));
    // Lua added the action without the window knowing, so the refresh is needed before it can be
    // selected.
    b().items->RefreshWorld("lamp");
    selectProperty(QStringLiteral("take"));
    EXPECT_FALSE(w().Data->isVisible());
    EXPECT_FALSE(w().Field->isVisible());
    EXPECT_TRUE(w().Method->isVisible());
    selectProperty(QStringLiteral("Данные"));
    EXPECT_TRUE(w().Data->isVisible());
    EXPECT_TRUE(w().Field->isVisible());
    // Coming back shows the full tree but restores no selection, so the field has no entry to
    // edit.
    EXPECT_FALSE(w().Field->isEnabled());
    EXPECT_EQ(nodes().size(), 6u);
}

} // namespace

