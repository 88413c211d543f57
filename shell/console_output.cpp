/*
 * Keeps a log of styled lines and wraps, paints, scrolls, selects and copies it, and presents it
 * to screen readers. Positions are offsets into one text in which neighbouring lines are joined by
 * a single line break. Appending stores a line and marks the scroll range dirty; syncScrollBar
 * does the measuring later, from a posted event, on show or resize, or when placedLines needs it.
 * Line layouts are built on demand for the current width and font, and invalidateLayouts has to
 * run when either changes. Caret and selection changes go through select, which clamps them and
 * tells the screen reader.
 */
#include "shell/console_output.h"

#include "shell/lua_host.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace
{

const int Margin = 4;           // around the text, as a plain text editor keeps it
const qreal TabDistance = 80.0; // a plain text editor's default tab stop
const int DragScrollInterval = 50; // ms between the lines a drag held past an edge scrolls

const QEvent::Type SyncEvent = QEvent::Type(QEvent::registerEventType());

// Shared by all logs of the process. While it is set it receives the events in place of
// QAccessible, and they are built even with no screen reader active.
TConsoleOutput::AccessibilityListener accessibilityListener = nullptr;

// Asked before an event is built, so that appending a line does not copy its text when nobody
// listens.
bool screenReaderListens()
{
    return accessibilityListener || QAccessible::isActive();
}

void tellScreenReader(QAccessibleEvent &&event)
{
    if (accessibilityListener)
        accessibilityListener(&event);
    else
        QAccessible::updateAccessibility(&event);
}

// The log has no structure beyond its stored lines, so a paragraph or a sentence is taken to be
// one line.
bool isLineUnit(QAccessible::TextBoundaryType type)
{
    return type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary ||
           type == QAccessible::SentenceBoundary;
}

// The word-finder segment (a word, a run of spaces, a mark) that holds `at`.
void wordSegment(const QString &text, int at, int *start, int *end)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(at);
    *start = finder.isAtBoundary() ? at : int(finder.toPreviousBoundary());
    // Looking back moved the finder, so it is set to `at` again before looking ahead. In "go
    // north" the position 4 gives 3 and 8. `at` must be below the text's size, since at the end
    // there is no next boundary to find.
    finder.setPosition(at);
    *end = int(finder.toNextBoundary());
}

} // namespace

// The values are bold, then red, green and blue. An unknown kind leaves *style untouched, so the
// result has to be checked before the style is used.
bool consoleStyle(int kind, ConsoleStyle *style)
{
    switch (kind) {
    case Command:
        *style = {true, 0, 0, 0};
        return true;
    case Print:
        *style = {false, 0, 0, 0};
        return true;
    case Error:
        *style = {false, 255, 0, 0};
        return true;
    case Phrase:
        *style = {true, 0, 128, 0};
        return true;
    default:
        return false;
    }
}

// A lone "\n", a lone "\r" and the pair "\r\n" each end one line. The last piece is added even
// when empty: "a\r\nb\n" gives "a", "b" and "", and an empty text gives one empty line.
QStringList consoleTextLines(const QString &text)
{
    QStringList lines;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
            continue;
        lines << text.mid(from, i - from);
        if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        from = i + 1;
    }
    lines << text.mid(from);
    return lines;
}

