// The project scripts of the world library (postsave, postload, copynode,
// copyerrors), the game state (save, load, start) and startup.lua's
// tolerance of broken parts. Every test runs in a temporary folder that holds
// copies of the built scripts, so the files written never reach bin/.
#include "shell/lua50.h"
#include "tests/world_fixture.h"

#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace
{

// A file that cannot be opened gives an empty text, just as an empty file does, so a caller that
// must tell the two apart checks the path first, as pathState does. Binary mode keeps CR LF and
// zero bytes as they are on disk.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary that dies at the end of the statement, so the text is flushed and the
// file closed before the function returns; Lua code run next sees all of it. An existing file is
// emptied first.
void writeFile(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The lines of a text (CR LF, LF or CR end a line) joined with CR LF.
std::string joinedCrLf(const std::string &text)
{
    // "a\r\nb\rc" becomes "a\r\nb\r\nc\r\n". Empty lines are kept, and an empty text stays empty.
    std::string joined, line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        // CR LF is one line end, so its LF is skipped here; otherwise the next turn would add an
        // empty line after each CR LF line.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        joined += line + "\r\n";
        line.clear();
    }
    // A last line without an end gets one, while a text that already ends in a line end gains
    // nothing.
    if (!line.empty())
        joined += line + "\r\n";
    return joined;
}

// The current directory moves into a temporary copy of the script folder
// for the fixture's lifetime.
class ScriptFolder
{
public:
    // The process must stand in the folder of the built scripts when this is constructed. Only
    // .lua files directly in that folder are copied, not those in subfolders.
    ScriptFolder() : home_(std::filesystem::current_path())
    {
        for (const auto &entry : std::filesystem::directory_iterator(home_))
            if (entry.path().extension() == ".lua")
                std::filesystem::copy_file(entry.path(), path() + "/" + entry.path().filename().string());
        // From here on, relative names mean the copies. That lets a test damage or delete a
        // script, such as parser.lua, and start a second world from what is left.
        std::filesystem::current_path(path());
    }
    // The destructor body runs before the members are destroyed, so the process has already left
    // the temporary folder when dir_ deletes it.
    ~ScriptFolder() { std::filesystem::current_path(home_); }
    std::string path() const { return dir_.path().toStdString(); }

private:
    std::filesystem::path home_;
    QTemporaryDir dir_;
};

// What the builder writes, in Lua: project_lines (o, parent) gives the lines
// of o and its subtree as the project writer makes them (create lines and
// ide_data blocks in pre-order, reference lines with their blocks deferred);
// write_project (file) writes a whole project.
const char *const ProjectWriter = R"lua(
local function block (list, o)
  if type (o.ide_data) ~= "table" then return end
  table.insert (list, o.uid .. ".ide_data = {")
  for k, v in pairs (o.ide_data) do table.insert (list, k .. " = [[" .. v .. "]],") end
  table.insert (list, "}")
end
local function node (o, parent, lines, deferred)
  if parent and o.parent ~= parent then
    table.insert (deferred, parent.uid .. ":add (" .. o.uid .. ")")
    block (deferred, o)
    return
  end
  if parent then table.insert (lines, parent.uid .. ':create ("' .. o.uid .. '", "' .. o.name .. '")') end
  block (lines, o)
  for i = 1, o:count () do node (o.items [i], o, lines, deferred) end
end
function project_lines (o, parent)
  local lines, deferred = {}, {}
  node (o, parent, lines, deferred)
  return lines, deferred
end
function write_project (file)
  local lines, deferred = project_lines (world)
  table.insert (lines, 1, "world.items = {}")
  for i = 1, table.getn (deferred) do table.insert (lines, deferred [i]) end
  table.insert (lines, "update_items()")
  local f = io.open (file, "wb")
  for i = 1, table.getn (lines) do f:write (lines [i], "\r\n") end
  f:close ()
end
)lua";

// The expected text is compared as a C string, so it cannot hold a zero byte. Values with one are
// compared inside Lua instead, in the form "a == b and 'same'", which gives the text "same".
struct Expectation {
    const char *expression;
    const char *expected;
};

class ScriptsTest : public ::testing::Test
{
protected:
    ScriptsTest()
    {
        // ProjectWriter only defines the globals project_lines and write_project; it writes
        // nothing until a test calls them, and it looks up world at that moment.
        startWorld(host, lines);
        host.RunLua(ProjectWriter);
    }

    // Expressions put nil and booleans through tostring before joining them, because Lua's ".."
    // raises an error on both.
    std::string text(const std::string &expression) { return host.LuaValueText(expression); }
    // Each expression's text is the one expected.
    void expectTexts(const std::vector<Expectation> &expectations)
    {
        // EXPECT rather than ASSERT, so one wrong value does not hide those after it; the
        // expression is printed to tell which one failed.
        for (const Expectation &e : expectations)
            EXPECT_EQ(text(e.expression), e.expected) << e.expression;
    }
    // Gives the error lines collected since the world was started or since the test last cleared
    // them, not just those of the latest call. A test with several rounds has to remember the
    // earlier count.
    std::vector<std::string> errors() const { return linesOfKind(lines, Error); }

    // Save as the builder does it: the project lines, then postsave.lua.
    void saveProject(const std::string &file)
    {
        // The file name goes unescaped into single-quoted Lua strings, so it must hold no quote or
        // backslash. write_project puts create lines and ide_data in the file but no data tables,
        // and postsave.lua runs only once that file exists and filename is set.
        host.RunLua("write_project ('" + file + "')\nfilename = '" + file + "'\ndofile 'postsave.lua'");
    }

    // Open as the builder does it: the file's lines as one chunk, then postload.lua.
    static void loadProject(LuaHost &into, const std::string &file)
    {
        // Takes the host as a parameter so that a project saved by one Lua state can be opened in
        // another. If the text does not compile, loadstring gives nil and calling that raises, so
        // a broken project file cannot pass unnoticed.
        into.RunLua("loadstring " + luaLongString(joinedCrLf(readFile(file))) + " ()");
        into.RunLua("dofile 'postload.lua'");
    }

    // The order of these members matters. folder comes first, so the current directory has moved
    // before the constructor starts the world, and moves back last. lines outlives host, which
    // reports into it.
    ScriptFolder folder;
    std::vector<WorldLine> lines;
    LuaHost host;
};

// A world with data of every kind and with methods.
const char *const RichWorld = R"lua(
room = world:create ('room', 'room')
player:moveto (room)
box = room:create ('box', 'box')
apple = box:create ('apple', 'apple')
player:add (apple)
box.data = {s = 'say "hi" ]] and [[ ok \\ end', n = 0.1, i = -3, big = 1e300, yes = true, no = false,
  nested = {list = {1, 2, {deep = 'x'}}, [5] = 'five', ['key with space'] = 1, [true] = 'yes'},
  ref = apple, cp = '\224\255 \r\n\0 line', ['end'] = 'reserved'}
