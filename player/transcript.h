// The transcript mode: a walkthrough played without a window, for authors'
// own checks of a compiled game.
#pragma once

#include <QByteArray>
#include <QList>

#include <ostream>
#include <string>

struct OutputLine;

// The phrases of a walkthrough file (UTF-8): one a line, CR dropped, blank
// lines skipped.
QList<QByteArray> walkthroughPhrases(const QByteArray &utf8);

// One output line as the transcript shows it, UTF-8: a typed phrase as "> phrase".
std::string transcriptLine(const OutputLine &line);

// Opens the game and plays the phrases, writing every output line to `out`.
// Returns the exit status: 0 when the game raised no error, 1 when it did,
// 2 at once, with the reason on `err`, when the game file cannot be loaded.
int playTranscript(const std::string &gamePath, const QList<QByteArray> &phrases, std::ostream &out, std::ostream &err);

// A walkthrough's bytes as UTF-8. One in Windows-1251, the games' own code
// page, is turned into UTF-8, and `err` says so, rather than its phrases
// reaching the game as question marks.
QByteArray walkthroughUtf8(const QByteArray &bytes, const QString &path, std::ostream &err);

// `talemill-player --transcript FILE GAME`: the transcript on `out`; 2, with
// one Russian line on `err` saying why, when FILE cannot be read.
int runTranscript(const std::string &walkthroughPath, const std::string &gamePath, std::ostream &out,
                  std::ostream &err);
