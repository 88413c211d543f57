// The properties window: the selected object's name and property list
// (properties.cpp), the method editor (method_editor.cpp) and the data
// editor (data_editor.cpp).
#pragma once

#include "properties/autosubst.h"
#include "shell/builder.h"

#include <QDockWidget>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class DataTreeModel;

// The last edit made in the name field or the method editor; what their
// exit handlers write. Texts are CP1251.
struct PendingEditRecord {
    std::string objectId;
    std::string propertyCaption;
    std::string nameText;
    std::string methodText;
};

class TPropertiesWin : public QDockWidget
{
    Q_OBJECT
public:
    TPropertiesWin(Builder &builder, QWidget *parent);

    void FormShow();
    void ShowObject(const std::string &id);
    void SelectProperty(const std::string &caption);
    void ShowProperty(const std::string &id, const std::string &caption);
    void ShowDataTree(const std::string &id, int select);
    // Bold keywords in the method editor: the whole text, the word at the caret.
    void MarkKeywords();
    void MarkWordAtCaret();
    // The window's active control becomes none, so a pending edit is written.
    void giveUpFocus();
    // Forget PendingEdit (New, Open), so no edit lands in another world.
    void clearPendingEdit();
    // Forget PendingEdit when it names object `id` (and the property
    // `caption`, unless empty): written again, it would bring back what was
    // deleted, or write to a name that has gone.
    void forgetPendingEditOf(const std::string &id, const std::string &caption = std::string());

    const PendingEditRecord &PendingEdit();
    // Caption (CP1251) of the selected list item, or "" when none is.
    std::string selectedPropertyCaption() const;

    // The modal dialogs, replaceable so that a test can answer them.
    // inputText gives the confirmed text, or nothing when cancelled.
    std::function<std::optional<QString>(const QString &title, const QString &prompt)> inputText;
    std::function<void(const QString &title, const QString &text)> showMessage;

    // Handlers a test drives directly where real input is impractical.
    bool PropNamesDragOver(QObject *source) const;
    void PropNamesDragDrop(QObject *source);
    void N1Click();
    void N2Click();
    void N4Click();
    void N10Click();
    void N7Click();
    void N8Click();
    void N9Click();
    void N11Click();

    QLineEdit *ObjName;
    QTreeWidget *PropNames;
    QSplitter *Splitter;
    QLabel *Begin;
    QPlainTextEdit *Method;
    QLabel *End;
    QPlainTextEdit *KeyWords;
    QTreeView *Data;
    DataTreeModel *DataNodes; // the model that Data shows
    QLineEdit *Field;
    QMenu *PopupMenu1, *PopupMenu2, *PopupMenu3;
    QAction *N5;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    // properties.cpp: the list and the name field.
    QWidget *createListPane();
    void createPopupMenu1();
    bool listEvent(QEvent *event);
    bool listViewportEvent(QEvent *event);
    std::string selectedObject() const;
    void PropNamesSelectItem(QTreeWidgetItem *item);
    void showSelectedProperty();
    void PropNamesKeyDown(int key);
    void deleteProperty();
    void addAction();
    void addEmptyProperty(const std::string &key, const std::string &caption);
    bool acceptActionName(const std::string &id, const std::string &name);
    void ObjNameChange(bool modifiedByUser);
    void ObjNameExit();
    void commitFocusedEdits();

    // method_editor.cpp
    QWidget *createMethodPane();
    void createPopupMenu2();
    bool methodEvent(QEvent *event);
    void undoOrRedo(bool undo);
    bool stepBack();
    bool stepForward();
    void MethodExit();
    bool MethodKeyPress(QChar typed);
    void setMethodText(const QString &text);
    void showMethodFrame(const QString &begin, const QString &end);

    // data_editor.cpp
    void createDataPane(QWidget *pane);
    void createPopupMenu3();
    bool dataEvent(QEvent *event);
    bool dataViewportEvent(QEvent *event);
    bool fieldEvent(QEvent *event);
    void DataClick();
    void FieldChange();
    void FieldExit();
    bool FieldKeyDown(int key, Qt::KeyboardModifiers modifiers);
    bool FieldKeyPress(QChar typed);
    void moveDataSelection(int step);
    int selectedDataPosition() const;
    std::string dataNodePath(int position, bool containerOnly) const;
    void emptyField();
    void showDataMode();

    Builder &b;
    PendingEditRecord pendingEdit_;
    // The editor's text is copied into the record when it is next read or
    // replaced, not at every keystroke: a long method stays quick to type in.
    bool methodTextPending_ = false;
    void takePendingMethodText();
    void forgetRecordedEdit();
    void selectDataEntry(const std::string &path);
    TypedHistory typedHistory_;
    bool settingMethodText_ = false; // a text set by the program, not an edit
    bool marking_ = false;           // marking keywords changes formats only
    bool restoringStep_ = false;     // an undo or redo brings its own marks back
    bool fieldChangeAttached_ = false;
    bool reloadingField_ = false; // disabling the field is no exit
    int keyDownInData_ = 0;       // the key last pressed in the data tree, until its release
    bool shown_ = false;
    std::string pendingPath_;
    bool fieldModified_ = false;
};
