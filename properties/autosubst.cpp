#include "properties/autosubst.h"

void TypedHistory::push(QChar typed)
{
    if (chars_.isEmpty())
        chars_ = QStringLiteral("01234567");
    chars_.remove(0, 1);
    chars_.append(typed);
}

int leadingTabs(QStringView line)
{
    int n = 0;
    while (n < line.size() && line[n] == u'\t')
        ++n;
    return n;
}

namespace
{

QString tabs(int n)
{
    return QString(n, QChar(u'\t'));
}

void typeText(TypedHistory &history, TypingTarget &target, const QString &text)
{
    for (QChar c : text)
        typeCharacter(history, target, c);
}

// After "then" or "do" and Enter: an empty line one tab deeper, then "end"
// at the line's own depth, with the caret on the empty line.
void openBlock(TypedHistory &history, TypingTarget &target, int depth)
{
    const int start = target.caretPosition();
    typeText(history, target,
             QStringLiteral("\n") + tabs(depth + 1) + QStringLiteral("\n") + tabs(depth) + QStringLiteral("end"));
    target.setCaretPosition(start + depth + 2);
}

bool hasText(QStringView part)
{
    for (QChar c : part)
        if (c.unicode() > u' ')
            return true;
    return false;
}

// Enter that no other rule took: keep the indentation, or push the line
// down when the caret stands in its leading white space.
void enter(TypedHistory &history, TypingTarget &target)
{
    const QString line = target.caretLine();
    const int column = target.caretColumn();
    const QString before = line.left(column);
    if (hasText(before)) {
        typeText(history, target, QStringLiteral("\n") + tabs(leadingTabs(line)));
        return;
    }
    const int lineStart = target.caretPosition() - column;
    target.setCaretPosition(lineStart);
    target.insertText(before + QStringLiteral("\n"));
    target.setCaretPosition(target.caretPosition() + column);
}

} // namespace

bool MethodKeyPress(TypedHistory &history, TypingTarget &target, QChar typed)
{
    history.push(typed);
    if (history.endsWith(u"then\r")) {
        const QString line = target.caretLine();
        if (line.contains(u"elseif")) {
            history.replace(QStringLiteral("012else\r"));
        } else {
            openBlock(history, target, leadingTabs(line));
            return true;
        }
    }
    if (history.endsWith(u"do\r")) {
        openBlock(history, target, leadingTabs(target.caretLine()));
        return true;
    }
    if (history.endsWith(u"[[")) {
        // Inserted directly: its own "[" must not trigger the rule again.
        target.insertText(QStringLiteral("[\n]]"));
        target.setCaretPosition(target.caretPosition() - 2);
        return true;
    }
    if (history.endsWith(u"else\r")) {
        typeText(history, target, QStringLiteral("\n") + tabs(leadingTabs(target.caretLine()) + 1));
        return true;
    }
    if (typed == u'\r') {
        enter(history, target);
        return true;
    }
    return false;
}

void typeCharacter(TypedHistory &history, TypingTarget &target, QChar typed)
{
    if (!MethodKeyPress(history, target, typed))
        target.insertText(QString(typed == u'\r' ? QChar(u'\n') : typed));
}

int PlainTextTarget::lineStart() const
{
    // lastIndexOf counts a negative start from the end: the first line is apart.
    return caret_ == 0 ? 0 : int(text_.lastIndexOf(u'\n', caret_ - 1)) + 1;
}

QString PlainTextTarget::caretLine() const
{
    const int start = lineStart();
    int end = int(text_.indexOf(u'\n', caret_));
    if (end < 0)
        end = int(text_.size());
    return text_.mid(start, end - start);
}

int PlainTextTarget::caretColumn() const
{
    return caret_ - lineStart();
}

void PlainTextTarget::insertText(const QString &text)
{
    text_.insert(caret_, text);
    caret_ += int(text.size());
}

std::optional<PairedInsert> fieldPairing(QChar typed)
{
    if (typed == u'"')
        return PairedInsert{QStringLiteral("\"\""), 1};
    if (typed == u'\'')
        return PairedInsert{QStringLiteral("''"), 1};
    if (typed == u'{')
        return PairedInsert{QStringLiteral("{  }"), 2};
    return std::nullopt;
}
