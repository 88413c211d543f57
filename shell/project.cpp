#include "shell/project.h"

#include "shell/lua50.h"

#include "shell/lua_host.h"

#include <lua.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace
{

// What the writer reads of one object.
struct ObjectFacts {
    std::string owner; // parent.uid
    std::string name;
    bool hasIdeData = false;
};

// The names of the fields the writer reads, pushed once for a whole save so
// that reading a field makes no string: thousands of objects read four each.
class FieldKeys
{
public:
    enum Key { Parent, Uid, Name, IdeData };

    explicit FieldKeys(lua_State *L) : L_(L), base_(lua_gettop(L))
    {
        lua_checkstack(L, 8); // the keys, and what one object needs at most
        for (const char *key : {"parent", "uid", "name", "ide_data"})
            lua_pushstring(L, key);
    }
    ~FieldKeys() { lua_settop(L_, base_); }
    FieldKeys(const FieldKeys &) = delete;
    FieldKeys &operator=(const FieldKeys &) = delete;

    // Pushes the raw field `key` of the value on top (nil for a non-table).
    void push(Key key) const
    {
        if (!lua_istable(L_, -1)) {
            lua_pushnil(L_);
            return;
        }
        lua_pushvalue(L_, base_ + 1 + key);
        lua_rawget(L_, -2);
    }

private:
    lua_State *L_;
    int base_;
};

// Pushes the global named `caption`, read raw.
void pushGlobal(lua_State *L, const std::string &caption)
{
    lua_pushlstring(L, caption.data(), caption.size());
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// A plain global name (`plain`: the caption is a Lua name) is read straight
// from the tables (the object is on top); any other caption goes through the
// evaluators, as an expression.
ObjectFacts readFacts(LuaHost &host, const FieldKeys &keys, const std::string &caption, bool plain)
{
    ObjectFacts facts;
    if (!plain) {
        facts.owner = host.LuaValueText(caption + ".parent.uid");
        facts.name = host.LuaValueText(caption + ".name");
        facts.hasIdeData = host.LuaValueExists(caption + ".ide_data");
        return facts;
    }
    lua_State *L = host.state();
    keys.push(FieldKeys::Parent); // object, parent
    keys.push(FieldKeys::Uid);    // object, parent, uid
    facts.owner = stackText(L, -1);
    lua_pop(L, 2);              // object
    keys.push(FieldKeys::Name); // object, name
    facts.name = stackText(L, -1);
    lua_pop(L, 1);                 // object
    keys.push(FieldKeys::IdeData); // object, ide_data
    facts.hasIdeData = !lua_isnil(L, -1);
    lua_pop(L, 1); // object
    return facts;
}

void appendKey(std::string &lines, const std::string &key)
{
    if (isLuaIdentifier(key))
        lines += key;
    else {
        lines += '[';
        appendLuaQuoted(lines, key, '"');
        lines += ']';
    }
}

// The text of the value on top as a view into Lua's own string: a number is
// converted in place, which is safe for a value (not for a key) during lua_next.
std::string_view valueText(lua_State *L)
{
    if (lua_type(L, -1) != LUA_TSTRING && lua_type(L, -1) != LUA_TNUMBER)
        return {};
    size_t length = 0;
    const char *text = lua_tolstring(L, -1, &length);
    return {text, length};
}

// The ide_data block of the object on top, the global named `caption`;
// empty between its braces when that global is nil.
void appendIdeData(lua_State *L, const FieldKeys &keys, const std::string &caption, std::string &lines)
{
    lines.append(caption).append(".ide_data = {\r\n");
    keys.push(FieldKeys::IdeData); // object, ide_data
    if (lua_istable(L, -1)) {
        lua_pushnil(L);                // object, ide_data, key
        while (lua_next(L, -2) != 0) { // object, ide_data, key, value
            appendKey(lines, stackText(L, -2));
            lines += " = ";
            appendLuaLongString(lines, valueText(L));
            lines += ",\r\n";
            lua_pop(L, 1); // object, ide_data, key
        }
    }
    lua_pop(L, 1); // object
    lines += "}\r\n";
}

// The value on top is what the global `caption` holds: a text can name the
// node only when that is a Lua name (`plain`) and the value a table of that raw uid.
bool holdsItsObject(lua_State *L, const FieldKeys &keys, const std::string &caption, bool plain)
{
    if (!plain)
        return false;
    keys.push(FieldKeys::Uid); // object, uid
    size_t length = 0;
    const char *uid = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
    const bool held = uid && std::string_view(uid, length) == caption;
    lua_pop(L, 1); // object
    return held;
}

// The captions a save meets that its text could not name, in tree order and
// each once. Once one is met nothing more is written: a refused text is
// thrown away, and the rest of the tree is only looked through for others.
struct UnnamedNodes {
    std::set<std::string> found;
    std::vector<std::string> &captions;
};

// The create (or add) line and ide_data block of the object on top, the global `n`.
void appendObjectLines(LuaHost &host, const FieldKeys &keys, const std::string &n, bool plain,
                       const std::string &parentCaption, std::string &lines)
{
    lua_State *L = host.state();
    std::string *target = &lines;
    const ObjectFacts facts = readFacts(host, keys, n, plain);
    if (n != "world") {
        if (facts.owner == parentCaption) {
            lines.append(parentCaption).append(":create (");
            appendLuaQuoted(lines, n, '"');
            lines += ", ";
            appendLuaQuoted(lines, facts.name, '"');
            lines += ")\r\n";
        } else {
            host.DeferredLines.append(parentCaption).append(":add (").append(n).append(")\r\n");
            target = &host.DeferredLines;
        }
    }
    if (facts.hasIdeData)
        appendIdeData(L, keys, n, *target);
}

// Lines are handed on in pieces of about this size, so that a whole project
// never has to be held as one text.
constexpr size_t PieceSize = 256 * 1024;

// What one pass of the writer does besides writing lines.
struct Pass {
    UnnamedNodes *unnamed;                            // nullptr: no looking
    const std::function<void(std::string &)> *out;    // nullptr: the lines are kept whole
};

// Writes the node and its subtree; with `unnamed`, looks for the nodes the
// text cannot name at the same time, so that a save reads each object once.
void serializeNode(LuaHost &host, const FieldKeys &keys, const ProjectNode &node, const std::string &parentCaption,
                   std::string &lines, const Pass &pass)
{
    const std::string &n = node.caption;
    lua_State *L = host.state();
    const bool plain = isLuaIdentifier(n);
    pushGlobal(L, n); // object
    if (pass.unnamed && !holdsItsObject(L, keys, n, plain) && pass.unnamed->found.insert(n).second)
        pass.unnamed->captions.push_back(n);
    if (!pass.unnamed || pass.unnamed->captions.empty())
        appendObjectLines(host, keys, n, plain, parentCaption, lines);
    lua_pop(L, 1); //
    if (pass.out && lines.size() >= PieceSize)
        (*pass.out)(lines);
    for (const ProjectNode &child : node.children)
        serializeNode(host, keys, child, n, lines, pass);
}

void serializeTree(LuaHost &host, const ProjectNode &node, const std::string &parentCaption, std::string &lines,
                   std::vector<std::string> *unnamed, const std::function<void(std::string &)> *out = nullptr)
{
    host.DeferredLines.clear();
    lua_checkstack(host.state(), 50);
    const FieldKeys keys(host.state());
    std::optional<UnnamedNodes> nodes;
    if (unnamed) {
        unnamed->clear();
        nodes.emplace(UnnamedNodes{{}, *unnamed});
    }
    serializeNode(host, keys, node, parentCaption, lines, {nodes ? &*nodes : nullptr, out});
}

} // namespace

const std::string_view LuaReservedWords[21] = {"and", "break",    "do",     "else", "elseif", "end",   "false",
                                               "for", "function", "if",     "in",   "local",  "nil",   "not",
                                               "or",  "repeat",   "return", "then", "true",   "until", "while"};

namespace
{

// The bytes a Lua name may hold.
constexpr std::array<bool, 256> NameBytes = [] {
    std::array<bool, 256> bytes{};
    for (int c = 0; c < 256; ++c)
        bytes[size_t(c)] = c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return bytes;
}();

} // namespace

bool isLuaIdentifier(const std::string &text)
{
    if (text.empty() || (text[0] >= '0' && text[0] <= '9'))
        return false;
    for (const char c : text)
        if (!NameBytes[static_cast<unsigned char>(c)])
            return false;
    if (text.size() > 8) // no reserved word is longer
        return true;
    for (const std::string_view word : LuaReservedWords)
        if (text == word)
            return false;
    return true;
}

void SerializeObject(LuaHost &host, const ProjectNode &node, const std::string &parentCaption, std::string &lines)
{
    const FieldKeys keys(host.state());
    serializeNode(host, keys, node, parentCaption, lines, {nullptr, nullptr});
}

void writeProjectScript(LuaHost &host, const ProjectNode &world, std::vector<std::string> *unnamed,
                        const std::function<void(std::string &)> &out)
{
    std::string lines = "world.items = {}\r\n";
    lines.reserve(PieceSize + 64 * 1024);
    serializeTree(host, world, std::string(), lines, unnamed, &out);
    lines += host.DeferredLines;
    lines += "update_items()\r\n";
    out(lines);
}

std::string subtreeText(LuaHost &host, const ProjectNode &node, const std::string &parentCaption,
                        std::vector<std::string> *unnamed)
{
    std::string lines;
    serializeTree(host, node, parentCaption, lines, unnamed);
    return lines;
}

std::string loadChunk(const std::string &text)
{
    return "assert (loadstring " + luaLongString(text) + ") ()";
}

std::string pasteText(const std::string &clipboard, const std::string &target)
{
    const size_t colon = clipboard.find(':');
    return target + (colon == std::string::npos ? clipboard : clipboard.substr(colon));
}

namespace
{

// The quoted text that starts at `at`, its escapes undone as appendLuaQuoted made them.
std::string unquoted(const std::string &text, size_t at)
{
    std::string plain;
    for (; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) {
            const char escaped = text[++at];
            plain += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped;
        } else {
            plain += text[at];
        }
    }
    return plain;
}

} // namespace

