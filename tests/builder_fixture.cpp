/*
 * Gives a test a running main window in a temporary folder of its own, and ways to drive and read
 * it. Setup fills the folder, lets the test change it, makes it the current directory and then
 * creates the window; teardown goes back the other way. Input goes through the console's edit line
 * or straight to the Lua host, and results come back as console lines, as Lua values or as the
 * focus a key press leaves.
 */
#include "tests/builder_fixture.h"

#include "objects/items_tree.h"
#include "shell/console.h"
#include "shell/main.h"
#include "shell/text.h"
#include "tests/test_app.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>


namespace {

// Finds the kind by building the style of each from Command to Phrase and comparing; if two kinds
// looked the same, the lower one would be returned.
int kindOf(const ConsoleStyle &style)
{
    for (int kind = Command; kind <= Phrase; ++kind) {
        ConsoleStyle ofKind;
        consoleStyle(kind, &ofKind);
        if (ofKind == style)
            return kind;
    }
    return -1;
}

} // namespace

QString treeShape(const QTreeWidgetItem *node)
{
    if (!node)
        return QStringLiteral("-");
    // A node "world" with image 0 and two leaves gives "world:0[a:1 b:2]"; a leaf gets no
    // brackets.
    QString text = node->text(0) + QLatin1Char(':') + QString::number(nodeImage(node));
    if (node->childCount()) {
        QStringList children;
        for (int i = 0; i < node->childCount(); ++i)
            children << treeShape(node->child(i));
        text += QLatin1Char('[') + children.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    return text;
}

void BuilderFixture::SetUp()
{
    testApplication<QApplication>();
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    const QDir scripts(QStringLiteral(TALEMILL_BIN_DIR));
    for (const QString &name : scripts.entryList({QStringLiteral("*.lua")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(scripts.filePath(name), dir_->filePath(name))) << name.toStdString();
    // Runs after the copying, so a test can replace or remove a script before the window is
    // created.
    prepareFolder(dir_->path());
    oldDir_ = QDir::currentPath();
    QDir::setCurrent(dir_->path());

    main_ = TMainWin::create();
    main_->builder().host.setProgramFolder(dir_->path().toStdString() + "/");
    // An error box would wait for a click that never comes: it fails the test instead.
    main_->showError = [](const QString &text) { ADD_FAILURE() << "error box: " << text.toStdString(); };
    main_->show();
    main_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
}

void BuilderFixture::TearDown()
{
    // The window goes first, while its folder still exists. The current directory belongs to the
    // whole process, so it is put back before the folder is deleted.
    main_.reset();
    QDir::setCurrent(oldDir_);
    dir_.reset();
}

Builder &BuilderFixture::b()
{
    return main_->builder();
}

TMainWin &BuilderFixture::mainWin()
{
    return *main_;
}

QString BuilderFixture::folder() const
{
    return dir_->path();
}

QString BuilderFixture::inFolder(const QString &name) const
{
    return dir_->filePath(name);
}

std::vector<ConsoleLine> BuilderFixture::consoleLines() const
{
    std::vector<ConsoleLine> lines;
    const TConsoleOutput *output = main_->builder().console->Output;
    for (int line = 0; line < output->lineCount(); ++line)
        lines.push_back({output->lineText(line), kindOf(output->lineStyle(line))});
    return lines;
}

void BuilderFixture::markConsole()
{
    mark_ = int(consoleLines().size());
}

std::vector<ConsoleLine> BuilderFixture::consoleLinesSinceMark() const
{
    std::vector<ConsoleLine> lines = consoleLines();
    // The mark is a line count. If the console now holds fewer lines than that, say 4 against a
    // mark of 10, the limit makes the result empty instead of erasing past the end.
    lines.erase(lines.begin(), lines.begin() + std::min<size_t>(size_t(mark_), lines.size()));
    return lines;
}

std::vector<QString> BuilderFixture::commandsSinceMark() const
{
    std::vector<QString> commands;
    for (const ConsoleLine &line : consoleLinesSinceMark())
        if (line.kind == Command)
            commands.push_back(line.text);
    return commands;
}

void BuilderFixture::typeInConsole(const QString &line, bool parse)
{
    QComboBox *input = main_->builder().console->Input;
    input->lineEdit()->setFocus();
    input->setEditText(line);
    QTest::keyClick(input, Qt::Key_Return, parse ? Qt::ControlModifier : Qt::NoModifier);
}

void BuilderFixture::lua(const QString &chunk)
{
    main_->builder().RunLua(toCp1251(chunk));
}

QString BuilderFixture::luaText(const QString &expression)
{
    return fromCp1251(main_->builder().host.LuaValueText(toCp1251(expression)));
}

void BuilderFixture::expectTabWalk(QWidget *first, const std::vector<QWidget *> &controls)
{
    // The focus chain is a ring that also holds widgets Tab skips, such as hidden ones, so the
    // search goes back until it meets one that Tab would stop at.
    QWidget *before = first->previousInFocusChain();
    while (!(before->focusPolicy() & Qt::TabFocus) || !before->isVisible())
        before = before->previousInFocusChain();
    std::vector<QWidget *> forward = {before, first};
    forward.insert(forward.end(), controls.begin(), controls.end());
    before->setFocus();
    for (size_t i = 1; i < forward.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), forward[i]) << forward[i]->objectName().toStdString();
    }
    // The decrement comes before the body: with four entries i is 2 and then 1, so the walk back
    // starts from the last control and ends at `first`.
    for (size_t i = forward.size() - 1; i-- > 1;) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), forward[i]) << forward[i]->objectName().toStdString();
    }
}
