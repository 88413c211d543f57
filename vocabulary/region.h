// The vocabulary region of a word file: the plain word lines between
// "-- vocabulary" plus a header line and a footer line plus "-- /vocabulary".
// Lines are CP1251 bytes without their line ends.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

using Lines = QList<QByteArray>;
using WordRow = QList<QByteArray>;

// The words of one word line: split at runs of spaces (code 32 only; a tab
// belongs to its word), spaces at either end ignored.
WordRow splitWords(const QByteArray &line);

enum class RegionError {
    None,
    Unclosed, // an opening marker with no closing marker after it
    Empty,    // the file holds no line that is not empty
    NoRegion, // the file has no opening marker
};

struct RegionRead {
    Lines wordLines; // as they stand in the file, in file order
    RegionError error = RegionError::None;
};

// The word lines of the file's region. A region's closing marker is the first
// "-- /vocabulary" after its header and footer lines. With no closing marker
// the word lines before the end of the file are kept and `error` is Unclosed.
// A file without a region gives no lines and no error; of several regions
// the last counts, as each one read starts again at the first row.
RegionRead readRegion(const Lines &lines);

struct RegionWrite {
    Lines lines;
    RegionError error = RegionError::None;
};

// The file with its trailing empty lines removed and the word lines of every
// region replaced by `wordLines`; every other line copied unchanged. Any
// error leaves `lines` empty: the file must not be written.
RegionWrite writeRegion(Lines lines, const Lines &wordLines);

// The first word of the word lines that holds "[[" or "]]". The word lines
// stand inside a long bracket, which such a word would nest or end, so a
// file written with it would no longer load. Empty when there is none.
QByteArray firstBracketWord(const Lines &wordLines);

// The file's lines (ending at CR LF, LF or CR); false when it cannot be read.
bool readFileLines(const QString &path, Lines *lines);
// Writes every line followed by CR LF into a new file beside `path` and
// renames it over `path`, so the old file stays whole until the new one is.
bool writeFileLines(const QString &path, const Lines &lines);
