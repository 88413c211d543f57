// The application object of the builder and of the player: an exception
// that escapes the handling of an event is shown in an error box, and the
// program goes on.
#pragma once

#include <QApplication>

class ReportingApplication : public QApplication
{
public:
    // Qt hands the desktop's locale to the C library, and Lua writes and
    // reads numbers and compares strings through it: in a Russian desktop
    // 1.5 would print as "1,5", tonumber ("2.5") would fail and a saved
    // number would not read back. Numbers and the order of strings stay
    // those of the C locale.
    ReportingApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
