/*
 * Checks that help text with bracketed tags turns into formatted text without them. A table of
 * tagged samples runs through two tests: one renders each into a QTextDocument and compares a
 * written description of the result, the other checks that the parser and the renderer agree on
 * the plain text. Separate tests cover the document font, rendering twice and the colour table. A
 * GUI application has to exist before a document with fonts is laid out.
 */
#include "help/markup.h"
#include "tests/help_describe.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Fonts need a GUI application; one for the whole program.
void ensureGuiApp()
{
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does;
    // locals would be gone when this function returns.
    static int argc = 1;
    static char name[] = "markup_test";
    static char *argv[] = {name, nullptr};
    if (!qGuiApp)
        new QGuiApplication(argc, argv);
}

struct MarkupCase {
    const char *name;
    const char *tagged; // UTF-8
    const char *shown;  // as describeHelpDocument writes it
};

// Makes googletest show the case name in a failure instead of the raw bytes of the struct.
std::ostream &operator<<(std::ostream &os, const MarkupCase &c) { return os << c.name; }

// In the expected text {b:x} is a stretch with its attributes and |c| or |r| marks the alignment
// of a paragraph. Tags of different kinds may cross: in [b]a[i]b[/b]c[/i] only b is both bold and
// italic. Tags of one kind do not nest: [size=10]a[size=20]b[/size]c[/size] gives c size 20, as if
// the second opening took the second closing. A tag that is not well formed stays as text, such as
// a size of one digit or a colour above 7.
const MarkupCase markupCases[] = {
    {"no tags", "\tПросто текст.\n\n\tЕще абзац.", "\tПросто текст.\n\n\tЕще абзац."},
    {"two bold stretches", "[b]раз[/b] и [b]два[/b]", "{b:раз} и {b:два}"},
    {"centred bold title", "[c][b]Компиляция[/b][/c]\n\tТекст.", "|c|{b:Компиляция}\n\tТекст."},
    {"green code", "[color=2]print (player.uid)[/color]", "{c2:print (player.uid)}"},
    {"red output", "[color=4]print (player.uid)[/color]", "{c4:print (player.uid)}"},
    {"size 14", "[size=14]крупно[/size] мелко", "{s14:крупно} мелко"},
    {"every colour", "[color=0]0[/color][color=1]1[/color][color=3]3[/color][color=5]5[/color][color=6]6[/color][color=7]7[/color]",
     "{c0:0}{c1:1}{c3:3}{c5:5}{c6:6}{c7:7}"},
    {"italic and underline", "[i]курсив[/i] [u]черта[/u]", "{i:курсив} {u:черта}"},
    {"italic around right alignment around colour", "[i][r][color=1]адрес[/color][/r][/i]", "|r|{i c1:адрес}"},
    {"bold keeps under a later italic", "[b]жир [i]оба[/i][/b] [i]курсив[/i]", "{b:жир }{b i:оба} {i:курсив}"},
    {"kinds that cross", "[b]a[i]b[/b]c[/i]", "{b:a}{b i:b}{i:c}"},
    {"bold in bold is the union", "[b]a[b]b[/b]c[/b]d", "{b:abc}d"},
    {"size in size carries on", "[size=10]a[size=20]b[/size]c[/size]d", "{s10:a}{s20:bc}d"},
    {"colour in colour carries on", "[color=1]a[color=2]b[/color]c[/color]d", "{c1:a}{c2:bc}d"},
    {"centred paragraphs the range touches", "[c]один\nдва[/c]\nтри", "|c|один\n|c|два\nтри"},
    {"right-aligned line", "\tтекст\n[r][i]подпись[/i][/r]", "\tтекст\n|r|{i:подпись}"},
    {"bold over a line break", "[b]a\nb[/b]c", "{b:a}\n{b:b}c"},
    {"empty pair", "[b][/b]x", "x"},
    {"empty centred pair centres its line", "a\n[c][/c]b", "a\n|c|b"},
    {"opening without closing runs to the end", "до [b]после\nи дальше", "до {b:после}\n{b:и дальше}"},
    {"centre without closing runs to the end", "a\n[c]b\nc", "a\n|c|b\n|c|c"},
    {"closing before opening is text", "a[/b]b [b]c[/b]", "a[/b]b {b:c}"},
    {"closing alone is text", "a[/color]b[/size]c[/r]", "a[/color]b[/size]c[/r]"},
    {"size without digits is text", "[size=ab]x[/size]", "[size=ab]x[/size]"},
    {"size with one digit is text", "[size=9]x", "[size=9]x"},
    {"size cut at the end is text", "x[size=1", "x[size=1"},
    {"colour 8 is text", "[color=8]x[/color]", "[color=8]x[/color]"},
    {"colour 9 is text", "[color=9]x[/color]", "[color=9]x[/color]"},
    {"colour letter is text", "[color=x]y[/color]", "[color=x]y[/color]"},
    {"invalid colour then a valid one", "[color=9]a [color=2]b[/color]", "[color=9]a {c2:b}"},
    {"tag names are case-sensitive", "[B]x[/B]", "[B]x[/B]"},
    {"lone brackets stay", "t[1] = [x]", "t[1] = [x]"},
};

