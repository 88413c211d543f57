/*
 * Tests editing of the object tree: inserting, renaming, deleting, dragging, cutting and putting
 * by keyboard, lifting children, and copying and pasting. Each test starts from the small Lua
 * world built in SetUp and acts on the current tree node, so selecting a node comes before the
 * action that uses it. A result is checked from up to three sides: the Lua statements echoed to
 * the console since the last mark, the printed shape of the tree, and the values Lua holds
 * afterwards. Refusals are read from the list of warning texts that the fixture collects.
 */
#include "tests/builder_fixture.h"

#include "objects/items_tree.h"
#include "properties/properties.h"
#include "properties/property_text.h"
#include "shell/main.h"
#include "shell/text.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

class ItemsEditTest : public BuilderFixture {
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        // Appends each warning text to a list instead of showing it, so that a test can count the
        // refusals and compare their wording. A test that needs a real message box assigns its own
        // function over this one.
        items().warn = [this](const QString &text) { warnings << text; };
        // room holds box (holding apple) and the player; the player holds a
        // reference to apple.
        lua(QStringLiteral("world:create ('room', 'комната'); room:create ('box', 'ящик');"
                           "box:create ('apple', 'яблоко'); player:moveto (room); player:add (apple)"));
        // Rebuilds the tree from the Lua world just created and leaves player selected, which is
        // the state every test here starts from.
        items().RefreshWorld("player");
    }
    TItemsWin &items() { return *b().items; }
    // The shape is written as caption:kind[children], where kind 0 is an object shown under its
    // owner and 1 is a reference. So player:0[apple:1] is the player holding a reference to an
    // apple that lives elsewhere.
    QString tree() { return treeShape(items().root()); }
    QString selected() { return QString::fromStdString(items().selectedCaption()); }
    // Finds the object's own node, not a reference to it: node("apple") is the one inside box even
    // while player refers to apple too. The result is null when the tree has no such object, so a
    // pointer taken before a rebuild must be looked up again.
    QTreeWidgetItem *node(const char *caption) { return items().FindObjectNode(items().root(), caption); }
    // Relies on the reference being the first child of player. Once it is deleted or moved away,
    // child(0) returns null.
    QTreeWidgetItem *reference() { return node("player")->child(0); }
    void select(QTreeWidgetItem *n) { items().Items->setCurrentItem(n); }
    // Reads from the last markConsole(), so a test sets the mark right before the action whose
    // statements it wants to compare.
    QStringList echoes()
    {
        const std::vector<QString> commands = commandsSinceMark();
        return QStringList(commands.begin(), commands.end());
    }
    // Plays a whole drag of whatever is selected. ItemsDragOver has to come first because it
    // records the mode (move, clone or reference) from the modifiers, and ItemsDragDrop receives
    // no modifiers of its own. The source name tells a dragged tree node ("Items") from a dragged
    // property ("PropNames"). A refused hover fails the assertion and returns from this helper
    // only, so the drop is skipped while the calling test runs on.
    void drag(QTreeWidgetItem *target, bool ctrl = false, bool alt = false, const char *source = "Items")
    {
        ASSERT_TRUE(items().ItemsDragOver(QString::fromLatin1(source), target, ctrl, alt));
        items().ItemsDragDrop(QString::fromLatin1(source), target);
    }
    QStringList warnings;
};

TEST_F(ItemsEditTest, StartingTree)
{
    EXPECT_EQ(tree(), QStringLiteral("world:0[room:0[box:0[apple:0] player:0[apple:1]]]"));
}

