/*
 * Puts Qt's own texts into Russian when their catalogue loads.
 */
#include "shell/locale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

void installRussianTranslation(QCoreApplication &app)
{
    // Owned by the application, since installTranslator does not take ownership.
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
    else
        delete translator;
}
