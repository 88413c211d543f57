#include "shell/builder.h"

#include "shell/console.h"

void Builder::ConsoleWrite(const std::string &text, int kind) const
{
    console->ConsoleWrite(text, kind);
}

void Builder::echoAndRun(const std::string &statement) const
{
    ConsoleWrite(statement, Command);
    host.RunLua(statement);
}
