// talemill-player: plays a compiled game in a window, or a walkthrough of it
// on standard output with --transcript FILE GAME; --help prints the usage.
#include "player/player_win.h"
#include "player/transcript.h"
#include "shell/locale.h"
#include "shell/reporting_application.h"

#include <cstring>
#include <iostream>

int main(int argc, char *argv[])
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << usageText();
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--transcript") == 0)
        return runTranscript(argv[2], argv[3]);
    ReportingApplication app(argc, argv);
    installRussianTranslation(app);
    TPlayerWin window;
    window.show();
    if (argc > 1)
        window.openGame(QString::fromLocal8Bit(argv[1]));
    return app.exec();
}
