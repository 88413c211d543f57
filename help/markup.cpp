#include "help/markup.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <iterator>

namespace {

enum class Effect { Bold, Italic, Underline, Size, Colour, Centre, Right };

struct TagKind {
    QLatin1String open; // the whole tag, or its prefix before the digits
    QLatin1String close;
    int digits;         // how many digits follow the prefix
    Effect effect;
};

// The kinds in the order they are taken out.
const TagKind tagKinds[] = {
    {QLatin1String("[b]"), QLatin1String("[/b]"), 0, Effect::Bold},
    {QLatin1String("[i]"), QLatin1String("[/i]"), 0, Effect::Italic},
    {QLatin1String("[u]"), QLatin1String("[/u]"), 0, Effect::Underline},
    {QLatin1String("[size="), QLatin1String("[/size]"), 2, Effect::Size},
    {QLatin1String("[color="), QLatin1String("[/color]"), 1, Effect::Colour},
    {QLatin1String("[c]"), QLatin1String("[/c]"), 0, Effect::Centre},
    {QLatin1String("[r]"), QLatin1String("[/r]"), 0, Effect::Right},
};

// One tag found in the text.
struct Tag {
    int pos;
    int length;
    int kind;  // index into tagKinds
    bool opening;
    int value; // the number of a size or colour tag
};

// The value of the opening tag at `pos`, or -1 when the text there is not a
// valid opening tag of `kind`.
int openingValue(const QString &text, int pos, const TagKind &kind)
{
    if (!QStringView(text).mid(pos).startsWith(kind.open))
        return -1;
    int at = pos + kind.open.size();
    if (kind.digits == 0)
        return 0;
    if (at + kind.digits >= text.size() || text.at(at + kind.digits) != QLatin1Char(']'))
        return -1;
    int value = 0;
    for (int i = 0; i < kind.digits; ++i) {
        const QChar c = text.at(at + i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    if (kind.effect == Effect::Colour && value > 7)
        return -1;
    return value;
}

// Every tag of every kind, in order of position.
QVector<Tag> findTags(const QString &text)
{
    QVector<Tag> tags;
    const int kinds = int(std::size(tagKinds));
    for (int pos = text.indexOf(QLatin1Char('[')); pos >= 0; pos = text.indexOf(QLatin1Char('['), pos + 1)) {
        for (int k = 0; k < kinds; ++k) {
            const TagKind &kind = tagKinds[k];
            const int value = openingValue(text, pos, kind);
            if (value >= 0) {
                tags.append({pos, int(kind.open.size()) + (kind.digits ? kind.digits + 1 : 0), k, true, value});
                break;
            }
            if (QStringView(text).mid(pos).startsWith(kind.close)) {
                tags.append({pos, int(kind.close.size()), k, false, 0});
                break;
            }
        }
    }
    return tags;
}

// Pairs the tags of each kind in order of appearance: a closing tag takes
// the earliest opening tag of its kind still waiting, and one with none
// waiting stays as text. Gives the closing tag of each opening one, or -1.
QVector<int> pairTags(const QVector<Tag> &tags)
{
    QVector<int> closingOf(tags.size(), -1);
    QVector<int> waiting[std::size(tagKinds)];
    int next[std::size(tagKinds)] = {};
    for (int t = 0; t < tags.size(); ++t) {
        const int k = tags[t].kind;
        if (tags[t].opening)
            waiting[k].append(t);
        else if (next[k] < waiting[k].size())
            closingOf[waiting[k][next[k]++]] = t;
    }
    return closingOf;
}

// A range of the untagged text.
struct Span {
    int start;
    int end;
    int value;
};

void applySpan(HelpMarkup &m, const Span &span, Effect effect, const QVector<int> &lineOfPos)
{
    if (effect == Effect::Centre || effect == Effect::Right) {
        const HelpAlign align = effect == Effect::Centre ? HelpAlign::Centre : HelpAlign::Right;
        for (int line = lineOfPos[span.start]; line <= lineOfPos[span.end]; ++line)
            m.paragraphs[line] = align;
        return;
    }
    for (int i = span.start; i < span.end; ++i) {
        HelpCharStyle &s = m.styles[i];
        switch (effect) {
        case Effect::Bold: s.bold = true; break;
        case Effect::Italic: s.italic = true; break;
        case Effect::Underline: s.underline = true; break;
        case Effect::Size: s.size = span.value; break;
        case Effect::Colour: s.colour = span.value; break;
        case Effect::Centre:
        case Effect::Right: break;
        }
    }
}

// The line of every position of the text, the end of the text included.
QVector<int> linesOfPositions(const QString &text)
{
    QVector<int> lines(text.size() + 1);
    int line = 0;
    for (int i = 0; i < text.size(); ++i) {
        lines[i] = line;
        if (text.at(i) == QLatin1Char('\n'))
            ++line;
    }
    lines[text.size()] = line;
    return lines;
}

QTextCharFormat charFormat(const HelpCharStyle &style)
{
    QTextCharFormat format;
    if (style.bold)
        format.setFontWeight(QFont::Bold);
    if (style.italic)
        format.setFontItalic(true);
    if (style.underline)
        format.setFontUnderline(true);
    if (style.size > 0)
        format.setFontPointSize(style.size);
    if (style.colour >= 0)
        format.setForeground(helpColour(style.colour));
    return format;
}

// Merges the style of every attributed run; the rest keeps the document's font.
void applyCharStyles(QTextCursor &cursor, const std::vector<HelpCharStyle> &styles)
{
    const HelpCharStyle plain;
    const int size = int(styles.size());
    for (int start = 0; start < size;) {
        int end = start + 1;
        while (end < size && styles[end] == styles[start])
            ++end;
        if (styles[start] != plain) {
            cursor.setPosition(start);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(charFormat(styles[start]));
        }
        start = end;
    }
}

void applyAlignments(QTextCursor &cursor, const QVector<HelpAlign> &paragraphs)
{
    QTextBlock block = cursor.document()->begin();
    for (int line = 0; line < paragraphs.size() && block.isValid(); ++line, block = block.next()) {
        if (paragraphs[line] == HelpAlign::Left)
            continue;
        QTextBlockFormat format;
        format.setAlignment(paragraphs[line] == HelpAlign::Centre ? Qt::AlignHCenter : Qt::AlignRight);
        cursor.setPosition(block.position());
        cursor.mergeBlockFormat(format);
    }
}

} // namespace

QColor helpColour(int number)
{
    static const QColor table[] = {
        QColor(0, 0, 0),     QColor(0, 0, 255),   QColor(0, 128, 0),   QColor(0, 128, 128),
        QColor(255, 0, 0),   QColor(128, 0, 128), QColor(255, 255, 0), QColor(192, 192, 192),
    };
    return number >= 0 && number < 8 ? table[number] : QColor(0, 0, 0);
}

HelpMarkup parseHelpMarkup(const QString &tagged)
{
    const QVector<Tag> tags = findTags(tagged);
    const QVector<int> closingOf = pairTags(tags);

    // Cut every opening tag and every paired closing tag, noting where
    // each tag stands in the untagged text.
    HelpMarkup m;
    m.text.reserve(tagged.size());
    QVector<int> newPos(tags.size());
    QVector<bool> removed(tags.size(), false);
    for (int t = 0; t < tags.size(); ++t) {
        removed[t] = removed[t] || tags[t].opening;
        if (closingOf[t] >= 0)
            removed[closingOf[t]] = true;
    }
    int from = 0;
    for (int t = 0; t < tags.size(); ++t) {
        if (!removed[t])
            continue;
        m.text.append(QStringView(tagged).mid(from, tags[t].pos - from));
        newPos[t] = int(m.text.size());
        from = tags[t].pos + tags[t].length;
    }
    m.text.append(QStringView(tagged).mid(from));
    m.styles.resize(m.text.size());
    m.paragraphs.fill(HelpAlign::Left, int(m.text.count(QLatin1Char('\n'))) + 1);

    // Kind after kind, each in order of its opening tags, so that a later
    // size or colour overrides an earlier one it lies in.
    const QVector<int> lineOfPos = linesOfPositions(m.text);
    for (int k = 0; k < int(std::size(tagKinds)); ++k) {
        for (int t = 0; t < tags.size(); ++t) {
            if (tags[t].kind != k || !tags[t].opening)
                continue;
            const int end = closingOf[t] >= 0 ? newPos[closingOf[t]] : int(m.text.size());
            applySpan(m, {newPos[t], end, tags[t].value}, tagKinds[k].effect, lineOfPos);
        }
    }
    return m;
}

void RenderHelpMarkup(QTextDocument &document)
{
    const HelpMarkup m = parseHelpMarkup(document.toPlainText());
    document.setPlainText(m.text);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    applyCharStyles(cursor, m.styles);
    applyAlignments(cursor, m.paragraphs);
    cursor.endEditBlock();
}
