// A Lua host with the world library loaded (startup.lua from the current
// directory), its console lines captured, and a few helpers in Lua:
// uids (o) lists o's items by uid, holders (o) the uids of o's holders.
#pragma once

#include "shell/lua_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct WorldLine {
    std::string text;
    int kind;
};

inline void startWorld(LuaHost &host, std::vector<WorldLine> &lines)
{
    host.setConsoleWrite([&lines](const std::string &text, int kind) { lines.push_back({text, kind}); });
    host.RunLua("dofile 'startup.lua'");
    host.RunLua("function uids (o)\n"
                "  local t = {}\n"
                "  for i = 1, o:count () do t [i] = o.items [i].uid end\n"
                "  return table.concat (t, ',')\n"
                "end\n"
                "function holders (o)\n"
                "  local t = {}\n"
                "  for h in pairs (o.parents or {}) do table.insert (t, h.uid) end\n"
                "  table.sort (t)\n"
                "  return table.concat (t, ',')\n"
                "end");
}

inline std::vector<std::string> linesOfKind(const std::vector<WorldLine> &lines, int kind)
{
    std::vector<std::string> texts;
    for (const WorldLine &line : lines)
        if (line.kind == kind)
            texts.push_back(line.text);
    return texts;
}

class WorldFixture : public ::testing::Test
{
protected:
    WorldFixture() { startWorld(host, lines); }

    std::string text(const std::string &expression) { return host.LuaValueText(expression); }
    std::vector<std::string> errors() const { return linesOfKind(lines, Error); }

    std::vector<WorldLine> lines; // before host, which writes into it until it closes
    LuaHost host;
};
