#include "properties/editor_marks.h"

#include "properties/keywords.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QTextCharFormat weight(int fontWeight)
{
    QTextCharFormat format;
    format.setFontWeight(fontWeight);
    return format;
}

} // namespace

void markKeywords(QTextDocument &document)
{
    const QString text = document.toPlainText();
    QTextCursor cursor(&document);
    // One edit block: the layout is updated once, not per keyword.
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(weight(QFont::Normal));
    for (const TextSpan &span : keywordSpans(text)) {
        cursor.setPosition(span.start);
        cursor.setPosition(span.start + span.length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(weight(QFont::Bold));
    }
    cursor.endEditBlock();
}

bool markWordAtCaret(QTextDocument &document, int caret)
{
    const QTextBlock line = document.findBlock(caret);
    const WordAtCaret word = wordAtCaret(line.text(), caret - line.position());
    const int start = line.position() + word.selection.start;
    const int end = qMin(start + word.selection.length, document.characterCount() - 1);
    QTextCursor span(&document);
    span.setPosition(start);
    span.setPosition(end, QTextCursor::KeepAnchor);
    span.mergeCharFormat(weight(word.keyword ? QFont::Bold : QFont::Normal));
    return word.keyword;
}
