// The main window: the menu, the dock area with the five tool windows, the
// hidden help source, and the start-up order of the whole builder.
#pragma once

#include "shell/builder.h"
#include "shell/text.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QKeyEvent;
class QMenu;
class QDockWidget;
class QPlainTextEdit;

// The window's title; a project's path follows it after " - ".
extern const char *const BuilderTitle;

class TMainWin : public QMainWindow {
    Q_OBJECT
public:
    // Creates the main window (and with it the Lua host), then the console,
    // parse errors, properties, object tree, vocabulary, about and help
    // windows in that order, running each tool window's show handler as it
    // is created.
    static std::unique_ptr<TMainWin> create();
    ~TMainWin() override;

    Builder &builder() { return b; }
    QPlainTextEdit *HelpKeeper;

    void N13Click(); // New
    void N1Click();  // Open
    bool N4Click();  // Save; false when cancelled or failed
    bool N8Click();  // Save As; false when cancelled or failed
    void N7Click();  // Compile
    void N5Click();  // Exit
    void N10Click(int tag);
    void N17Click(); // Help
    void N14Click(); // About
    void FormKeyPress(int key);
    QAction *viewAction(int tag) const;
    // F6 and Shift+F6: the keyboard focus to the next or previous tool window.
    void focusToolWindow(int step);
    // The focus to the first visible tool window after the one at `at` in the F6 order.
    void focusToolWindowAfter(int at, int step);

    // The project operations. Paths are the file system's bytes.
    bool SaveProject(const std::string &target);
    // NotCompiled when the file could not be read or its text is not Lua:
    // then none of it ran and the world is as it was. Stopped when its text
    // raised an error on the way: the world holds what it made till then.
    LuaHost::Loaded LoadProject(const std::string &path);
    void CopySubtree();
    void PasteSubtree();
    void CompileProject(const std::string &path);
    // The project's path and the names its messages give its files, without the title.
    void useProjectPath(const std::string &path);
    void setProjectPath(const std::string &path);

    // The modal dialogs, replaceable so that a test can answer them: a
    // chosen path ("" when cancelled), an error box, the questions before
    // unsaved work is closed (Save, Discard or Cancel) and before the
    // builder closes with vocabulary edits not written (Apply, Discard or
    // Cancel), and whether a paste may replace the objects that hold these
    // names.
    std::function<QString()> chooseOpenFile, chooseSaveFile;
    std::function<void(const QString &text)> showError;
    std::function<int()> askToSave, askToApplyVocabulary;
    std::function<bool(const QString &names)> confirmReplace;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TMainWin();
    void createToolWindows();
    void createMenu();
    void FormShow();
    void dockToolWindows();
    QDockWidget *toolWindow(int tag) const;
    // The five tool windows in the order they are docked.
    QList<QDockWidget *> dockedWindows() const;
    void showToolWindow(int tag);
    void createFileMenu(QMenu *file);
    void createDialogs();
    QString dialogFolder() const;
    bool endsInPlace(QObject *watched) const;
    void reactivateAfterDialog(QObject *watched);
    bool mayDiscardWork();
    bool mayDiscardVocabularyEdits();
    QPointer<QWidget> leaveEditInProgress();
    bool opensContextMenu(const QKeyEvent &key, QObject *watched);
    bool movesOnFromFloatingWindow(const QKeyEvent &key, QObject *watched);
    bool mayReplaceObjectsOf(const std::string &text);
    bool copyToClipboard();

    std::unique_ptr<LuaHost> host_;
    Builder b;
    QAction *view_[5] = {};
    bool shown_ = false;
    // Parts of the project's path as Lua's messages spell them and as the console shows them.
    std::vector<ShownPath> namedFiles_;
};
