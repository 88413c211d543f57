/*
 * Builds a fixed-size window with a quotation, credits and a painted mill wheel. The picture is
 * drawn at run time and scaled down into a raised panel that lies on top of a read-only text box.
 * Since the box runs on beneath the panel, the credits are pushed right by blanks, counted from
 * the width of a blank in the box's font. Each show event centres the window on its screen, and an
 * event filter makes the text box give up the focus when it gains it.
 */
#include "help/about.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QtMath>

namespace {

QFont aboutFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    // The size is in pixels because the window and its children are laid out in fixed pixels.
    font.setPixelSize(11);
    return font;
}

// Blanks enough to clear the picture's right edge.
int indentFor(const QFont &font, int pixels)
{
    // At least 1, since the width is the divisor below.
    const int blank = qMax(1, QFontMetrics(font).horizontalAdvance(QLatin1Char(' ')));
    // Rounds up so that the blanks cover the whole distance: 78 pixels with blanks 4 wide give 81
    // / 4 = 20 blanks, or 80 pixels.
    return (pixels + blank - 1) / blank;
}

void drawWater(QPainter &p)
{
    p.fillRect(QRect(0, 74, 100, 26), QColor(70, 130, 200));
    p.setPen(QPen(QColor(200, 225, 255), 2));
    for (int row = 0; row < 3; ++row) {
        QPainterPath wave;
        // The three waves have their baselines at 80, 87 and 94, inside the water that starts at
        // 74.
        const int y = 80 + row * 7;
        wave.moveTo(0, y);
        // Each curve spans 20 pixels, bending 3 up and then 3 down, and ends on the baseline, so
        // the five of them join into one line across the picture.
        for (int x = 0; x < 100; x += 20)
            wave.cubicTo(x + 5, y - 3, x + 15, y + 3, x + 20, y);
        p.drawPath(wave);
    }
}

void drawWheel(QPainter &p)
{
    const QPointF centre(50, 50);
    const int paddles = 12;
    p.setPen(QPen(QColor(90, 55, 25), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 34, 34);
    p.drawEllipse(centre, 22, 22);
    for (int i = 0; i < paddles; ++i) {
        // Twelve paddles stand 30 degrees apart. As y grows downwards, i = 3 points down: its
        // spoke runs from (50, 56) to the rim at (50, 84) and its paddle on to (50, 94).
        const qreal a = 2 * M_PI * i / paddles;
        const QPointF dir(qCos(a), qSin(a));
        p.setPen(QPen(QColor(120, 75, 35), 2));
        p.drawLine(centre + dir * 6, centre + dir * 34);
        // The flat cap keeps this thick stroke from reaching beyond its end points.
        p.setPen(QPen(QColor(150, 95, 45), 5, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(centre + dir * 34, centre + dir * 44);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 40, 20));
    // The hub has radius 6, where the spokes begin, and is drawn last to cover their inner ends.
    p.drawEllipse(centre, 6, 6);
}

} // namespace

QPoint centredOrigin(QSize screen, QSize window)
{
    // A 568 by 252 window on a 1920 by 1080 screen gets (676, 414). A window larger than the
    // screen gets negative coordinates.
    return QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
}

QImage aboutPicture()
{
    QImage image(100, 100, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the sky is filled in before anything is drawn.
    image.fill(QColor(225, 240, 255));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawWheel(p);
    // The water comes after the wheel and hides its lower part, so that the wheel seems to dip
    // into it.
    drawWater(p);
    return image;
}

QString aboutText(int indent)
{
    const QString quotation = QStringLiteral(
        "«Мельница мелет не то, что в нее насыпали, а то, что из этого можно испечь.\n"
        "Так и игра: автор засыпает слова, а игрок уносит историю.»\n"
        "                                                                        — присказка с мельницы\n");
    const QStringList credits = {
        QString(),
        QStringLiteral("Talemill — конструктор текстовых игр с парсером на русском языке."),
        QStringLiteral("Версия 0.1."),
        QString(),
        QStringLiteral("Язык игр — Lua 5.0 (интерпретатор Lua 5.1 со слоем совместимости)."),
        QStringLiteral("Окна построены на Qt 6, тексты хранятся в кодировке Windows-1251."),
        QString(),
        QStringLiteral("Конструктор, библиотеку мира, справку и проигрыватель написала"),
        QStringLiteral("команда Talemill."),
        QStringLiteral("Картинка с мельничным колесом нарисована программой."),
        QString(),
        QStringLiteral("Пишите игры, делитесь ими и не забывайте сохраняться."),
    };
    const QString blanks(indent, QLatin1Char(' '));
    QString text = quotation;
    // The quotation ends with a line break, so the first credit starts a line of its own. Empty
    // credits become lines of blanks only.
    for (const QString &line : credits)
        text += blanks + line + QLatin1Char('\n');
    return text;
}

TAboutWin::TAboutWin(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("AboutWin"));
    setWindowTitle(QStringLiteral("О программе"));
    setAccessibleName(QStringLiteral("О программе"));
    setFont(aboutFont());
    setFixedSize(568, 252);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Its own: under the builder's style sheet the text area would take the
    // application's font rather than the window's.
    Memo1->setFont(aboutFont());
    Memo1->setAccessibleName(QStringLiteral("Сведения о программе"));
    Memo1->setGeometry(8, 3, 553, 254);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->viewport()->setAutoFillBackground(false);
    QPalette memo = Memo1->palette();
    // With the window's own colour as its base, the text box looks like part of the window.
    memo.setColor(QPalette::Base, palette().color(QPalette::Window));
    Memo1->setPalette(memo);
    // The distance is made up of the panel's left edge, its width and a gap of 6. The box's font
    // must already be set, as the blanks are measured with it.
    Memo1->setPlainText(aboutText(indentFor(Memo1->font(), 8 + 64 + 6)));
    Memo1->installEventFilter(this);

    // Created after Memo1 and so stacked above it; in the other order the text box would cover the
    // picture.
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setLineWidth(1);
    panel->setGeometry(8, 120, 64, 64);
    auto *picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setAccessibleName(QStringLiteral("Мельничное колесо"));
    // Leaves the panel's 1 pixel frame visible on each side: 64 - 2 = 62. The 100 pixel picture is
    // scaled to fit.
    picture->setGeometry(1, 1, 62, 62);
    picture->setScaledContents(true);
    picture->setPixmap(QPixmap::fromImage(aboutPicture()));
}

void TAboutWin::FormShow()
{
    // The screen's top left corner is added because a second screen need not start at (0, 0): on
    // one starting at x = 1920, an offset of 676 becomes 2596.
    if (const QScreen *s = screen())
        move(s->geometry().topLeft() + centredOrigin(s->geometry().size(), frameGeometry().size()));
}

void TAboutWin::Memo1Enter()
{
    Memo1->clearFocus();
}

void TAboutWin::showEvent(QShowEvent *event)
{
    // Runs at each show event, so a place the user dragged the window to is not kept; THelpWin
    // centres itself only the first time.
    FormShow();
    QDialog::showEvent(event);
}

bool TAboutWin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo1 && event->type() == QEvent::FocusIn)
        Memo1Enter();
    // The event is passed on, so the text box still receives the FocusIn it reacted to.
    return QDialog::eventFilter(watched, event);
}
