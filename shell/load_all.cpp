#include "shell/load_all.h"

#include "shell/lua50.h"

#include <lua.hpp>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace
{

// A piece of a text: the bytes of a Lua string of the list that load_all
// holds on its stack (Lua never moves or changes them, so a compiling thread
// may read them), or the text of a number, as tostring writes it.
struct Piece {
    std::string_view string;
    std::string number;

    std::string_view bytes() const { return string.data() ? string : std::string_view(number); }
};

// One text to compile, and what compiling it gave.
struct Text {
    std::vector<Piece> pieces;
    std::string source, name; // the pieces joined, and its chunk name
    std::string compiled;     // the function as lua_dump writes it
    std::string error;
    std::atomic<bool> done{false};

    void join()
    {
        size_t size = 0;
        for (const Piece &piece : pieces)
            size += piece.bytes().size();
        source.reserve(size);
        for (const Piece &piece : pieces)
            source.append(piece.bytes());
        name = shownChunkName(source.c_str());
    }

    // The joined text is freed by the thread that made it, once compiled:
    // the caller's thread, which loads what was compiled, would otherwise
    // free thousands of blocks of another thread's heap after that.
    void dropSource() { std::string().swap(source); }
};

int appendBytes(lua_State *, const void *bytes, size_t size, void *out)
{
    static_cast<std::string *>(out)->append(static_cast<const char *>(bytes), size);
    return 0;
}

// Compiles the texts on threads, each in a Lua state of its own (the parser
// is most of the cost, and states on different threads share nothing),
// while the caller's thread loads the compiled functions in order.
class Compilers
{
public:
    explicit Compilers(std::vector<Text> &texts) : texts_(texts)
    {
        // A few dozen texts a thread, so a small list costs no thread at all.
        const size_t wanted =
            std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), 8, texts.size() / 32});
        for (size_t k = 1; k < wanted; ++k) {
            try {
                workers_.emplace_back([this] { compileShare(); });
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
            if (!compileOne(helper()))
                std::this_thread::yield(); // every text is taken: another thread has i
        }
    }

private:
    void compileShare()
    {
        lua_State *W = luaL_newstate();
        while (W && compileOne(W)) {
        }
        if (W)
            lua_close(W);
    }

    // Compiles the next text nobody has taken; false when none is left.
    bool compileOne(lua_State *W)
    {
        const size_t i = next_++;
        if (i >= texts_.size())
            return false;
        Text &text = texts_[i];
        text.join();
        if (W) {
            if (loadRewritten(W, text.source, text.name.c_str()) == 0)
                lua_dump(W, appendBytes, &text.compiled);
            else
                text.error = lua_tostring(W, -1);
            lua_settop(W, 0);
            text.dropSource();
        }
        text.done.store(true, std::memory_order_release);
        return true;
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

// Raises unless every entry of the list is a table of strings (or numbers).
void checkList(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const int count = int(lua_objlen(L, 1));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, 1, i); // entry
        if (!lua_istable(L, -1))
            luaL_error(L, "load_all: entry %d is not a list of pieces", i);
        const int pieces = int(lua_objlen(L, -1));
        for (int j = 1; j <= pieces; ++j) {
            lua_rawgeti(L, -1, j); // entry, piece
            if (!lua_isstring(L, -1))
                luaL_error(L, "load_all: piece %d of entry %d is not a string", j, i);
            lua_pop(L, 1); // entry
        }
        lua_pop(L, 1); //
    }
}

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

std::vector<Text> readList(lua_State *L)
{
    std::vector<Text> texts(lua_objlen(L, 1));
    for (size_t i = 0; i < texts.size(); ++i) {
        lua_rawgeti(L, 1, int(i + 1)); // entry
        const int pieces = int(lua_objlen(L, -1));
        texts[i].pieces.reserve(size_t(pieces));
        for (int j = 1; j <= pieces; ++j) {
            lua_rawgeti(L, -1, j); // entry, piece
            texts[i].pieces.push_back(piece(L));
            lua_pop(L, 1); // entry
        }
        lua_pop(L, 1); //
    }
    return texts;
}

// load_all (list): each entry a list of pieces, read together as one 5.0
// text, named as loadstring names a text. Returns a list holding, for each
// entry, its function or the message why it did not compile. The pieces
// are joined here: joined in Lua, thousands of long texts that differ only
// in their first bytes (which Lua's string hash skips) would each search a
// long chain of equal-looking strings.
int loadAll(lua_State *L)
{
    checkList(L);
    std::vector<Text> texts = readList(L);
    // Sized first, so that storing a function allocates nothing: no Lua
    // error can leave this function while the compilers run.
    lua_createtable(L, int(texts.size()), 0); // results
    std::vector<bool> loaded(texts.size());
    {
        const SmallCollectorSteps smallSteps(L);
        Compilers compilers(texts);
        for (size_t i = 0; i < texts.size(); ++i) {
            compilers.waitFor(i);
            const Text &text = texts[i];
            if (text.compiled.empty())
                continue; // it did not compile, or found no state to compile in
            // A protected load: it reports failure by its status.
            if (luaL_loadbuffer(L, text.compiled.data(), text.compiled.size(), text.name.c_str()) == 0) {
                lua_rawseti(L, -2, int(i + 1)); // results
                loaded[i] = true;
            } else {
                lua_pop(L, 1);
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
                texts[i].join();                                      // freed once compiled
            loadRewritten(L, texts[i].source, texts[i].name.c_str()); // results, result
        }
        lua_rawseti(L, -2, int(i + 1)); // results
    }
    return 1;
}

} // namespace

void openLoadAll(lua_State *L)
{
    lua_register(L, "load_all", loadAll);
}
