// The about window: a quotation, the credits and a picture of a mill wheel.
// A dialog, shown without blocking; Esc closes it.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QSize>

class QPlainTextEdit;

// Where a window of size `window` stands centred on a screen of size
// `screen`: each half of the difference, truncated.
QPoint centredOrigin(QSize screen, QSize window);

// The about picture, 100 by 100 pixels, drawn here.
QImage aboutPicture();

// The text of the about box: the quotation, then the credits, each line of
// the credits indented by `indent` blanks to leave room for the picture.
QString aboutText(int indent);

class TAboutWin : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutWin(QWidget *parent);

    QPlainTextEdit *Memo1;

    void FormShow();
    void Memo1Enter();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
