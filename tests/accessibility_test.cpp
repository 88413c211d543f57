#include "tests/builder_fixture.h"

#include "errors/errors.h"
#include "help/about.h"
#include "help/help.h"
#include "objects/items_tree.h"
#include "properties/properties.h"
#include "vocabulary/vocabulary.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextEdit>
#include <QTreeWidget>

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

// The texts a control shows as its own caption, each paired with what a
// screen reader says for that part: a button's text, a tab's caption, a
// menu item's text, the header of a one-column list.
QList<QPair<QString, QString>> captionsAndNames(QWidget *w)
{
    QList<QPair<QString, QString>> pairs;
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
    if (!face)
        return pairs;
    const auto plain = [](QString text) { return text.remove(QLatin1Char('&')); };
    if (auto *button = qobject_cast<QAbstractButton *>(w); button && !button->text().isEmpty())
        pairs.append({plain(button->text()), face->text(QAccessible::Name)});
    if (auto *tabs = qobject_cast<QTabBar *>(w))
        for (int i = 0; i < tabs->count(); ++i)
            pairs.append({plain(tabs->tabText(i)), face->child(i)->text(QAccessible::Name)});
    if (auto *menu = qobject_cast<QMenu *>(w))
        for (int i = 0; i < menu->actions().size(); ++i)
            if (!menu->actions()[i]->isSeparator())
                pairs.append({plain(menu->actions()[i]->text()), face->child(i)->text(QAccessible::Name)});
    if (auto *list = qobject_cast<QTreeView *>(w); list && !list->isHeaderHidden() && list->model()->columnCount() == 1)
        pairs.append({list->model()->headerData(0, Qt::Horizontal).toString(), face->text(QAccessible::Name)});
    return pairs;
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

TEST_F(AccessibilityTest, ANameInTheVocabularyAndParseErrorWindowsBeginsWithTheVisibleCaption)
{
    QStringList wrong;
    int captions = 0;
    for (QWidget *window : {static_cast<QWidget *>(b().vocabulary), static_cast<QWidget *>(b().errors)})
        for (QWidget *w : window->findChildren<QWidget *>())
            for (const auto &[caption, name] : captionsAndNames(w)) {
                ++captions;
                if (!name.startsWith(caption))
                    wrong << QStringLiteral("%1: '%2' is said as '%3'").arg(w->objectName(), caption, name);
            }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(captions, 9) << "Accept, three tabs, four menu items, a list header";
    // What a control does beyond its caption is its description.
    EXPECT_TRUE(b().vocabulary->Accept->accessibleDescription().contains(QStringLiteral("файл")));
    EXPECT_FALSE(b().errors->Errors->accessibleDescription().isEmpty());
}

// What changes on the screen is said too: which function the method editor
// holds, which tab the search box searches, what the caption editor edits.
TEST_F(AccessibilityTest, NamesFollowWhatTheControlsShow)
{
    lua(QStringLiteral("world:create ('lamp', 'лампа'); lamp.ide_data = {look = 'print (1)'}; update_items ()"));
    b().items->Items->setCurrentItem(b().items->FindObjectNode(b().items->root(), "lamp"));
    b().properties->SelectProperty("look");
    EXPECT_EQ(b().properties->Begin->accessibleName(), QStringLiteral("Заголовок функции: function lamp:look (event)"));
    EXPECT_EQ(b().properties->End->accessibleName(), QStringLiteral("Конец функции: end"));
    EXPECT_EQ(b().properties->Method->accessibleDescription(), QStringLiteral("function lamp:look (event)"));

    b().vocabulary->VocabularyTab->setCurrentIndex(1);
    EXPECT_EQ(b().vocabulary->Search->accessibleDescription(), QStringLiteral("Вкладка «Имена»"));

    b().items->Items->setFocus();
    b().items->ItemsKeyDown(Qt::Key_Insert); // a new object, its caption open for editing
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("Идентификатор объекта"));
}

} // namespace

// The help and about windows as a screen reader meets them ----------------------------------------------------

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QTest>

namespace
{

class HelpAccessibilityTest : public BuilderFixture
{
protected:
    static bool becomesActive(QWidget *window)
    {
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
    }
};

// Each opens from the help menu as a window or dialog of its own, named by its caption, and blocks nothing.
TEST_F(HelpAccessibilityTest, HelpAndAboutAreAnnouncedAsWindows)
{
    struct Case {
        const char *action;
        QWidget *window;
        QString caption;
    };
    const Case cases[] = {
        {"N17", b().help, QStringLiteral("Справка")},
        {"N14", b().about, QStringLiteral("О программе")},
    };
    for (const Case &c : cases) {
        QAction *open = mainWin().findChild<QAction *>(QLatin1String(c.action));
        ASSERT_NE(open, nullptr) << c.action;
        open->trigger();
        ASSERT_TRUE(becomesActive(c.window)) << c.action;
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(c.window);
        ASSERT_NE(window, nullptr) << c.action;
        EXPECT_TRUE(window->role() == QAccessible::Window || window->role() == QAccessible::Dialog)
            << c.action << " role " << window->role();
        EXPECT_EQ(window->text(QAccessible::Name), c.caption) << c.action;
        EXPECT_FALSE(c.window->isModal()) << c.action;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.action;
        QTest::keyClick(c.window, Qt::Key_Escape);
        EXPECT_FALSE(c.window->isVisible()) << c.action;
        EXPECT_TRUE(mainWin().isVisible()) << c.action;
    }
}

// The topic read out as the list's focused item is the one selected and shown: none at first opening.
TEST_F(HelpAccessibilityTest, TheFocusedTopicIsTheOneShown)
{
    QTest::keyClick(&mainWin(), Qt::Key_F1);
    ASSERT_TRUE(becomesActive(b().help));
    QListWidget *topics = b().help->Topics;
    ASSERT_TRUE(topics->hasFocus());
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(topics);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->focusChild(), nullptr);
    EXPECT_TRUE(b().help->Help->toPlainText().isEmpty());

    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Return}) {
        QTest::keyClick(topics, key);
        QAccessibleInterface *item = list->focusChild();
        ASSERT_NE(item, nullptr) << key;
        EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("Общие сведения")) << key;
        EXPECT_TRUE(item->state().selected) << key;
        EXPECT_TRUE(b().help->Help->toPlainText().startsWith(QStringLiteral("Общие сведения"))) << key;
    }
}

} // namespace
