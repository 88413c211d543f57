// The parse-errors window: the nine kinds of PARSE_ERROR and their messages.
#pragma once

#include "shell/builder.h"

#include <QDockWidget>

#include <string>

class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

class TErrorsWin : public QDockWidget
{
    Q_OBJECT
public:
    TErrorsWin(Builder &builder, QWidget *parent);

    void FormShow();
    // Selects "Ожидается глагол" and loads its message, also when it was selected.
    void SelectFirstErrorKind();

    void ErrorsSelectItem(int position);
    void ErrorMesChange();
    void ErrorMesExit();
    void ErrorsResize();
    void PopupMenu1Popup();
    void N1Click();
    void N2Click();

    // The index (decimal, from 1) whose text was last changed; "" before any change.
    const std::string &EditedErrorIndex() const { return editedErrorIndex_; }

    QTreeWidget *Errors;
    QSplitter *Splitter1;
    QPlainTextEdit *ErrorMes;
    QMenu *PopupMenu1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createErrors(QWidget *parent);
    void createPopupMenu();
    // Position (from 1) of the selected entry, or 0.
    int selectedPosition() const;

    Builder &b;
    std::string editedErrorIndex_;
};