box.data.nested.loop = box.data
apple.data = {shared = box.data.nested, owner = box, [apple] = 'object key'}
bag = apple:create ('bag', 'bag')
box.data.empty, box.data.later = player.data, bag.data
pen, ink = bag:create ('pen', 'pen'), bag:create ('ink', 'ink')
ink.data = pen.data
world.data = {turn = 7}
box.ide_data = {look = 'print ("box " .. self.uid .. " " .. event.verb)', constructor = 'self.data.built = true',
  hooks = 'hooked = event.verb'}
apple.ide_data = {take = 'return event.verb'}
PARSE_ERROR [3] = 'it ]] is "odd"\nsecond line'
)lua";

TEST_F(ScriptsTest, SavedDataMethodsAndMessagesComeBackAfterOpen)
{
    host.RunLua(RichWorld);
    saveProject("proj.tlm");
    // The message after << is evaluated only when the check fails, that is, when there is at least
    // one error, so front() is not called on an empty list.
    ASSERT_TRUE(errors().empty()) << errors().front();
    const std::string saved = readFile("proj.tlm");
    // Looks at every LF and wants a CR right before it; an LF as the first byte fails too, through
    // at > 0.
    for (size_t at = saved.find('\n'); at != std::string::npos; at = saved.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && saved[at - 1] == '\r') << "line ending at " << at;

    // A second Lua state shares nothing with the first, so whatever is found in it after opening
    // came through the files and not from tables still in memory.
    std::vector<WorldLine> opened;
    LuaHost other;
    startWorld(other, opened);
    // Open runs in the current state: what was there must not leak into the project.
    other.RunLua("world.data = {old = 1}; room = world:create ('room', 'x'); room.data = {stale = true}\n"
                 "ghost = world:create ('ghost', 'ghost')");
    loadProject(other, "proj.tlm");
    other.RunLua("world:check ()"); // what RefreshWorld runs
    EXPECT_TRUE(linesOfKind(opened, Error).empty()) << linesOfKind(opened, Error).front();

    // apple was created in box and then added to player. It keeps box as its parent and has player
    // as a holder, so both item lists name it: "box|player" for parent and holders, "apple|apple"
    // at the end of the tree line. The == checks compare table identity: shared tables and the
    // loop must come back as one table, not as equal copies.
    const std::vector<Expectation> expectations = {
        {"uids (world) .. '|' .. uids (room) .. '|' .. uids (box) .. '|' .. uids (player)",
         "room|player,box|apple|apple"},
        {"tostring (ghost.parent)", "nil"},
        {"apple.parent.uid .. '|' .. holders (apple)", "box|player"},
        {"box.data.s", "say \"hi\" ]] and [[ ok \\ end"},
        {"box.data.cp == '\\224\\255 \\r\\n\\0 line' and 'same'", "same"},
        {"tostring (box.data.n == 0.1) .. box.data.i .. tostring (box.data.big == 1e300)", "true-3true"},
        {"tostring (box.data.yes) .. tostring (box.data.no) .. box.data ['end']", "truefalsereserved"},
        {"box.data.nested.list [3].deep .. box.data.nested [5] .. box.data.nested ['key with space']", "xfive1"},
        {"box.data.nested [true] .. table.getn (box.data.nested.list)", "yes3"},
        {"tostring (box.data.ref == apple) .. tostring (box.data.nested.loop == box.data)", "truetrue"},
        {"tostring (apple.data.shared == box.data.nested) .. tostring (apple.data.owner == box)", "truetrue"},
        {"apple.data [apple]", "object key"},
        // Empty data tables written before and after the data that shares them.
        {"tostring (box.data.empty == player.data) .. tostring (box.data.later == bag.data)", "truetrue"},
        {"tostring (player.data ~= bag.data) .. tostring (next (player.data)) .. tostring (next (bag.data))",
         "truenilnil"},
        // Two objects sharing one empty data table, which no other data holds.
        {"tostring (ink.data == pen.data) .. tostring (ink.data ~= bag.data) .. tostring (next (ink.data))",
         "truetruenil"},
        {"world.data.turn .. tostring (world.data.old) .. tostring (room.data.stale)", "7nilnil"},
        {"tostring (box.data.built) .. apple:take ({verb = 'take'})", "niltake"},
    };
    for (const Expectation &e : expectations)
        EXPECT_EQ(other.LuaValueText(e.expression), e.expected) << e.expression;
    // The defaults end at kind 9, so the tenth turn checks that opening adds no message the saved
    // world lacked. Literals are compared, which keeps quotes and line breaks visible when a check
    // fails.
    for (int kind = 1; kind <= 10; ++kind) {
        const std::string entry = "PARSE_ERROR [" + std::to_string(kind) + "]";
        EXPECT_EQ(other.LuaValueLiteral(entry), host.LuaValueLiteral(entry)) << entry;
    }
    EXPECT_EQ(other.LuaValueText("PARSE_ERROR [3]"), "it ]] is \"odd\"\nsecond line");

    // hooks takes the event as its first argument and is called with a dot, while a method gets
    // self through the colon. built was still nil in the checks above: opening the project builds
    // the constructor but does not run it, and this call does.
    other.RunLua("box.hooks ({verb = 'open'}); box:constructor ()");
    EXPECT_EQ(other.LuaValueText("hooked .. tostring (box.data.built)"), "opentrue");

    // Clearing first leaves only what look prints. The source prints "box " .. self.uid .. " " ..
    // event.verb, which gives "box box look", and the printed line ends with a tab after its
    // argument.
    opened.clear();
    other.RunLua("box:look ({verb = 'look'})");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].text, "box box look\t");
}

// A disk that fills up fails the write instead of leaving a file cut short unseen.
TEST_F(ScriptsTest, WriteLinesRaisesWhenTheDiskIsFull)
{
    // On Linux, /dev/full accepts an open and refuses written bytes for lack of space. A text this
    // short can sit in the C library's buffer until the file is flushed or closed, so a failure
    // there has to raise as well, not just one in the write call.
    host.RunLua("ok, message = pcall (write_lines, '/dev/full', {'x'}, 'ab')");
    EXPECT_EQ(text("tostring (ok)"), "false");
    EXPECT_NE(text("message").find("No space left on device"), std::string::npos) << text("message");
}

