#include "shell/builder.h"

#include "shell/console.h"

void Builder::ConsoleWrite(const std::string &text, int kind) const
{
    console->ConsoleWrite(text, kind);
}

void Builder::echoAndRun(const std::string &statement)
{
    modified = true;
    ConsoleWrite(statement, Command);
    host.RunLua(statement);
}
