#include "shell/define_methods.h"

#include "shell/dump_store.h"
#include "shell/lua50.h"
#include "shell/method_dump.h"

#include <lua.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace
{

// A piece of a text: the bytes of a Lua string that define_methods reads
// from its objects (Lua never moves or changes them, so a compiling thread
// may read them), or the text of a number, as tostring writes it.
struct Piece {
    std::string_view string;
    std::string number;

    std::string_view bytes() const { return string.data() ? string : std::string_view(number); }
};

// The pieces joined.
std::string joined(const std::vector<Piece> &pieces)
{
    size_t size = 0;
    for (const Piece &piece : pieces)
        size += piece.bytes().size();
    std::string text;
    text.reserve(size);
    for (const Piece &piece : pieces)
        text.append(piece.bytes());
    return text;
}

// One method that define_methods defines: its object's uid and its key, as
// a failure names them, and its text in pieces.
struct Method {
    std::string uid, key;
    std::vector<Piece> pieces;
};

// One text to compile, and what compiling it gave.
struct Text {
    Method method;
    std::string source, name;  // the pieces joined, and its chunk name
    std::string_view compiled; // the function as lua_dump writes it, in the compilers' stores
    bool alone = false;        // compiled is the method's own function, not the text's chunk
    std::string error;
    std::atomic<bool> done{false};

    void join()
    {
        source = joined(method.pieces);
        name = shownChunkName(source.c_str());
    }

    // The joined text and its name are freed by the thread that made them,
    // once compiled: the caller's thread, which loads what was compiled,
    // would otherwise free thousands of blocks of another thread's heap.
    void dropJoined()
    {
        std::string().swap(source);
        std::string().swap(name);
    }
};

// Compiles the texts on threads, each in a Lua state of its own (the parser
// is most of the cost, and states on different threads share nothing),
// while the caller's thread loads the compiled functions in order.
class Compilers
{
public:
    explicit Compilers(std::vector<Text> &texts) : texts_(texts)
    {
        // A thread for each core up to sixteen: the caller, loading what
        // they compiled, keeps pace only with most of them compiling. A few
        // dozen texts a thread, so a small list costs no thread at all.
        const size_t wanted =
            std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), 16, texts.size() / 32});
        stores_.resize(std::max<size_t>(wanted, 1)); // the caller's is the first
        for (size_t k = 1; k < wanted; ++k) {
            try {
                workers_.emplace_back([this, store = &stores_[k]] { compileShare(*store); });
            } catch (const std::system_error &) {
                break; // no more threads: fewer hands do the work
            }
        }
    }
    ~Compilers()
    {
        for (std::thread &worker : workers_)
            worker.join();
    }
    Compilers(const Compilers &) = delete;
    Compilers &operator=(const Compilers &) = delete;

    // Returns once text i is done, compiling others meanwhile. A text done
    // without a state to compile it in is left with neither result.
    void waitFor(size_t i)
    {
        while (!texts_[i].done.load(std::memory_order_acquire)) {
            if (!compileOne(helper(), stores_[0]))
                std::this_thread::yield(); // every text is taken: another thread has i
        }
    }

