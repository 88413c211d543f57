#include "properties/editor_marks.h"

#include "properties/keywords.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

QTextCharFormat weightFormat(int fontWeight)
{
    QTextCharFormat format;
    format.setFontWeight(fontWeight);
    return format;
}

void markKeywords(QTextDocument &document)
{
    const QString text = document.toPlainText();
    QTextCursor cursor(&document);
    // One edit block, which the layout follows once rather than per keyword;
    // joined to the edit before it, so that an undo takes both back.
    cursor.joinPreviousEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(weightFormat(QFont::Normal));
    for (const TextSpan &span : keywordSpans(text)) {
        cursor.setPosition(span.start);
        cursor.setPosition(span.start + span.length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(weightFormat(QFont::Bold));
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
    span.joinPreviousEditBlock(); // undone together with the typing
    span.mergeCharFormat(weightFormat(word.keyword ? QFont::Bold : QFont::Normal));
    span.endEditBlock();
    return word.keyword;
}