TEST_F(ScriptsTest, PostloadReportsAFailingSourceAndBuildsTheOthers)
{
    // Four sources, of which only look does not compile. The others show that building goes on
    // after a failure, whatever order the keys are visited in.
    host.RunLua("box = world:create ('box', 'box')\n"
                "box.ide_data = {look = 'print (', take = 'return 1', hooks = 'return false',"
                " constructor = 'constructed = true'}\n"
                "dofile 'postload.lua'");
    ASSERT_EQ(errors().size(), 1u);
    // Object and key named, then loadstring's message for the text the method editor runs.
    const std::string message = errors()[0];
    EXPECT_NE(message.find(" box, "), std::string::npos) << message;
    // " look: " is 7 characters long, so the text after it is the bare compiler message. Comparing
    // it with the message for method_text means both compile the same wrapped text, and a line
    // number in one holds for the other.
    EXPECT_EQ(message.substr(message.find(" look: ") + 7),
              text("select (2, loadstring (method_text ('box', 'look', 'print (')))"));
    // look stays nil rather than becoming a stub, take returns 1 and the catcher returns false,
    // which joins to "nil1false".
    EXPECT_EQ(text("type (box.look) .. box:take () .. tostring (box.hooks ())"), "nil1false");
    // rawget passes over the metatable, so the constructor must be a field of box itself.
    // constructed is still nil because postload.lua stores the constructor without calling it.
    EXPECT_EQ(text("tostring (constructed) .. type (rawget (box, 'constructor'))"), "nilfunction");
}

TEST_F(ScriptsTest, PostloadRebuildsACatcherInPlaceOfTheOldOne)
{
    // The catcher added in play returns 'old' and the one built from the source returns its
    // argument. Getting 'new' back shows that the built one answers the call.
    host.RunLua("box = world:create ('box', 'box')\n"
                "box:add (function () return 'old' end)\n"
                "box.ide_data = {hooks = 'return event'}\n"
                "dofile 'postload.lua'");
    EXPECT_EQ(text("box.hooks ('new')"), "new");
}

TEST_F(ScriptsTest, CopiedSubtreePastesWithItsData)
{
    host.RunLua(RichWorld);
    // copynode.lua takes its node from the global temp and leaves the data in temp.lua, which is
    // joined to the create lines below.
    host.RunLua("temp = box\ndofile 'copynode.lua'");
    ASSERT_TRUE(errors().empty()) << errors().front();
    // The clipboard text: the subtree's lines, then temp.lua.
    host.RunLua("local lines = project_lines (box, room)\n"
                "clip = table.concat (lines, '\\r\\n') .. '\\r\\n'");
    // The create lines come first, because the lines from temp.lua fill objects that must already
    // exist. project_lines was called with room as the parent, so the text has to start with
    // "room:".
    std::string clip = text("clip") + joinedCrLf(readFile("temp.lua"));
    ASSERT_EQ(clip.rfind("room:", 0), 0u) << clip;

    // Paste under player after the original is deleted, as PasteSubtree runs it.
    host.RunLua("box:remove (); box = nil");
    // Pasting elsewhere changes only the owner before the first colon: "room:create (...)" becomes
    // "player:create (...)". The lines below it name their owners inside the subtree and stay as
    // they are.
    clip = "player" + clip.substr(clip.find(':'));
    // The order is objects and data, then methods from ide_data, then update_items. The last check
    // calls apple:take, which exists only after postload.lua has run.
    host.RunLua("loadstring " + luaLongString(clip) + " (); dofile 'postload.lua'; update_items()");
    EXPECT_TRUE(errors().empty()) << errors().front();
    // room lists only player now, since the original box was removed, and the new box hangs under
    // player. The references between box and apple must point at the pasted objects, not at the
    // deleted ones.
    const std::vector<Expectation> expectations = {
        {"box.parent.uid .. '|' .. uids (box) .. '|' .. uids (room)", "player|apple|player"},
        {"box.data.s .. '|' .. box.data.nested.list [3].deep", "say \"hi\" ]] and [[ ok \\ end|x"},
        {"tostring (box.data.ref == apple) .. tostring (apple.data.owner == box)", "truetrue"},
        {"tostring (apple.data.shared == box.data.nested) .. tostring (box.data.nested.loop == box.data)", "truetrue"},
        {"apple:take ({verb = 'eat'})", "eat"},
    };
    expectTexts(expectations);
}

TEST_F(ScriptsTest, CopiedErrorsRestoreEveryMessage)
{
    // Each message holds what can break a quoted or bracketed Lua string: both long brackets,
    // double quotes, a backslash, LF, CR and a zero byte, and also the %s placeholder. The old
    // table is kept as copied, and PARSE_ERROR is overwritten so that only the restore text can
    // bring the messages back.
    host.RunLua("for k = 1, 9 do PARSE_ERROR [k] = 'kind ' .. k .. ' ]] [[ \"q\" \\\\ \\n\\r\\0 %s end' end\n"
                "dofile 'copyerrors.lua'\n"
                "copied = PARSE_ERROR\n"
                "PARSE_ERROR = {'stale'}");
    // copyerrors.lua leaves its result in the global temp as Lua source, which is run here as it
    // stands.
    const std::string restore = text("temp");
    ASSERT_FALSE(restore.empty());
    host.RunLua(restore);
    EXPECT_TRUE(errors().empty()) << errors().front();
    for (int kind = 1; kind <= 9; ++kind) {
        const std::string k = std::to_string(kind);
        EXPECT_EQ(text("PARSE_ERROR [" + k + "] == copied [" + k + "] and 'same'"), "same") << kind;
    }
    // If PARSE_ERROR were the copied table itself, the comparisons above would hold without
    // anything having been restored.
    EXPECT_EQ(text("PARSE_ERROR ~= copied and 'fresh'"), "fresh");
}

// The start of the saved games below: the player in a room, a box there
// holding an apple, and a key in the room that the player also holds.
const char *const SavedRoom = R"lua(
room = world:create ('room', 'room')
player:moveto (room)
box = room:create ('box', 'box')
apple = box:create ('apple', 'apple')
key = room:create ('key', 'key')
player:add (key)
)lua";

TEST_F(ScriptsTest, LoadRestoresTheSavedGameState)
{
    // After the save the script moves, removes, creates and renames things and changes data, so a
    // part that load skips shows up below. hasp was created as lock and got its uid later; it must
    // be saved and found again under the later name.
    host.RunLua(std::string(SavedRoom) + R"lua(
box.data = {count = 1, s = 'text', ref = key}
function key:look () return 'a key' end
lock = room:create ('lock', 'lock')
hasp, lock = lock, nil; hasp.uid = "hasp"
function hasp:open () return 'opened' end
save ('game.sav')
apple:moveto (player)
key:remove (); key = nil
hasp:remove (); hasp = nil
box.data.count = 99; box.data.s = nil
new0 = room:create ('new0', 'new')
player:moveto (world)
box.name = 'changed'
loaded = load ('game.sav')
)lua");
    EXPECT_TRUE(errors().empty()) << errors().front();
    // new0 was created after the save and must be gone, even as a global. key and hasp had lost
    // both their place in the tree and their globals; they come back in their old positions in the
    // room, with their methods.
    const std::vector<Expectation> expectations = {
        {"tostring (loaded)", "true"},
        {"uids (world) .. '|' .. uids (room) .. '|' .. uids (box) .. '|' .. uids (player)",
         "room|player,box,key,hasp|apple|key"},
        {"hasp.parent.uid .. '|' .. hasp:open ()", "room|opened"},
        {"key.parent.uid .. '|' .. holders (key) .. '|' .. key:look ()", "room|player|a key"},
        {"box.data.count .. box.data.s .. tostring (box.data.ref == key) .. box.name", "1texttruebox"},
        {"tostring (new0)", "nil"},
    };
    expectTexts(expectations);
}

