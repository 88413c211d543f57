/*
 * Pins four locale categories to "C" and turns a std::exception thrown during event delivery into
 * a message box.
 */
#include "shell/reporting_application.h"

#include <QMessageBox>

#include <clocale>
#include <exception>
#include <initializer_list>

ReportingApplication::ReportingApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Must follow the QApplication constructor, which applies the desktop's locale and would undo
    // this.
    for (const int category : {LC_NUMERIC, LC_COLLATE, LC_TIME, LC_MESSAGES})
        std::setlocale(category, "C");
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