// The new object becomes the selection, so the second Insert acts on newobject0 and not on box.
// That is why newobject1 ends up one level deeper instead of beside it.
TEST_F(ItemsEditTest, InsertAddsANumberedObjectAndStartsEditingIt)
{
    select(node("box"));
    markConsole();
    items().ItemsKeyDown(Qt::Key_Insert);
    items().ItemsKeyDown(Qt::Key_Insert);
    EXPECT_EQ(echoes(), (QStringList{QStringLiteral("box:create (\"newobject0\", \"\")"),
                                     QStringLiteral("newobject0:create (\"newobject1\", \"\")")}));
    EXPECT_EQ(treeShape(node("box")), QStringLiteral("box:0[apple:0 newobject0:0[newobject1:0]]"));
    EXPECT_EQ(selected(), QStringLiteral("newobject1"));
    EXPECT_EQ(luaText(QStringLiteral("newobject1.parent.uid")), QStringLiteral("newobject0"));
    EXPECT_TRUE(items().Items->isPersistentEditorOpen(node("newobject1")) ||
                QApplication::focusWidget() != items().Items); // the in-place editor has the focus

    // A reference is a leaf that cannot own children, so Insert on it must not send any statement
    // to Lua.
    select(reference());
    markConsole();
    items().ItemsKeyDown(Qt::Key_Insert);
    EXPECT_TRUE(echoes().isEmpty());
}

TEST_F(ItemsEditTest, RenameMovesTheGlobalAndRefusesDuplicatesAndBadNames)
{
    markConsole();
    items().ItemsEdited(node("box"), QStringLiteral("crate"));
    // Lua evaluates the right side before it assigns, and a missing value counts as nil. So crate
    // receives the object, box becomes nil in the same statement, and only then is the uid changed
    // through the new name.
    EXPECT_EQ(echoes(), QStringList{QStringLiteral("crate, box = box; crate.uid = \"crate\"")});
    EXPECT_EQ(luaText(QStringLiteral("crate.uid")), QStringLiteral("crate"));
    EXPECT_FALSE(b().host.LuaValueExists("box"));
    EXPECT_TRUE(node("crate"));

    markConsole();
    items().ItemsEdited(node("crate"), QStringLiteral("crate")); // closed unchanged: nothing at all
    EXPECT_TRUE(echoes().isEmpty());
    EXPECT_TRUE(warnings.isEmpty());
    // One name for each kind of refusal: room is already in the tree, "my box" and "1box" are not
    // Lua identifiers, end is a reserved word, and string is a global of the standard library. The
    // warnings come in the same order, which makes index 4 below the one about string.
    for (const QString &refused : {QStringLiteral("room"), QStringLiteral("my box"), QStringLiteral("1box"),
                                   QStringLiteral("end"), QStringLiteral("string"), QStringLiteral("parse")})
        items().ItemsEdited(node("crate"), refused);
    EXPECT_TRUE(echoes().isEmpty());
    ASSERT_EQ(warnings.size(), 6);
    EXPECT_EQ(warnings[0], QStringLiteral("Такой объект уже существует в дереве."));
    EXPECT_TRUE(warnings[4].startsWith(QStringLiteral("Имя «string» уже занято в Lua")));
    EXPECT_TRUE(node("crate"));
}

// Here the warning opens a real modal box, because the focus has to survive the box opening and
// closing while the caption editor is being shut.
TEST_F(ItemsEditTest, ARefusedRenameLeavesTheFocusInTheTree)
{
    items().warn = [this](const QString &text) {
        warnings << text;
        // Must be queued before the box opens: QMessageBox::warning blocks in its own event loop,
        // and this timer fires inside that loop to press Return. Placed after the call, it would
        // never be reached and the test would hang.
        QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
        QMessageBox::warning(&items(), items().windowTitle(), text);
    };
    mainWin().show();
    select(node("box"));
    items().Items->setFocus();
    items().Items->editItem(node("box"));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("room"));
    QTest::keyClick(editor, Qt::Key_Return); // the edit is confirmed from the event loop
    // The text is recorded before the box opens, but the condition is tested again only when event
    // processing returns, which is after the box has closed. The focus checked below is therefore
    // the final one.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !warnings.isEmpty(); }));
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Такой объект уже существует в дереве.")});
    // Asks the window for its own focus child, which does not depend on the window being the
    // active one on the desktop.
    EXPECT_EQ(mainWin().focusWidget(), items().Items);
    EXPECT_TRUE(node("box"));
}

