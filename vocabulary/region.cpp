/*
 * Swaps the word lines of marked regions in a text file, working on a list of byte lines. Reading
 * and writing find a region's end through the same helper, so both agree on which lines are
 * header, words and footer. Failures come back as an error value beside the lines, and disk access
 * stays in the last two functions.
 */
#include "vocabulary/region.h"

#include "shell/project.h"
#include "shell/text.h"

#include <QFile>

namespace
{

const QByteArray OpenMarker = "-- vocabulary";
const QByteArray CloseMarker = "-- /vocabulary";

// Index of the closing marker of the region opened at `open`: the first one
// after the header and footer lines, or -1.
qsizetype closingMarker(const Lines &lines, qsizetype open)
{
    // Starting at open + 3 skips header and footer unseen, so close - 1 is at least open + 2 and
    // the two never overlap. With the opening at 0 and the closing at 3, the region has no word
    // lines.
    for (qsizetype i = open + 3; i < lines.size(); ++i)
        if (lines[i] == CloseMarker)
            return i;
    return -1;
}

} // namespace

WordRow splitWords(const QByteArray &line)
{
    WordRow words;
    const char *const begin = line.constData(), *const end = begin + line.size();
    for (const char *p = begin; p < end;) {
        while (p < end && *p == ' ')
            ++p;
        const char *const start = p;
        while (p < end && *p != ' ')
            ++p;
        // Spaces at the end of the line leave start at end, which must not add an empty word.
        if (p > start)
            words.append(QByteArray(start, p - start));
    }
    return words;
}

RegionRead readRegion(const Lines &lines)
{
    RegionRead result;
    qsizetype i = 0;
    while (i < lines.size()) {
        if (lines[i] != OpenMarker) {
            ++i;
            continue;
        }
        result.wordLines.clear();
        const qsizetype close = closingMarker(lines, i);
        // Without a closing marker, the last line of the file is left out as if it were the
        // footer.
        const qsizetype end = close < 0 ? lines.size() - 1 : close - 1;
        for (qsizetype line = i + 2; line < end; ++line)
            result.wordLines.append(lines[line]);
        if (close < 0) {
            result.error = RegionError::Unclosed;
            return result;
        }
        // Resuming after the closing marker means an opening marker among the word lines starts no
        // new region.
        i = close + 1;
    }
    return result;
}

RegionWrite writeRegion(Lines lines, const Lines &wordLines)
{
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return {{}, RegionError::Empty};

    Lines out;
    bool found = false;
    qsizetype i = 0;
    while (i < lines.size()) {
        out.append(lines[i]);
        if (lines[i] != OpenMarker) {
            ++i;
            continue;
        }
        found = true;
        const qsizetype close = closingMarker(lines, i);
        // Drops regions already replaced in `out` too, so no partial result gets out.
        if (close < 0)
            return {{}, RegionError::Unclosed};
        out.append(lines[i + 1]);     // header
        out.append(wordLines);        // the grid's rows
        out.append(lines[close - 1]); // footer
        out.append(lines[close]);     // closing marker
        i = close + 1;
    }
    if (!found)
        return {{}, RegionError::NoRegion};
    return {out, RegionError::None};
}

QByteArray firstBracketWord(const Lines &wordLines)
{
    for (const QByteArray &line : wordLines) {
        // Neither bracket pair holds a space, so a match here lies within one word and the inner
        // loop finds it.
        if (!line.contains("[[") && !line.contains("]]"))
            continue;
        for (const QByteArray &word : splitWords(line))
            if (word.contains("[[") || word.contains("]]"))
                return word;
    }
    return {};
}

bool readFileLines(const QString &path, Lines *lines)
{
    QFile in(path); // refuses a folder
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    // readAll can return partial bytes on failure, so this check keeps a cut-off file from passing
    // as whole.
    if (in.error() != QFileDevice::NoError)
        return false;
    *lines = splitLines(bytes);
    return true;
}

bool writeFileLines(const QString &path, const Lines &lines)
{
    std::string error;
    const QByteArray text = joinLinesCrLf(lines);
    return writeFileAtomically(QFile::encodeName(path).toStdString(),
                               std::string_view(text.constData(), size_t(text.size())), &error);
}
