// talemill-player: plays a compiled game in a window, or a walkthrough of it
// on standard output with --transcript FILE GAME.
#include "player/player_win.h"
#include "player/transcript.h"
#include "shell/locale.h"
#include "shell/reporting_application.h"

#include <cstring>

int main(int argc, char *argv[])
{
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