// What a screen reader sees of the log: read-only multi-line text with a
// caret and a selection, read by character, word and line.
class ConsoleOutputAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ConsoleOutputAccessible(TConsoleOutput *output) : QAccessibleWidget(output, QAccessible::EditableText) {}

    // Qt reaches the text methods below through this cast; without it the log would be a plain
    // widget to a screen reader.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The role given in the constructor is that of an edit field; this flag tells the reader
        // that the text cannot be changed.
        state.readOnly = true;
        state.multiLine = true;
        state.focusable = true;
        state.selectableText = true;
        return state;
    }

    void selection(int index, int *start, int *end) const override
    {
        // There is at most one selection, number 0; any other index, or a caret that sits on its
        // anchor, reports 0 and 0.
        const bool any = index == 0 && selectionCount() == 1;
        *start = any ? out()->selectionStart() : 0;
        *end = any ? out()->selectionEnd() : 0;
    }
    int selectionCount() const override { return out()->caret() != out()->anchor() ? 1 : 0; }
    void addSelection(int start, int end) override { out()->select(start, end); }
    void removeSelection(int index) override
    {
        // Setting the caret to where it already is, without extending, brings the anchor to it and
        // so ends the selection.
        if (index == 0)
            out()->setCaret(out()->caret());
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            out()->select(start, end);
    }
    int cursorPosition() const override { return out()->caret(); }
    void setCursorPosition(int position) override
    {
        out()->setCaret(position);
        out()->ensureVisible(out()->caret());
    }
    QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }
    QString text(int start, int end) const override { return out()->text(start, end); }
    int characterCount() const override { return out()->textLength(); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        if (!validOffset(&offset, start, end))
            return {};
        unitAt(offset, type, start, end);
        return out()->text(*start, *end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        return neighbourText(offset, type, false, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        return neighbourText(offset, type, true, start, end);
    }

    QRect characterRect(int offset) const override
    {
        const QRect rect = out()->characterRect(offset);
        // The log works in viewport coordinates while accessibility uses screen coordinates, hence
        // the mapping here and the reverse one in offsetAtPoint.
        return rect.isNull() ? rect : QRect(out()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return out()->offsetAt(out()->viewport()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int end) override
    {
        // The end is brought into view first and the start last, so that the start is the one in
        // view when both do not fit.
        out()->ensureVisible(end);
        out()->ensureVisible(start);
    }
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    TConsoleOutput *out() const { return static_cast<TConsoleOutput *>(widget()); }

    // -1 stands for the end and -2 for the caret; false for an offset outside the text.
    bool validOffset(int *offset, int *start, int *end) const
    {
        *start = *end = -1;
        if (*offset == -1)
            *offset = characterCount();
        else if (*offset == -2)
            *offset = cursorPosition();
        // The offset just past the last character is valid too: the caret stands there at the end
        // of the log.
        return *offset >= 0 && *offset <= characterCount();
    }

    // The unit of `type` before or after the one that holds `offset`; none
    // (-1) before the first, after the last, or with no boundary at all.
    QString neighbourText(int offset, QAccessible::TextBoundaryType type, bool after, int *start, int *end) const
    {
        if (!validOffset(&offset, start, end))
            return {};
        int first, last;
        // With the lines "ab" and "cde", offset 1 has the line unit 0 to 2; the next unit is
        // looked up at 3 and gives 3 to 6. Backwards from offset 4 the lookup is at 2, the line
        // break, which belongs to "ab".
        unitAt(offset, type, &first, &last);
        // A line's unit stops before its line break; the next one starts after it.
        const int next = after ? last + (isLineUnit(type) ? 1 : 0) : first - 1;
        // A next position equal to the text's length is accepted for lines, because the last line
        // may be empty and start right there: after "ab" and "" the lookup at 3 finds the unit 3
        // to 3. No character or word begins at that position.
        const bool none = type == QAccessible::NoBoundary || next < 0 || next > characterCount() ||
                          (after && next == characterCount() && !isLineUnit(type));
        if (none)
            return {};
        unitAt(next, type, start, end);
        return out()->text(*start, *end);
    }

    // The unit of `type` that holds `offset`, as [*start, *end). A line's
    // unit stops before its line break, though the break belongs to it.
    void unitAt(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const
    {
        const int length = characterCount();
        *start = *end = offset;
        if (type == QAccessible::NoBoundary) {
            *start = 0;
            *end = length;
        } else if (length == 0 && out()->lineCount() == 0) {
            // With no line stored lineAt gives -1, which must not be used as an index, so the unit
            // stays empty at `offset`. A log holding one empty line also has length 0 but takes
            // the branches below.
            return;
        } else if (isLineUnit(type)) {
            const int line = out()->lineAt(offset);
            *start = out()->lineStart(line);
            *end = out()->lineEnd(line);
        } else if (offset < length) {
            // At the very end of the text no character follows, and the unit stays empty.
            characterOrWordAt(offset, type == QAccessible::WordBoundary, start, end);
        }
    }

    void characterOrWordAt(int offset, bool word, int *start, int *end) const
    {
        const int line = out()->lineAt(offset);
        const QString &text = out()->lineText(line);
        const int at = offset - out()->lineStart(line);
        // The break between two stored lines is a unit of its own, one character long, for words
        // as well. It is in no line's text, so it must be sorted out before that text is indexed
        // or handed to wordSegment.
        if (at == text.size()) { // the line break
            *end = offset + 1;
        } else if (word) {
            wordSegment(text, at, start, end);
            *start += out()->lineStart(line);
            *end += out()->lineStart(line);
        } else {
            // Both halves of a surrogate pair report the whole pair: for one at offsets 5 and 6,
            // either offset gives 5 to 7. Otherwise a reader would be handed half a character.
            const bool pairStart = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
            const bool pairEnd = text[at].isLowSurrogate() && at > 0 && text[at - 1].isHighSurrogate();
            *start = offset - (pairEnd ? 1 : 0);
            *end = offset + (pairStart ? 2 : 1);
        }
    }
};

namespace
{

// Qt offers the class name to its installed factories; null leaves other classes to the rest of
// them. The cast relies on the name test before it.
QAccessibleInterface *consoleOutputAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("TConsoleOutput") && object && object->isWidgetType())
        return new ConsoleOutputAccessible(static_cast<TConsoleOutput *>(object));
    return nullptr;
}

} // namespace

TConsoleOutput::TConsoleOutput(QWidget *parent) : QAbstractScrollArea(parent)
{
    QAccessible::installFactory(consoleOutputAccessible); // once: Qt keeps no duplicates
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // lines wrap
    // A log that only grows soon needs the bar; keeping it spares a re-wrap when it comes.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // The style's own focus mark is faint: a keyboard user must see at once where the focus is.
    setStyleSheet(QStringLiteral("TConsoleOutput:focus { border: 2px solid palette(highlight); }"));
    verticalScrollBar()->setSingleStep(1);
    // Scrolling to the maximum makes the view follow new lines, and scrolling away from it stops
    // that. Moves made by syncScrollBar while it sets the range are left out through syncing_,
    // since they say nothing about what the reader wants.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!syncing_)
            follow_ = value == verticalScrollBar()->maximum();
    });
}