private:
    // What a compiling thread keeps: its finished dumps, and the room it
    // writes each one in first.
    struct Store {
        DumpStore dumps;
        std::string dump, alone;
    };

    void compileShare(Store &store)
    {
        lua_State *W = luaL_newstate();
        while (W && compileOne(W, store)) {
        }
        if (W)
            lua_close(W);
    }

    // Compiles the next text nobody has taken; false when none is left. A
    // text left with neither result is compiled by the caller.
    bool compileOne(lua_State *W, Store &store)
    {
        const size_t i = next_++;
        if (i >= texts_.size())
            return false;
        Text &text = texts_[i];
        text.join();
        if (W) {
            if (loadRewritten(W, text.source, text.name.c_str()) != 0) {
                text.error = lua_tostring(W, -1);
            } else {
                store.dump.clear();
                if (lua_dump(W, appendToDump, &store.dump) == 0)
                    keep(text, store);
            }
            lua_settop(W, 0);
            text.dropJoined();
        }
        text.done.store(true, std::memory_order_release);
        return true;
    }

    // Keeps the text's dump, or its method's own function when that is all
    // the text defines; nothing when there is no memory for it.
    static void keep(Text &text, Store &store)
    {
        try {
            text.alone = dumpMethodAlone(store.dump, text.method.uid, text.method.key, &store.alone);
            store.dumps.begin();
            const std::string &kept = text.alone ? store.alone : store.dump;
            store.dumps.append(kept.data(), kept.size());
            text.compiled = store.dumps.written();
        } catch (const std::bad_alloc &) {
            text.alone = false;
        }
    }

    lua_State *helper()
    {
        if (!helper_)
            helper_.reset(luaL_newstate());
        return helper_.get();
    }

    struct CloseState {
        void operator()(lua_State *L) const { lua_close(L); }
    };

    std::vector<Text> &texts_;
    std::atomic<size_t> next_{0};
    std::unique_ptr<lua_State, CloseState> helper_;
    std::vector<Store> stores_; // one for each compiling thread, sized before they start
    std::vector<std::thread> workers_;
};

// Keeps the collector to its smallest steps while it lives: what is loaded
// meanwhile is all kept, so full steps would walk the world for no garbage.
class SmallCollectorSteps
{
public:
    explicit SmallCollectorSteps(lua_State *L) : L_(L), stepmul_(lua_gc(L, LUA_GCSETSTEPMUL, 1)) {}
    ~SmallCollectorSteps() { lua_gc(L_, LUA_GCSETSTEPMUL, stepmul_); }
    SmallCollectorSteps(const SmallCollectorSteps &) = delete;
    SmallCollectorSteps &operator=(const SmallCollectorSteps &) = delete;

private:
    lua_State *L_;
    int stepmul_;
};

