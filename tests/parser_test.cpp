// The world library's parser, driven through the Lua host: a table of
// transcripts (tests/fixtures/parser_transcripts.txt) and the bad inputs.
#include "shell/lua_host.h"
#include "shell/text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <utility>
#include <vector>

namespace
{

// One case of the fixture: its name and its lines in file order.
struct Transcript {
    QString name;
    QStringList lines;
};

QString fixturePath()
{
    return QStringLiteral(TALEMILL_SOURCE_DIR "/tests/fixtures/parser_transcripts.txt");
}

// The prelude and the cases of the fixture.
std::pair<QStringList, std::vector<Transcript>> readTranscripts()
{
    // A file that cannot be opened gives an empty prelude and no cases, with no failure raised
    // here. A loop over the cases would then pass without testing anything, so the tests check the
    // result for emptiness themselves.
    QFile file(fixturePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList prelude;
    std::vector<Transcript> cases;
    // Points at the list that takes the next lines: the prelude or the newest case. It is null
    // until the first heading, so lines above that heading are dropped.
    QStringList *into = nullptr;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("=== "))) {
            const QString name = line.mid(4);
            if (name == QStringLiteral("prelude")) {
                into = &prelude;
            } else {
                cases.push_back({name, {}});
                // push_back may move the vector's elements, which would leave an older pointer
                // dangling. The pointer is therefore taken again right after each push_back and is
                // not kept past the next one.
                into = &cases.back().lines;
            }
        } else if (into && !line.isEmpty() && !line.startsWith(QLatin1Char('#'))) {
            // Blank lines and lines starting with # do not get this far, so the fixture cannot
            // expect an empty output line written as such, or one that begins with #.
            into->append(line);
        }
    }
    return {prelude, cases};
}

// A Lua host with the world scripts, collecting what print and error_print
// write: print lines lose the tab print puts after its argument, red lines
// get "! " in front.
struct World {
    LuaHost host;
    QStringList output;
    World()
    {
        // The callback holds this, so a World has to stay at the address where it was built. The
        // tests make it as a local or as a fixture member and do not copy it.
        host.setConsoleWrite([this](const std::string &text, int kind) {
            QString line = fromCp1251(text);
            if (kind == Print && line.endsWith(QLatin1Char('\t')))
                line.chop(1);
            output.append(kind == Error ? QStringLiteral("! ") + line : QStringLiteral("< ") + line);
        });
    }
    void lua(const QString &statement) { host.RunLua(toCp1251(statement)); }
    // Parses a phrase; a failure that escapes parse would show as a line.
    void parse(const QString &phrase)
    {
        // The long bracket passes quotes and backslashes in the phrase to Lua unchanged; a phrase
        // containing ]==] would end it early. If parse raises, pcall returns false and the extra
        // line "< parse raised" spoils the comparison with the expected output.
        lua(QStringLiteral("if not pcall (parse, [==[") + phrase +
            QStringLiteral("]==]) then print ('parse raised') end"));
    }
    // Runs the fixture's "lua:" and "> " lines; returns the expected lines.
    QStringList play(const QStringList &lines)
    {
        // What the statements and phrases print goes to output, while the remaining lines are
        // gathered here in file order. Comparing the two whole lists finds missing, extra and
        // misplaced lines alike. A marker without its space, such as "lua:x", counts as an
        // expected line.
        QStringList expected;
        for (const QString &line : lines) {
            if (line.startsWith(QStringLiteral("lua: ")))
                lua(line.mid(5));
            else if (line.startsWith(QStringLiteral("> ")))
                parse(line.mid(2));
            else
                expected.append(line);
        }
        return expected;
    }
    // The result stays in the encoding Lua gave it: a test that expects Cyrillic has to pass it
    // through fromCp1251 first.
    std::string value(const QString &expression) { return host.LuaValueText(toCp1251(expression)); }
};

// Writes each global object as name<parent uid:uids of its items, with nil for the uid when there
// is no parent. The parts are sorted because pairs has no fixed order; without that, two snapshots
// of the same world could differ.
const char *const SnapshotLua =
    "function snapshot () local t = {} for name, o in pairs (_G) do if is_object (o) then "
    "table.insert (t, name .. '<' .. tostring (o.parent and o.parent.uid) .. ':' .. uids (o.items or {})) end end "
    "table.sort (t) return table.concat (t, ' ') end";

TEST(ParserFixture, HasCases)
{
    const auto [prelude, cases] = readTranscripts();
    ASSERT_FALSE(prelude.isEmpty()) << fixturePath().toStdString();
    ASSERT_FALSE(cases.empty());
}

