/*
 * Carries typed text and Lua statements from the builder's windows to its console and Lua host;
 * `console` must be set before anything is written.
 */
#include "shell/builder.h"

#include "shell/console.h"
#include "shell/text.h"

void Builder::ConsoleWrite(const std::string &text, int kind) const
{
    console->ConsoleWrite(text, kind);
}

std::string Builder::authorText(const QString &text) const
{
    bool lossy = false;
    std::string bytes = toCp1251(text, &lossy);
    if (lossy)
        ConsoleWrite(toCp1251(QStringLiteral("В тексте есть знаки, которых нет в кодировке Windows-1251; они заменены "
                                             "знаком «?».")),
                     Error);
    return bytes;
}

void Builder::echoAndRun(const std::string &statement, bool changesProject)
{
    modified = modified || changesProject;
    // Echoed before it runs, so that what the statement prints follows it in the log.
    ConsoleWrite(statement, Command);
    host.RunLua(statement);
}