TEST_F(ScriptsTest, LoadOfAMissingFileReportsAndChangesNothing)
{
    // load answers a failure with false and one reported error instead of raising, so the script
    // goes on. player stands before room because it was in world before room was created.
    host.RunLua("room = world:create ('room', 'room')\nloaded = load ('missing.sav')");
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_EQ(text("tostring (loaded) .. '|' .. uids (world)"), "false|player,room");
}

// A game saved to game.sav and then played on: things moved, removed and
// created, data changed. before.sav holds that later state.
const std::string PlayedOnGame = std::string(SavedRoom) + R"lua(
odd = room:create ('odd box', 'odd'); odd = nil
_G ['odd box'].data = {n = 5}
box.data = {count = 1, ref = key}
function key:look () return 'a key' end
save ('game.sav')
apple:moveto (player)
key:remove (); key = nil
box.data.count = 99
_G ['odd box'].data.n = 6
new0 = room:create ('new0', 'new')
kept = {box = box, apple = apple, new0 = new0, player = player, room = room}
save ('before.sav')
)lua";

// The lines of a file that save wrote (each ends with CR LF).
std::vector<std::string> saveLines(const std::string &text)
{
    // Text after the last CR LF is dropped: "a\r\nb\r\n" gives two lines, "a\r\nb" only the first.
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// Takes the lines from `from` up to but not including `to`, and stops at the end of the list if
// `to` is larger. (0, 1) gives just the first line.
std::string joinedSave(const std::vector<std::string> &lines, size_t from, size_t to)
{
    std::string text;
    for (size_t i = from; i < to && i < lines.size(); ++i)
        text += lines[i] + "\r\n";
    return text;
}

// The items of the room in game.sav.
const std::string RoomItems = "restore_items (\"room\", {\"player\", \"box\", \"key\", \"odd box\"})";

// Some lines of the save with a statement put in before line `at`.
std::string withStatement(const std::vector<std::string> &lines, size_t at, const std::string &statement)
{
    // `at` counts from 0, so 1 puts the statement after the first line, lines.size() - 1 before
    // restore_end () and lines.size() after it.
    return joinedSave(lines, 0, at) + statement + "\r\n" + joinedSave(lines, at, lines.size());
}

// The lines of the save with each line equal to a `from` replaced by its
// `to`; an empty `to` drops the line.
std::string withLines(std::vector<std::string> lines, const std::vector<std::pair<std::string, std::string>> &edits)
{
    // The edits are applied in order to a private copy of the lines, and each one changes the
    // first line that matches. A line that is not found fails the test, so a change in the save
    // format cannot turn a case into one that loads an unbroken save.
    for (const auto &[from, to] : edits) {
        const auto line = std::find(lines.begin(), lines.end(), from);
        EXPECT_NE(line, lines.end()) << from;
        if (line != lines.end() && to.empty())
            lines.erase(line);
        else if (line != lines.end())
            *line = to;
    }
    return joinedSave(lines, 0, lines.size());
}

// text gets the lines of a good save and returns the whole content of the broken file, so it can
// also cut in the middle of a line or return nothing.
struct BrokenSave {
    const char *name;
    std::function<std::string(const std::vector<std::string> &)> text;
};

// GoogleTest finds this through the namespace of the type and prints the case's name; without it,
// the parameter would show up in messages as raw bytes.
void PrintTo(const BrokenSave &c, std::ostream *os)
{
    *os << c.name;
}

// Runs in a folder of its own once the world is loaded, so the saves it
// writes never meet those of tests running at the same time.
class ScratchFolderTest : public ScriptsTest
{
protected:
    // The base class is built first, so the world is already loaded and home_ is the temporary
    // script folder, not the folder the program was started in. The destructors go back in the
    // reverse order: from here to the script folder, then to the original one.
    ScratchFolderTest() : home_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder_.path().toStdString());
    }
    ~ScratchFolderTest() override { std::filesystem::current_path(home_); }

private:
    std::filesystem::path home_;
    QTemporaryDir folder_;
};

class FailedLoad : public ScratchFolderTest, public ::testing::WithParamInterface<BrokenSave>
{
};

TEST_P(FailedLoad, IsRefusedAndLeavesTheGameAsItWas)
{
    host.RunLua(PlayedOnGame);
    const std::vector<std::string> saved = saveLines(readFile("game.sav"));
    // The cases cut or insert at fixed positions up to 8 and count back from the end, so the save
    // must be long enough and must end with restore_end () for them to mean what their names say.
    ASSERT_GT(saved.size(), 12u);
    ASSERT_EQ(saved.back(), "restore_end ()");
    writeFile("broken.sav", GetParam().text(saved));
    // The refused load returns false, so the save after it still runs. after.sav records the game
    // as the failed load left it.
    host.RunLua("loaded = load ('broken.sav')\nsave ('after.sav')");
    EXPECT_EQ(text("tostring (loaded)"), "false");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("broken.sav"), std::string::npos) << errors()[0];
    // before.sav was written right after the last change in play, so equal bytes mean that nothing
    // save records has changed. The checks below add what a file cannot show, such as table
    // identity.
    EXPECT_EQ(readFile("after.sav"), readFile("before.sav"));
    // The kept references prove that the globals still name the same objects and not copies
    // rebuilt from a save. Reading object_registry at a nil key gives nil, so the ghost check also
    // holds in the cases that never keep a ghost.
    const std::vector<Expectation> expectations = {
        {"tostring (box == kept.box and apple == kept.apple and new0 == kept.new0 and room == kept.room)", "true"},
        {"uids (world) .. '|' .. uids (room) .. '|' .. uids (player)", "room|player,box,odd box,new0|apple"},
        {"tostring (key) .. '|' .. tostring (ghost) .. '|' .. box.data.count", "nil|nil|99"},
        {"tostring (object_registry [kept.player] and not object_registry [kept.ghost])", "true"},
        {"apple.parent.uid .. '|' .. holders (apple) .. '|' .. tostring (player.parents)", "player||nil"},
    };
    expectTexts(expectations);
}