TEST(ParserTranscripts, EachCasePrintsExactlyItsLines)
{
    const auto [prelude, cases] = readTranscripts();
    ASSERT_FALSE(cases.empty()) << "no fixture at " << fixturePath().toStdString();
    for (const Transcript &transcript : cases) {
        SCOPED_TRACE(transcript.name.toStdString());
        // A new world for each case keeps objects moved or changed by one transcript from reaching
        // the next.
        World world;
        world.play(prelude);
        // The prelude has to be silent, since its output would stand in front of the case's own
        // lines. A failure here ends the whole test, because the same prelude would fail for the
        // other cases too.
        ASSERT_TRUE(world.output.isEmpty()) << world.output.join(QLatin1Char('\n')).toStdString();
        const QStringList expected = world.play(transcript.lines);
        EXPECT_EQ(world.output.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    }
}

// A world from the fixture's prelude, for the bad inputs.
class ParserBadInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world.play(readTranscripts().first);
        world.lua(QString::fromLatin1(SnapshotLua));
        world.lua(QStringLiteral("room.take = report before = snapshot ()"));
        // If the prelude or the snapshot function failed to load, before would be nil and the
        // later comparison would mean nothing. This check stops the test before its body runs.
        ASSERT_EQ(world.value(QStringLiteral("type (before)")), "string");
        world.output.clear();
    }
    // Compares the places of objects and nothing else: a method replaced by a test, such as
    // pear.take, does not show as a change.
    bool worldUnchanged() { return world.value(QStringLiteral("tostring (snapshot () == before)")) == "true"; }
    World world;
};

TEST_F(ParserBadInput, TemplatesWithoutLettersMatchNothingAndAreReported)
{
    world.lua(QStringLiteral("nouns:words ('стол стол*\\nпусто *\\nдвазвезды **\\nсередина ст*л') nouns:build ()"));
    world.parse(QStringLiteral("взять шкаф"));
    world.parse(QStringLiteral("взять стол"));
    // The test adds this mark itself. It shows that parsing said nothing about the bad templates
    // and that the reports come from nouns:check, numbered 2 to 4 as in the text above.
    world.output.append(QStringLiteral("--"));
    world.lua(QStringLiteral("nouns:check ()"));
    const QStringList expected = {
        QStringLiteral("< E2 шкаф"),
        QStringLiteral("< take tab by room name=стол"),
        QStringLiteral("--"),
        QStringLiteral("! Ошибка словаря: строка 2 «пусто» (nouns): шаблон «*» неверен: «*» бывает только в начале или "
                       "в конце слова, и кроме него нужна хотя бы одна буква"),
        QStringLiteral("! Ошибка словаря: строка 3 «двазвезды» (nouns): шаблон «**» неверен: «*» бывает только в "
                       "начале или в конце слова, и кроме него нужна хотя бы одна буква"),
        QStringLiteral("! Ошибка словаря: строка 4 «середина» (nouns): шаблон «ст*л» неверен: «*» бывает только в "
                       "начале или в конце слова, и кроме него нужна хотя бы одна буква"),
    };
    EXPECT_EQ(world.output, expected);
    EXPECT_TRUE(worldUnchanged());
}

TEST_F(ParserBadInput, LongAndEmptyPhrasesGiveParseErrors)
{
    struct Case {
        QString lua, line;
    };
    // The lengths are about 10000 characters: «грушу » has 6, so 1700 of them make 10200, and ". ;
    // ! ? " has 8, so 1250 make 10000. The repeated noun still gives one action, and the run of
    // commas names one comma.
    const std::vector<Case> cases = {
        {QStringLiteral("parse (string.rep ('щ', 10000))"), QStringLiteral("< E2 ") + QString(10000, QChar(0x0449))},
        {QStringLiteral("parse ('взять ' .. string.rep ('грушу ', 1700))"),
         QStringLiteral("< take pear by room name=груша")},
        {QStringLiteral("parse (string.rep ('. ; ! ? ', 1250))"),
         QStringLiteral("< E9 ") + QStringLiteral(". ; ! ? ").repeated(1250)},
        {QStringLiteral("parse (string.rep (',', 10000))"), QStringLiteral("< E4 ,")},
        {QStringLiteral("parse ('взять «' .. string.rep ('а', 10000))"),
         QStringLiteral("< E9 «") + QString(10000, QChar(0x0430))},
    };
    for (const Case &c : cases) {
        world.output.clear();
        // The phrase is built by a Lua expression, so World::parse, which quotes its argument,
        // cannot be used. The function wrapper puts both the building and the parsing under pcall.
        world.lua(QStringLiteral("if not pcall (function () ") + c.lua +
                  QStringLiteral(" end) then print ('raised') end"));
        EXPECT_EQ(world.output, QStringList{c.line}) << c.lua.toStdString();
    }
    EXPECT_TRUE(worldUnchanged());
}

TEST_F(ParserBadInput, RaisingMethodsAndCatchersAreReportedAndEndTheText)
{
    // One error value is a table, whose printed form ends in an address that varies, so just its
    // beginning is compared below. The other is a string raised at level 0, which adds no file and
    // line and can be compared whole.
    world.lua(
        QStringLiteral("pear.take = function () error ({}) end red:add (function () error ('hook failed', 0) end)"));
    world.parse(QStringLiteral("взять грушу и стол"));
    world.parse(QStringLiteral("взять красное яблоко. взять стол"));
    // Two phrases give two lines: after the first raise the table is not taken as well, and after
    // the second the sentence behind the full stop is not run.
    ASSERT_EQ(world.output.size(), 2) << world.output.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(world.output[0].startsWith(QStringLiteral("! table: "))) << world.output[0].toStdString();
    EXPECT_EQ(world.output[1], QStringLiteral("! hook failed"));
    EXPECT_TRUE(worldUnchanged());
}

