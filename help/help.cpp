#include "help/help.h"

#include "help/about.h"
#include "help/markup.h"
#include "shell/hot_track.h"
#include "shell/text.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTextBlock>
#include <QTextEdit>

namespace {

// The tooltip yellow of the list and the viewer.
const QColor infoBackground(255, 255, 225);

QFont helpFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(13);
    return font;
}

// Background and font of the list and the viewer; the selection keeps its
// colour when the list loses the focus.
void styleAsHelp(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, infoBackground);
    p.setColor(QPalette::Text, Qt::black);
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        p.setColor(QPalette::Inactive, role, p.color(QPalette::Active, role));
    w->setPalette(p);
    w->setFont(helpFont());
}

// The topic viewer; what it copies loses the paragraphs' tabs.
class HelpView : public QTextEdit
{
protected:
    QMimeData *createMimeDataFromSelection() const override
    {
        QMimeData *data = QTextEdit::createMimeDataFromSelection();
        const QTextCursor selection = textCursor();
        const QTextBlock first = document()->findBlock(selection.selectionStart());
        data->setText(withoutParagraphTabs(data->text(), selection.selectionStart() == first.position()));
        return data;
    }
};

} // namespace

QString withoutParagraphTabs(const QString &copied, bool fromLineStart)
{
    QStringList lines = copied.split(QLatin1Char('\n'));
    for (qsizetype i = fromLineStart ? 0 : 1; i < lines.size(); ++i)
        if (lines[i].startsWith(QLatin1Char('\t')))
            lines[i].remove(0, 1);
    return lines.join(QLatin1Char('\n'));
}

QStringList THelpWin::topicCaptions()
{
    return {
        QStringLiteral("Общие сведения"),
        QStringLiteral("Урок 1 - Создаем комнату"),
        QStringLiteral("Урок 2 - Создаем вещи"),
        QStringLiteral("Урок 3 - Работа с данными"),
        QStringLiteral("Урок 4 - Работаем со словарем"),
        QStringLiteral("Урок 5 - Испытываем парсер"),
        QStringLiteral("Урок 6 - Учимся ходить"),
        QStringLiteral("Урок 7 - Отлавливаем (рыбу?)"),
        QStringLiteral("Урок 8 - Ожидается глагол"),
        QStringLiteral("Методы и поля объекта"),
        QStringLiteral("Обработка действий"),
        QStringLiteral("Глобальные функции"),
        QStringLiteral("Компиляция"),
        QStringLiteral("Последние слова"),
    };
}

THelpWin::THelpWin(Builder &builder, QWidget *parent) : QDialog(parent, Qt::Window), b(builder)
{
    setObjectName(QStringLiteral("HelpWin"));
    setWindowTitle(QStringLiteral("Справка"));
    resize(696, 480);
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    Topics = new QListWidget;
    Topics->setObjectName(QStringLiteral("Topics"));
    Topics->setAccessibleName(QStringLiteral("Разделы справки"));
    Topics->addItems(topicCaptions());
    Topics->setSelectionMode(QAbstractItemView::SingleSelection);
    Topics->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Nothing is current until a topic is picked. A view that gains the focus with no current item makes its first
    // item current, unselected, and a screen reader reads that item as if it were shown; an explicitly set empty
    // current index keeps the view from doing so. The first arrow key then picks the first topic.
    Topics->setCurrentIndex(QModelIndex());
    enableHotTracking(Topics);
    styleAsHelp(Topics);

    Help = new HelpView;
    Help->setObjectName(QStringLiteral("Help"));
    Help->setAccessibleName(QStringLiteral("Текст раздела справки"));
    Help->setReadOnly(true);
    Help->setTabStopDistance(Help->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 6); // a paragraph's indent
    Help->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Help->setLineWrapMode(QTextEdit::WidgetWidth);
    Help->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Help->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    styleAsHelp(Help);
    Help->document()->setDefaultFont(helpFont());

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setHandleWidth(3);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(Topics);
    splitter->addWidget(Help);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({250, 696 - 250 - 3});
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(Topics, &QListWidget::itemSelectionChanged, this, &THelpWin::TopicsSelectionChanged);
    connect(Topics, &QListWidget::itemActivated, this, &THelpWin::TopicsItemActivated);
}

void THelpWin::TopicsSelectionChanged()
{
    const QList<QListWidgetItem *> selected = Topics->selectedItems();
    if (!selected.isEmpty())
        TopicsSelectItem(Topics->row(selected.first()));
}

// Enter (or a double click) on an item selects it, as a click or Space does, and so shows its topic.
void THelpWin::TopicsItemActivated(QListWidgetItem *item)
{
    Topics->setCurrentItem(item);
}

void THelpWin::TopicsSelectItem(int p)
{
    const std::string topic = b.host.LuaValueText("HELP [" + std::to_string(p + 1) + "]");
    Help->setUpdatesEnabled(false);
    Help->document()->setPlainText(fromCp1251(topic));
    RenderHelpMarkup(*Help->document());
    Help->moveCursor(QTextCursor::Start);
    Help->setUpdatesEnabled(true);
}

void THelpWin::showEvent(QShowEvent *event)
{
    if (!centred_) {
        centred_ = true;
        if (const QScreen *s = screen())
            move(centredOrigin(s->geometry().size(), frameGeometry().size()) + s->geometry().topLeft());
    }
    QDialog::showEvent(event);
}
