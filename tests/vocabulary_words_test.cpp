// The vocabulary files of the world library: the conflict check, reruns,
// and the shipped noun templates against the forms of the Russian
// dictionary (Debian's hunspell-ru, expanded with unmunch from hunspell-tools).
#include "shell/lua_host.h"
#include "shell/text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace
{

// Path without an extension: ".dic", the entries, and ".aff", the rules that expand them, are
// appended where each file is needed.
const QString DictionaryPath = QStringLiteral("/usr/share/hunspell/ru_RU");

// A Lua host whose console lines are collected as text. The callback set in the constructor
// captures `this`, so a World has to stay at the address where it was built.
struct World {
    LuaHost host;
    QStringList output;
    World()
    {
        host.setConsoleWrite([this](const std::string &text, int kind) {
            // Warnings of the vocabulary check arrive with kind Error just as its errors do, so
            // both get "! "; the first word of the message tells them apart.
            output.append((kind == Error ? QStringLiteral("! ") : QStringLiteral("< ")) + fromCp1251(text));
        });
    }
    // Lua works on CP1251 text, one byte per letter, so statements are converted on the way in and
    // results on the way back.
    void lua(const QString &statement) { host.RunLua(toCp1251(statement)); }
    QString value(const QString &expression) { return fromCp1251(host.LuaValueText(toCp1251(expression))); }
};

// Three word classes as the files hold them, and what their checks print.
struct CheckCase {
    const char *name;
    // These texts are pasted between single quotes in a Lua statement, so they must not contain a
    // quote themselves. The "\\n" reaches Lua as an escape, and Lua turns it into the line break
    // between two word lines.
    QString verbs, nouns, prepositions;
    QStringList expected; // verbs:check () then nouns:check ()
};

// The first word of a line is its key, which names the line in messages. Two lines conflict when
// one word fits both: equal rank is an error, different rank a warning that names the winner. For
// suffixes and prefixes the check makes up the shared word: "ст*" and "*ка" meet in «стка», which
// goes to the stem. The infix case prints its pair twice because both verbs:check and nouns:check
// find it, each naming its own class first.
std::vector<CheckCase> checkCases()
{
    // The preposition case uses these verbs again; as the first case shows that they print
    // nothing, its one message can only come from the noun line.
    const QString sound = QStringLiteral("look осмотр* смотр*\\ntake взя* возьм*");
    return {
        {"sound lines print nothing",
         sound,
         QStringLiteral("стол стол*\\nдверь двер*"),
         QStringLiteral("на\\nв во"),
         {}},
        {"the same stem in two lines is a tie",
         QStringLiteral("take бер* взя*\\ndrop брос* бер*"),
         QString(),
         QString(),
         {QStringLiteral("! Ошибка словаря: строка 1 «take» (verbs) и строка 2 «drop» (verbs) одинаково подходят к "
                         "слову «бер»")}},
        {"a longer stem wins by rank",
         QStringLiteral("look смотр*\\npeek смотрет*"),
         QString(),
         QString(),
         {QStringLiteral("! Предупреждение словаря: строка 1 «look» (verbs) и строка 2 «peek» (verbs) подходят к "
                         "слову «смотрет»; его получает «peek» только по рангу шаблона")}},
        {"a whole word wins over a stem, one line per pair",
         QStringLiteral("go ид* идем\\nidle идти идите"),
         QString(),
         QString(),
         {QStringLiteral("! Предупреждение словаря: строка 1 «go» (verbs) и строка 2 «idle» (verbs) подходят к "
                         "слову «идти»; его получает «idle» только по рангу шаблона")}},
        {"suffixes and prefixes share made-up words",
         QStringLiteral("a *ка\\nb *бка\\nc ст*"),
         QString(),
         QString(),
         {QStringLiteral("! Предупреждение словаря: строка 1 «a» (verbs) и строка 2 «b» (verbs) подходят к слову "
                         "«бка»; его получает «b» только по рангу шаблона"),
          QStringLiteral("! Предупреждение словаря: строка 1 «a» (verbs) и строка 3 «c» (verbs) подходят к слову "
                         "«стка»; его получает «c» только по рангу шаблона"),
          QStringLiteral("! Предупреждение словаря: строка 2 «b» (verbs) и строка 3 «c» (verbs) подходят к слову "
                         "«стбка»; его получает «c» только по рангу шаблона")}},
        {"an infix meets a whole word",
         QStringLiteral("x *ол*"),
         QStringLiteral("стол"),
         QString(),
         {QStringLiteral("! Предупреждение словаря: строка 1 «x» (verbs) и строка 1 «стол» (nouns) подходят к "
                         "слову «стол»; его получает «стол» только по рангу шаблона"),
          QStringLiteral("! Предупреждение словаря: строка 1 «стол» (nouns) и строка 1 «x» (verbs) подходят к "
                         "слову «стол»; его получает «стол» только по рангу шаблона")}},
        {"a noun against a preposition",
         sound,
         QStringLiteral("обруч о обруч*"),
         QStringLiteral("о об"),
         {QStringLiteral("! Ошибка словаря: строка 1 «обруч» (nouns) и строка 1 «о» (prepositions) одинаково "
                         "подходят к слову «о»")}},
        {"malformed templates",
         QStringLiteral("bad ст*л *"),
         QString(),
         QString(),
         {QStringLiteral("! Ошибка словаря: строка 1 «bad» (verbs): шаблон «ст*л» неверен: «*» бывает только в "
                         "начале или в конце слова, и кроме него нужна хотя бы одна буква"),
          QStringLiteral("! Ошибка словаря: строка 1 «bad» (verbs): шаблон «*» неверен: «*» бывает только в начале "
                         "или в конце слова, и кроме него нужна хотя бы одна буква")}},
    };
}

TEST(VocabularyCheck, ReportsEachConflictingPairOnce)
{
    for (const CheckCase &c : checkCases()) {
        SCOPED_TRACE(c.name);
        World world;
        // Loading parser.lua alone and making three new classes keeps the shipped words out, so
        // the line numbers in the messages count from the lines of the case.
        world.lua(
            QStringLiteral("dofile 'parser.lua' verbs = new_vocabulary ('verbs') nouns = new_vocabulary ('nouns') "
                           "prepositions = new_vocabulary ('prepositions')"));
        // All three classes are filled and built before the first check, because a check also
        // compares its lines with those of the other classes.
        world.lua(QStringLiteral("verbs:words ('") + c.verbs + QStringLiteral("') verbs:build () nouns:words ('") +
                  c.nouns + QStringLiteral("') nouns:build () prepositions:words ('") + c.prepositions +
                  QStringLiteral("') prepositions:build ()"));
        // Filling and building must be silent even for malformed templates. It also makes sure
        // that what is compared below was printed by the checks.
        ASSERT_TRUE(world.output.isEmpty()) << world.output.join(QLatin1Char('\n')).toStdString();
        world.lua(QStringLiteral("verbs:check () nouns:check ()"));
        // Comparing the joined text tests number, wording and order of the messages at once, so a
        // pair reported twice by one check fails.
        EXPECT_EQ(world.output.join(QLatin1Char('\n')).toStdString(), c.expected.join(QLatin1Char('\n')).toStdString());
    }
}

// Running a word file again must replace its lines, not add to them. The line counts after startup
// are compared with those after two more runs of each file.
TEST(ShippedVocabulary, ChecksCleanAndRerunsDoNotDoubleWords)
{
    World world;
    world.lua(QStringLiteral("dofile 'startup.lua'"));
    world.lua(QStringLiteral("verbs:check () nouns:check () prepositions:check ()"));
    EXPECT_TRUE(world.output.isEmpty()) << world.output.join(QLatin1Char('\n')).toStdString();
    const QString counts = QStringLiteral("table.getn (verbs.lines) .. ' ' .. table.getn (nouns.lines) .. ' ' .. "
                                          "table.getn (prepositions.lines)");
    const QString before = world.value(counts);
    // Without this, three empty classes would pass the comparison of counts below.
    EXPECT_NE(before, QStringLiteral("0 0 0"));
    world.lua(QStringLiteral("dofile 'verbs.lua' dofile 'nouns.lua' dofile 'prepositions.lua' "
                             "dofile 'verbs.lua' dofile 'nouns.lua' dofile 'prepositions.lua'"));
    EXPECT_EQ(world.value(counts), before);
    EXPECT_TRUE(world.output.isEmpty()) << world.output.join(QLatin1Char('\n')).toStdString();
    // The helper has to be a global function, since it is called from later, separate chunks. It
    // joins the class name with the key of the line found, so an inflected form such as «столом»
    // must come back as "nouns:стол".
    world.lua(QStringLiteral("function key_of (w) local c, l = lookup_word (w) return c .. ':' .. l.key end"));
    EXPECT_EQ(world.value(QStringLiteral("key_of ('возьми') .. ' ' .. key_of ('столом') .. ' ' .. key_of ('во')")),
              QStringLiteral("verbs:take nouns:стол prepositions:в"));
}

// Dictionary entries ("лемма/флаги") by lemma.
QMap<QString, QStringList> dictionaryEntries()
{
    QMap<QString, QStringList> entries;
    QFile dic(DictionaryPath + QStringLiteral(".dic"));
    // A dictionary that cannot be read gives an empty map; the caller then fails at its first key.
    if (!dic.open(QIODevice::ReadOnly))
        return entries;
    dic.readLine(); // the count of entries
    while (!dic.atEnd()) {
        const QString line = QString::fromUtf8(dic.readLine()).trimmed();
        // The lemma is the part before the first slash, or the whole line if there is none. One
        // lemma may have several entries with different flags, so they are gathered in a list
        // instead of overwriting each other.
        entries[line.section(QLatin1Char('/'), 0, 0)].append(line);
    }
    return entries;
}

// Every form of the dictionary entries, expanded by unmunch.
QStringList wordForms(const QStringList &entries, QString *problem)
{
    // The directory and the file in it are deleted when the function returns, which is after
    // unmunch has finished with them.
    QTemporaryDir dir;
    QFile dic(dir.filePath(QStringLiteral("lemma.dic")));
    if (!dir.isValid() || !dic.open(QIODevice::WriteOnly)) {
        *problem = QStringLiteral("cannot write a temporary dictionary");
        return {};
    }
    // A .dic file starts with its number of entries, the line that dictionaryEntries skips.
    dic.write(QByteArray::number(entries.size()) + '\n' + entries.join(QLatin1Char('\n')).toUtf8() + '\n');
    // Closing flushes the entries to disk before another process reads them.
    dic.close();
    QProcess unmunch;
    unmunch.start(QStringLiteral("unmunch"), {dic.fileName(), DictionaryPath + QStringLiteral(".aff")});
    // A program that is not installed, one that crashes and one that runs longer than 30 seconds
    // all end here with a message in `problem`.
    if (!unmunch.waitForFinished(30000) || unmunch.exitStatus() != QProcess::NormalExit) {
        *problem = QStringLiteral("unmunch (Debian package hunspell-tools) did not run");
        return {};
    }
    QStringList forms = QString::fromUtf8(unmunch.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Several entries of a lemma can expand to the same form, which needs to be looked up once.
    forms.removeDuplicates();
    return forms;
}

TEST(ShippedVocabulary, NounLinesClaimEveryFormOfTheirWordAndNoOther)
{
    // The dictionary is an optional part of the system, so its absence skips the test instead of
    // failing it.
    if (!QFile::exists(DictionaryPath + QStringLiteral(".dic")) ||
        !QFile::exists(DictionaryPath + QStringLiteral(".aff")))
        GTEST_SKIP() << "the Russian dictionary of Debian's hunspell-ru is not installed at "
                     << DictionaryPath.toStdString();
    const QMap<QString, QStringList> dictionary = dictionaryEntries();
    World world;
    world.lua(QStringLiteral("dofile 'startup.lua'"));
    // Unlike the helper of the test above, this one returns "-" for a word that no line claims, so
    // that a missing form shows up as a readable difference and not as a Lua error.
    world.lua(QStringLiteral("function key_of (w) local c, l = lookup_word (w) if not l then return '-' end "
                             "return c .. ':' .. l.base end"));
    // Lines marked plural are left out; the remaining keys are the lemmas looked up in the
    // dictionary.
    world.lua(QStringLiteral("function singular_keys () local t = {} for i = 1, table.getn (nouns.lines) do "
                             "if not nouns.lines [i].plural then table.insert (t, nouns.lines [i].key) end end "
                             "return table.concat (t, ' ') end"));
    const QStringList keys =
        world.value(QStringLiteral("singular_keys ()")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Guards against a loop over few or no keys, which would pass without testing anything.
    ASSERT_GT(keys.size(), 20);
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(dictionary.contains(key)) << "the dictionary has no word " << key.toStdString();
        QString problem;
        const QStringList forms = wordForms(dictionary.value(key), &problem);
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        ASSERT_FALSE(forms.isEmpty());
        // The lookup goes through all classes, so a form fails when no line claims it and also
        // when another line, or a verb or preposition, gets it.
        for (const QString &form : forms)
            EXPECT_EQ(world.value(QStringLiteral("key_of ('") + form + QStringLiteral("')")),
                      QStringLiteral("nouns:") + key)
                << "form " << form.toStdString();
    }
}

} // namespace