std::vector<std::string> createdUids(const std::string &text)
{
    static const std::string call = ":create (\"";
    std::vector<std::string> uids;
    for (size_t line = 0; line < text.size();) {
        const size_t end = std::min(text.find('\n', line), text.size());
        const size_t at = text.find(call, line);
        // A create line: the owner's name, then the call (a method's source may call create too).
        if (at < end && isLuaIdentifier(text.substr(line, at - line)))
            uids.push_back(unquoted(text, at + call.size()));
        line = end + 1;
    }
    return uids;
}

std::vector<std::string> takenUids(LuaHost &host, const std::string &text)
{
    lua_State *L = host.state();
    std::vector<std::string> taken;
    for (const std::string &uid : createdUids(text)) {
        pushGlobal(L, uid); // value
        if (!lua_isnil(L, -1))
            taken.push_back(uid);
        lua_pop(L, 1); //
    }
    return taken;
}

std::string compiledPath(const std::string &projectPath)
{
    // Only an extension goes: a name saved without one keeps all its letters.
    const bool extended = projectPath.size() >= 4 && projectPath[projectPath.size() - 4] == '.';
    return (extended ? projectPath.substr(0, projectPath.size() - 4) : projectPath) + ".lua";
}

std::string compileTarget(const std::string &projectPath)
{
    std::string doubled;
    for (const char c : projectPath) {
        doubled += c;
        if (c == '\\')
            doubled += '\\';
    }
    return compiledPath(doubled);
}

