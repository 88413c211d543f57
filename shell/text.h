// The one boundary between Qt's strings and the CP1251 bytes that Lua and
// every file of the builder hold.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <string>
#include <vector>

// CP1251 bytes of `text`. A character that CP1251 cannot hold sets *lossy
// (when given) and is stored as '?', so the caller can tell the author.
std::string toCp1251(const QString &text, bool *lossy = nullptr);
QString fromCp1251(const std::string &bytes);
QString fromCp1251(const QByteArray &bytes);
QString fromCp1251(const char *bytes, size_t size);

// True when `bytes` is valid UTF-8 holding at least one non-ASCII character
// (a project file brought from a UTF-8 system).
bool isUtf8WithNonAscii(QByteArrayView bytes);
// A file's text in CP1251, the encoding of projects and games: `bytes` as
// they are, or turned back from UTF-8 when a text editor re-encoded them,
// *lossy set as toCp1251 sets it.
std::string inCp1251(std::string bytes, bool *lossy);

// Lines of a text file: a line ends at CR LF, LF or CR.
QList<QByteArray> splitLines(const QByteArray &bytes);
// The lines joined, each followed by CR LF.
QByteArray joinLinesCrLf(const QList<QByteArray> &lines);

// A file's path as the file system spells it (UTF-8 here) and as a CP1251
// text shows it: Lua's messages name files by their spelling.
struct ShownPath {
    std::string spelt, shown;
};
// The paths among `spelt` whose CP1251 form differs from their spelling.
std::vector<ShownPath> shownPaths(const std::vector<std::string> &spelt);
// `text` (CP1251) with each path's spelling replaced by its CP1251 form.
std::string withPathsShown(std::string text, const std::vector<ShownPath> &paths);