class MarkupTest : public ::testing::TestWithParam<MarkupCase> {
protected:
    // Runs once before the first case, so the application is there when the first document is
    // made.
    static void SetUpTestSuite() { ensureGuiApp(); }
};

TEST_P(MarkupTest, RendersTagsIntoAttributes)
{
    QTextDocument doc;
    // The tags go in as ordinary characters; rendering then removes them and sets the formats in
    // the same document.
    doc.setPlainText(QString::fromUtf8(GetParam().tagged));
    RenderHelpMarkup(doc);
    EXPECT_EQ(describeHelpDocument(doc), GetParam().shown);
}

TEST_P(MarkupTest, ParseAgreesWithTheDocument)
{
    const HelpMarkup m = parseHelpMarkup(QString::fromUtf8(GetParam().tagged));
    // There is one style for each character left after the tags are removed, line breaks included,
    // and one paragraph more than there are line breaks. For "a\n[c]b\nc" that makes five styles
    // and three paragraphs.
    ASSERT_EQ(m.styles.size(), size_t(m.text.size()));
    ASSERT_EQ(m.paragraphs.size(), m.text.count(QLatin1Char('\n')) + 1);
    QTextDocument doc;
    doc.setPlainText(QString::fromUtf8(GetParam().tagged));
    RenderHelpMarkup(doc);
    EXPECT_EQ(doc.toPlainText(), m.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkupTest, ::testing::ValuesIn(markupCases));

TEST(MarkupRender, KeepsTheDocumentFontAndRendersTheSameTwice)
{
    // These tests have no fixture to do it for them.
    ensureGuiApp();
    QTextDocument doc;
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(13);
    doc.setDefaultFont(font);
    const QString tagged = QStringLiteral("[c][b]Заголовок[/b][/c]\n\tПервый [size=14]абзац[/size].");
    doc.setPlainText(tagged);
    RenderHelpMarkup(doc);
    const std::string first = describeHelpDocument(doc);
    EXPECT_EQ(first, "|c|{b:Заголовок}\n\tПервый {s14:абзац}.");
    QTextCursor at(&doc);
    // The format at a cursor is that of the character before it, so this position reads the full
    // stop. It lies outside both tags and must keep the default 13 pixels and normal weight.
    at.setPosition(doc.toPlainText().indexOf(QLatin1Char('.')) + 1);
    EXPECT_EQ(at.charFormat().font().pixelSize(), 13);
    EXPECT_EQ(at.charFormat().fontWeight() >= QFont::Bold, false);

    // The same document is used again, so centring, bold or size left over from the first round
    // would show in the description.
    doc.setPlainText(tagged);
    RenderHelpMarkup(doc);
    EXPECT_EQ(describeHelpDocument(doc), first);
}

TEST(MarkupColours, TableMatchesTheHelpColours)
{
    // The position in the table is the number written in [color=n], so the order matters.
    const QColor expected[] = {{0, 0, 0}, {0, 0, 255}, {0, 128, 0}, {0, 128, 128},
                               {255, 0, 0}, {128, 0, 128}, {255, 255, 0}, {192, 192, 192}};
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(helpColour(n), expected[n]) << n;
}

} // namespace
