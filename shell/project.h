// The project script: written from the object tree and ide_data, read back
// by running it. No widgets: the windows hand in the tree as captions.
#pragma once

#include "shell/lua_host.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A node of the object tree as the writer reads it.
struct ProjectNode {
    std::string caption; // CP1251
    std::vector<ProjectNode> children;
};

// Appends the lines of `node` and its subtree, each followed by CR LF: its
// create line and ide_data block go to `lines` when the object's owner is
// `parentCaption`, else its add line and block go to host.DeferredLines.
void SerializeObject(LuaHost &host, const ProjectNode &node, const std::string &parentCaption, std::string &lines);

// The whole project script, every line followed by CR LF, handed to `out`
// in pieces, in order. `out` takes each piece away, leaving the string
// empty, so that writing goes on into it (or into one it gives back).
//
// With `unnamed`, it also gets the captions in the tree, in tree order and
// each once, that a project text cannot name: it names every object by the
// global of its uid, so that must be a Lua name whose global holds an object
// of that uid. A text written with any of them would stop loading at its
// first line, so when there are some the text is of no use.
void writeProjectScript(LuaHost &host, const ProjectNode &world, std::vector<std::string> *unnamed,
                        const std::function<void(std::string &)> &out);

// The copied subtree's own lines, each followed by CR LF (temp.lua's come
// after); `unnamed` as for writeProjectScript, for `node`'s subtree.
std::string subtreeText(LuaHost &host, const ProjectNode &node, const std::string &parentCaption,
                        std::vector<std::string> *unnamed);

// The chunk that runs a pasted text: loadstring over one long string that
// holds the whole text; a text that does not compile reports why.
std::string loadChunk(const std::string &text);

// Paste: everything before the first ':' replaced by the target caption.
std::string pasteText(const std::string &clipboard, const std::string &target);
// The uids that the create lines of a copied text give their objects, in order.
std::vector<std::string> createdUids(const std::string &text);
// Those of them that a global already holds: the objects a paste would replace.
std::vector<std::string> takenUids(LuaHost &host, const std::string &text);

// The game file of a project: its extension of three letters (".tlm")
// replaced by ".lua", or ".lua" added to a name without one.
std::string compiledPath(const std::string &projectPath);
// Compile's target as echoed: backslashes doubled, then compiledPath.
std::string compileTarget(const std::string &projectPath);

// Why a file operation failed, in the builder's words (UTF-8): the common
// reasons in Russian, any other as the system words it. Two codes are no
// errno: NotARegularFile says the target is a device, a pipe or the like,
// FolderNotWritable that the folder the new file goes into may not be
// written.
constexpr int NotARegularFile = -1;
constexpr int FolderNotWritable = -2;
std::string systemErrorText(int code);

// The file that writing "to `path`" means: a symbolic link is followed to
// the file it names (also one not made yet), so that a file replaced by
// a new one under the same name keeps the link.
std::string writtenPath(const std::string &path);
// 0 when a file may be written at `path` by putting a new one in its place;
// else why not: NotARegularFile for something there that is not a file (nor
// a folder, which the writing itself refuses), FolderNotWritable when the
// new file cannot be made beside it, or the errno of a file that may not be
// written.
int replaceableTarget(const std::string &path);

// The old file's permissions and group, given to the new one at `path`;
// what the system does not allow (another's group) is left as it is.
void keepAccess(const std::string &path, const struct stat &old);

// A file written under a new name beside `path` (the file a link there
// names), one that no file has yet, and renamed over it only once it is
// whole, so that a failed write never destroys the previous file. One never
// committed is removed; a device, a pipe or a file that may not be written
// at `path` is refused rather than replaced.
class NewFile
{
public:
    explicit NewFile(std::string path);
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    // Appends the bytes; after a failure nothing more is written.
    void write(std::string_view bytes);
    // Puts the file in place of `path`, with the old one's permissions.
    // False with *error (UTF-8) when the file could not be opened, written,
    // closed or renamed.
    bool commit(std::string *error);

private:
    std::string path_, temporary_;
    FILE *file_;
    int error_ = 0; // errno of the first failure
    bool made_ = false; // the new file was made, and is ours to remove
    bool committed_ = false;
};

// Writes the pieces handed to it into a NewFile from a thread of its own, so
// that the next piece is made while the last one goes out. A few pieces
// wait at most: handing on one more waits till one is written. All are
// written once this is finished or gone; the file is then the caller's again.
class WriteBehind
{
public:
    explicit WriteBehind(NewFile &file);
    ~WriteBehind();
    WriteBehind(const WriteBehind &) = delete;
    WriteBehind &operator=(const WriteBehind &) = delete;

    // Takes the bytes of `piece` away, leaving it empty (with the room of
    // one already written, when there is one).
    void take(std::string &piece);
    // Waits till every piece is written.
    void finish();

private:
    void writePieces();

    NewFile &file_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> waiting_;
    std::vector<std::string> spare_; // written pieces, kept for their room
    bool finishing_ = false;
    std::thread thread_;
};

// The whole of `bytes` written as a NewFile.
bool writeFileAtomically(const std::string &path, std::string_view bytes, std::string *error);

// While it lives, the file at `path` as it was when kept stays reachable
// under a second name beside it, so that a save that fails after the file
// was replaced can put it back. The second name goes when this does.
class KeptFile
{
public:
    explicit KeptFile(std::string path);
    ~KeptFile();
    KeptFile(const KeptFile &) = delete;
    KeptFile &operator=(const KeptFile &) = delete;

    // Makes `path` what it was when kept: the old file again, or no file
    // when there was none. False when that cannot be done (the file system
    // gives no second names).
    bool restore();
    // There was a file at `path` when it was kept.
    bool existed() const { return existed_; }

private:
    std::string path_, kept_; // kept_ empty: nothing kept
    bool existed_;
};
bool readFile(const std::string &path, std::string *bytes, std::string *error);
// False, with *why (UTF-8), for a text Open must not run: an empty one, which
// holds no project, and a compiled game, which would replace the world.
bool isProjectText(const std::string &bytes, std::string *why);

// Lines of a text (CR LF, LF or CR) joined again with CR LF after each.
std::string withCrLfLines(std::string text);

// The 21 reserved words of Lua 5.0, in alphabetical order.
extern const std::string_view LuaReservedWords[21];

// A name Lua accepts after "." and ":": letters, digits and "_", not
// beginning with a digit, not a reserved word.
bool isLuaIdentifier(const std::string &text);
