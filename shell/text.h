// The one boundary between Qt's strings and the CP1251 bytes that Lua and
// every file of the builder hold.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <string>

// CP1251 bytes of `text`. A character that CP1251 cannot hold sets *lossy
// (when given) and is stored as '?', so the caller can tell the author.
std::string toCp1251(const QString &text, bool *lossy = nullptr);
QString fromCp1251(const std::string &bytes);
QString fromCp1251(const QByteArray &bytes);
QString fromCp1251(const char *bytes, size_t size);

// True when `bytes` is valid UTF-8 holding at least one non-ASCII character
// (a project file brought from a UTF-8 system).
bool isUtf8WithNonAscii(QByteArrayView bytes);

// Lines of a text file: a line ends at CR LF, LF or CR.
QList<QByteArray> splitLines(const QByteArray &bytes);
// The lines joined, each followed by CR LF.
QByteArray joinLinesCrLf(const QList<QByteArray> &lines);