TConsoleOutput::~TConsoleOutput() = default;

void TConsoleOutput::setAccessibilityListener(AccessibilityListener listener)
{
    accessibilityListener = listener;
}

void TConsoleOutput::appendLine(const QString &text, const ConsoleStyle &style)
{
    const bool first = lines_.empty();
    // A line starts one past the end of the line before, leaving room for the break: "ab", "cde"
    // and a third line start at 0, 3 and 7. Starts therefore rise strictly, which the binary
    // search in lineAt needs. The insertion of "cde" is reported at 2, as the break plus the text.
    const qsizetype start = first ? 0 : lines_.back().start + lines_.back().text.size() + 1;
    lines_.push_back(Line{text, style, start});
    if (screenReaderListens()) // the text grows by a line break and the line
        tellScreenReader(
            QAccessibleTextInsertEvent(this, int(first ? start : start - 1), first ? text : QLatin1Char('\n') + text));
    requestSync();
}

QString TConsoleOutput::text() const
{
    return text(0, textLength());
}

QString TConsoleOutput::text(int start, int end) const
{
    start = std::clamp(start, 0, textLength());
    end = std::clamp(end, 0, textLength());
    QString out;
    if (start >= end)
        return out;
    // For 1 to 5 in "ab" and "cde" the first line gives "b" and, as its end 2 is below 5, a break;
    // the second gives "cd". Since start is below end here, the log is not empty and lineAt finds
    // a line.
    for (int line = lineAt(start); line < lineCount() && lineStart(line) < end; ++line) {
        const int from = std::max(start, lineStart(line)) - lineStart(line);
        const int to = std::min(end, lineEnd(line)) - lineStart(line);
        out += QStringView(lineText(line)).mid(from, to - from);
        if (lineEnd(line) < end) // the line break after it
            out += QLatin1Char('\n');
    }
    return out;
}

int TConsoleOutput::textLength() const
{
    return lines_.empty() ? 0 : lineEnd(lineCount() - 1);
}

int TConsoleOutput::lineAt(int offset) const
{
    if (lines_.empty())
        return -1;
    const auto after = std::upper_bound(lines_.begin(), lines_.end(), qsizetype(offset),
                                        [](qsizetype at, const Line &line) { return at < line.start; });
    return std::max(int(after - lines_.begin()) - 1, 0);
}

void TConsoleOutput::setCaret(int offset, bool extend)
{
    select(extend ? anchor_ : offset, offset);
}

void TConsoleOutput::select(int anchor, int caret)
{
    const int oldCaret = caret_, oldAnchor = anchor_;
    caret_ = std::clamp(caret, 0, textLength());
    anchor_ = std::clamp(anchor, 0, textLength());
    // Forgets the column that Up and Down aim for, as a caret moved in any other way starts a new
    // one; moveByKey puts it back after its own vertical moves.
    goalX_ = -1;
    notifyCaretMoved(oldCaret, oldAnchor);
    viewport()->update();
}

void TConsoleOutput::selectAll()
{
    select(0, textLength());
}

void TConsoleOutput::copy() const
{
    // Without a selection the clipboard keeps what it holds.
    if (caret_ != anchor_)
        QApplication::clipboard()->setText(selectedText());
}

