/*
 * Edits the words of three Lua files in one shared grid, with a tab per file. A tab change reads
 * the file, takes the word lines out of its marked region and loads them into the grid; typing,
 * deleting and dropping there enable Accept. Writing goes the other way: the grid's lines replace
 * the region in a fresh copy of the file, which is saved and then run through the builder.
 * loadedTab_ ties the grid to the file it came from, and a write for another tab is refused. The
 * constructor reads no file, so the first load comes from FormShow or a tab change.
 */
#include "vocabulary/vocabulary.h"

#include "shell/lua50.h"
#include "shell/menu_item.h"
#include "shell/text.h"
#include "vocabulary/region.h"
#include "vocabulary/word_grid_view.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QVBoxLayout>

namespace
{

// Indexed by tab number, so the order must match the captions added in the constructor.
// runVocabulary also relies on the four-character ".lua" ending.
const char *const Files[] = {"verbs.lua", "nouns.lua", "prepositions.lua"};
const int LoadedColumns = 50;

// RegionError::None gives an empty string; both callers test for it before they ask for a text.
QString regionErrorText(RegionError error, const QString &file)
{
    switch (error) {
    case RegionError::Unclosed:
        return QStringLiteral("В файле %1 после строки \"-- vocabulary\" нет строки \"-- /vocabulary\".").arg(file);
    case RegionError::Empty:
        return QStringLiteral("Файл %1 пуст: записать словарь в него нельзя.").arg(file);
    case RegionError::NoRegion:
        return QStringLiteral("В файле %1 нет области \"-- vocabulary\": файл не записан, слова не потеряны.")
            .arg(file);
    case RegionError::None:
        break;
    }
    return {};
}

} // namespace

TVocabularyWin::TVocabularyWin(Builder &builder, QWidget *parent) : QDockWidget(parent), b(builder)
{
    setObjectName(QStringLiteral("VocabularyWin"));
    setWindowTitle(QStringLiteral("Словарь"));

    auto *body = new QWidget(this);
    VocabularyTab = new QTabBar(body);
    VocabularyTab->setObjectName(QStringLiteral("VocabularyTab"));
    VocabularyTab->setAccessibleName(QStringLiteral("Вкладки словаря"));
    // Adding the first tab makes it current, but the change signal is connected further down, so
    // building the window does not start a load.
    for (const QString &caption : {QStringLiteral("Действия"), QStringLiteral("Имена"), QStringLiteral("Предлоги")})
        VocabularyTab->addTab(caption);
    VocabularyTab->setExpanding(false);

    Search = new QLineEdit(QStringLiteral("Search"), body);
    Search->setObjectName(QStringLiteral("Search"));
    Search->setAccessibleName(QStringLiteral("Поиск слова в словаре"));

    Accept = new QPushButton(QStringLiteral("Применить"), body);
    Accept->setObjectName(QStringLiteral("Accept"));
    Accept->setAccessibleName(QStringLiteral("Применить"));
    Accept->setAccessibleDescription(QStringLiteral("Записать словарь в файл и загрузить"));
    Accept->setEnabled(false);

    Vocabulary = new WordGridView(body);

    auto *strip = new QHBoxLayout;
    strip->addWidget(VocabularyTab);
    strip->addStretch();
    strip->addWidget(Search);
    strip->addWidget(Accept);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(strip);
    layout->addWidget(Vocabulary);
    setWidget(body);
    setFocusProxy(Vocabulary);
    setTabOrder(VocabularyTab, Search);
    setTabOrder(Search, Accept);
    setTabOrder(Accept, Vocabulary);
    createPopupMenu();
    createTabKeys();

    errorBox_ = [this](const QString &text) { QMessageBox::critical(this, QStringLiteral("Ошибка"), text); };
    connect(VocabularyTab, &QTabBar::currentChanged, this, [this] {
        // The load's search takes the focus; stepping through the tabs with
        // the arrow keys goes on in the tab bar.
        const bool inTabBar = VocabularyTab->hasFocus();
        VocabularyTabChange();
        if (inTabBar)
            VocabularyTab->setFocus();
    });
    connect(Accept, &QPushButton::clicked, this, &TVocabularyWin::AcceptClick);
    connect(Search, &QLineEdit::textChanged, this, [this] {
        // Tells the user's typing from showKeyWord's setText. Without the test, stepping to a row
        // would start a search, which moves the current cell to column 0 and takes the focus.
        if (!settingSearch_)
            SearchChange();
    });
    connect(Vocabulary, &WordGridView::edited, this, [this] {
        Accept->setEnabled(true);
        unwritten_ = true;
    });
    connect(Vocabulary, &WordGridView::keyWordEntered, this, &TVocabularyWin::showKeyWord);
}

