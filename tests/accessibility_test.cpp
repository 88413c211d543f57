#include "tests/builder_fixture.h"

#include "help/about.h"
#include "help/help.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QRegularExpression>
#include <QTextEdit>

namespace {

// The controls an author reaches with the keyboard or a screen reader.
bool isControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractItemView *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QTabBar *>(w);
}

// Parts that Qt builds inside a control (a combo box's line, a dock's title
// buttons, a view's corner button, a tab bar's scroll buttons) take their
// name from the control.
bool isInnerPart(const QWidget *w)
{
    for (const QObject *p = w->parent(); p; p = p->parent())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractItemView *>(p) ||
            qobject_cast<const QTabBar *>(p))
            return true;
    const QString name = w->objectName();
    return name.startsWith(QLatin1String("qt_")) || w->inherits("QDockWidgetTitleButton") ||
           w->inherits("QToolBarExtension") || w->inherits("QTabBar") || w->inherits("QMenu");
}

class AccessibilityTest : public BuilderFixture {};

TEST_F(AccessibilityTest, EveryControlHasItsNameAndARussianAccessibleName)
{
    QList<QWidget *> windows{&mainWin(), b().help, b().about};
    QStringList missing;
    for (QWidget *window : windows)
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (!isControl(w) || isInnerPart(w) || w->objectName() == QLatin1String("HelpKeeper"))
                continue;
            const bool russian = w->accessibleName().contains(QRegularExpression(QStringLiteral("[А-Яа-яЁё]")));
            if (w->objectName().isEmpty() || !russian)
                missing << QStringLiteral("%1 '%2' '%3'")
                               .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                    w->accessibleName());
        }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}

} // namespace