void TConsoleOutput::notifyCaretMoved(int oldCaret, int oldAnchor)
{
    if (!screenReaderListens())
        return;
    if (caret_ != oldCaret)
        tellScreenReader(QAccessibleTextCursorEvent(this, caret_));
    // A selection event goes out when a selection appears, disappears or changes its edges.
    // Swapping caret and anchor over the same range sends just the cursor event.
    const bool hadSelection = oldCaret != oldAnchor, hasSelection = caret_ != anchor_;
    if (hadSelection != hasSelection || (hasSelection && (std::min(oldCaret, oldAnchor) != selectionStart() ||
                                                          std::max(oldCaret, oldAnchor) != selectionEnd())))
        tellScreenReader(QAccessibleTextSelectionEvent(this, selectionStart(), selectionEnd()));
}

// Scrolling, measuring and laying out wait until the view is on screen: a
// hidden console, or one that follows the end while a chunk runs, only
// stores lines.
void TConsoleOutput::scrollToEnd()
{
    // Only the wish to follow is recorded; syncScrollBar moves the bar once the new range is
    // known.
    follow_ = true;
    requestSync();
}

void TConsoleOutput::requestSync()
{
    rangeDirty_ = true;
    // At most one event is pending, so a thousand lines appended in one run are measured once. A
    // hidden log posts nothing: rangeDirty_ stays set and showEvent does the work.
    if (isVisible() && !syncPosted_) {
        syncPosted_ = true;
        QCoreApplication::postEvent(this, new QEvent(SyncEvent));
    }
    viewport()->update();
}

bool TConsoleOutput::event(QEvent *event)
{
    if (event->type() != SyncEvent)
        return QAbstractScrollArea::event(event);
    // Cleared before the sync, so that a request made from now on can post a new event.
    syncPosted_ = false;
    syncScrollBar();
    return true;
}

void TConsoleOutput::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    syncScrollBar();
}

void TConsoleOutput::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) {
        invalidateLayouts();
    } else { // the same wrapping: only the bottom page is measured again, from what is known
        // With measuredEnd_ at 0 the next measure walks up afresh from the last line. Going on
        // from the old page can drop lines from its top but not add any above, which a taller view
        // needs.
        bottomFirst_ = measuredEnd_ = 0;
        bottomHeight_ = 0;
        rangeDirty_ = true;
    }
    if (isVisible())
        syncScrollBar();
}

void TConsoleOutput::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        invalidateLayouts();
        requestSync();
    }
}

void TConsoleOutput::scrollContentsBy(int, int)
{
    // The bar counts stored lines, not pixels, and lines differ in height, so its movement cannot
    // be used to shift the picture; the whole viewport is painted again.
    viewport()->update();
}

void TConsoleOutput::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update(); // the caret
}

void TConsoleOutput::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TConsoleOutput::invalidateLayouts()
{
    layouts_.clear();
    // A new generation makes the heights stored in all lines stale at once, without a walk through
    // the log; lineHeight measures a line again when it is next asked for.
    ++generation_;
    bottomFirst_ = measuredEnd_ = 0;
    bottomHeight_ = 0;
    rangeDirty_ = true;
}

// Returns the cached layout of a line, or builds it. The reference holds as long as the entry
// stays in layouts_: invalidateLayouts and pruneLayouts drop entries, so do not keep one across
// them.
QTextLayout &TConsoleOutput::layout(int line)
{
    std::shared_ptr<QTextLayout> &slot = layouts_[line];
    if (slot)
        return *slot;
    const Line &entry = lines_[size_t(line)];
    QFont font = this->font();
    font.setBold(entry.style.bold);
    slot = std::make_shared<QTextLayout>(entry.text, font, viewport());
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(TabDistance);
    slot->setTextOption(option);
    slot->setCacheEnabled(true);
    // Kept at 1 or more, so that a viewport narrower than its margins still gives a width to wrap
    // at.
    const qreal width = std::max(1, viewport()->width() - 2 * Margin);
    qreal height = 0;
    slot->beginLayout();
    for (QTextLine row = slot->createLine(); row.isValid(); row = slot->createLine()) {
        row.setLineWidth(width);
        row.setPosition(QPointF(0, height));
        height += row.height();
    }
    slot->endLayout();
    // The height is stored with the line and stamped with the generation, so it outlives the
    // layout when that is pruned.
    entry.height = float(height);
    entry.measured = generation_;
    return *slot;
}

