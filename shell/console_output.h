// The console's log: a read-only view of styled lines that only grows.
// Lines are kept in a deque with their flat offsets, so an append costs the
// same at the hundred-thousandth line as at the first; only the lines in
// view are laid out and painted.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

class QAccessibleEvent;
class QTextLayout;

// The bold flag and colour of a console line.
struct ConsoleStyle {
    bool bold;
    int red, green, blue;
};
inline bool operator==(const ConsoleStyle &a, const ConsoleStyle &b)
{
    return a.bold == b.bold && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The style of a console line kind; false for other kinds.
bool consoleStyle(int kind, ConsoleStyle *style);

// A text cut at its line breaks ("\r\n", "\n" and "\r" each one break).
QStringList consoleTextLines(const QString &text);

class TConsoleOutput : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TConsoleOutput(QWidget *parent = nullptr);
    ~TConsoleOutput() override;

    void appendLine(const QString &text, const ConsoleStyle &style);
    int lineCount() const { return int(lines_.size()); }
    const QString &lineText(int line) const { return lines_[size_t(line)].text; }
    ConsoleStyle lineStyle(int line) const { return lines_[size_t(line)].style; }

    // The lines joined with "\n"; offsets below are flat offsets into it.
    QString text() const;
    QString text(int start, int end) const;
    int textLength() const;
    // The line that holds an offset, and where a line starts and ends.
    int lineAt(int offset) const;
    int lineStart(int line) const { return int(lines_[size_t(line)].start); }
    int lineEnd(int line) const { return lineStart(line) + int(lineText(line).size()); }

    // The caret and the selection's other end; equal when nothing is selected.
    int caret() const { return caret_; }
    int anchor() const { return anchor_; }
    int selectionStart() const { return std::min(caret_, anchor_); }
    int selectionEnd() const { return std::max(caret_, anchor_); }
    QString selectedText() const { return text(selectionStart(), selectionEnd()); }
    // Moves the caret; with `extend` the selection grows or shrinks to it.
    void setCaret(int offset, bool extend = false);
    void select(int anchor, int caret);
    void selectAll();
    void copy() const;

    // Follows the end: the last line is wholly in view, and stays there as lines come.
    void scrollToEnd();
    // Scrolls so that the line holding an offset is wholly in view when it fits.
    void ensureVisible(int offset);
    // Where a line is drawn, in viewport coordinates; null when it is out of view.
    QRect lineRect(int line);
    // Where the character at an offset is drawn; null when it is out of view.
    QRect characterRect(int offset);
    // The offset nearest to a point of the viewport; -1 when no line is there.
    int offsetAt(const QPoint &point);

    // Text, caret and selection events go to Qt only while a screen reader
    // listens, so that they cost nothing otherwise. A listener set here
    // (a test's) hears them instead; nullptr gives them back to Qt.
    using AccessibilityListener = void (*)(QAccessibleEvent *event);
    static void setAccessibilityListener(AccessibilityListener listener);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Line {
        QString text;
        ConsoleStyle style;
        qsizetype start;          // flat offset of its first character
        mutable float height = 0; // measured at the width of generation `measured`
        mutable int measured = -1;
    };
    struct Placed {
        int line;
        qreal top;
    };

    QTextLayout &layout(int line);
    qreal lineHeight(int line);
    qreal pageHeight() const;
    void invalidateLayouts();
    void requestSync();
    void syncScrollBar();
    void measureBottomPage();
    bool showsBottomPage() const;
    std::vector<Placed> placedLines();
    void pruneLayouts(const std::vector<Placed> &placed);
    void paintLine(QPainter &painter, const Placed &placed, const QRect &clip);
    int firstLineShowing(int line);

    bool moveByKey(QKeyEvent *event);
    int visualLineMove(int offset, int lines);
    int visualLineEdge(int offset, bool end);
    int wordMove(int offset, bool forward) const;
    int characterMove(int offset, bool forward);
    int pageLines() const;
    void notifyCaretMoved(int oldCaret, int oldAnchor);
    void dragTo(const QPoint &point);

    QBasicTimer autoScroll_; // a drag held past an edge
    QPoint dragPoint_;       // where the drag was last seen, in viewport coordinates
    std::deque<Line> lines_;
    QHash<int, std::shared_ptr<QTextLayout>> layouts_; // of lines shown lately, at the current width
    int generation_ = 0;                               // bumped when the width or the font changes
    int caret_ = 0, anchor_ = 0;
    qreal goalX_ = -1; // the column that Up and Down keep; < 0 when none
    bool follow_ = true;
    bool rangeDirty_ = true;
    bool syncPosted_ = false;
    bool syncing_ = false;
    // The bottom page: lines [bottomFirst_, measuredEnd_) measured, bottomHeight_ tall.
    int bottomFirst_ = 0, measuredEnd_ = 0;
    qreal bottomHeight_ = 0;
};
