#include "shell/method_dump.h"

#include <lua.hpp>

#include <cstring>
#include <new>

namespace
{

// Reads a dump in the layout lua_dump writes: a header, then the main
// function, its inner functions written inside it.
class DumpReader
{
public:
    explicit DumpReader(std::string_view dump) : dump_(dump), rest_(dump) {}

    bool ok() const { return ok_; }
    size_t offset() const { return dump_.size() - rest_.size(); }
    std::string_view since(size_t start) const { return dump_.substr(start, offset() - start); }

    std::string_view take(size_t size)
    {
        if (size > rest_.size()) {
            ok_ = false;
            size = rest_.size();
        }
        const std::string_view taken = rest_.substr(0, size);
        rest_.remove_prefix(size);
        return taken;
    }
    template <class T> T read()
    {
        T value{};
        const std::string_view bytes = take(sizeof value);
        if (ok_)
            std::memcpy(&value, bytes.data(), sizeof value);
        return value;
    }
    // A string is its size with the closing NUL, or 0 for none, then that
    // many bytes.
    bool isString(std::string_view expected)
    {
        const size_t size = read<size_t>();
        return ok_ && size == expected.size() + 1 && take(size).substr(0, expected.size()) == expected;
    }
    void skipString() { take(read<size_t>()); }

    // Where a function's lines, its sizes and its code lie; its code is
    // `codeSize` instructions.
    std::string_view shape(int *codeSize)
    {
        const size_t start = offset();
        take(2 * sizeof(int) + 4); // the lines it spans; its upvalues, parameters, vararg flag, stack
        *codeSize = read<int>();
        take(size_t(*codeSize < 0 ? 0 : *codeSize) * instructionSize());
        return since(start);
    }

private:
    // The dump's header says how large an instruction is.
    size_t instructionSize() const { return dump_.size() > 9 ? size_t(dump_[9]) : 0; }

    std::string_view dump_, rest_;
    bool ok_ = true;
};

// What the header of a dump takes: the signature, the version, the format
// and the sizes and order of its numbers.
constexpr size_t HeaderSize = 12;

// The header and the main function's shape of a method's text as this Lua
// compiles it; both empty if it could not be compiled.
struct Reference {
    std::string header, shape;
};

Reference compileReference()
{
    Reference reference;
    lua_State *L = luaL_newstate();
    if (!L)
        return reference;
    std::string dump;
    if (luaL_loadstring(L, "function a:b () end") == 0)
        lua_dump(L, appendToDump, &dump);
    lua_close(L);
    DumpReader reader(dump);
    const std::string_view header = reader.take(HeaderSize);
    reader.skipString();
    int codeSize = 0;
    const std::string_view shape = reader.shape(&codeSize);
    if (reader.ok() && header[7] == sizeof(int) && header[8] == sizeof(size_t)) {
        reference.header = header;
        reference.shape = shape;
    }
    return reference;
}

const Reference &reference()
{
    static const Reference compiled = compileReference();
    return compiled;
}

} // namespace

int appendToDump(lua_State *, const void *bytes, size_t size, void *dump)
{
    try {
        static_cast<std::string *>(dump)->append(static_cast<const char *>(bytes), size);
        return 0;
    } catch (const std::bad_alloc &) {
        return 1;
    }
}

bool dumpMethodAlone(std::string_view dump, std::string_view uid, std::string_view key, std::string *alone)
{
    const Reference &method = reference();
    DumpReader reader(dump);
    const std::string_view header = reader.take(HeaderSize);
    const size_t sourceStart = reader.offset();
    reader.skipString();
    const std::string_view source = reader.since(sourceStart);
    int codeSize = 0;
    const std::string_view shape = reader.shape(&codeSize);
    if (!reader.ok() || method.shape.empty() || header != method.header || shape != method.shape)
        return false;
    // Its constants are the global's name and the field's, and its one
    // inner function's chunk name, left out, is the main function's.
    if (reader.read<int>() != 2 || reader.read<char>() != LUA_TSTRING || !reader.isString(uid) ||
        reader.read<char>() != LUA_TSTRING || !reader.isString(key) || reader.read<int>() != 1 ||
        reader.read<size_t>() != 0 || !reader.ok())
        return false;
    // The dump ends with the main function's debug information: a line for
    // each instruction, no local and no upvalue names.
    const size_t debugSize = (3 + size_t(codeSize)) * sizeof(int);
    const size_t innerStart = reader.offset();
    if (dump.size() < innerStart + debugSize + 3 * sizeof(int))
        return false;
    const size_t debugStart = dump.size() - debugSize;
    DumpReader debug(dump.substr(debugStart));
    const bool lines = debug.read<int>() == codeSize;
    debug.take(size_t(codeSize) * sizeof(int));
    if (!lines || debug.read<int>() != 0 || debug.read<int>() != 0)
        return false;
    // A function inside the main one can have no upvalues; its count lies
    // after the two lines it spans.
    const std::string_view inner = dump.substr(innerStart, debugStart - innerStart);
    if (inner[2 * sizeof(int)] != 0)
        return false;
    alone->assign(header);
    alone->append(source);
    alone->append(inner);
    return true;
}
