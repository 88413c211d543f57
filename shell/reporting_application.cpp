#include "shell/reporting_application.h"

#include <QMessageBox>

#include <clocale>
#include <exception>

ReportingApplication::ReportingApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_COLLATE, "C");
}

bool ReportingApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        QMessageBox::critical(nullptr, QStringLiteral("Talemill"), QString::fromLocal8Bit(error.what()));
    }
    return false;
}