// A rebuild replaces the nodes, and an editor open on one of them would lose the typed caption.
// The edit has to be committed first, while its node still exists.
TEST_F(ItemsEditTest, ARebuildConfirmsAnOpenCaptionEdit)
{
    select(node("box"));
    items().Items->editItem(node("box"));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("crate"));
    markConsole();
    items().RefreshWorld("player");
    // Only the first statement is compared, because the rebuild may echo its own after it. What
    // matters is that the rename comes before them.
    EXPECT_EQ(echoes().first(), QStringLiteral("crate, box = box; crate.uid = \"crate\""));
    EXPECT_TRUE(node("crate"));
    QApplication::processEvents(); // a commit queued by the editor finds nothing left to do
    EXPECT_EQ(luaText(QStringLiteral("crate.parent.uid")), QStringLiteral("room"));
}

// The item flag decides whether the view can open an editor on a node. World and player lack it,
// while a reference carries it just like an ordinary object.
TEST_F(ItemsEditTest, WorldAndPlayerCannotBeRenamed)
{
    EXPECT_FALSE(items().root()->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(node("player")->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(node("room")->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(reference()->flags() & Qt::ItemIsEditable);
}

// Only the holder's link goes: apple stays in box and keeps its global. The selection moves to the
// holder, and no world:check() follows, unlike the deletion of an object itself.
TEST_F(ItemsEditTest, DeletingAReferenceDropsItFromTheHolder)
{
    select(reference());
    markConsole();
    items().ItemsKeyDown(Qt::Key_Delete);
    EXPECT_EQ(echoes(), QStringList{QStringLiteral("player:remove(apple)")});
    EXPECT_EQ(selected(), QStringLiteral("player"));
    EXPECT_EQ(tree(), QStringLiteral("world:0[room:0[box:0[apple:0] player:0]]"));
    EXPECT_EQ(luaText(QStringLiteral("player:count ()")), QStringLiteral("0"));
}

// Deleting the object itself also clears its global, and the tree is then rebuilt, which echoes
// world:check(). The rebuild is what removes the player's reference to apple from view. Apple was
// the first child, so with no previous sibling the selection goes to box, its parent.
TEST_F(ItemsEditTest, DeletingAHeldObjectRebuildsTheTree)
{
    select(node("apple"));
    markConsole();
    items().ItemsKeyDown(Qt::Key_Delete);
    EXPECT_EQ(echoes(), (QStringList{QStringLiteral("apple:remove(); apple= nil"), QStringLiteral("world:check()")}));
    EXPECT_EQ(selected(), QStringLiteral("box"));
    EXPECT_EQ(tree(), QStringLiteral("world:0[room:0[box:0 player:0]]"));
}

TEST_F(ItemsEditTest, DeletingSelectsThePreviousSiblingAndNeverWorldOrPlayer)
{
    select(node("player"));
    markConsole();
    items().ItemsKeyDown(Qt::Key_Delete);
    select(items().root());
    items().ItemsKeyDown(Qt::Key_Delete);
    EXPECT_TRUE(echoes().isEmpty());

    // The lamp is appended after box and player in room, so player is its previous sibling and
    // gets the selection once lamp is gone.
    lua(QStringLiteral("room:create ('lamp', '')"));
    items().RefreshWorld("lamp");
    items().ItemsKeyDown(Qt::Key_Delete);
    EXPECT_EQ(selected(), QStringLiteral("player"));
    EXPECT_FALSE(b().host.LuaValueExists("lamp"));
}

TEST_F(ItemsEditTest, DropsMoveCloneAndReference)
{
    lua(QStringLiteral("world:create ('hall', '')"));
    // Makes hall visible as a target and selects box, the node that the drags below carry.
    items().RefreshWorld("box");

    markConsole();
    drag(node("hall"), true); // Ctrl: the first accepted event records Clone
    drag(node("hall"), true);
    // Each clone gets the source name with a number that is still unused: box0 is taken after the
    // first drop, so the second makes box1. Both drags copy box itself, not the clone made before.
    EXPECT_EQ(echoes(), (QStringList{QStringLiteral("hall:clone (box, 'box0')"),
                                     QStringLiteral("hall:clone (box, 'box1')")}));
    EXPECT_EQ(luaText(QStringLiteral("box0.parent.uid")), QStringLiteral("hall"));

    markConsole();
    drag(node("hall"), true, true); // Alt wins over Ctrl
    EXPECT_EQ(echoes(), QStringList{QStringLiteral("hall:add (box)")});

    // A drag carries the selected node, so box is selected again explicitly before the plain drag,
    // which moves it.
    select(node("box"));
    markConsole();
    drag(node("hall"));
    EXPECT_EQ(echoes().first(), QStringLiteral("box:moveto (hall)"));
    EXPECT_EQ(luaText(QStringLiteral("box.parent.uid")), QStringLiteral("hall"));
}

// The drag without a mouse: Ctrl+X takes the selected node, and on the node
// selected next Ctrl+Shift+V moves it there, Ctrl+Shift+C clones it and
// Ctrl+Shift+L adds a reference, with the statements and nodes of a drag
// (a clone's node shows its children after a refresh, as after a drag); a
// place a drag refuses is refused with a word.
TEST_F(ItemsEditTest, TheKeyboardTakesAndPutsAsADragDoes)
{
    lua(QStringLiteral("world:create ('hall', '')"));
    items().RefreshWorld("player");
    items().Items->setFocus(); // the shortcuts are the tree's
    ASSERT_TRUE(items().Items->hasFocus());
    // The rows run in order on one world, so an expected tree includes what the earlier rows did:
    // box0 from the first row is still in hall in the second. In the third row the move refreshes
    // the tree, and box0 then shows its child apple0. A row with an empty echoed list is a place
    // that must be refused.
    const struct {
        const char *taken, *target;
        QKeySequence put;
        QStringList echoed;
        QString tree;
    } cases[] = {
        {"box",
         "hall",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
         {QStringLiteral("hall:clone (box, 'box0')")},
         QStringLiteral("world:0[room:0[box:0[apple:0] player:0[apple:1]] hall:0[box0:0]]")},
        {"box",
         "hall",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
         {QStringLiteral("hall:add (box)")},
         QStringLiteral("world:0[room:0[box:0[apple:0] player:0[apple:1]] hall:0[box0:0 box:1]]")},
        {"player",
         "hall",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
         {QStringLiteral("player:moveto (hall)")},
         QStringLiteral("world:0[room:0[box:0[apple:0]] hall:0[box0:0[apple0:0] box:1 player:0[apple:1]]]")},
        {"room", "box", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), {}, {}}, // into its own subtree
        {"box", "box", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), {}, {}},  // onto itself
    };
    for (const auto &c : cases) {
        const QString before = tree();
        warnings.clear();
        select(node(c.taken));
        QTest::keySequence(items().Items, QKeySequence(Qt::CTRL | Qt::Key_X));
        select(node(c.target));
        markConsole();
        QTest::keySequence(items().Items, c.put);
        // Compares only as many statements as the row lists, since a rebuild may echo more after
        // them. For a refused row both sides are empty, and the warning and the unchanged tree
        // below decide the outcome.
        EXPECT_EQ(echoes().mid(0, int(c.echoed.size())), c.echoed) << c.taken << " " << c.target;
        if (c.echoed.isEmpty()) {
            EXPECT_EQ(warnings, QStringList{QStringLiteral("Объект %1 нельзя так положить в %2.")
                                                .arg(QLatin1String(c.taken), QLatin1String(c.target))});
            EXPECT_EQ(tree(), before);
        } else {
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(tree(), c.tree) << c.taken << " " << c.target;
        }
    }
    // world cannot be taken, and taking it lets go of what was taken before.
    warnings.clear();
    // Box is taken, then Ctrl+X on world is refused and also drops box from the cut. The put on
    // room therefore finds nothing to place, which gives two warnings: one for world and one
    // asking to choose an object first.
    select(node("box"));
    QTest::keySequence(items().Items, QKeySequence(Qt::CTRL | Qt::Key_X));
    select(items().root());
    QTest::keySequence(items().Items, QKeySequence(Qt::CTRL | Qt::Key_X));
    select(node("room"));
    QTest::keySequence(items().Items, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[0], QStringLiteral("Объект world не переносится: он корень мира."));
    EXPECT_TRUE(warnings[1].startsWith(QStringLiteral("Сначала выберите объект"))) << warnings[1].toStdString();
    EXPECT_EQ(luaText(QStringLiteral("box.parent.uid")), QStringLiteral("room")); // not moved
    // Nothing is taken after a put: a second put only says how to take.
    warnings.clear();
    // Box already lies in room, and putting it there again is accepted without a word. The single
    // warning thus comes from the second put, after the first one has used up the cut.
    select(node("box"));
    QTest::keySequence(items().Items, QKeySequence(Qt::CTRL | Qt::Key_X));
    select(node("room"));
    QTest::keySequence(items().Items, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    QTest::keySequence(items().Items, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Сначала выберите объект"))) << warnings[0].toStdString();
}

// Moving a reference takes it from the old holder and adds it to the new one. The owner of apple
// does not change, so apple:0 stays in box while apple:1 moves from player to room.
TEST_F(ItemsEditTest, AReferenceMovesToAnotherHolder)
{
    select(reference());
    markConsole();
    drag(node("room"));
    EXPECT_EQ(echoes().mid(0, 2),
              (QStringList{QStringLiteral("player:remove (apple)"), QStringLiteral("room:add (apple)")}));
    EXPECT_EQ(tree(), QStringLiteral("world:0[room:0[box:0[apple:0] player:0 apple:1]]"));
}

// A refused hover must leave the recorded mode alone: Ctrl over player records Clone, and Alt over
// a reference, which cannot hold anything, does not overwrite it. Otherwise passing over a
// forbidden node would change what a later drop does.
TEST_F(ItemsEditTest, RefusedPlacesKeepTheRecordedMode)
{
    select(node("box"));
    ASSERT_TRUE(items().ItemsDragOver(QStringLiteral("Items"), node("player"), true, false));
    EXPECT_EQ(items().dropMode(), Clone);
    EXPECT_FALSE(items().ItemsDragOver(QStringLiteral("Items"), reference(), false, true));
    EXPECT_EQ(items().dropMode(), Clone);
    // An unknown drag source is refused even over a valid target, and so is world as the dragged
    // node in the last check.
    EXPECT_FALSE(items().ItemsDragOver(QStringLiteral("Other"), node("room"), false, false));
    select(items().root());
    EXPECT_FALSE(items().ItemsDragOver(QStringLiteral("Items"), node("room"), false, false));
}

TEST_F(ItemsEditTest, APropertyDropCopiesTheSourceSilently)
{
    lua(QStringLiteral("box.ide_data = {look = 'print (\"ящик\")'}; dofile 'postload.lua'; box.data.n = 5"));
    items().RefreshWorld("box");
    b().properties->SelectProperty("look");
    markConsole();
    drag(node("room"), false, false, "PropNames");
    EXPECT_TRUE(echoes().isEmpty());
    markConsole();
    // Calling the method on room shows that the dropped source has become a working function
    // there, not just stored text.
    lua(QStringLiteral("room:look ()"));
    ASSERT_EQ(consoleLinesSinceMark().size(), 1u);
    EXPECT_EQ(consoleLinesSinceMark()[0].text, QStringLiteral("ящик\t"));

    // The dragged property belongs to the object on show, so box is selected again before its next
    // property is picked.
    items().RefreshWorld("box");
    // The property name is handed over in code page 1251, so a Cyrillic name has to be converted
    // first. A name such as look is plain ASCII and has the same bytes either way.
    b().properties->SelectProperty(toCp1251(QStringLiteral("Данные")));
    drag(node("room"), false, false, "PropNames");
    EXPECT_EQ(luaText(QStringLiteral("room.data.n")), QStringLiteral("5"));
    // Changing the copy must not reach the source. If both objects shared one data table,
    // box.data.n would read 6 here.
    lua(QStringLiteral("room.data.n = 6"));
    EXPECT_EQ(luaText(QStringLiteral("box.data.n")), QStringLiteral("5"));
}

// A property goes to another object from the keyboard as its drag does:
// Ctrl+X in the property list, Ctrl+Shift+V on the object in the tree.
TEST_F(ItemsEditTest, TheKeyboardCopiesAPropertyAsItsDragDoes)
{
    lua(QStringLiteral("box.ide_data = {look = 'print (\"ящик\")'}; dofile 'postload.lua'; box.data.n = 5"));
    // Each check is a Lua expression read after the put: the first gives the source text of the
    // copied method, the second a value inside the copied data.
    const struct {
        QString property;
        const char *check, *expected;
    } cases[] = {
        {QStringLiteral("look"), "room.ide_data.look", "print (\"ящик\")"},
        {QStringLiteral("Данные"), "room.data.n", "5"},
    };
    for (const auto &c : cases) {
        // The previous row left room selected with its properties on show, so each row first goes
        // back to box as the source.
        items().RefreshWorld("box");
        b().properties->SelectProperty(toCp1251(c.property));
        // The same keys mean different things in each widget: Ctrl+X in the property list takes a
        // property, while in the tree it takes an object. The focus is moved to match before each
        // shortcut.
        b().properties->PropNames->setFocus();
        QTest::keySequence(b().properties->PropNames, QKeySequence(Qt::CTRL | Qt::Key_X));
        select(node("room"));
        items().Items->setFocus();
        markConsole();
        QTest::keySequence(items().Items, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
        EXPECT_TRUE(echoes().isEmpty()) << c.check; // silently, as the drag
        EXPECT_EQ(luaText(QString::fromLatin1(c.check)), QString::fromUtf8(c.expected)) << c.check;
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
        // room, selected, is shown with its copy selected
        ASSERT_TRUE(b().properties->PropNames->currentItem()) << c.check;
        EXPECT_EQ(b().properties->PropNames->currentItem()->text(0), c.property) << c.check;
    }
    // Onto its own object, or as a clone, a property is refused with a word.
    items().RefreshWorld("box");
    b().properties->SelectProperty("look");
    b().properties->PropNames->setFocus();
    QTest::keySequence(b().properties->PropNames, QKeySequence(Qt::CTRL | Qt::Key_X));
    items().Items->setFocus();
    // The refused clone must not let go of the taken property. The next put still names look in
    // its own refusal instead of asking to choose something first.
    QTest::keySequence(items().Items, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    QTest::keySequence(items().Items, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)); // box is selected
    EXPECT_EQ(warnings,
              (QStringList{QStringLiteral("Свойство можно только скопировать на другой объект: Ctrl+Shift+V."),
                           QStringLiteral("Свойство look объекта box нельзя скопировать в box.")}));
}

// The children of the selected node go to that node's parent one by one, box before player, and
// line up behind room. World has no parent to lift into, so the second click sends nothing.
TEST_F(ItemsEditTest, LiftMovesEveryChildUpInOrder)
{
    select(node("room"));
    markConsole();
    items().N3Click();
    EXPECT_EQ(echoes(), (QStringList{QStringLiteral("box:moveto (world)"), QStringLiteral("player:moveto (world)")}));
    EXPECT_EQ(tree(), QStringLiteral("world:0[room:0 box:0[apple:0] player:0[apple:1]]"));
    markConsole();
    select(items().root());
    items().N3Click();
    EXPECT_TRUE(echoes().isEmpty());
}

TEST_F(ItemsEditTest, CopyAndPasteRecreateASubtreeWithItsData)
{
    lua(QStringLiteral("apple.data.colour = 'красное'; apple.ide_data = {eat = 'print (\"хрум\")'}"));
    select(node("box"));
    items().N5Click();
    const QString copied = QApplication::clipboard()->text();
    // The clipboard holds Lua statements with CRLF line ends, starting with the creation of box
    // under room, its owner when copied. The paste below still puts box into hall, so the selected
    // node replaces that first owner.
    EXPECT_TRUE(copied.startsWith(QStringLiteral("room:create (\"box\", \"ящик\")\r\n"))) << copied.toStdString();

    // The originals are removed so that the paste has to recreate them; pasting over existing
    // objects asks first, as the next test shows.
    select(node("box"));
    items().ItemsKeyDown(Qt::Key_Delete);
    lua(QStringLiteral("world:create ('hall', '')"));
    items().RefreshWorld("hall");
    items().N6Click();
    EXPECT_EQ(luaText(QStringLiteral("box.parent.uid")), QStringLiteral("hall"));
    EXPECT_EQ(luaText(QStringLiteral("apple.data.colour")), QStringLiteral("красное"));
    markConsole();
    lua(QStringLiteral("apple:eat ()"));
    EXPECT_EQ(consoleLinesSinceMark().at(0).text, QStringLiteral("хрум\t"));

    // World cannot be copied, and a refused copy must leave the text already on the clipboard
    // untouched.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    select(items().root());
    items().N5Click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(ItemsEditTest, APasteThatWouldReplaceObjectsAsksFirst)
{
    QStringList asked;
    bool replace = false;
    // Stands in for the question and records the names it is given. It captures replace by
    // reference, so setting that variable later changes the answer without assigning a new
    // function.
    mainWin().confirmReplace = [&](const QString &names) {
        asked << names;
        return replace;
    };
    select(node("box"));
    items().N5Click();
    select(node("player"));
    markConsole();
    items().N6Click();
    // The question lists the nested objects as well as the top one, since pasting box would also
    // replace apple. Answering no must leave the tree, the Lua world and the console as they were.
    EXPECT_EQ(asked, QStringList{QStringLiteral("box, apple")});
    EXPECT_EQ(luaText(QStringLiteral("box.parent.uid")), QStringLiteral("room"));
    EXPECT_EQ(tree(), QStringLiteral("world:0[room:0[box:0[apple:0] player:0[apple:1]]]"));
    EXPECT_TRUE(echoes().isEmpty());

    replace = true;
    select(node("player"));
    items().N6Click();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(luaText(QStringLiteral("box.parent.uid")), QStringLiteral("player"));
}

// A question about many objects names the first twenty and counts the rest,
// so that its box still fits on the screen.
TEST_F(ItemsEditTest, APasteOverManyObjectsNamesTheFirstTwenty)
{
    QStringList asked;
    mainWin().confirmReplace = [&](const QString &names) {
        asked << names;
        return false;
    };
    // Box, apple and t1 to t25 make 27 existing names. The question shows 20 of them, box, apple
    // and t1 to t18, and counts the other 7. The tree is refreshed in the same line so that it
    // knows the new objects before the copy.
    lua(QStringLiteral("for i = 1, 25 do box:create ('t' .. i, '') end; update_items ()"));
    select(node("box"));
    items().N5Click();
    select(node("player"));
    items().N6Click();
    QStringList first = {QStringLiteral("box"), QStringLiteral("apple")};
    for (int i = 1; i <= 18; ++i)
        first << QStringLiteral("t%1").arg(i);
    EXPECT_EQ(asked, QStringList{first.join(QStringLiteral(", ")) + QStringLiteral(" и ещё 7")});
}

} // namespace