// The string or number on top of the stack; a number is written here, so
// that no new Lua string is made (it could be collected before its use).
Piece piece(lua_State *L)
{
    if (lua_type(L, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char *bytes = lua_tolstring(L, -1, &length);
        return {std::string_view(bytes, length), {}};
    }
    char number[LUAI_MAXNUMBER2STR];
    lua_number2str(number, lua_tonumber(L, -1));
    return {{}, number};
}

// Compiles the texts on threads and pushes the list of what each gave: its
// function, or the message why it did not compile.
void compileAndLoad(lua_State *L, std::vector<Text> &texts)
{
    // Sized first, so that storing a function allocates nothing: no Lua
    // error can leave this function while the compilers run.
    lua_createtable(L, int(texts.size()), 0); // results
    std::vector<bool> loaded(texts.size());
    {
        const SmallCollectorSteps smallSteps(L);
        Compilers compilers(texts);
        for (size_t i = 0; i < texts.size(); ++i) {
            compilers.waitFor(i);
            Text &text = texts[i];
            if (text.compiled.empty())
                continue; // it did not compile, or found no state to compile in
            // A protected load: it reports failure by its status. The name
            // shows only in the message of a broken dump, compiled again below.
            if (luaL_loadbuffer(L, text.compiled.data(), text.compiled.size(), "=define_methods") == 0) {
                lua_rawseti(L, -2, int(i + 1)); // results
                loaded[i] = true;
            } else {
                lua_pop(L, 1);
                text.alone = false;
            }
        }
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        if (loaded[i])
            continue;
        if (!texts[i].error.empty()) {
            lua_pushlstring(L, texts[i].error.data(), texts[i].error.size()); // results, message
        } else { // no thread had a state to compile it in, or its load failed: compiled here
            if (texts[i].source.empty())
                texts[i].join();                                      // dropped once compiled
            loadRewritten(L, texts[i].source, texts[i].name.c_str()); // results, result
        }
        lua_rawseti(L, -2, int(i + 1)); // results
    }
}

// Puts in `found` the sources of the table on top (string keys whose value
// is a string or a number), in the byte order of their keys: table.sort's
// under the C collation.
void readSources(lua_State *L, std::vector<std::pair<std::string_view, Piece>> *found)
{
    found->clear();
    lua_pushnil(L);                // ide_data, key
    while (lua_next(L, -2) != 0) { // ide_data, key, source
        const int kind = lua_type(L, -1);
        if (lua_type(L, -2) == LUA_TSTRING && (kind == LUA_TSTRING || kind == LUA_TNUMBER)) {
            size_t length = 0;
            const char *key = lua_tolstring(L, -2, &length);
            found->emplace_back(std::string_view(key, length), piece(L));
        }
        lua_pop(L, 1); // ide_data, key
    }
    std::sort(found->begin(), found->end(), [](const auto &a, const auto &b) { return a.first < b.first; });
}

// The text that methodText gives, in pieces around the source.
std::vector<Piece> methodPieces(std::string_view uid, std::string_view key, Piece source)
{
    const auto text = [](std::string_view bytes) { return Piece{bytes, {}}; };
    if (key == "constructor")
        return {text("function "), text(uid), text(":constructor ()\n"), std::move(source), text("\nend")};
    if (key == "hooks")
        return {text(uid),         text(".hooks = nil; "), text(uid), text(":add (function (event)\n"),
                std::move(source), text("\nend)")};
    return {text("function "), text(uid), text(":"), text(key), text("(event)\n"), std::move(source), text("\nend")};
}

// Reads the methods of the objects of the list at index 1, the keys "uid"
// and "ide_data" lying at `uidKey` and `uidKey` + 1: nothing is made in
// Lua, so nothing can be collected or raise meanwhile. An entry that is no
// table, has no string uid or no table ide_data holds no method.
void readMethods(lua_State *L, int uidKey, std::vector<Method> *methods)
{
    std::vector<std::pair<std::string_view, Piece>> sources;
    const int objects = int(lua_objlen(L, 1));
    for (int i = 1; i <= objects; ++i) {
        lua_rawgeti(L, 1, i); // object
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, uidKey);
            lua_rawget(L, -2); // object, uid
            lua_pushvalue(L, uidKey + 1);
            lua_rawget(L, -3); // object, uid, ide_data
            if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
                size_t length = 0;
                const char *bytes = lua_tolstring(L, -2, &length);
                const std::string_view uid(bytes, length);
                readSources(L, &sources);
                for (auto &[key, source] : sources)
                    methods->push_back({std::string(uid), std::string(key), methodPieces(uid, key, std::move(source))});
            }
            lua_pop(L, 2); // object
        }
        lua_pop(L, 1); //
    }
}

// Whether the table on top takes a new field as rawset does: it has no
// __newindex.
bool takesFieldsRaw(lua_State *L)
{
    if (!lua_getmetatable(L, -1))
        return true;
    lua_pushliteral(L, "__newindex");
    lua_rawget(L, -2); // table, metatable, __newindex
    const bool raw = lua_isnil(L, -1);
    lua_pop(L, 2);
    return raw;
}

// Sets the method on top as the field of its object, popping it, as its
// text's chunk would: directly when the global is a table that takes the
// field raw (the chunk runs no other code then), otherwise through a chunk
// of the same name that does only that, so that __index, __newindex and
// the message of a failure are the text's. False, the message on top, on
// failure.
bool defineMethod(lua_State *L, const Method &method)
{
    lua_pushlstring(L, method.uid.data(), method.uid.size());
    lua_rawget(L, LUA_GLOBALSINDEX); // method, object
    if (lua_istable(L, -1) && takesFieldsRaw(L)) {
        lua_pushlstring(L, method.key.data(), method.key.size());
        lua_pushvalue(L, -3);
        lua_rawset(L, -3); // method, object
        lua_pop(L, 2);
        return true;
    }
    lua_pop(L, 1);
    lua_Debug where;
    lua_pushvalue(L, -1);
    lua_getinfo(L, ">S", &where); // method; the name lives as long as it does
    // The uid and key are names: the text compiled as `function uid:key`.
    const std::string setter = method.uid + "." + method.key + " = ...";
    if (luaL_loadbuffer(L, setter.data(), setter.size(), where.source) != 0) { // method, message
        lua_remove(L, -2);
        return false;
    }
    lua_insert(L, -2); // setter, method
    return lua_pcall(L, 1, 0, 0) == 0;
}