std::string systemErrorText(int code)
{
    switch (code) {
    case ENOENT:
        return "нет такого файла или папки";
    case EACCES:
    case EPERM:
        return "нет прав на доступ";
    case EROFS:
        return "диск открыт только для чтения";
    case ENOSPC:
        return "на диске нет места";
    case EDQUOT:
        return "исчерпана квота на диске";
    case EISDIR:
        return "это папка, а не файл";
    case ENOTDIR:
        return "часть пути — не папка";
    case ENAMETOOLONG:
        return "слишком длинное имя";
    case EIO:
        return "ошибка чтения или записи на диске";
    case NotARegularFile:
        return "это не обычный файл";
    case FolderNotWritable:
        return "нет прав на запись в папку, где он лежит";
    default:
        return std::strerror(code);
    }
}

namespace
{

// The folder part of a path, with its closing '/': empty for a bare name.
std::string folderPart(const std::string &path)
{
    return path.substr(0, path.rfind('/') + 1);
}

} // namespace

std::string writtenPath(const std::string &path)
{
    std::string target = path;
    struct stat link;
    // As many links as the system itself follows before it gives up.
    for (int hops = 0; hops < 40 && lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode); ++hops) {
        std::string named(size_t(link.st_size > 0 ? link.st_size : PATH_MAX), '\0');
        const ssize_t length = readlink(target.c_str(), named.data(), named.size());
        if (length <= 0)
            break;
        named.resize(size_t(length));
        target = named.front() == '/' ? named : folderPart(target) + named;
    }
    return target;
}

