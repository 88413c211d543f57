#include "properties/keywords.h"

#include "shell/project.h"

const QStringList &luaKeywords()
{
    static const QStringList words = [] {
        QStringList list;
        for (const std::string_view word : LuaReservedWords)
            list << QString::fromLatin1(word.data(), qsizetype(word.size()));
        return list;
    }();
    return words;
}

bool isKeyword(QStringView word)
{
    // No keyword is shorter than 2 or longer than 8 letters: most words are
    // rejected without a comparison.
    if (word.size() < 2 || word.size() > 8)
        return false;
    for (const QString &keyword : luaKeywords())
        if (word.compare(keyword, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isWordDelimiter(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

std::vector<TextSpan> keywordSpans(QStringView text)
{
    std::vector<TextSpan> spans;
    const int size = int(text.size());
    int i = 0;
    while (i < size) {
        while (i < size && isWordDelimiter(text[i]))
            ++i;
        const int start = i;
        while (i < size && !isWordDelimiter(text[i]))
            ++i;
        if (i > start && isKeyword(text.mid(start, i - start)))
            spans.push_back({start, i - start});
    }
    return spans;
}

WordAtCaret wordAtCaret(QStringView text, int caret)
{
    const int size = int(text.size());
    caret = qBound(0, caret, size);
    // The word starts after the last delimiter before the caret's previous
    // character, and runs to the next delimiter (the text's ends count as such).
    int start = caret;
    while (start > 0 && !isWordDelimiter(text[start - 1]))
        --start;
    int end = start;
    while (end < size && !isWordDelimiter(text[end]))
        ++end;
    WordAtCaret word;
    word.selection = {start, end - start + 1};
    word.keyword = isKeyword(text.mid(start, end - start));
    return word;
}
