// One compiled game running in the player: its own Lua state with the
// styling functions, and what the game prints as styled lines.
#pragma once

#include "shell/lua_host.h"
#include "shell/text.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

// The style that the game's styling functions set for what it prints next.
struct TextStyle {
    int size = 0; // points; 0 is the view's own size
    int red = 0, green = 0, blue = 0;
    bool bold = false, italic = false, underline = false;
    bool center = false, right = false; // both off is left
};

// One line of output: CP1251 text, its console kind and the style it was printed in.
struct OutputLine {
    std::string text;
    int kind;
    TextStyle style;
};

class PlayerGame
{
public:
    using OutputFn = std::function<void(const OutputLine &line)>;

    // A fresh state with print, error_print, the styling functions and
    // _ALERT routed to error_print, so that every Lua error is an Error line.
    explicit PlayerGame(OutputFn output);

    // Runs the compiled game (its path as the file system spells it); the
    // game's last line starts it. False when it raised an error. A file that
    // cannot be read, is not Lua or defines no parse is reported as one
    // Error line and the game refuses to play.
    bool open(const std::string &path);
    // open, with the lines it writes handed back rather than to the output,
    // so that the caller can first see whether a game was loaded; of a file
    // that is no game, only its Error lines.
    std::vector<OutputLine> openHeld(const std::string &path);
    // open found no game in its file; phrases, save and restore are refused then.
    bool loadFailed() const { return loadFailed_; }
    // What the player tells of how the game's file was read (CP1251), none
    // of the game's own text: empty, or that UTF-8 characters became "?".
    const std::string &notice() const { return notice_; }
    // Hands one typed phrase (CP1251) to parse, echoing it as a Phrase line.
    void play(const std::string &phrase);
    // The game's own save (file) and load (file). True when it succeeded:
    // the function returned true, or returned nothing and reported no error.
    bool save(const std::string &path);
    bool restore(const std::string &path);

    // The number of Error lines so far: Lua errors and error_print calls.
    int errors() const { return errors_; }
    LuaHost &host() { return host_; }

private:
    // Runs function (path) of the game, its save or its load; whether it succeeded.
    bool runOnFile(const char *function, const std::string &path);
    // Lines name files as the file system spells them; they are shown in
    // CP1251, so those names are converted: the game's, and the file of a
    // save or restore while it runs.
    void write(const std::string &text, int kind);
    void registerStyling();
    bool readGame(const QString &shownPath, std::string *text, std::string *problem);
    bool definesParse();

    LuaHost host_;
    OutputFn output_;
    TextStyle style_;
    int errors_ = 0;
    bool loadFailed_ = false;
    std::string gamePath_, notice_;
    std::vector<ShownPath> namedFiles_; // the files that lines may name now
};

// Why the file cannot be read, in the player's words: "нет файла", "это
// папка" or "нет прав на чтение"; empty when it can be read.
QString unreadableReason(const QString &path);

// The text of a host line as the game printed it: the host ends every print
// argument with a tab; the last one is dropped, as a terminal's print does.
std::string printedText(const std::string &text, int kind);