// The cases fall into groups: files cut short, errors raised at different stages, trees that
// contradict themselves, changes made past the restore functions, and code that does not end. The
// names become parts of test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    ScriptsTest, FailedLoad,
    ::testing::Values(
        BrokenSave{"Empty", [](const auto &) { return std::string(); }},
        BrokenSave{"OnlyTheBegin", [](const auto &lines) { return joinedSave(lines, 0, 1); }},
        BrokenSave{"FirstEightLines", [](const auto &lines) { return joinedSave(lines, 0, 8); }},
        BrokenSave{"WithoutTheEnd", [](const auto &lines) { return joinedSave(lines, 0, lines.size() - 1); }},
        BrokenSave{"CutInsideALine",
                   [](const auto &lines) { return joinedSave(lines, 0, lines.size() - 1) + "restore_e"; }},
        BrokenSave{"ErrorAfterTheBegin", [](const auto &lines) { return withStatement(lines, 1, "error ('broken')"); }},
        BrokenSave{"ErrorAmongTheItems", [](const auto &lines) { return withStatement(lines, 8, "error ('broken')"); }},
        BrokenSave{"ErrorBeforeTheEnd",
                   [](const auto &lines) { return withStatement(lines, lines.size() - 1, "error ('broken')"); }},
        BrokenSave{"ErrorAfterTheEnd",
                   [](const auto &lines) { return withStatement(lines, lines.size(), "error ('broken')"); }},
        BrokenSave{"NewObjectThenAnError",
                   [](const auto &lines) {
                       // The line asks for a new object and lists it as an item of room before it
                       // raises, so the refusal must leave neither a global ghost nor an entry in
                       // the room.
                       return withStatement(lines, 2,
                                            "restore_object ('ghost', 'room', 'ghost') kept.ghost = ghost "
                                            "restore_items ('room', {'ghost'}) error ('broken')");
                   }},
        BrokenSave{"BeginTwice", [](const auto &lines) { return withStatement(lines, 3, "restore_begin ()"); }},
        // A method may only be handed on under a key of its own, never as a tie of the tree.
        BrokenSave{"GivesAMethodAsItems",
                   [](const auto &lines) {
                       // The list pairs a uid with a key; the first pair says where the method
                       // comes from and the others where it goes. Here key's look would land on
                       // box.items, in place of the item list.
                       return withStatement(lines, lines.size() - 1, "restore_method ({{'key', 'look'}, {'box', 'items'}})");
                   }},
        BrokenSave{"TakesANameTheGameUses",
                   [](const auto &lines) { return withStatement(lines, 2, "restore_object ('print', 'room', '')"); }},
        BrokenSave{"RestoresWorld",
                   [](const auto &lines) { return withStatement(lines, 2, "restore_object ('world', 'room', '')"); }},
        BrokenSave{"CallsAnObjectMethod",
                   [](const auto &lines) { return withStatement(lines, lines.size(), "world:create ('ghost', '')"); }},
        BrokenSave{"WithoutThePlayer",
                   [](const auto &lines) {
                       // player goes from both the objects and the room's items. With only one of
                       // the two removed, the save would contradict itself, and the case would
                       // test that instead of the absence of player.
                       return withLines(lines, {{"restore_object (\"player\", \"room\", \"\")", ""},
                                                {RoomItems, "restore_items (\"room\", {\"box\", \"key\", \"odd box\"})"}});
                   }},
        BrokenSave{"OwnerUnknown",
                   [](const auto &lines) {
                       return withLines(lines, {{"restore_object (\"player\", \"room\", \"\")",
                                                 "restore_object (\"player\", \"nowhere\", \"\")"}});
                   }},
        BrokenSave{"HolderUnknown",
                   [](const auto &lines) { return withStatement(lines, 8, "restore_items ('nowhere', {})"); }},
        BrokenSave{"ItemUnknown",
                   [](const auto &lines) {
                       // "nothing" is listed but no restore_object line makes it. ItemNotInTheSave
                       // reaches the same kind of mismatch from the other side, by dropping the
                       // object and keeping the list.
                       return withLines(lines, {{RoomItems, "restore_items (\"room\", {\"player\", \"box\", "
                                                            "\"key\", \"odd box\", \"nothing\"})"}});
                   }},
        BrokenSave{"ItemNotInTheSave",
                   [](const auto &lines) { return withLines(lines, {{"restore_object (\"odd box\", \"room\", \"odd\")", ""}}); }},
        BrokenSave{"NotListedByItsOwner",
                   [](const auto &lines) {
                       // odd box still names room as its owner, but the room's list leaves it out.
                       // Owner and item list must agree in both directions.
                       return withLines(lines, {{RoomItems, "restore_items (\"room\", {\"player\", \"box\", \"key\"})"}});
                   }},
        BrokenSave{"OwnersInARing",
                   [](const auto &lines) {
                       // room is owned by box and box by room, so neither leads up to world. The
                       // item lists are changed to match, which leaves the ring as the one thing
                       // wrong.
                       return withLines(lines, {{"restore_object (\"room\", \"world\", \"room\")",
                                                 "restore_object (\"room\", \"box\", \"room\")"},
                                                {"restore_items (\"world\", {\"room\"})", "restore_items (\"world\", {})"},
                                                {"restore_items (\"box\", {\"apple\"})",
                                                 "restore_items (\"box\", {\"apple\", \"room\"})"}});
                   }},
        BrokenSave{"PlantsAMethod",
                   [](const auto &lines) { return withStatement(lines, lines.size() - 1, "box.look = function () end"); }},
        BrokenSave{"PlantsAMethodAfterTheEnd",
                   [](const auto &lines) { return withStatement(lines, lines.size(), "box.look = function () end"); }},
        BrokenSave{"ChangesAUid", [](const auto &lines) { return withStatement(lines, lines.size() - 1, "box.uid = 'room'"); }},
        BrokenSave{"NamesAnObjectLikeARestorer",
                   [](const auto &lines) {
                       // The object takes the name of a restore function and the same line then
                       // calls that function. If the name replaced it, the call would reach an
                       // object.
                       return withLines(lines, {{RoomItems, "restore_object ('restore_items', 'room', '') "
                                                            "restore_items (\"room\", {\"player\", \"box\", "
                                                            "\"key\", \"odd box\", \"restore_items\"})"}});
                   }},
        BrokenSave{"PutsAFunctionInData",
                   [](const auto &lines) { return withStatement(lines, lines.size() - 1, "box.data.f = function () end"); }},
        BrokenSave{"UsesATableAsAKey",
                   [](const auto &lines) { return withStatement(lines, lines.size() - 1, "box.data [{}] = 2"); }},
        BrokenSave{"NestsDataTooDeep",
                   [](const auto &lines) {
                       // 1000 levels is twice the 500 that the message for a save nested too deep
                       // names as the limit.
                       return withStatement(lines, lines.size() - 1,
                                            "local t = {} for i = 1, 1000 do t = {t} end box.data.deep = t");
                   }},
        BrokenSave{"LoopsForEver", [](const auto &lines) { return withStatement(lines, 4, "while true do end"); }},
        BrokenSave{"CallsItselfForEver",
                   [](const auto &lines) {
                       // "return again ()" is a tail call, which uses no stack in Lua, so this
                       // never ends in a stack overflow. Like the while loop in the case before
                       // it, it has to be stopped by something else, or the test would hang.
                       return withStatement(lines, 4, "local function again () return again () end again ()");
                   }}),
    [](const ::testing::TestParamInfo<BrokenSave> &info) { return std::string(info.param.name); });

