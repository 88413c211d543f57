// The main window: the menu, the dock area with the five tool windows, the
// hidden help source, and the start-up order of the whole builder.
#pragma once

#include "shell/builder.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QDockWidget;
class QPlainTextEdit;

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
    void N5Click();  // Exit
    void N10Click(int tag);
    void N17Click(); // Help
    void N14Click(); // About
    void FormKeyPress(int key);
    QAction *viewAction(int tag) const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TMainWin();
    void createToolWindows();
    void createMenu();
    void FormShow();
    void dockToolWindows();
    QDockWidget *toolWindow(int tag) const;
    void showToolWindow(int tag);

    std::unique_ptr<LuaHost> host_;
    Builder b;
    QAction *view_[5] = {};
    bool shown_ = false;
};
