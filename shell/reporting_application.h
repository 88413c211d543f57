// The application object of the builder and of the player: an exception
// that escapes the handling of an event is shown in an error box, and the
// program goes on.
#pragma once

#include <QApplication>

class ReportingApplication : public QApplication
{
public:
    // Qt hands the desktop's locale to the C library, and Lua writes and
    // reads numbers, compares strings, writes dates and words system errors
    // through it: in a Russian desktop 1.5 would print as "1,5", tonumber
    // ("2.5") would fail, a saved number would not read back, and os.date
    // would hand the CP1251 world UTF-8 text. Those parts stay those of the
    // C locale, as in the compiled game on any machine; the character
    // classes stay the desktop's, for the keyboard's sake.
    ReportingApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
