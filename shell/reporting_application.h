// The application object of the builder and of the player: an exception
// that escapes the handling of an event is shown in an error box, and the
// program goes on.
#pragma once

#include <QApplication>

class ReportingApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};
