// talemill-player: plays a compiled game in a window, or a walkthrough of it
// on standard output with --transcript FILE GAME; --help prints the usage.
#include "player/command_line.h"
#include "player/player_win.h"
#include "player/transcript.h"
#include "shell/locale.h"
#include "shell/reporting_application.h"

#include <QFile>

#include <iostream>

int main(int argc, char *argv[])
{
    const CommandLine command = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (command.mode) {
    case CommandLine::Help:
        std::cout << usageText();
        return 0;
    case CommandLine::Wrong:
        std::cerr << command.problem.toUtf8().toStdString() << '\n' << usageText();
        return 2;
    case CommandLine::Transcript:
        return runTranscript(command.walkthrough, command.game, std::cout, std::cerr);
    case CommandLine::Window:
        break;
    }
    // The arguments are read already: Qt sees only the program's name, so
    // that it takes no game's name for one of its own options.
    int applicationArgc = 1;
    ReportingApplication app(applicationArgc, argv);
    installRussianTranslation(app);
    TPlayerWin window;
    window.show();
    if (!command.game.empty())
        window.openGame(QFile::decodeName(QByteArray::fromStdString(command.game)));
    return app.exec();
}
