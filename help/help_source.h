// The Lua chunk that defines HELP, the fourteen help topics, as CP1251 bytes.
#pragma once

#include <QByteArray>

// "HELP = {", fourteen long-bracket strings, "}": the text of HelpKeeper.
QByteArray helpKeeperText();