// A save is outside input: its chunk reaches neither the libraries nor the
// game's other globals, while the restore functions and the objects (by name
// and through _G) still serve. Each statement is put into a real save.
struct SaveAttack {
    const char *statement;
    bool loads; // the statement does no harm where it runs, so the save loads
};

class SaveSandbox : public ScratchFolderTest, public ::testing::WithParamInterface<SaveAttack>
{
};

TEST_P(SaveSandbox, ReachesNothingButTheRestoreFunctionsAndTheObjects)
{
    // The dofile and require statements aim at this script. If it ran, it would leave two traces:
    // the global pwned and a file of that name.
    writeFile("evil.lua", "pwned = true\nlocal f = io.open ('pwned', 'w') f:close ()\n");
    host.RunLua(PlayedOnGame);
    const std::vector<std::string> saved = saveLines(readFile("game.sav"));
    // Position 1 puts the statement right after the first line of the save, before the objects are
    // restored.
    writeFile("attack.sav", withStatement(saved, 1, GetParam().statement));
    host.RunLua("loaded = load ('attack.sav')");
    // The same text is expected in every case, including the statement that sets print, parse and
    // os to nil and still loads: its assignments must stay within the chunk and not touch the
    // game's globals.
    EXPECT_EQ(text("tostring (pwned) .. '|' .. type (print) .. type (os) .. type (parse)"),
              "nil|functiontablefunction");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_EQ(text("tostring (loaded)"), GetParam().loads ? "true" : "false");
    // Loaded or not, the game holds a whole state: the saved one or the one before.
    const char *const room = GetParam().loads ? "player,box,key,odd box" : "player,box,odd box,new0";
    EXPECT_EQ(text("uids (room)"), room);
    // The two numbers are joined without a space: 5 and 1 from the saved game give "51", 6 and 99
    // from the later state give "699". A mix such as "599" would mean a load that was only half
    // done.
    EXPECT_EQ(text("_G ['odd box'].data.n .. box.data.count"), GetParam().loads ? "51" : "699");
}

// The first ten statements reach for something the chunk does not have and must make the load
// fail; the last two only assign and must not. Test names use the position in this list, since a
// statement is not a valid name, so inserting a case renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    ScriptsTest, SaveSandbox,
    ::testing::Values(
        SaveAttack{"os.execute ('touch pwned')", false}, SaveAttack{"io.open ('pwned', 'w'):close ()", false},
        SaveAttack{"loadstring ('pwned = true') ()", false}, SaveAttack{"dofile ('evil.lua')", false},
        SaveAttack{"require ('evil')", false}, SaveAttack{"getfenv (0).pwned = true", false},
        SaveAttack{"setfenv (1, {pwned = true})", false}, SaveAttack{"debug.getregistry ()", false},
        SaveAttack{"rawset (_G, 'pwned', true)", false}, SaveAttack{"_G.os.execute ('touch pwned')", false},
        SaveAttack{"print = nil parse = nil os = nil pwned = true", true}, SaveAttack{"_G ['pwned'] = true", true}),
    [](const ::testing::TestParamInfo<SaveAttack> &info) { return "Statement" + std::to_string(info.index); });

TEST_F(ScratchFolderTest, LoadRefusesACompiledChunk)
{
    // string.dump gives the bytes of a compiled function, which Lua's own loaders accept in place
    // of source text. The file is written in binary mode so that these bytes reach the disk
    // unchanged.
    host.RunLua("room = world:create ('room', 'room')\n"
                "local f = io.open ('compiled.sav', 'wb')\n"
                "f:write (string.dump (loadstring ('pwned = true restore_begin () restore_end ()'))) f:close ()\n"
                "loaded = load ('compiled.sav')");
    EXPECT_EQ(text("tostring (loaded) .. '|' .. tostring (pwned) .. '|' .. uids (world)"), "false|nil|player,room");
    EXPECT_EQ(errors().size(), 1u);
}

// The CP1251 bytes of a UTF-8 text, as the scripts print it.
std::string cp1251(const char *utf8)
{
    // Expected messages are written in UTF-8 here, where a Cyrillic letter takes two bytes, but
    // the scripts use one byte for it, so the two can be compared only after this conversion.
    QStringEncoder encoder("windows-1251");
    return QByteArray(encoder(QString::fromUtf8(utf8))).toStdString();
}

// What is at a path: nothing, a folder, or a file and its text.
std::string pathState(const std::string &path)
{
    // symlink_status looks at the link itself, so a link to nowhere does not count as missing.
    const auto status = std::filesystem::symlink_status(path);
    if (!std::filesystem::exists(status))
        return "missing";
    // For a folder only its presence is told; a change among the files in it does not change the
    // answer.
    if (std::filesystem::is_directory(status))
        return "folder";
    return "file: " + readFile(path);
}

// A save that cannot be written whole: what the scratch folder holds first,
// and the reason the system gives.
struct UnwritableSave {
    const char *name;
    const char *file;
    // Runs in the scratch folder before the save is tried; it does nothing where the missing
    // folder is itself the obstacle.
    std::function<void()> prepare;
    const char *reason;
};

void PrintTo(const UnwritableSave &c, std::ostream *os)
{
    *os << c.name;
}

class FailedSave : public ScratchFolderTest, public ::testing::WithParamInterface<UnwritableSave>
{
};

TEST_P(FailedSave, IsReportedAndLeavesWhatWasThere)
{
    const std::string file = GetParam().file;
    GetParam().prepare();
    // Taken after prepare, so it describes what the save meets, and compared again once the save
    // has failed.
    const std::string before = pathState(file);
    host.RunLua(std::string(SavedRoom) + "saved = save ('" + file + "')");
    EXPECT_EQ(text("tostring (saved)"), "false");
    // Comparing the whole list checks the wording and also that the failure is reported just once.
    EXPECT_EQ(errors(), std::vector<std::string>{cp1251("Не удалось записать сохранение ") + file + ": " +
                                                 cp1251(GetParam().reason)});
    EXPECT_EQ(pathState(file), before);
    // The new text is written beside the target under this name first, so a failed save must not
    // leave that file behind.
    EXPECT_EQ(pathState(file + ".new"), "missing");
}