qreal TConsoleOutput::lineHeight(int line)
{
    const Line &entry = lines_[size_t(line)];
    if (entry.measured != generation_)
        layout(line);
    return entry.height;
}

qreal TConsoleOutput::pageHeight() const
{
    return std::max(1, viewport()->height() - 2 * Margin);
}

void TConsoleOutput::syncScrollBar()
{
    if (!rangeDirty_)
        return;
    // placedLines calls this on every paint and hit test; the flag makes those calls cheap when
    // nothing has changed.
    rangeDirty_ = false;
    measureBottomPage();
    QScrollBar *bar = verticalScrollBar();
    syncing_ = true;
    // The bar's value is the index of the first line shown. With 100 lines of which the last 20
    // fit, the range is 0 to 80 and the page step 20.
    bar->setRange(0, bottomFirst_);
    bar->setPageStep(std::max(1, lineCount() - bottomFirst_));
    // A reader who has scrolled up keeps the same first line as the log grows. Where the new range
    // leaves the bar at its maximum, following starts again.
    if (follow_ || bar->value() == bar->maximum()) {
        follow_ = true;
        bar->setValue(bar->maximum());
    }
    syncing_ = false;
    viewport()->update();
}

// The bottom page is the run of last lines that fits in the view; its first
// line is the scroll bar's maximum. Lines appended since the last measure
// are measured from the last one up, and only until the page is full, so a
// long run of lines costs no more to measure than a page.
void TConsoleOutput::measureBottomPage()
{
    const int count = lineCount();
    const qreal room = pageHeight();
    qreal height = 0;
    int first = count;
    // The last line is taken even if it alone is taller than the page, so that a page is not left
    // empty.
    while (first > measuredEnd_ && (first == count || height + lineHeight(first - 1) <= room))
        height += lineHeight(--first);
    if (first == measuredEnd_) { // room left: the page measured before goes on above, less its top
        first = bottomFirst_;
        height += bottomHeight_;
        while (first < count - 1 && height > room)
            height -= lineHeight(first++);
    }
    bottomFirst_ = first;
    bottomHeight_ = height;
    measuredEnd_ = count;
}

// At the end the last line sits on the bottom edge, so that a line that
// wraps is wholly in view; elsewhere the first line shown sits on the top.
bool TConsoleOutput::showsBottomPage() const
{
    const QScrollBar *bar = verticalScrollBar();
    // When everything fits, the maximum is 0 and the text starts at the top. One line taller than
    // the page also leaves the maximum at 0, and the height test sends it to the bottom edge.
    return bar->value() == bar->maximum() && (bar->maximum() > 0 || bottomHeight_ > pageHeight());
}

std::vector<TConsoleOutput::Placed> TConsoleOutput::placedLines()
{
    // The range must be current before the bar is read, because lines may have been appended since
    // the last sync.
    syncScrollBar();
    std::vector<Placed> placed;
    const int height = viewport()->height();
    if (showsBottomPage()) {
        qreal top = height - Margin;
        // Goes up from the bottom edge, so the topmost line may get a negative top and be cut off.
        // The list is then reversed, because users of front() and back() rely on ascending lines.
        for (int line = lineCount() - 1; line >= 0 && top > 0; --line) {
            top -= lineHeight(line);
            placed.push_back({line, top});
        }
        std::reverse(placed.begin(), placed.end());
    } else {
        qreal top = Margin;
        for (int line = verticalScrollBar()->value(); line < lineCount() && top < height; ++line) {
            placed.push_back({line, top});
            top += lineHeight(line);
        }
    }
    return placed;
}

void TConsoleOutput::pruneLayouts(const std::vector<Placed> &placed)
{
    // Up to 64 layouts beyond the shown lines are tolerated, so small scrolls reuse them: with 20
    // lines placed, the 85th layout sets off the removal. paintEvent calls this last, when no
    // layout reference is in use any more.
    if (placed.empty() || layouts_.size() <= qsizetype(placed.size()) + 64)
        return;
    const int first = placed.front().line, last = placed.back().line;
    layouts_.removeIf([first, last](const auto &entry) { return entry.key() < first || entry.key() > last; });
}

void TConsoleOutput::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const std::vector<Placed> placed = placedLines();
    for (const Placed &line : placed)
        if (line.top < event->rect().bottom() + 1 && line.top + lineHeight(line.line) > event->rect().top())
            paintLine(painter, line, event->rect());
    pruneLayouts(placed);
}

