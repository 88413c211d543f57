// What every window of the builder shares: the Lua host and the other
// windows, created once at start in the fixed order and living to the end.
#pragma once

#include "shell/lua_host.h"

#include <string>

class QString;
class TMainWin;
class TConsoleWin;
class TErrorsWin;
class TPropertiesWin;
class TItemsWin;
class TVocabularyWin;
class TAboutWin;
class THelpWin;

struct Builder {
    LuaHost &host;
    TMainWin *main = nullptr;
    TConsoleWin *console = nullptr;
    TErrorsWin *errors = nullptr;
    TPropertiesWin *properties = nullptr;
    TItemsWin *items = nullptr;
    TVocabularyWin *vocabulary = nullptr;
    TAboutWin *about = nullptr;
    THelpWin *help = nullptr;

    // Texts are CP1251 bytes, as Lua holds them.
    void ConsoleWrite(const std::string &text, int kind) const;
    // Text the author typed, in CP1251; a character the code page cannot
    // hold becomes "?", and the console says so in red.
    std::string authorText(const QString &text) const;
    // Echo a statement in the kind Command, then run it: how every window
    // changes the world on the author's behalf. It marks the project
    // modified, unless the statement only writes back what the project
    // already holds (changesProject false).
    void echoAndRun(const std::string &statement, bool changesProject = true);
    bool RunLua(const std::string &chunk) const { return host.RunLua(chunk); }

    // Whether a statement has been run on the author's behalf since the last
    // New, Open or Save: Exit then asks whether to save.
    bool modified = false;
    void markModified() { modified = true; }
};