INSTANTIATE_TEST_SUITE_P(
    ScriptsTest, FailedSave,
    ::testing::Values(UnwritableSave{"MissingFolder", "nodir/x.sav", [] {}, "нет такого файла или папки"},
                      UnwritableSave{"FileIsAFolder", "game.sav",
                                     [] {
                                         std::filesystem::create_directory("game.sav");
                                         // The C library's remove deletes an empty folder as
                                         // readily as a file; with a file inside, the folder
                                         // cannot vanish that way.
                                         writeFile("game.sav/inside", "x");
                                     },
                                     "это папка, а не файл"}),
    [](const ::testing::TestParamInfo<UnwritableSave> &info) { return std::string(info.param.name); });

// The file cannot grow while the save is written (as on a full disk): the
// old save stays whole, and nothing is left beside it.
TEST_F(ScratchFolderTest, ASaveCutShortLeavesTheOldOne)
{
    writeFile("game.sav", "the old save");
    // The test counts on the save of this small world being longer than 256 bytes; a shorter one
    // would be written whole and the save would succeed.
    rlimit limit, small{256, 256};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // By default this signal ends the process. It must be ignored before the limit is lowered, so
    // that a write past the limit returns an error the script can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN); // a full file fails the write instead
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    host.RunLua(std::string(SavedRoom) + "saved = save ('game.sav')");
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(text("tostring (saved)"), "false");
    EXPECT_EQ(errors(),
              std::vector<std::string>{cp1251("Не удалось записать сохранение game.sav: файл слишком велик")});
    // The old text is there in full, so the target was not opened for writing before the new text
    // was complete.
    EXPECT_EQ(pathState("game.sav"), "file: the old save");
    EXPECT_EQ(pathState("game.sav.new"), "missing");
}

// Data nested deeper than the writer writes fails that save, not the game.
TEST_F(ScratchFolderTest, DataTooDeepToWriteFailsOnlyTheSave)
{
    // 100000 levels lie far above the writer's limit of 500. The second save runs after the deep
    // table is taken out and must succeed, which shows that the failed one left nothing behind
    // that blocks the next.
    host.RunLua(std::string(SavedRoom) + "local t = {} for i = 1, 100000 do t = {t} end box.data.deep = t\n"
                                         "saved = save ('deep.sav')\n"
                                         "box.data.deep = nil\n"
                                         "again = save ('deep.sav')");
    ASSERT_EQ(errors().size(), 1u);
    // The message gives the path to the deep data only as far as its start, "box.data.deep [1] …",
    // instead of listing hundreds of indexes.
    EXPECT_EQ(errors()[0], cp1251("Не удалось записать сохранение deep.sav: данные box.data.deep [1] … вложены "
                                  "глубже 500 уровней"));
    EXPECT_EQ(text("tostring (saved) .. tostring (again)"), "falsetrue");
}

// A save that a player's text editor turned into UTF-8 restores the same
// texts; a character CP1251 has not becomes "?", and the game says so.
TEST_F(ScratchFolderTest, ASaveTurnedIntoUtf8RestoresTheSameTexts)
{
    // Every character here exists in CP1251, including the quotes, the dash and the number sign,
    // so the note itself comes back without loss and only the added characters can turn into "?".
    const char *const note = "Ёжик «в тумане» — №1… ещё";
    const struct {
        const char *first, *added; // put before the UTF-8 text, and into its note
        // What the restored note has after its original text. A character of three or four UTF-8
        // bytes gives one "?", not one for each byte, and the "!" after it survives. The three
        // leading bytes of the last case must vanish without a message.
        const char *restored;
    } cases[] = {{"", "", ""}, {"", " 日", " ?"}, {"", " \xF0\x9F\x98\x80!", " ?!"}, {"\xEF\xBB\xBF", "", ""}};
    host.RunLua(SavedRoom);
    for (const auto &c : cases) {
        host.RunLua("box.data.note = " + luaLongString(cp1251(note)) + "\nsave ('game.sav')");
        // Decoding the saved bytes and writing them out again as UTF-8 does what a text editor
        // does when it saves in the other encoding.
        QStringDecoder fromCp1251("windows-1251");
        QString saved = fromCp1251(QByteArray::fromStdString(readFile("game.sav")));
        saved.replace(QString::fromUtf8(note), QString::fromUtf8(note) + QString::fromUtf8(c.added));
        writeFile("game.sav", c.first + saved.toUtf8().toStdString());
        // The errors of earlier rounds are still in the list, so only those added after this count
        // belong to the current case.
        const size_t before = errors().size();
        // The note is cleared first, so the text checked below can only have come from the file.
        host.RunLua("box.data.note = nil\nloaded = load ('game.sav')");
        const std::vector<std::string> expected =
            *c.added ? std::vector<std::string>{cp1251("В сохранении game.sav есть знаки, которых нет в кодировке "
                                                       "Windows-1251; они заменены знаком «?».")}
                     : std::vector<std::string>{};
        const std::vector<std::string> all = errors();
        // The notice about replaced characters arrives as an error line, yet load still returns
        // true: the characters are lost, not the game.
        EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()), expected) << c.added;
        EXPECT_EQ(text("tostring (loaded)"), "true") << c.added;
        EXPECT_EQ(text("box.data.note"), cp1251(note) + c.restored) << c.added;
    }
}

// A clone made in play shares the methods of what it was cloned from; a
// load that has to make it again (as in a new game) gives them back.
TEST_F(ScratchFolderTest, AnObjectMadeInPlayGetsItsSharedMethodsBack)
{
    // Removing box2, its registry entry and its global makes the game forget the clone, so load
    // has to create it anew. The saved text is read into the global text for the checks on its
    // lines.
    host.RunLua(std::string(SavedRoom) + R"lua(
function box:open () return 'opened ' .. self.uid end
function key:look () return 'a key' end
box2 = room:clone (box, 'box2')
saved = save ('game.sav')
local made = box2
box2:remove (); object_registry [made] = nil; box2 = nil
loaded = load ('game.sav')
local f = io.open ('game.sav', 'rb') text = f:read ('*a') f:close ()
)lua");
    EXPECT_TRUE(errors().empty()) << errors().front();
    // "opened box2" shows that the method gets the clone as self, and rawget shows that box2
    // itself holds the very function box has, not a copy of it.
    EXPECT_EQ(text("tostring (saved) .. tostring (loaded) .. ' ' .. box2:open () .. ' ' .. "
                   "tostring (rawget (box2, 'open') == box.open)"),
              "truetrue opened box2 true");
    // One restore_method line names everyone who holds the function. look belongs to key alone,
    // has nobody to share it with, and is left out.
    EXPECT_NE(text("text").find("restore_method ({{\"box\", \"open\"}, {\"box2\", \"open\"}})"), std::string::npos);
    EXPECT_EQ(text("text").find("\"look\""), std::string::npos) << "a method only one object holds is not named";
}