void TConsoleOutput::paintLine(QPainter &painter, const Placed &placed, const QRect &clip)
{
    QTextLayout &text = layout(placed.line);
    const Line &line = lines_[size_t(placed.line)];
    const int start = lineStart(placed.line), end = lineEnd(placed.line);
    const QPointF origin(Margin, placed.top);
    QList<QTextLayout::FormatRange> selections;
    // The selection is cut to this line and made relative to it: for a line from 3 to 6 and a
    // selection from 1 to 5, the range starts at 0 and has length 2.
    if (std::max(selectionStart(), start) < std::min(selectionEnd(), end)) {
        QTextLayout::FormatRange range;
        range.start = std::max(selectionStart(), start) - start;
        range.length = std::min(selectionEnd(), end) - start - range.start;
        range.format.setBackground(palette().highlight());
        range.format.setForeground(palette().highlightedText());
        selections.append(range);
    }
    painter.setPen(QColor(line.style.red, line.style.green, line.style.blue));
    text.draw(&painter, origin, selections, clip);
    const QTextLine last = text.lineAt(text.lineCount() - 1);
    // The break has no glyph to highlight, so a half-character bar stands for it. It is also what
    // shows a selected empty line.
    if (selectionStart() <= end && selectionEnd() > end) { // the line break is selected
        const QRectF mark(origin.x() + last.naturalTextWidth(), origin.y() + last.y(),
                          fontMetrics().averageCharWidth() / 2.0, last.height());
        painter.fillRect(mark, palette().highlight());
    }
    // The offset `end` still belongs to this line, as the next one starts at end + 1, so the caret
    // is drawn on one line only.
    if (hasFocus() && caret_ >= start && caret_ <= end) {
        painter.setPen(palette().text().color());
        text.drawCursor(&painter, origin, caret_ - start, 1);
    }
}

QRect TConsoleOutput::lineRect(int line)
{
    // A line outside the view has no place and gives a null rectangle, which characterRect passes
    // on.
    for (const Placed &placed : placedLines())
        if (placed.line == line)
            return QRectF(Margin, placed.top, viewport()->width() - 2 * Margin, lineHeight(line)).toAlignedRect();
    return {};
}

QRect TConsoleOutput::characterRect(int offset)
{
    const int line = lineAt(offset);
    const QRect rect = line < 0 ? QRect() : lineRect(line);
    if (rect.isNull())
        return rect;
    const int at = offset - lineStart(line);
    const QTextLine row = layout(line).lineForTextPosition(at);
    if (!row.isValid())
        return {};
    const qreal left = row.cursorToX(at);
    // At the end of a row there is no next character to measure against, so an average width is
    // used. The minimum of 1 below keeps the rectangle from vanishing where the two edges coincide
    // or run backwards.
    const qreal right =
        at < row.textStart() + row.textLength() ? row.cursorToX(at + 1) : left + fontMetrics().averageCharWidth();
    return QRectF(Margin + left, rect.top() + row.y(), std::max<qreal>(right - left, 1), row.height()).toAlignedRect();
}

int TConsoleOutput::offsetAt(const QPoint &point)
{
    if (!viewport()->rect().contains(point) || lines_.empty())
        return -1;
    for (const Placed &placed : placedLines()) {
        if (point.y() >= placed.top + lineHeight(placed.line))
            continue;
        QTextLayout &text = layout(placed.line);
        // Negative for a point in the margin above the first line, which the first row then takes.
        // The last row takes whatever lies below it within the line.
        const qreal y = point.y() - placed.top;
        for (int i = 0; i < text.lineCount(); ++i) {
            const QTextLine row = text.lineAt(i);
            if (y < row.y() + row.height() || i == text.lineCount() - 1)
                return lineStart(placed.line) + row.xToCursor(point.x() - Margin);
        }
    }
    return textLength(); // below the last line
}

// The first line to show so that `line` sits wholly at the bottom of the view.
int TConsoleOutput::firstLineShowing(int line)
{
    int first = line;
    qreal height = lineHeight(line);
    while (first > 0 && height + lineHeight(first - 1) <= pageHeight())
        height += lineHeight(--first);
    return first;
}

void TConsoleOutput::ensureVisible(int offset)
{
    const int line = lineAt(offset);
    if (line < 0)
        return;
    const std::vector<Placed> placed = placedLines();
    for (const Placed &p : placed)
        if (p.line == line && p.top >= 0 && p.top + lineHeight(line) <= viewport()->height())
            return;
    // A line above the view, or the first one if it is cut off, goes to the top; one below goes to
    // the bottom, which moves the view no further than needed. Setting the bar also updates
    // follow_, so moving up to old lines stops the following.
    const bool above = !placed.empty() && line <= placed.front().line;
    verticalScrollBar()->setValue(std::min(above ? line : firstLineShowing(line), verticalScrollBar()->maximum()));
}

