// The help window: the list of the HELP topics and a viewer that shows the
// chosen topic with its bracket markup rendered. A dialog, shown without
// blocking, so that screen readers announce it as a window of its own.
#pragma once

#include "shell/builder.h"

#include <QDialog>

class QListWidget;
class QListWidgetItem;
class QTextEdit;

// Text copied from a topic without the tab that indents each paragraph, so
// that a copied example keeps only its own indentation. `fromLineStart`:
// the copy begins at the start of a line, with its tab.
QString withoutParagraphTabs(const QString &copied, bool fromLineStart);

class THelpWin : public QDialog
{
    Q_OBJECT
public:
    THelpWin(Builder &builder, QWidget *parent);

    QListWidget *Topics;
    QTextEdit *Help;

    // Fetches HELP [p + 1] into the viewer and renders it; p counts from 0.
    void TopicsSelectItem(int p);

    // The captions of the topic list, in the order of HELP.
    static QStringList topicCaptions();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void TopicsSelectionChanged();
    void TopicsItemActivated(QListWidgetItem *item);

    Builder &b;
    bool centred_ = false;
};