TEST_F(ScratchFolderTest, ASaveThatCannotBeReadIsNamedOnceWithTheReason)
{
    host.RunLua(std::string(SavedRoom) + "loaded = load ('none.sav')");
    EXPECT_EQ(text("tostring (loaded)"), "false");
    // The whole list is compared, so a second report of the same failure, for instance from
    // another layer, would fail the test.
    EXPECT_EQ(errors(), std::vector<std::string>{cp1251("Не удалось прочитать сохранение none.sav: нет такого файла "
                                                        "или папки")});
}

TEST_F(ScratchFolderTest, SaveReplacesAnOldSaveAndSaysItDid)
{
    // The name is set back to 'box' after the second save, so 'crate' can only come from the file
    // and only if the second save replaced the first.
    host.RunLua(std::string(SavedRoom) + "first = save ('game.sav')\n"
                                         "box.name = 'crate'\n"
                                         "second = save ('game.sav')\n"
                                         "box.name = 'box'\n"
                                         "loaded = load ('game.sav')");
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(text("tostring (first) .. tostring (second) .. tostring (loaded) .. box.name"), "truetruetruecrate");
    EXPECT_EQ(pathState("game.sav.new"), "missing");
}

// The new file of a save takes a name no file has: a player's own
// "game.sav.new" stays as it was.
TEST_F(ScratchFolderTest, SaveLeavesAFileBearingTheNewNameAlone)
{
    // The file is there before the save, so the name the save would otherwise write to first is
    // taken.
    host.RunLua("local f = io.open ('game.sav.new', 'wb') f:write ('mine') f:close ()");
    host.RunLua(std::string(SavedRoom) + "saved = save ('game.sav')\n"
                                         "local f = io.open ('game.sav.new', 'rb') mine = f:read ('*a') f:close ()");
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(text("tostring (saved) .. ' ' .. mine"), "true mine");
    // Looks for a leftover under a neighbouring name as well: after a save that succeeds, nothing
    // but the save and the player's own file may remain.
    EXPECT_EQ(pathState("game.sav.new1"), "missing");
}

TEST_F(ScriptsTest, StartRunsConstructorsOwnersFirstThenLooksAround)
{
    // box's constructor raises between those of room and apple. apple lies inside box and must
    // still be constructed, and the look must still follow.
    host.RunLua(R"lua(
order = {}
local function note (self) table.insert (order, self.uid) end
room = world:create ('room', 'room')
box = room:create ('box', 'box')
apple = box:create ('apple', 'apple')
player:moveto (room)
world.constructor, room.constructor, apple.constructor = note, note, note
function box:constructor () error ('broken box') end
world:add (function (event) table.insert (order, 'hook ' .. event.target.uid) end)
function room:look (event) print ('look ' .. self.uid .. ' ' .. event.verb .. ' ' .. event.target.uid) end
start ()
)lua");
    // Owners come before what they hold. The catcher added to world notes the event after the
    // constructors, with room as its target because the player stands there.
    EXPECT_EQ(text("table.concat (order, ',')"), "world,room,apple,hook room");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("broken box"), std::string::npos) << errors()[0];
    // The line is built from self, verb and target: "look", room, look, room. It is printed once,
    // although a constructor failed before it.
    EXPECT_EQ(linesOfKind(lines, Print), std::vector<std::string>{"look room look room\t"});
}

TEST_F(ScriptsTest, StartPassesTheLookToTheOwnerAndACatcherMayStopIt)
{
    // room has no look of its own, so the first start reaches world's method while the event's
    // target stays room. Before the second start room gets a catcher that returns false, which
    // stops the look, so only one line is printed in all.
    host.RunLua("room = world:create ('room', 'room'); player:moveto (room)\n"
                "function world:look (event) print ('world sees ' .. event.target.uid) end\n"
                "start ()\n"
                "room:add (function () return false end)\n"
                "start ()");
    EXPECT_EQ(linesOfKind(lines, Print), std::vector<std::string>{"world sees room\t"});
}

TEST_F(ScriptsTest, StylingFunctionsAreDefinedOnlyWhereMissing)
{
    std::vector<WorldLine> own;
    LuaHost player;
    // The host's own setfontsize must exist before the world starts; defined afterwards, it would
    // overwrite the library's version and prove nothing.
    player.RunLua("function setfontsize (n) marked = n end");
    startWorld(player, own);
    // Calls all seven functions. A missing one would raise an error, and marked being 12 shows
    // that the host's version was kept.
    player.RunLua("setfontsize (12); setfontcolor (1, 2, 3); setfontbold (true); setfontitalic (true)\n"
                  "setfontunderline (false); setcenteralign (true); setrightalign (false)");
    EXPECT_TRUE(linesOfKind(own, Error).empty()) << linesOfKind(own, Error).front();
    EXPECT_EQ(player.LuaValueText("marked"), "12");
}

TEST_F(ScriptsTest, StartupBuildsTheWorldWhileParserOrVocabularyIsBroken)
{
    // These are the copies in the temporary folder. The fixture's host has already loaded the good
    // ones, so a second host is started to meet the broken parser and the missing vocabulary.
    writeFile("parser.lua", "this is not lua (");
    std::filesystem::remove("nouns.lua");
    std::vector<WorldLine> own;
    LuaHost broken;
    startWorld(broken, own);
    EXPECT_FALSE(linesOfKind(own, Error).empty());
    // The tree, parse, save and the messages must all exist in spite of the errors. parse is still
    // a function, so a command typed in this state gets an answer.
    EXPECT_EQ(broken.LuaValueText("player.parent.uid .. type (parse) .. type (save) .. type (PARSE_ERROR [1])"),
              "worldfunctionfunctionstring");
    // Drops the errors of the start, so that the single one counted below comes from the parse
    // call.
    own.clear();
    broken.RunLua("parse ('look')");
    EXPECT_EQ(linesOfKind(own, Error).size(), 1u);
}

// For kinds 2 and 5, gsub deletes each line that holds "%s", written %%s in a Lua pattern, and the
// rest must be empty: "a %s\nb" would leave "b". The added line break lets the last line match
// too, and the outer parentheses drop gsub's second result, the count.
TEST_F(ScriptsTest, DefaultMessagesCoverEveryKind)
{
    for (int kind = 1; kind <= 9; ++kind)
        EXPECT_NE(text("PARSE_ERROR [" + std::to_string(kind) + "]"), "") << kind;
    // Kind 9 is the last. The test of the opened project reads kind 10 as well and relies on it
    // being absent by default.
    EXPECT_FALSE(host.LuaValueExists("PARSE_ERROR [10]"));
    // Where the word is the point of the message, every line names it.
    for (const char *kind : {"2", "5"})
        EXPECT_EQ(text(std::string("(string.gsub (PARSE_ERROR [") + kind + "] .. '\\n', '[^\\n]*%%s[^\\n]*\\n', ''))"),
                  "")
            << kind;
}

} // namespace
