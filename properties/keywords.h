// Which words of a method source are Lua reserved words, for bold marking.
// A word is a run of characters between blanks, tabs and line breaks.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// The reserved words of Lua 5.0, in the order the KeyWords memo lists them.
const QStringList &luaKeywords();

// True when `word` equals a reserved word without regard to letter case.
bool isKeyword(QStringView word);

bool isWordDelimiter(QChar c);

struct TextSpan {
    int start = 0;
    int length = 0;
    bool operator==(const TextSpan &other) const { return start == other.start && length == other.length; }
};

// MarkKeywords: the offset and length of every keyword of `text`.
std::vector<TextSpan> keywordSpans(QStringView text);

// MarkWordAtCaret: the word around the character before the caret (or the
// run that begins at the caret when that character is a delimiter).
struct WordAtCaret {
    TextSpan selection; // the word and the one character after it
    bool keyword = false;
};
WordAtCaret wordAtCaret(QStringView text, int caret);
