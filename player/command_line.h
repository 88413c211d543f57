// talemill-player's command line: what it asks for, read without a window,
// and the usage text.
#pragma once

#include <QString>

#include <string>
#include <vector>

struct CommandLine {
    enum Mode { Window, Transcript, Help, Wrong };
    Mode mode = Window;
    std::string walkthrough; // Transcript: the walkthrough's path
    std::string game;        // the game's path; in Window mode empty for none
    QString problem;         // Wrong: what is wrong, one line
};

// Reads the arguments that follow the program's name: [GAME],
// --transcript WALKTHROUGH GAME, or --help (-h) alone. An argument starting
// with "-" is an option; after "--" every argument is a file, so a file name
// that starts with "-" is written there. Anything else is Wrong.
CommandLine parseCommandLine(const std::vector<std::string> &arguments);

// What `talemill-player --help` prints, UTF-8.
std::string usageText();
