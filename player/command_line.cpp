/*
 * Turns the argument list into a CommandLine value; it prints nothing and does not exit.
 * parseCommandLine sorts the arguments into options and files in one pass, and the first mistake
 * found ends it with a Wrong result. withFiles then checks the number of files against the mode
 * and fills in the paths. Paths keep their original bytes, and only text for messages is decoded.
 */
#include "player/command_line.h"

#include <QFile>

namespace
{

bool isOption(const std::string &argument)
{
    // A lone "-" counts as an option too; no option matches it, so it is reported as unknown.
    return !argument.empty() && argument[0] == '-';
}

QString shown(const std::string &argument)
{
    return QFile::decodeName(QByteArray::fromStdString(argument));
}

CommandLine wrong(const QString &problem)
{
    CommandLine command;
    command.mode = CommandLine::Wrong;
    command.problem = problem;
    return command;
}

// The files of the command line, given the mode its options chose: one game
// or none in a window; a walkthrough and a game for a transcript.
CommandLine withFiles(CommandLine::Mode mode, const std::vector<std::string> &files)
{
    // Also the index of the first surplus file: for --transcript a b c it is 2, so the message
    // names c.
    const size_t most = mode == CommandLine::Transcript ? 2 : 1;
    if (files.size() > most)
        return wrong(QStringLiteral("Лишний аргумент: %1").arg(shown(files[most])));
    CommandLine command;
    command.mode = mode;
    if (mode == CommandLine::Window) {
        command.game = files.empty() ? std::string() : files[0];
        return command;
    }
    if (files.empty())
        return wrong(QStringLiteral("После --transcript не указаны файлы прохождения и игры"));
    if (files.size() == 1)
        return wrong(QStringLiteral("После --transcript не указан файл игры"));
    command.walkthrough = files[0];
    command.game = files[1];
    return command;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string> &arguments)
{
    std::vector<std::string> files;
    bool optionsEnded = false, transcript = false;
    for (const std::string &argument : arguments) {
        // Tested before the option names, so that after "--" even "--help" or a second "--" is
        // taken as a file.
        if (optionsEnded || !isOption(argument)) {
            files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            // Counts the whole list, not just what was read so far, so both "--help game.lua" and
            // "game.lua --help" are Wrong.
            if (arguments.size() > 1)
                return wrong(QStringLiteral("%1 пишется без других аргументов").arg(shown(argument)));
            CommandLine help;
            help.mode = CommandLine::Help;
            return help;
        } else if (argument == "--transcript") {
            if (transcript)
                return wrong(QStringLiteral("--transcript указан дважды"));
            // Sees only the files met so far: "game.lua --transcript" fails here, while
            // "--transcript -- -a.txt game.lua" passes.
            if (!files.empty())
                return wrong(QStringLiteral("--transcript пишется перед файлами"));
            transcript = true;
        } else {
            return wrong(QStringLiteral("Неизвестный параметр: %1").arg(shown(argument)));
        }
    }
    return withFiles(transcript ? CommandLine::Transcript : CommandLine::Window, files);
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
                          "      показать эту справку.\n"
                          "Имя файла, которое начинается с «-», пишется после «--»: talemill-player -- -игра.lua\n"
                          "При неверных аргументах код выхода 2.\n")
        .toUtf8()
        .toStdString();
}