int replaceableTarget(const std::string &path)
{
    struct stat there;
    if (stat(path.c_str(), &there) != 0 || S_ISDIR(there.st_mode))
        return 0;
    if (!S_ISREG(there.st_mode))
        return NotARegularFile;
    // The folder may allow a rename over a file its owner keeps from writes.
    if (access(path.c_str(), W_OK) != 0)
        return errno;
    const std::string folder = folderPart(path);
    return access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0 ? 0 : FolderNotWritable;
}

void keepAccess(const std::string &path, const struct stat &old)
{
    chmod(path.c_str(), old.st_mode & 07777);
    if (chown(path.c_str(), uid_t(-1), old.st_gid) != 0) {
        // another's group: the new file keeps the writer's
    }
}

NewFile::NewFile(std::string path) : path_(writtenPath(path)), file_(nullptr)
{
    error_ = replaceableTarget(path_);
    // A name nobody uses: a file of the author's called "x.tlm.new" is never touched.
    for (int k = 0; !error_ && !file_ && k < 100; ++k) {
        temporary_ = path_ + ".new" + (k ? std::to_string(k) : std::string());
        const int made = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (made < 0 && errno == EEXIST)
            continue;
        if (made < 0 || !(file_ = fdopen(made, "wb"))) {
            error_ = errno;
            if (made >= 0)
                close(made);
        }
        made_ = made >= 0;
    }
    if (!error_ && !file_)
        error_ = EEXIST;
}

NewFile::~NewFile()
{
    if (file_)
        std::fclose(file_);
    if (made_ && !committed_)
        std::remove(temporary_.c_str());
}

void NewFile::write(std::string_view bytes)
{
    if (file_ && !error_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        error_ = errno;
}

bool NewFile::commit(std::string *error)
{
    if (file_ && std::fclose(file_) != 0 && !error_)
        error_ = errno; // a full disk may only show when the last bytes go out
    file_ = nullptr;
    struct stat old;
    if (!error_ && stat(path_.c_str(), &old) == 0)
        keepAccess(temporary_, old);
    if (!error_ && std::rename(temporary_.c_str(), path_.c_str()) != 0)
        error_ = errno;
    if (error_) {
        *error = systemErrorText(error_);
        return false;
    }
    committed_ = true;
    return true;
}

namespace
{

// Pieces written ahead of the file at most: enough to keep both threads busy.
constexpr size_t MostWaiting = 3;

} // namespace

WriteBehind::WriteBehind(NewFile &file) : file_(file)
{
    try {
        thread_ = std::thread([this] { writePieces(); });
    } catch (const std::system_error &) {
        // No thread to be had: each piece is written as it is taken.
    }
}

WriteBehind::~WriteBehind()
{
    finish();
}

void WriteBehind::take(std::string &piece)
{
    if (!thread_.joinable()) {
        file_.write(piece);
        piece.clear();
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < MostWaiting; });
    waiting_.push_back(std::move(piece));
    piece.clear(); // a moved-from string is valid but unspecified
    if (!spare_.empty()) {
        piece.swap(spare_.back());
        spare_.pop_back();
    }
    changed_.notify_all();
}

void WriteBehind::finish()
{
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        finishing_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void WriteBehind::writePieces()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return finishing_ || !waiting_.empty(); });
        if (waiting_.empty())
            return; // finishing, with everything written
        std::string piece = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        file_.write(piece);
        piece.clear();
        lock.lock();
        spare_.push_back(std::move(piece));
        changed_.notify_all();
    }
}