void TVocabularyWin::createPopupMenu()
{
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    PopupMenu->setAccessibleName(QStringLiteral("Меню таблицы слов"));
    N1 = addMenuItem(PopupMenu, "N1", QStringLiteral("Удалить"), QKeySequence(), [this] { N1Click(); });
    PopupMenu->addSeparator()->setObjectName(QStringLiteral("N2"));
    N3 = addMenuItem(PopupMenu, "N3", QStringLiteral("Применить"), QKeySequence(), [this] { N3Click(); });
    Vocabulary->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Vocabulary, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu->popup(Vocabulary->viewport()->mapToGlobal(at)); });
}

void TVocabularyWin::createTabKeys()
{
    // As in a tab widget, from any control of the window, wrapping around.
    const auto addTabKeys = [this](const QList<QKeySequence> &keys, int step) {
        auto *shortcut = new QShortcut(this);
        shortcut->setKeys(keys);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step] { stepTab(step); });
    };
    addTabKeys({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
    // Shift+Tab may arrive as Backtab or as Tab with Shift held, so both forms are bound.
    addTabKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
               -1);
}

void TVocabularyWin::stepTab(int step)
{
    // The tab bar's change runs VocabularyTabChange, as a click on a tab does.
    const int count = VocabularyTab->count();
    // Adding count keeps the left side of % from going negative: from tab 0 with step -1 it is (0
    // - 1 + 3) % 3 = 2, the last tab.
    VocabularyTab->setCurrentIndex((tabIndex() + step + count) % count);
}

void TVocabularyWin::FormShow()
{
    if (shown_)
        return;
    // Set before the load, so a first load that fails is not tried again by a later showing, but
    // by a tab change.
    shown_ = true;
    VocabularyTabChange();
}

std::string TVocabularyWin::DraggedKeyWord() const
{
    return Vocabulary->DraggedKeyWord();
}

int TVocabularyWin::tabIndex() const
{
    return VocabularyTab->currentIndex();
}

QString TVocabularyWin::fileName() const
{
    return QString::fromLatin1(Files[std::max(0, tabIndex())]);
}

void TVocabularyWin::VocabularyTabChange()
{
    // The editor closes while its cell still exists, before the load resets the grid. No typed
    // text is lost by this, since each keystroke has already been stored in the grid.
    Vocabulary->endEditing();
    Accept->setEnabled(false);
    unwritten_ = false;
    // The search box takes the focus after a load: it says which words it searches.
    Search->setAccessibleDescription(
        QStringLiteral("Вкладка «%1»").arg(VocabularyTab->tabText(std::max(0, tabIndex()))));
    Vocabulary->setCurrentDirectly({0, 0});
    const QString file = fileName();
    Lines lines;
    // A failed read leaves the grid and loadedTab_ as they were. The two then disagree with the
    // tab shown, which is how writeVocabulary knows to refuse.
    if (!readFileLines(file, &lines)) {
        errorBox_(QStringLiteral("Не удалось прочитать файл %1.").arg(file));
        return;
    }
    const RegionRead read = readRegion(lines);
    // The grid is loaded before read.error is looked at, so a region error still replaces the old
    // tab's words and marks this tab as loaded. writeRegion reports its own error if such a file
    // is written later.
    Vocabulary->grid().load(read.wordLines, LoadedColumns);
    loadedTab_ = tabIndex();
    // The load resets the model, which clears the current index, so the cell has to be set again.
    Vocabulary->setCurrentDirectly({0, 0});
    if (read.error != RegionError::None) {
        errorBox_(regionErrorText(read.error, file));
        return;
    }
    // The search for the first key word selects row 0 of the fresh grid.
    showKeyWord(fromCp1251(Vocabulary->grid().cell(0, 0)));
    // Called by hand because showKeyWord keeps the text change from searching. With no words
    // loaded the text is empty, and findRow then answers the last row, which is row 0 here.
    showSearchedRow();
}

