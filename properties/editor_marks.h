// Bold keywords in the method editor's document. Only character formats
// change; the caller suspends redrawing and ignores the change signals.
#pragma once

#include <QTextCharFormat>

class QTextDocument;

// A format that sets only the font weight (QFont::Bold, QFont::Normal).
QTextCharFormat weightFormat(int fontWeight);

// MarkKeywords: every keyword bold, all other text plain.
void markKeywords(QTextDocument &document);
// MarkWordAtCaret: the word at `caret` (and the character after it) bold
// when it is a keyword, plain otherwise; true for a keyword. Reads only the
// caret's line, which no word crosses.
bool markWordAtCaret(QTextDocument &document, int caret);
