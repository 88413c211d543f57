// Starts the whole builder offscreen, as the program does, in a temporary
// program folder that holds copies of the built world scripts.
#pragma once

#include "shell/builder.h"
#include "shell/main.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// One line of the console, read back from its text and style.
struct ConsoleLine {
    QString text;
    int kind; // ConsoleKind, or -1 when the style matches none
};

inline bool operator==(const ConsoleLine &a, const ConsoleLine &b)
{
    return a.text == b.text && a.kind == b.kind;
}

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

inline void PrintTo(const ConsoleLine &line, std::ostream *out)
{
    *out << line.kind << ":\"" << line.text.toStdString() << "\"";
}

class QTreeWidgetItem;

// A tree as text: "caption:image" per node, children in brackets.
QString treeShape(const QTreeWidgetItem *node);

class BuilderFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Builder &b();
    TMainWin &mainWin();
    // The program folder (also the current directory at start).
    QString folder() const;
    // Path of a file in the program folder.
    QString inFolder(const QString &name) const;

    // Every console line so far, and those written after the mark.
    std::vector<ConsoleLine> consoleLines() const;
    void markConsole();
    std::vector<ConsoleLine> consoleLinesSinceMark() const;
    // The texts of the Command lines written after the mark.
    std::vector<QString> commandsSinceMark() const;

    // Types a line into the console input and presses Enter (Ctrl+Enter
    // with parse = true).
    void typeInConsole(const QString &line, bool parse = false);

    // Runs Lua (CP1251 from UTF-8) and reads a value back as UTF-8 text.
    void lua(const QString &chunk);
    QString luaText(const QString &expression);

    // Tab from the first control focuses each of the others in turn, and
    // Shift+Tab walks them back to the second. The first is the nearest
    // control before `first` that Tab can reach.
    void expectTabWalk(QWidget *first, const std::vector<QWidget *> &controls);

    // Hook for a test that must prepare the folder before the builder starts.
    virtual void prepareFolder(const QString &) {}

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TMainWin> main_;
    int mark_ = 0;
    QString oldDir_;
};
