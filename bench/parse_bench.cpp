// The parser's cost: a 5-word phrase in a scene of 1,000 objects with a
// 2,000-line vocabulary, the same at ten times both sizes, and a baseline
// that finds each word by trying every template with string.find.
#include "bench/bench_report.h"
#include "shell/lua_host.h"

extern "C" {
#include <lua.h>
}

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace
{

// The phrase, CP1251: "взять красное яблоко и грушу".
const char *const Phrase = "\xE2\xE7\xFF\xF2\xFC \xEA\xF0\xE0\xF1\xED\xEE\xE5 \xFF\xE1\xEB\xEE\xEA\xEE \xE8 "
                           "\xE3\xF0\xF3\xF8\xF3";

// Builds the world: the shipped vocabulary padded with generated noun lines
// to `lines` lines in all, a room with `objects` objects whose names use the
// generated words, and among them the red apple and the pear of the phrase.
const char *const SetupLua = R"lua(
local objects, lines = bench_objects, bench_lines
local function letters (n)
  local s = ""
  repeat s = s .. string.char (224 + math.mod (n, 32)) n = math.floor (n / 32) until n == 0
  return "\255\255" .. s
end
local have = table.getn (verbs.lines) + table.getn (nouns.lines) + table.getn (prepositions.lines)
for i = 1, lines - have do nouns:add_line (letters (i) .. " " .. letters (i) .. "\254*") end
nouns:build ()
room = world:create ("room", "")
player:moveto (room)
room.take = function (self, event) end
room:create ("red", "\234\240\224\241\237\238\229 \255\225\235\238\234\238")
room:create ("pear", "\227\240\243\248\224")
for i = 3, objects do room:create ("o" .. i, letters (1 + math.mod (i * 7, lines - have)) .. " " .. letters (i)) end
-- The baseline's look-up: every template of the three classes as a pattern.
bench_patterns = {}
for _, v in ipairs {verbs, nouns, prepositions} do
  for l = 1, table.getn (v.lines) do
    local templates = v.lines [l].templates
    for t = 1, table.getn (templates) do
      local kind, literal = template_parts (templates [t])
      if literal then
        local p = literal
        if kind == 1 then p = "^" .. p .. "$" elseif kind == 2 then p = "^" .. p elseif kind == 3 then p = p .. "$" end
        table.insert (bench_patterns, p)
      end
    end
  end
end
function bench_baseline (text)
  local found, patterns, n = 0, bench_patterns, table.getn (bench_patterns)
  local i, len = 1, string.len (text)
  while i <= len do
    local s, e = string.find (text, "[^ ]+", i)
    if not s then break end
    local word = fold (string.sub (text, s, e))
    for k = 1, n do if string.find (word, patterns [k]) then found = found + 1 end end
    i = e + 1
  end
  return found
end
)lua";

// Calls the global function `name` with the phrase, as the console does.
void callWithPhrase(lua_State *L, const char *name)
{
    lua_getglobal(L, name);    // f
    lua_pushstring(L, Phrase); // f, phrase
    lua_pcall(L, 1, 0, 0);     // nothing, or the error message
    lua_settop(L, 0);
}

// The world scripts lie in bin/ beside the benchmarks' folder; when run
// from elsewhere, the current folder must hold them.
void enterScriptFolder()
{
    const std::filesystem::path bin = std::filesystem::path(executableFolder()) / ".." / "bin";
    std::error_code ignored;
    if (std::filesystem::exists(bin / "startup.lua", ignored))
        std::filesystem::current_path(bin, ignored);
}

std::unique_ptr<LuaHost> makeWorld(int objects, int lines)
{
    enterScriptFolder();
    auto host = std::make_unique<LuaHost>();
    host->setConsoleWrite([](const std::string &, int) {});
    host->RunLua("dofile 'startup.lua' bench_objects = " + std::to_string(objects) +
                 " bench_lines = " + std::to_string(lines));
    host->RunLua(SetupLua);
    return host;
}

// False (and why, on stderr) unless the phrase reaches the room's take.
bool phraseTakes(LuaHost &host)
{
    host.RunLua("taken = 0 room.take = function () taken = taken + 1 end");
    callWithPhrase(host.state(), "parse");
    const bool ok = host.LuaValueText("taken") == "2";
    host.RunLua("room.take = function (self, event) end");
    if (!ok)
        std::fprintf(stderr,
                     "the phrase did not take the apple and the pear: the world scripts are missing or broken\n");
    return ok;
}

void runPhrase(benchmark::State &state, const char *function)
{
    const auto host = makeWorld(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!phraseTakes(*host)) {
        state.SkipWithError("the phrase does not parse");
        return;
    }
    lua_State *L = host->state();
    for (auto _ : state)
        callWithPhrase(L, function);
}

void Parse(benchmark::State &state)
{
    runPhrase(state, "parse");
}
void ScanEveryTemplate(benchmark::State &state)
{
    runPhrase(state, "bench_baseline");
}

BENCHMARK(Parse)->Args({1000, 2000})->Args({10000, 20000})->Unit(benchmark::kMicrosecond);
BENCHMARK(ScanEveryTemplate)->Args({1000, 2000})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv,
                         {{"parse-scale", "Parse/10000/20000", "Parse/1000/2000", 12},
                          {"parse-index", "Parse/1000/2000", "ScanEveryTemplate/1000/2000", 0.2}});
}
