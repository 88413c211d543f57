#include "player/transcript.h"

#include "player/game.h"
#include "shell/text.h"

#include <QFile>

#include <iostream>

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

int playTranscript(const std::string &gamePath, const QList<QByteArray> &phrases, std::ostream &out)
{
    PlayerGame game([&out](const OutputLine &line) { out << transcriptLine(line) << '\n'; });
    game.open(gamePath);
    if (game.loadFailed()) {
        out.flush();
        return 2;
    }
    for (const QByteArray &phrase : phrases)
        game.play(toCp1251(QString::fromUtf8(phrase)));
    out.flush();
    return game.errors() == 0 ? 0 : 1;
}

int runTranscript(const char *walkthroughPath, const char *gamePath)
{
    QFile file(QFile::decodeName(walkthroughPath));
    if (!file.open(QIODevice::ReadOnly)) {
        std::cerr << walkthroughPath << ": " << file.errorString().toStdString() << '\n';
        return 2;
    }
    return playTranscript(gamePath, walkthroughPhrases(file.readAll()), std::cout);
}

std::string usageText()
{
    return QStringLiteral("Использование:\n"
                          "  talemill-player [ИГРА]\n"
                          "      играть в скомпилированную игру ИГРА (файл .lua) в окне;\n"
                          "  talemill-player --transcript ПРОХОЖДЕНИЕ ИГРА\n"
                          "      сыграть фразы файла ПРОХОЖДЕНИЕ (по одной в строке) и вывести текст игры;\n"
                          "      код выхода 0 без ошибок, 1 при ошибках игры, 2 если файл не прочитан;\n"
                          "  talemill-player --help\n"
                          "      показать эту справку.\n")
        .toUtf8()
        .toStdString();
}