void TVocabularyWin::AcceptClick()
{
    writeVocabulary();
}

void TVocabularyWin::N1Click()
{
    Vocabulary->deleteCurrentCell();
}

void TVocabularyWin::N3Click()
{
    writeVocabulary();
}

bool TVocabularyWin::writeVocabulary()
{
    const QString file = fileName();
    // After a failed load the grid still holds another tab's words, or none.
    if (loadedTab_ != tabIndex()) {
        errorBox_(QStringLiteral("Слова из файла %1 не загружены: таблица в него не записана.").arg(file));
        return false;
    }
    // Must come before wordLines(), which cuts a row at its first empty cell. If the current cell
    // is the gap in "give  take", closing it up yields "give take"; left open, the line would be
    // just "give".
    Vocabulary->finishCurrentCell();
    const Lines wordLines = Vocabulary->grid().wordLines();
    const QByteArray bracketed = firstBracketWord(wordLines);
    if (!bracketed.isEmpty()) {
        errorBox_(QStringLiteral("Слово «%1» не записано в файл %2: в словах не бывает «[[» и «]]», с ними файл "
                                 "перестал бы читаться. Исправьте слово; файл остался прежним.")
                      .arg(fromCp1251(bracketed), file));
        return false;
    }
    // Read afresh rather than kept from the load, so changes made meanwhile to the file outside
    // the word region survive the write.
    Lines lines;
    if (!readFileLines(file, &lines)) {
        errorBox_(QStringLiteral("Не удалось прочитать файл %1.").arg(file));
        return false;
    }
    const RegionWrite write = writeRegion(lines, wordLines);
    if (write.error != RegionError::None) {
        errorBox_(regionErrorText(write.error, file));
        return false;
    }
    if (!writeFileLines(file, write.lines)) {
        errorBox_(QStringLiteral("Не удалось записать файл %1.").arg(file));
        return false;
    }
    // Cleared only once the file is written; the failures above leave the edits marked as
    // unwritten. Accept stays enabled, so the file can be written and run again.
    unwritten_ = false;
    runVocabulary(file);
    return true;
}

void TVocabularyWin::runVocabulary(const QString &file)
{
    // The file runs first, so that the check sees the words just written. Cutting four characters
    // turns "nouns.lua" into "nouns", and the second command is nouns:check().
    const std::string name = file.toStdString();
    b.echoAndRun("dofile " + luaQuoted(name, '\''));
    // The file's own test for conflicting words, reported in red.
    b.echoAndRun(name.substr(0, name.size() - 4) + ":check()");
}

void TVocabularyWin::SearchChange()
{
    // A gap left in the current row closes before the selection moves away.
    Vocabulary->finishCurrentCell();
    // The row is looked up after the gap is closed, because closing an empty key word removes its
    // row and shifts the numbers of those below.
    showSearchedRow();
}

void TVocabularyWin::showSearchedRow()
{
    const int row = Vocabulary->grid().findRow(Search->text());
    // Without a match the current cell stays where it is, which is common while a word is half
    // typed.
    if (row < 0)
        return;
    Vocabulary->showFoundRow(row);
    // Focus goes back to the box so that typing can go on, and nothing stays selected, or the next
    // letter would replace the text.
    Search->setFocus();
    Search->deselect();
}

void TVocabularyWin::showKeyWord(const QString &word)
{
    // setText emits textChanged before it returns, so the flag needs to cover just this one call.
    settingSearch_ = true;
    Search->setText(word);
    settingSearch_ = false;
}
