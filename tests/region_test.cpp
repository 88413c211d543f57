/*
 * Pins how the word lines of a marked region in a CP1251 text are read, replaced and stored. The
 * table cases run readRegion and writeRegion on lines held in memory, where a region is an opening
 * marker, a header, the word lines, a footer and a closing marker. Bracket search and word
 * splitting are checked on plain values, and the last group works on real files in a temporary
 * folder.
 */
#include "vocabulary/region.h"

#include "shell/text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{

// A file's lines from its UTF-8 text (converted to CP1251, split at any line end).
Lines fileLines(const char *utf8)
{
    return splitLines(QByteArray::fromStdString(toCp1251(QString::fromUtf8(utf8))));
}

QByteArray cp1251(const char *utf8)
{
    return QByteArray::fromStdString(toCp1251(QString::fromUtf8(utf8)));
}

Lines lines(std::initializer_list<const char *> utf8)
{
    Lines result;
    for (const char *line : utf8)
        result.append(cp1251(line));
    return result;
}

struct ReadCase {
    const char *name;
    const char *file;
    Lines wordLines;
    RegionError error;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// reports instead of the struct's bytes.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadRegion : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ReadRegion, GivesTheWordRows)
{
    // The rows are compared even when an error is expected, so a case also fixes what an unclosed
    // region still hands back.
    const RegionRead read = readRegion(fileLines(GetParam().file));
    EXPECT_EQ(read.wordLines, GetParam().wordLines);
    EXPECT_EQ(read.error, GetParam().error);
}

// Shared by the first read case and the first write case: verbs:words [[ is the header, ]] the
// footer, and only the two lines between them are word lines.
const char *const Region =
    "code\n-- vocabulary\nverbs:words [[\nlook осмотр*\ntake взя* бер*\n]]\n-- /vocabulary\nmore\n";

// The header and footer are dropped by position, whatever they hold. With H, w1, w2, last and no
// closing marker, the final line takes the footer's place, leaving w1 and w2. A closing marker
// right after the header is a word line, because a footer must still follow. One trailing space
// stops a line from being a marker, and a file without a region gives no rows and no error.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRegion,
    ::testing::Values(
        ReadCase{"Plain", Region, lines({"look осмотр*", "take взя* бер*"}), RegionError::None},
        ReadCase{"LinesAsTheyStand", "-- vocabulary\nH\n  iron   железн*  \na\tb c\nF\n-- /vocabulary\n",
                 lines({"  iron   железн*  ", "a\tb c"}), RegionError::None},
        ReadCase{"EmptyWordLine", "-- vocabulary\nH\na\n\nb\nF\n-- /vocabulary\n", lines({"a", "", "b"}),
                 RegionError::None},
        ReadCase{"NoWordLines", "-- vocabulary\nH\nF\n-- /vocabulary\n", {}, RegionError::None},
        ReadCase{"AnyLineEnd", "-- vocabulary\r\nH\rw1\r\nw2\nF\r-- /vocabulary", lines({"w1", "w2"}),
                 RegionError::None},
        ReadCase{"ClosingMarkerBeforeOpening", "-- /vocabulary\n-- vocabulary\nH\nw\nF\n-- /vocabulary\n", lines({"w"}),
                 RegionError::None},
        ReadCase{"MarkersComparedExactly", "-- vocabulary \nH\nw\nF\n-- /vocabulary\n", {}, RegionError::None},
        ReadCase{"NoRegion", "a = 1\nb = 2\n", {}, RegionError::None}, ReadCase{"EmptyFile", "", {}, RegionError::None},
        ReadCase{"UnclosedKeepsLinesBeforeTheEnd", "-- vocabulary\nH\nw1\nw2\nlast\n", lines({"w1", "w2"}),
                 RegionError::Unclosed},
        ReadCase{"OpeningMarkerOnTheLastLine", "x\n-- vocabulary\n", {}, RegionError::Unclosed},
        ReadCase{"FooterIsNeverAClosingMarker", "-- vocabulary\nH\n-- /vocabulary\nw\nF\n-- /vocabulary\n",
                 lines({"-- /vocabulary", "w"}), RegionError::None},
        ReadCase{"TheLastRegionCounts",
                 "-- vocabulary\nH\na\nF\n-- /vocabulary\n-- vocabulary\nH\nb\nF\n-- /vocabulary\n", lines({"b"}),
                 RegionError::None}),
    [](const auto &info) { return std::string(info.param.name); });

struct WriteCase {
    const char *name;
    const char *file;
    Lines words;
    const char *written; // "" when nothing may be written
    RegionError error;
};

void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.name;
}

class WriteRegion : public ::testing::TestWithParam<WriteCase>
{
};

TEST_P(WriteRegion, ReplacesTheWordLinesOnly)
{
    const RegionWrite write = writeRegion(fileLines(GetParam().file), GetParam().words);
    EXPECT_EQ(write.error, GetParam().error);
    // Joining no lines gives an empty array, so an empty written text demands that a refused write
    // returns no lines at all.
    EXPECT_EQ(joinLinesCrLf(write.lines), cp1251(GetParam().written));
}