bool writeFileAtomically(const std::string &path, std::string_view bytes, std::string *error)
{
    NewFile file(path);
    file.write(bytes);
    return file.commit(error);
}

KeptFile::KeptFile(std::string path) : path_(writtenPath(path))
{
    struct stat old;
    existed_ = stat(path_.c_str(), &old) == 0;
    // A name nobody uses: a file of the author's called "x.tlm.old" is never touched.
    for (int k = 0; existed_ && k < 100; ++k) {
        const std::string name = path_ + ".old" + (k ? std::to_string(k) : std::string());
        if (link(path_.c_str(), name.c_str()) == 0) {
            kept_ = name;
            break;
        }
        if (errno != EEXIST)
            break;
    }
}

KeptFile::~KeptFile()
{
    if (!kept_.empty())
        unlink(kept_.c_str());
}

bool KeptFile::restore()
{
    if (!existed_)
        return unlink(path_.c_str()) == 0 || errno == ENOENT;
    if (kept_.empty() || std::rename(kept_.c_str(), path_.c_str()) != 0)
        return false;
    kept_.clear();
    return true;
}

bool isProjectText(const std::string &bytes, std::string *why)
{
    static const std::string gameHead = "-- A Talemill game"; // the first line compile.lua writes
    if (bytes.find_first_not_of(" \t\r\n") == std::string::npos)
        *why = "файл пуст";
    else if (bytes.compare(0, gameHead.size(), gameHead) == 0)
        *why = "это скомпилированная игра, а не проект; её открывает talemill-player";
    else
        return true;
    return false;
}

bool readFile(const std::string &path, std::string *bytes, std::string *error)
{
    struct stat file;
    if (stat(path.c_str(), &file) == 0 && S_ISDIR(file.st_mode)) {
        *error = systemErrorText(EISDIR);
        return false;
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        *error = systemErrorText(errno);
        return false;
    }
    const std::streamoff size = in.tellg();
    in.seekg(0);
    if (size <= 0) { // empty, or a file that cannot tell its size: read to its end
        std::ostringstream text;
        text << in.rdbuf();
        *bytes = text.str();
        return true;
    }
    bytes->resize(size_t(size));
    if (!in.read(bytes->data(), size)) {
        *error = systemErrorText(errno);
        return false;
    }
    return true;
}