// Pushes {uid, key, message} for the method, the message lying on top, in
// its place.
void pushFailure(lua_State *L, const Method &method)
{
    lua_createtable(L, 3, 0); // message, failure
    lua_pushlstring(L, method.uid.data(), method.uid.size());
    lua_rawseti(L, -2, 1);
    lua_pushlstring(L, method.key.data(), method.key.size());
    lua_rawseti(L, -2, 2);
    lua_insert(L, -2);     // failure, message
    lua_rawseti(L, -2, 3); // failure
}

// define_methods (objects): defines every method of the given objects from
// their ide_data sources, in order, as the method editor does, all compiled
// at once first. Returns the failures in that order, each {uid, key,
// message}: loadstring's message for a source that does not compile, the
// error for one whose definition raised. The texts are joined here, not in
// Lua: thousands of long texts that differ only in their first bytes (which
// Lua's string hash skips) would each search a long chain of
// equal-looking strings.
int defineMethods(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    lua_pushliteral(L, "uid");
    lua_pushliteral(L, "ide_data"); // objects, "uid", "ide_data"
    std::vector<Text> texts;
    {
        std::vector<Method> methods;
        readMethods(L, 2, &methods);
        texts = std::vector<Text>(methods.size());
        for (size_t i = 0; i < methods.size(); ++i)
            texts[i].method = std::move(methods[i]);
    }
    compileAndLoad(L, texts); // ..., chunks
    lua_newtable(L);          // ..., chunks, failures
    int failed = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        lua_rawgeti(L, -2, int(i + 1)); // ..., chunks, failures, chunk, method or message
        const Text &text = texts[i];
        if (text.alone ? defineMethod(L, text.method) : lua_isfunction(L, -1) && lua_pcall(L, 0, 0, 0) == 0)
            continue;
        pushFailure(L, text.method);  // ..., chunks, failures, failure
        lua_rawseti(L, -2, ++failed); // ..., chunks, failures
    }
    return 1;
}

// method_text (uid, key, source): the text the method editor runs.
int hostMethodText(lua_State *L)
{
    size_t uid = 0, key = 0, source = 0;
    const char *uidBytes = luaL_checklstring(L, 1, &uid);
    const char *keyBytes = luaL_checklstring(L, 2, &key);
    const char *sourceBytes = luaL_checklstring(L, 3, &source);
    const std::string text = methodText({uidBytes, uid}, {keyBytes, key}, {sourceBytes, source});
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// source_keys (o): the keys of o.ide_data that hold a source, in the order
// define_methods defines them.
int hostSourceKeys(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    lua_newtable(L); // o, keys
    lua_pushliteral(L, "ide_data");
    lua_rawget(L, 1); // o, keys, ide_data
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 1;
    }
    std::vector<std::pair<std::string_view, Piece>> sources;
    readSources(L, &sources);
    for (size_t i = 0; i < sources.size(); ++i) {
        lua_pushlstring(L, sources[i].first.data(), sources[i].first.size());
        lua_rawseti(L, 2, int(i + 1));
    }
    lua_pop(L, 1); // o, keys
    return 1;
}

} // namespace

std::string methodText(std::string_view uid, std::string_view key, std::string_view source)
{
    return joined(methodPieces(uid, key, Piece{source, {}}));
}

void openDefineMethods(lua_State *L)
{
    lua_register(L, "define_methods", defineMethods);
    lua_register(L, "method_text", hostMethodText);
    lua_register(L, "source_keys", hostSourceKeys);
}