// Outside the word lines the text is kept, except that each line end becomes \r\n and empty lines
// at the end of the file go; the one before tail stays. A missing region is an error here, though
// reading accepts it. In NoFooter the closing marker stands where the footer is due, so the region
// counts as unclosed.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteRegion,
    ::testing::Values(
        WriteCase{"Plain",
                  Region,
                  {cp1251("iron железн*")},
                  "code\r\n-- vocabulary\r\nverbs:words [[\r\niron железн*\r\n]]\r\n-- /vocabulary\r\nmore\r\n",
                  RegionError::None},
        WriteCase{"IntoARegionWithoutWordLines",
                  "-- vocabulary\nH\nF\n-- /vocabulary\n",
                  {"a b", "c"},
                  "-- vocabulary\r\nH\r\na b\r\nc\r\nF\r\n-- /vocabulary\r\n",
                  RegionError::None},
        WriteCase{"EmptyWordLinesGo",
                  "-- vocabulary\nH\na\n\nb\nF\n-- /vocabulary\n",
                  {"a", "b"},
                  "-- vocabulary\r\nH\r\na\r\nb\r\nF\r\n-- /vocabulary\r\n",
                  RegionError::None},
        WriteCase{"NoRowsLeavesHeaderAndFooter",
                  "-- vocabulary\nH\nw\nF\n-- /vocabulary\n",
                  {},
                  "-- vocabulary\r\nH\r\nF\r\n-- /vocabulary\r\n",
                  RegionError::None},
        WriteCase{"TrailingEmptyLinesRemoved",
                  "-- vocabulary\nH\nw\nF\n-- /vocabulary\nend\n\n\n\n",
                  {"x"},
                  "-- vocabulary\r\nH\r\nx\r\nF\r\n-- /vocabulary\r\nend\r\n",
                  RegionError::None},
        WriteCase{"OutsideLinesUnchanged",
                  "-- /vocabulary\r  keep  me \n\tx\n-- vocabulary\nH\nw\nF\n-- /vocabulary\n\ntail\t\n",
                  {"y"},
                  "-- /vocabulary\r\n  keep  me \r\n\tx\r\n-- vocabulary\r\nH\r\ny\r\nF\r\n-- /vocabulary\r\n\r\n"
                  "tail\t\r\n",
                  RegionError::None},
        WriteCase{"EmptyFile", "", {"x"}, "", RegionError::Empty},
        WriteCase{"OnlyEmptyLines", "\n\r\n\n", {"x"}, "", RegionError::Empty},
        WriteCase{"Unclosed", "-- vocabulary\nH\nw\nF\n", {"x"}, "", RegionError::Unclosed},
        WriteCase{"NoFooter", "-- vocabulary\nH\n-- /vocabulary\n", {"x"}, "", RegionError::Unclosed},
        WriteCase{"NoRegion", "a = 1\n\n", {"x"}, "", RegionError::NoRegion}),
    [](const auto &info) { return std::string(info.param.name); });

// The whole word is returned, not just its brackets, and the earliest one wins: b на[[ c gives
// на[[, and x]] y[[ gives x]]. Empty means none was found.
TEST(FirstBracketWord, FindsTheWordThatWouldBreakTheLongBracket)
{
    const struct {
        Lines lines;
        QByteArray word;
    } cases[] = {
        {{"look осмотр*", "take взя*"}, ""},
        {{"на ]] над", "x"}, "]]"},
        {{"a", "b на[[ c"}, "на[["},
        {{"x]] y[["}, "x]]"},
        {{"a] ]b", "[a [b ]"}, ""}, // single brackets, and two split by a space, are plain text
        {{}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(firstBracketWord(c.lines), c.word) << c.lines.join('|').toStdString();
}

// Runs of spaces yield no empty words and a tab stays inside its word, so b\tc is one word.
TEST(SplitWords, OnlySpacesSeparate)
{
    EXPECT_EQ(splitWords("  a  b\tc   "), (WordRow{"a", "b\tc"}));
    EXPECT_TRUE(splitWords("    ").isEmpty());
}

class RegionFiles : public ::testing::Test
{
protected:
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Uses EXPECT_TRUE because the ASSERT macros return without a value and cannot stand in a
    // function that returns one.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    QTemporaryDir dir;
};

TEST_F(RegionFiles, AMissingFileCannotBeRead)
{
    // The preset value shows that a failed read leaves the caller's list as it was.
    Lines lines{"untouched"};
    EXPECT_FALSE(readFileLines(path("none.lua"), &lines));
    EXPECT_EQ(lines, Lines{"untouched"});
}

TEST_F(RegionFiles, AFolderCannotBeRead)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("verbs.lua")));
    Lines lines{"untouched"};
    EXPECT_FALSE(readFileLines(path("verbs.lua"), &lines));
    EXPECT_EQ(lines, Lines{"untouched"});
}

TEST_F(RegionFiles, WritingReplacesTheFileByANewOne)
{
    const QString file = path("verbs.lua");
    {
        // The inner scope closes the file, so its text is on disk before the link is made and the
        // file replaced.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old\n");
    }
    // A hard link still sees the old file: it was not rewritten in place.
    const QString link = path("link.lua");
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(writeFileLines(file, {"a", "b"}));
    EXPECT_EQ(contents(file), QByteArray("a\r\nb\r\n"));
    EXPECT_EQ(contents(link), QByteArray("old\n"));
    // The two entries are the file and its link; Hidden also counts a leftover whose name starts
    // with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";

    Lines lines;
    ASSERT_TRUE(readFileLines(file, &lines));
    EXPECT_EQ(lines, (Lines{"a", "b"}));
}

TEST_F(RegionFiles, AFailedWriteLeavesNothing)
{
    EXPECT_FALSE(writeFileLines(path("missing/verbs.lua"), {"a"}));
    EXPECT_FALSE(QFile::exists(path("missing/verbs.lua")));
}

} // namespace
