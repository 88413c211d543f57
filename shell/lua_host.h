// The one Lua state of the builder and the operations through which every
// window reaches it. Knows nothing of Qt: texts are CP1251 bytes in std::string.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

// The style of one console line.
enum ConsoleKind { Command = 0, Print = 1, Error = 2, Phrase = 3 };

class LuaHost {
public:
    using WriteFn = std::function<void(const std::string &text, int kind)>;

    // Opens the state with the 5.0 libraries and registers print, error_print
    // and update_items. No script is run.
    LuaHost();
    ~LuaHost();
    LuaHost(const LuaHost &) = delete;
    LuaHost &operator=(const LuaHost &) = delete;

    lua_State *state() const { return L; }

    // Where print, error_print and io.write write (the console); without it, stdout.
    void setConsoleWrite(WriteFn write) { consoleWrite_ = std::move(write); }
    // What update_items does (RefreshWorld("player")).
    void setUpdateItems(std::function<void()> update) { updateItems_ = std::move(update); }

    // 5.0's lua_dostring: results stay on the stack; an error goes to
    // _ALERT when it is a function, else to stderr, and leaves nothing.
    // False after such an error.
    bool RunLua(const std::string &text);
    // dofile (path) as RunLua would run it, of `text`, the file's bytes as
    // the caller read them: a run-time error is reported the same way; false,
    // with *loadError set and nothing run, when the text does not compile.
    bool RunFile(const std::string &path, std::string_view text, std::string *loadError);
    // How far a loaded text got: not compiled (none of it ran), stopped by
    // an error on the way (some of it ran), or run to its end.
    enum class Loaded { NotCompiled, Stopped, Ran };
    // What RunLua ("assert (loadstring [[text]]) ()") does, without putting
    // the text into a chunk of its own, which Lua would read twice.
    Loaded RunLoadedText(const std::string &text);

    std::string LuaValueLiteral(const std::string &expression);
    std::string LuaValueText(const std::string &expression);
    bool LuaValueExists(const std::string &expression);

    // Makes the folder of the executable the current directory.
    void EnterProgramFolder() const;
    const std::string &programFolder() const { return programFolder_; }
    void setProgramFolder(std::string folder) { programFolder_ = std::move(folder); }

    // Writes one console line through the sink (the host's own print path).
    void write(const std::string &text, int kind) const;
    // Text of io.write: each finished line is written as printed text; the
    // rest waits for its line feed or for the end of the outermost run.
    void writePart(const std::string &text);
    void updateItems() const;

    std::string ProjectPath = "test.tlm";
    std::string DeferredLines; // the project writer's deferred lines, each followed by CR LF

private:
    struct Run;
    void finishPartLine();
    lua_State *L = nullptr;
    std::string partLine_; // io.write's text after its last line feed
    WriteFn consoleWrite_;
    std::function<void()> updateItems_;
    int runDepth_ = 0;
    std::string programFolder_;
};

// The decimal text of a number as LuaValueLiteral gives it: 15 significant
// digits, plain from 0.0001 to below 1E15, else mantissa E exponent.
std::string numberLiteral(double value);
void appendNumberLiteral(std::string &text, double value);

// Pushes t[key] without metamethods, t being the value at `index`; nil when
// that value is not a table.
void pushRawField(lua_State *L, int index, const char *key);

// Appends the literal of the boolean, number or string at `index` as
// LuaValueLiteral gives it ("true", "2.5", "'s'"); false, appending nothing,
// for any other value.
bool appendValueLiteral(std::string &text, lua_State *L, int index);

// Lua's text of the string or number at `index`, else "" (no conversion in place).
std::string stackText(lua_State *L, int index);

// The folder (with trailing '/') that holds the running executable.
std::string executableFolder();