namespace
{

// Sixteen bytes, or the marks of sixteen bytes: 0xFF for yes, 0 for no.
typedef unsigned char Bytes __attribute__((vector_size(16)));
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a block's first byte is the low byte of its first word");

// Marks the bytes at p to p + 15 that are a line break but no half of a
// CR LF; the bytes before p and after p + 15 must be readable.
Bytes bareBreaksAt(const char *p)
{
    Bytes here, before, after;
    std::memcpy(&here, p, sizeof here);
    std::memcpy(&before, p - 1, sizeof before);
    std::memcpy(&after, p + 1, sizeof after);
    return Bytes(((here == '\n') & (before != '\r')) | ((here == '\r') & (after != '\n')));
}

bool isBareBreak(const std::string &text, size_t i)
{
    return (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ||
           (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
}

// The bytes from 1 up to here are looked at sixteen at a time, each block
// with a byte on either side; the first byte and those after one by one.
size_t blocksEnd(size_t size)
{
    return size < 18 ? 1 : 1 + (size - 2) / 16 * 16;
}

// The blocks up to `end` in parts of whole blocks, part p from bounds[p] to
// bounds[p + 1]: a text of megabytes, as a saved project is, is looked at
// by a few threads side by side on every open.
std::vector<size_t> blockParts(size_t end)
{
    const size_t blocks = (end - 1) / 16;
    const size_t parts =
        end < (size_t(1) << 21) ? 1 : std::min<size_t>(8, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<size_t> bounds(parts + 1);
    for (size_t p = 0; p <= parts; ++p)
        bounds[p] = 1 + blocks * p / parts * 16;
    return bounds;
}

// Runs work (p) for parts 0 to parts - 1: the first on the caller's thread,
// each other on a thread of its own, or on the caller's when none starts.
template <class Work> void forEachPart(size_t parts, const Work &work)
{
    std::vector<std::thread> threads;
    threads.reserve(parts);
    size_t p = 1;
    try {
        for (; p < parts; ++p)
            threads.emplace_back(work, p);
    } catch (const std::system_error &) {
    }
    for (size_t left = p; left < parts; ++left)
        work(left);
    work(0);
    for (std::thread &thread : threads)
        thread.join();
}

// How many bytes of the blocks from `from` to `to` are bare breaks.
size_t bareBreaksInBlocks(const char *text, size_t from, size_t to)
{
    size_t count = 0;
    for (size_t i = from; i < to;) {
        Bytes marks = {}; // a byte counts up to 255 marks
        for (const size_t stop = std::min(to, i + 255 * 16); i < stop; i += 16)
            marks -= bareBreaksAt(text + i);
        for (size_t k = 0; k < sizeof marks; ++k)
            count += marks[k];
    }
    return count;
}

// Copies the block at `from` to `out`, each bare break written as CR LF;
// returns where the copy ends. Sixteen bytes are written at a time, so `out`
// must have room for fifteen bytes past the copy's end.
char *copyBlockWithCrLf(const char *from, char *out)
{
    uint64_t words[2];
    const Bytes marks = bareBreaksAt(from);
    std::memcpy(words, &marks, sizeof words);
    char block[32];
    std::memcpy(block, from, 16);
    size_t copied = 0;
    for (size_t half = 0; half < 2; ++half) {
        for (uint64_t bits = words[half] & 0x8080808080808080; bits != 0; bits &= bits - 1) {
            const size_t at = half * 8 + size_t(__builtin_ctzll(bits)) / 8;
            std::memcpy(out, block + copied, 16);
            out += at - copied;
            *out++ = '\r';
            block[at] = '\n'; // the break's second half, copied with what follows it
            copied = at;
        }
    }
    std::memcpy(out, block + copied, 16);
    return out + 16 - copied;
}

// Copies the blocks from `from` to `to` to `out`, bare breaks written as
// CR LF, writing nothing past their copy: the next part's copy follows it.
void joinBlocks(const char *text, size_t from, size_t to, char *out)
{
    if (from == to)
        return;
    for (size_t i = from; i + 16 < to; i += 16)
        out = copyBlockWithCrLf(text + i, out);
    char last[48]; // the last block's copy, with room for its writes
    std::memcpy(out, last, size_t(copyBlockWithCrLf(text + to - 16, last) - last));
}

} // namespace

std::string withCrLfLines(std::string text)
{
    if (text.empty())
        return text;
    const size_t end = blocksEnd(text.size());
    const std::vector<size_t> bounds = blockParts(end);
    const size_t parts = bounds.size() - 1;
    std::vector<size_t> bares(parts);
    forEachPart(parts, [&](size_t p) { bares[p] = bareBreaksInBlocks(text.data(), bounds[p], bounds[p + 1]); });
    size_t bare = isBareBreak(text, 0);
    for (size_t p = 0; p < parts; ++p)
        bare += bares[p];
    for (size_t i = end; i < text.size(); ++i)
        bare += isBareBreak(text, i);
    const bool lastLineEnds = text.back() == '\n' || text.back() == '\r';
    if (bare == 0) { // every break a CR LF already
        if (!lastLineEnds)
            text.append("\r\n");
        return text;
    }
    std::string joined(text.size() + bare + (lastLineEnds ? 0 : 2), '\0');
    char *out = joined.data();
    const auto copyByte = [&](size_t i) {
        if (isBareBreak(text, i)) {
            *out++ = '\r';
            *out++ = '\n';
        } else {
            *out++ = text[i];
        }
    };
    copyByte(0);
    std::vector<char *> starts(parts); // where each part's copy goes
    for (size_t p = 0; p < parts; ++p) {
        starts[p] = out;
        out += bounds[p + 1] - bounds[p] + bares[p];
    }
    forEachPart(parts, [&](size_t p) { joinBlocks(text.data(), bounds[p], bounds[p + 1], starts[p]); });
    for (size_t i = end; i < text.size(); ++i)
        copyByte(i);
    if (!lastLineEnds)
        std::memcpy(out, "\r\n", 2);
    return joined;
}
