#include "shell/reporting_application.h"

#include <QMessageBox>

#include <exception>

bool ReportingApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        QMessageBox::critical(nullptr, QStringLiteral("Talemill"), QString::fromLocal8Bit(error.what()));
    }
    return false;
}
