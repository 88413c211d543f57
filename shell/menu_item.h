// Menu items as every window of the builder makes them: a name, a caption,
// a shortcut (or none) and the handler the item calls.
#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>

class QAction;
class QMenu;

QAction *addMenuItem(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut,
                     std::function<void()> handler);
