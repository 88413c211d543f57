/*
 * Types keys into a plain text with a caret and compares the text and caret that come out with
 * what the typing rules should give. A text and its caret are written as one string with the caret
 * drawn in it, and two helpers convert both ways. The table cases begin with a fresh history of
 * typed characters; the tests after them look at that history, which is kept apart from the text
 * and so can be carried from one text to another.
 */
#include "properties/autosubst.h"

#include <gtest/gtest.h>

namespace
{

// "|" marks the caret in a text.
PlainTextTarget withCaret(const QString &marked)
{
    // A marked text must hold the bar: without it indexOf gives -1, and that would become the
    // caret. So "a\n|foo" is the text "a\nfoo" with the caret at 2.
    const int caret = int(marked.indexOf(u'|'));
    QString text = marked;
    text.remove(caret, 1);
    return PlainTextTarget(text, caret);
}

QString marked(const PlainTextTarget &target)
{
    QString text = target.text();
    return text.insert(target.caretPosition(), u'|');
}

void type(TypedHistory &history, PlainTextTarget &target, const QString &keys)
{
    // The keys go in singly, so a block inserted by one key is already in the text, with the caret
    // inside it, when the next arrives. BodyTypedInsideBlock needs this: y() lands between the
    // while line and end.
    for (QChar c : keys)
        typeCharacter(history, target, c);
}

struct TypingCase {
    const char *name;
    const char *before; // "|" is the caret; "\r" in keys is Enter
    const char *keys;
    const char *after;
};

void PrintTo(const TypingCase &c, std::ostream *os)
{
    *os << c.name;
}

class AutoSubstTest : public ::testing::TestWithParam<TypingCase>
{
};

TEST_P(AutoSubstTest, TypingGivesTextAndCaret)
{
    const TypingCase &c = GetParam();
    TypedHistory history;
    PlainTextTarget target = withCaret(QString::fromUtf8(c.before));
    type(history, target, QString::fromUtf8(c.keys));
    EXPECT_EQ(marked(target), QString::fromUtf8(c.after));
}

// In ThirdBracketExpandsAgain the second bracket gives "[[\n|]]"; the third goes in at that caret
// and expands once more, so two closing pairs stand at the end.
const TypingCase typingCases[] = {
    {"ThenOpensBlockAtLineDepth", "\t\t|", "if a then\r", "\t\tif a then\n\t\t\t|\n\t\tend"},
    {"ThenAtTopLevel", "|", "if a then\r", "if a then\n\t|\nend"},
    {"ThenCountsOnlyLeadingTabs", " \t|", "if a then\r", " \tif a then\n\t|\nend"},
    {"ThenInsideText", "x\n\t|\ny", "if a then\r", "x\n\tif a then\n\t\t|\n\tend\ny"},
    {"ElseifIndentsWithoutEnd", "\t|", "elseif b then\r", "\telseif b then\n\t\t|"},
    {"ElseifAnywhereInTheLine", "|", "if x then y elseif z then\r", "if x then y elseif z then\n\t|"},
    {"DoOpensBlock", "\t|", "for i=1,3 do\r", "\tfor i=1,3 do\n\t\t|\n\tend"},
    {"AnyWordEndingInDo", "|", "undo\r", "undo\n\t|\nend"},
    {"AnyWordEndingInThen", "|", "xthen\r", "xthen\n\t|\nend"},
    {"ElseIndentsNextLine", "\t|", "else\r", "\telse\n\t\t|"},
    {"LongBracketCloses", "|", "x = [[", "x = [[\n|]]"},
    {"ThirdBracketExpandsAgain", "|", "[[[", "[[\n[\n|]]]]"},
    {"EnterKeepsTabIndentation", "\t\tfoo|", "\r", "\t\tfoo\n\t\t|"},
    {"EnterInsideALine", "\tfo|o", "\r", "\tfo\n\t|o"},
    {"EnterAtColumnZeroPushesLineDown", "a\n|foo", "\r", "a\n\n|foo"},
    {"EnterInLeadingWhiteSpace", "\t|\tfoo", "\r", "\t\n\t|\tfoo"},
    {"EnterOnEmptyText", "|", "\r", "\n|"},
    {"ThenNotJustTypedInsertsNoEnd", "if a then|", "\r", "if a then\n|"},
    {"BodyTypedInsideBlock", "|", "while x do\ry()", "while x do\n\ty()|\nend"},
    {"PlainTextUnchanged", "|", "print('x')", "print('x')|"},
};

INSTANTIATE_TEST_SUITE_P(Rules, AutoSubstTest, ::testing::ValuesIn(typingCases),
                         [](const ::testing::TestParamInfo<TypingCase> &info) { return std::string(info.param.name); });

TEST(TypedHistoryTest, StartsWithDigitsAndKeepsEightCharacters)
{
    TypedHistory history;
    history.push(u'a');
    EXPECT_EQ(history.text(), QStringLiteral("1234567a"));
    for (QChar c : QStringLiteral("abcdefghij"))
        history.push(c);
    // The oldest characters drop out at the front: eleven pushes leave the last eight, c to j.
    EXPECT_EQ(history.text(), QStringLiteral("cdefghij"));
}

TEST(TypedHistoryTest, TypedBlockTextEntersTheHistory)
{
    TypedHistory history;
    PlainTextTarget target = withCaret(QStringLiteral("|"));
    type(history, target, QStringLiteral("if a then\r"));
    // Eight characters: the n of then, the Enter as \r, and the six inserted after it.
    EXPECT_EQ(history.text(), QStringLiteral("n\r\n\t\nend"));
}

TEST(TypedHistoryTest, RulesFollowTypedCharactersNotTheText)
{
    // then typed, the caret moved (which types nothing), Enter elsewhere.
    TypedHistory history;
    PlainTextTarget target = withCaret(QStringLiteral("\tx\n|"));
    type(history, target, QStringLiteral("then"));
    // Offset 2 is the end of the first line, so the block takes the depth of "\tx", one tab, and
    // not of the line that holds then.
    target.setCaretPosition(2);
    type(history, target, QStringLiteral("\r"));
    EXPECT_EQ(marked(target), QStringLiteral("\tx\n\t\t|\n\tend\nthen"));
}

TEST(TypedHistoryTest, HistoryOutlivesTheText)
{
    // The history is not reset when another property is shown.
    TypedHistory history;
    PlainTextTarget first = withCaret(QStringLiteral("|"));
    type(history, first, QStringLiteral("if a then"));
    PlainTextTarget second = withCaret(QStringLiteral("\t|"));
    type(history, second, QStringLiteral("\r"));
    EXPECT_EQ(marked(second), QStringLiteral("\t\n\t\t|\n\tend"));
}

} // namespace
