// The builder: the main window and its tool windows, started in their order.
#include "shell/locale.h"
#include "shell/main.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>
#include <unistd.h>

namespace {

// An exception that escapes a command is shown in an error box; the program
// goes on.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &error) {
            QMessageBox::critical(nullptr, QStringLiteral("Talemill"), QString::fromLocal8Bit(error.what()));
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    installRussianTranslation(app);
    // The world scripts are found through the current directory; started
    // elsewhere, the program uses the ones beside it.
    if (access("startup.lua", R_OK) != 0 && chdir(executableFolder().c_str()) != 0)
        perror("talemill");
    auto main = TMainWin::create();
    main->show();
    return app.exec();
}
