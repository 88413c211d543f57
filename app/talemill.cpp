// The builder: the main window and its tool windows, started in their order.
#include "shell/locale.h"
#include "shell/main.h"
#include "shell/reporting_application.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    ReportingApplication app(argc, argv);
    installRussianTranslation(app);
    // The world scripts are found through the current directory; started
    // elsewhere, the program uses the ones beside it.
    if (access("startup.lua", R_OK) != 0 && chdir(executableFolder().c_str()) != 0)
        perror("talemill");
    auto main = TMainWin::create();
    main->show();
    return app.exec();
}