TEST_F(ParserBadInput, AParseErrorThatRaisesIsShownInRed)
{
    world.lua(QStringLiteral("function parse_error () error ('no messages', 0) end"));
    world.parse(QStringLiteral("фыва"));
    EXPECT_EQ(world.output, QStringList{QStringLiteral("! no messages")});
}

TEST_F(ParserBadInput, MessagesOfSeveralLinesGiveOneOfThem)
{
    // The message holds three variants and a blank line, which must not be picked. If the three
    // are equally likely, 30 draws that all agree are practically impossible, so more than one
    // distinct line is expected.
    world.lua(QStringLiteral("PARSE_ERROR [2] = 'один %s\\nдва %s\\n\\nтри %s' for i = 1, 30 do parse ('ъъ') end"));
    ASSERT_EQ(world.output.size(), 30);
    QStringList distinct = world.output;
    distinct.removeDuplicates();
    for (const QString &line : distinct)
        EXPECT_TRUE(QStringList({QStringLiteral("< один ъъ"), QStringLiteral("< два ъъ"), QStringLiteral("< три ъъ")})
                        .contains(line))
            << line.toStdString();
    EXPECT_GT(distinct.size(), 1);
}

// Error 6 names the object the action was for; a bare verb acts on the
// location, and when that has no name the message names the verb typed.
TEST(ParserErrorSix, NamesTheObjectOrElseTheVerbTyped)
{
    struct Case {
        QString setup, phrase, line;
    };
    // The third case types «Жди» with a capital and expects it back that way: the message uses the
    // word as typed, not its folded form. In the second case the room has a name, so the room is
    // named and not the verb.
    const std::vector<Case> cases = {
        {QString(), QStringLiteral("открыть дверь"), QStringLiteral("< E6 дверь")},
        {QString(), QStringLiteral("ждать"), QStringLiteral("< E6 комната")},
        {QStringLiteral("player:moveto (world)"), QStringLiteral("Жди"), QStringLiteral("< E6 Жди")},
        {QStringLiteral("world:create ('hall', '') player:moveto (hall)"), QStringLiteral("подожди"),
         QStringLiteral("< E6 подожди")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phrase.toStdString());
        World world;
        world.play(readTranscripts().first);
        world.lua(c.setup);
        world.parse(c.phrase);
        EXPECT_EQ(world.output, QStringList{c.line});
    }
}

TEST(ParserDefaultMessages, ABareVerbInTheEmptyWorldNeverShowsEmptyQuotes)
{
    World world;
    world.lua(QStringLiteral("dofile 'startup.lua'"));
    // If the three variants are equally likely, the one that names the verb is missing from 30
    // tries with a chance of (2/3)^30, about 5 in a million.
    for (int i = 0; i < 30; ++i)
        world.parse(QStringLiteral("жди"));
    const QStringList variants = {QStringLiteral("< «жди»: так поступить не получится."),
                                  QStringLiteral("< Это сделать нельзя."), QStringLiteral("< Ничего не выходит.")};
    ASSERT_EQ(world.output.size(), 30);
    for (const QString &line : world.output)
        EXPECT_TRUE(variants.contains(line)) << line.toStdString();
    EXPECT_TRUE(world.output.contains(variants[0])) << "the variant that names the verb never came up";
}

TEST(ParserFolding, OneTableFoldsCyrillicAndLatinOnly)
{
    World world;
    world.lua(QStringLiteral("dofile 'parser.lua'"));
    // «Ё» folds to «е» and not to «ё», so «ЕЁ» gives «ее». Digits, the hyphen, the quotes and both
    // cases of «І» come back unchanged.
    EXPECT_EQ(fromCp1251(world.value(QStringLiteral("fold ('АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ ёQWERTY-09 Іі«»')"))),
              QStringLiteral("абвгдеежзийклмнопрстуфхцчшщъыьэюя еqwerty-09 Іі«»"));
    // A lower rank comes first: the plain word, then a star at the end, then a star in front, then
    // stars on both sides. Within one kind the longer template precedes, so столб* is before
    // стол*. The chain gives 'ordered' if each comparison holds, and false otherwise.
    EXPECT_EQ(world.value(QStringLiteral("template_rank ('стол') < template_rank ('столб*') and "
                                         "template_rank ('столб*') < template_rank ('стол*') and "
                                         "template_rank ('стол*') < template_rank ('*столб') and "
                                         "template_rank ('*столб') < template_rank ('*стол') and "
                                         "template_rank ('*стол') < template_rank ('*столб*') and 'ordered'")),
              "ordered");
}

} // namespace
