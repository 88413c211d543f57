/*
 * Plays a walkthrough against a game and writes the result as UTF-8 text. The walkthrough is read
 * first, so an unreadable one ends the run before the game is opened. Its bytes are brought to
 * UTF-8, split into phrases and played in order on one PlayerGame, whose callback writes each line
 * as it comes.
 */
#include "player/transcript.h"

#include "player/game.h"
#include "shell/text.h"

#include <QFile>

#include <ostream>
#include <vector>

QList<QByteArray> walkthroughPhrases(const QByteArray &utf8)
{
    QList<QByteArray> phrases;
    for (const QByteArray &line : splitLines(utf8))
        if (!line.trimmed().isEmpty())
            phrases.append(line);
    return phrases;
}

std::string transcriptLine(const OutputLine &line)
{
    const std::string text = fromCp1251(line.text).toUtf8().toStdString();
    return line.kind == Phrase ? "> " + text : text;
}

int playTranscript(const std::string &gamePath, const QList<QByteArray> &phrases, std::ostream &out, std::ostream &err)
{
    // Why a file is no game is the command's failure, not a line of the transcript.
    PlayerGame game([&out](const OutputLine &line) { out << transcriptLine(line) << '\n'; });
    const std::vector<OutputLine> opening = game.openHeld(gamePath);
    // The held lines can still go to either stream, because the load's result is known before the
    // first is written.
    std::ostream &first = game.loadFailed() ? err : out;
    for (const OutputLine &line : opening)
        first << transcriptLine(line) << '\n';
    if (game.loadFailed()) {
        err.flush();
        return 2;
    }
    if (!game.notice().empty()) // the player's word, not the game's
        err << fromCp1251(game.notice()).toUtf8().toStdString() << '\n';
    for (const QByteArray &phrase : phrases)
        game.play(toCp1251(QString::fromUtf8(phrase)));
    out.flush();
    // An error does not stop the walkthrough: the remaining phrases are played, and the count is
    // looked at only here.
    return game.errors() == 0 ? 0 : 1;
}

int runTranscript(const std::string &walkthroughPath, const std::string &gamePath, std::ostream &out, std::ostream &err)
{
    const QString path = QFile::decodeName(QByteArray::fromStdString(walkthroughPath));
    QFile file(path);
    QString reason = unreadableReason(path);
    // The file is opened only if the first check found no reason against it, so its more specific
    // message is not overwritten.
    if (reason.isEmpty() && !file.open(QIODevice::ReadOnly))
        reason = file.errorString();
    if (!reason.isEmpty()) {
        err << QStringLiteral("Не удалось прочитать прохождение %1: %2").arg(path, reason).toUtf8().toStdString()
            << '\n';
        return 2;
    }
    return playTranscript(gamePath, walkthroughPhrases(walkthroughUtf8(file.readAll(), path, err)), out, err);
}

QByteArray walkthroughUtf8(const QByteArray &bytes, const QString &path, std::ostream &err)
{
    // Plain ASCII passes unchanged. The Windows-1251 bytes CF F0 ("Пр") fail, since CF must be
    // followed by a byte from 80 to BF, and the whole file is then decoded as Windows-1251.
    if (QByteArrayView(bytes).isValidUtf8())
        return bytes;
    err << QStringLiteral("Прохождение %1 не в UTF-8: оно прочитано как текст в Windows-1251.")
               .arg(path)
               .toUtf8()
               .toStdString()
        << '\n';
    return fromCp1251(bytes).toUtf8();
}
