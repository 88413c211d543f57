/*
 * Runs the keyword lookup, the keyword search over a text and the word choice at a caret against
 * tables of literal inputs. Spans are turned back into the words they cover where the wording
 * matters, and compared as start and length where the offsets matter. A failing table case prints
 * its input, so that the row can be found.
 */
#include "properties/keywords.h"

#include <gtest/gtest.h>

namespace
{

std::vector<QString> keywordsOf(const QString &text)
{
    std::vector<QString> words;
    for (const TextSpan &span : keywordSpans(text))
        words.push_back(text.mid(span.start, span.length));
    return words;
}

TEST(KeywordsTest, KeywordMatchIgnoresCase)
{
    for (const char *word : {"and", "End", "IF", "nil", "FUNCTION", "elseif", "wHiLe"})
        EXPECT_TRUE(isKeyword(QString::fromLatin1(word))) << word;
    // Near misses fail: a lone prefix, extra letters after a keyword, or a parenthesis touching
    // it. The whole string has to match.
    for (const char *word : {"", "e", "ends", "endend", "(function", "end)", "goto", "self", "print"})
        EXPECT_FALSE(isKeyword(QString::fromLatin1(word))) << word;
}

struct SpansCase {
    const char *text;
    std::vector<QString> keywords;
};

TEST(KeywordsTest, MarkKeywordsFindsWordsBetweenDelimiters)
{
    const SpansCase cases[] = {
        {"End IF nil", {QStringLiteral("End"), QStringLiteral("IF"), QStringLiteral("nil")}},
        {"(function end)", {}},
        {"if a then\n\treturn true\nend",
         {QStringLiteral("if"), QStringLiteral("then"), QStringLiteral("return"), QStringLiteral("true"),
          QStringLiteral("end")}},
        {"x = 'if then'", {}}, // quotes touch the words
        {"-- do it \"while\" or not", {QStringLiteral("do"), QStringLiteral("or"), QStringLiteral("not")}},
        {"a\r\nelse\r\n", {QStringLiteral("else")}},
        {"", {}},
        {" \t\n\r ", {}},
        {"local x=nil", {QStringLiteral("local")}}, // "x=nil" is one word
    };
    for (const SpansCase &c : cases)
        EXPECT_EQ(keywordsOf(QString::fromLatin1(c.text)), c.keywords) << c.text;
}

TEST(KeywordsTest, SpansGiveOffsetsInTheText)
{
    // Two blanks put "do" at 2. The tab is at 4, x at 5 and a blank at 6, so "end" starts at 7.
    EXPECT_EQ(keywordSpans(u"  do\tx end"), (std::vector<TextSpan>{{2, 2}, {7, 3}}));
}

struct CaretCase {
    const char *text;
    int caret;
    // Start and length, the length being one more than the word's: "end" at 0 gives {0, 4}, and an
    // empty run still gives length 1.
    TextSpan selection;
    bool keyword;
};

TEST(KeywordsTest, MarkWordAtCaretTakesTheWordBeforeTheCaret)
{
    const CaretCase cases[] = {
        {"end", 3, {0, 4}, true},                                   // last letter just typed
        {"ends", 4, {0, 5}, false},                                 // a letter added
        {"x end", 5, {2, 4}, true},    {"return", 3, {0, 7}, true}, // caret inside the word
        {"end ", 4, {4, 1}, false},                                 // after a blank: the empty run at the caret
        {"end foo", 4, {4, 4}, false},                              // after a blank: the run that begins at the caret
        {"if x", 0, {0, 3}, true},                                  // at the start: the run at the caret
        {"a(end", 5, {0, 6}, false},   {"then\nend", 2, {0, 5}, true}, {"x\nthen", 6, {2, 5}, true},
        {"\tdo", 3, {1, 3}, true},     {"", 0, {0, 1}, false},
    };
    for (const CaretCase &c : cases) {
        const WordAtCaret word = wordAtCaret(QString::fromLatin1(c.text), c.caret);
        EXPECT_EQ(word.selection, c.selection) << c.text << " caret " << c.caret;
        EXPECT_EQ(word.keyword, c.keyword) << c.text << " caret " << c.caret;
    }
}

} // namespace