void TConsoleOutput::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (event->matches(QKeySequence::Copy) || (ctrl && event->key() == Qt::Key_Insert))
        copy();
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (!moveByKey(event))
        QAbstractScrollArea::keyPressEvent(event);
}

// The caret keys, each with Shift to extend the selection.
bool TConsoleOutput::moveByKey(QKeyEvent *event)
{
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool collapse = !extend && caret_ != anchor_; // Left and Right first go to the selection's edge
    int target;
    switch (event->key()) {
    case Qt::Key_Left:
        // With 3 to 8 selected, plain Left goes to 3 and plain Right to 8, wherever the caret
        // stands; Ctrl moves by words from the caret instead.
        target = ctrl ? wordMove(caret_, false) : collapse ? selectionStart() : characterMove(caret_, false);
        break;
    case Qt::Key_Right:
        target = ctrl ? wordMove(caret_, true) : collapse ? selectionEnd() : characterMove(caret_, true);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const bool page = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
        const bool up = event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp;
        target = visualLineMove(caret_, (up ? -1 : 1) * (page ? pageLines() : 1));
        // visualLineMove has just set or used goalX_, and setCaret resets it through select.
        // Saving it around that call lets a caret that passed a short line return to its old
        // column.
        const qreal goal = goalX_; // kept across a run of Up and Down
        setCaret(target, extend);
        goalX_ = goal;
        ensureVisible(caret_);
        return true;
    }
    case Qt::Key_Home:
        target = ctrl ? 0 : visualLineEdge(caret_, false);
        break;
    case Qt::Key_End:
        target = ctrl ? textLength() : visualLineEdge(caret_, true);
        break;
    default:
        return false;
    }
    setCaret(target, extend);
    ensureVisible(caret_);
    return true;
}

int TConsoleOutput::characterMove(int offset, bool forward)
{
    const int line = lineAt(offset);
    if (line < 0)
        return 0;
    const int at = offset - lineStart(line);
    // The break lies outside the line's layout, so stepping over it is handled before the layout
    // is asked.
    if (forward && at == lineText(line).size()) // over the line break
        return std::min(offset + 1, textLength());
    if (!forward && at == 0)
        return std::max(offset - 1, 0);
    // The layout's cursor positions step over surrogate pairs and combined characters as a whole.
    QTextLayout &text = layout(line);
    return lineStart(line) + (forward ? text.nextCursorPosition(at) : text.previousCursorPosition(at));
}

