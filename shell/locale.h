// The platform's own texts (dialog buttons, standard menus) in Russian.
#pragma once

class QCoreApplication;

void installRussianTranslation(QCoreApplication &app);
