/*
 * Builds a menu's action, which the menu owns, and ties its trigger to the caller's handler.
 */
#include "shell/menu_item.h"

#include <QAction>
#include <QMenu>

QAction *addMenuItem(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut,
                     std::function<void()> handler)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    item->setShortcut(shortcut);
    // With the menu as context, the connection ends when the menu is destroyed.
    QObject::connect(item, &QAction::triggered, menu, [handler = std::move(handler)] { handler(); });
    return item;
}
