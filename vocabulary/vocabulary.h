// The vocabulary window: the three word files and the grid that edits them.
#pragma once

#include "shell/builder.h"

#include <QDockWidget>

#include <functional>
#include <string>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabBar;
class WordGridView;

class TVocabularyWin : public QDockWidget
{
    Q_OBJECT
public:
    TVocabularyWin(Builder &builder, QWidget *parent);

    // The first showing loads the table; later showings do not.
    void FormShow();
    // The key word of the row from which the current drag started.
    std::string DraggedKeyWord() const;
    int tabIndex() const;

    void VocabularyTabChange();
    void AcceptClick();
    void N1Click();
    void N3Click();
    void SearchChange();

    // Words edited in the grid since it was loaded or last written: the
    // builder asks about them before it closes.
    bool hasUnwrittenEdits() const { return unwritten_; }
    // Writes the grid into the current tab's file and runs it again; false,
    // after the error box, when the file was not written.
    bool writeVocabulary();

    // How an error reaches the author (a message box unless replaced).
    void setErrorBox(std::function<void(const QString &)> show) { errorBox_ = std::move(show); }

    QTabBar *VocabularyTab;
    WordGridView *Vocabulary;
    QPushButton *Accept;
    QLineEdit *Search;
    QMenu *PopupMenu;
    QAction *N1, *N3;

private:
    void createPopupMenu();
    // Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and Ctrl+PageUp switch tabs.
    void createTabKeys();
    void stepTab(int step);
    QString fileName() const;
    void runVocabulary(const QString &file);
    void showKeyWord(const QString &word);
    // Makes the key word of the first row holding the search text current.
    void showSearchedRow();

    Builder &b;
    bool shown_ = false;
    // The tab whose file the grid's words were read from; -1 before the
    // first successful read. Only that tab's file may be written.
    int loadedTab_ = -1;
    bool settingSearch_ = false;
    bool unwritten_ = false;
    std::function<void(const QString &)> errorBox_;
};