// Ctrl+Right goes to the start of the next word, or to the line's end;
// Ctrl+Left to the start of this or the previous word. Either crosses a
// line break as one step.
int TConsoleOutput::wordMove(int offset, bool forward) const
{
    const int line = lineAt(offset);
    if (line < 0)
        return 0;
    const QString &text = lineText(line);
    const int at = offset - lineStart(line);
    if ((forward && at == text.size()) || (!forward && at == 0))
        return std::clamp(offset + (forward ? 1 : -1), 0, textLength());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(at);
    for (;;) {
        const qsizetype next = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
        // Boundaries that merely end a word are passed over: in "go north", Ctrl+Right from 0
        // skips 2 and stops at 3. A result of 0 or less covers both the line's start and the
        // finder's -1 when no boundary is left.
        if (next <= 0 || next >= text.size() || (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
            return lineStart(line) + int(std::clamp<qsizetype>(next, 0, text.size()));
    }
}

// Up and Down (by `lines` rows) go through wrapped rows, keeping the column
// they started in; past the first or the last row they go to the text's edge.
int TConsoleOutput::visualLineMove(int offset, int lines)
{
    int line = lineAt(offset);
    if (line < 0)
        return 0;
    const QTextLine from = layout(line).lineForTextPosition(offset - lineStart(line));
    // A negative goal means that a new run of vertical moves starts, so the caret's present x
    // becomes the column to keep.
    if (goalX_ < 0)
        goalX_ = from.cursorToX(offset - lineStart(line));
    int row = from.lineNumber();
    for (; lines < 0; ++lines) {
        if (row == 0 && line == 0)
            return 0;
        // From the first row of a line the move goes to the last row of the line above: if that
        // one wraps into 3 rows, to row 2. The test before it makes sure that there is a line
        // above.
        row = row > 0 ? row - 1 : layout(--line).lineCount() - 1;
    }
    for (; lines > 0; --lines) {
        if (row == layout(line).lineCount() - 1 && line == lineCount() - 1)
            return textLength();
        row = row < layout(line).lineCount() - 1 ? row + 1 : (++line, 0);
    }
    return lineStart(line) + layout(line).lineAt(row).xToCursor(goalX_);
}

// Home and End go to the edges of the wrapped row; End stops before the
// space at which a row wraps, which would put the caret on the next row.
int TConsoleOutput::visualLineEdge(int offset, bool end)
{
    const int line = lineAt(offset);
    if (line < 0)
        return 0;
    QTextLayout &text = layout(line);
    const QTextLine row = text.lineForTextPosition(offset - lineStart(line));
    int at = row.textStart();
    if (end) {
        at += row.textLength();
        // A wrapped row from 0 to 10 gives 9, because offset 10 is already the start of the next
        // row. The last row has no such successor and gives its true end.
        if (row.lineNumber() < text.lineCount() - 1 && at > row.textStart())
            --at;
    }
    return lineStart(line) + at;
}

int TConsoleOutput::pageLines() const
{
    // One row less than fits, so that a row of the old page stays in view for orientation: 200
    // pixels at a spacing of 20 give 9. At least 1, or the page keys would not move in a very low
    // view.
    return std::max(1, int(pageHeight() / fontMetrics().lineSpacing()) - 1);
}

void TConsoleOutput::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const int offset = offsetAt(event->position().toPoint());
    if (offset >= 0)
        setCaret(offset, event->modifiers() & Qt::ShiftModifier);
}

void TConsoleOutput::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Remembered for timerEvent, since a mouse held still sends no more move events.
    dragPoint_ = event->position().toPoint();
    dragTo(dragPoint_);
    // Held past the top or bottom edge, the view goes on scrolling, so that
    // a selection can run beyond one page.
    const bool outside = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
    if (outside && !autoScroll_.isActive())
        autoScroll_.start(DragScrollInterval, this);
    else if (!outside)
        autoScroll_.stop();
}

void TConsoleOutput::mouseReleaseEvent(QMouseEvent *event)
{
    autoScroll_.stop();
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void TConsoleOutput::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != autoScroll_.timerId())
        return QAbstractScrollArea::timerEvent(event);
    // The button itself is asked, because a release that did not reach this widget would otherwise
    // leave the view scrolling.
    if (!(QApplication::mouseButtons() & Qt::LeftButton)) {
        autoScroll_.stop();
        return;
    }
    dragTo(dragPoint_);
}

// A drag past the top or bottom edge scrolls a line at a time.
void TConsoleOutput::dragTo(const QPoint &point)
{
    QScrollBar *bar = verticalScrollBar();
    if (point.y() < 0)
        bar->setValue(bar->value() - 1);
    else if (point.y() >= viewport()->height())
        bar->setValue(bar->value() + 1);
    const QRect inside = viewport()->rect();
    // offsetAt gives -1 outside the viewport, so the point is moved to the nearest place inside;
    // the selection then grows to the edge the drag has crossed.
    const QPoint clamped(std::clamp(point.x(), inside.left(), inside.right()),
                         std::clamp(point.y(), inside.top(), inside.bottom()));
    const int offset = offsetAt(clamped);
    if (offset >= 0)
        setCaret(offset, true);
}

void TConsoleOutput::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int offset = event->button() == Qt::LeftButton ? offsetAt(event->position().toPoint()) : -1;
    const int line = lineAt(offset);
    // Rejects other buttons, an empty log and a click at a line's end, where there is no word. The
    // order matters: lineEnd must not be asked about line -1.
    if (offset < 0 || line < 0 || offset == lineEnd(line))
        return;
    int start, end;
    wordSegment(lineText(line), offset - lineStart(line), &start, &end);
    // The anchor goes to the word's start and the caret to its end, so a following Shift+Right
    // extends the selection further.
    select(lineStart(line) + start, lineStart(line) + end);
}

void TConsoleOutput::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copying = menu.addAction(QStringLiteral("Копировать"), this, [this] { copy(); });
    copying->setEnabled(caret_ != anchor_);
    menu.addAction(QStringLiteral("Выделить всё"), this, [this] { selectAll(); });
    // Opened from the keyboard, the menu comes up at the caret, where the author is reading.
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        ensureVisible(caret_);
        const QRect caret = characterRect(caret_);
        // In an empty log there is no caret rectangle, and the menu opens at the position the
        // event gives.
        if (!caret.isNull())
            at = viewport()->mapToGlobal(caret.bottomLeft());
    }
    menu.exec(at);
}
