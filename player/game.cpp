#include "player/game.h"

#include "shell/lua50.h"
#include "shell/project.h"
#include "shell/text.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <lua.hpp>

#include <algorithm>
#include <sys/stat.h>
#include <utility>

namespace
{

// The game's style, the upvalue of every styling function.
TextStyle &styleOf(lua_State *L)
{
    return *static_cast<TextStyle *>(lua_touserdata(L, lua_upvalueindex(1)));
}

// A switch argument: a boolean as it is, a number when not zero, else Lua's truth.
bool switchArgument(lua_State *L, int index)
{
    if (lua_type(L, index) == LUA_TNUMBER)
        return lua_tonumber(L, index) != 0;
    return lua_toboolean(L, index);
}

int colourPart(lua_State *L, int index)
{
    const lua_Number value = lua_tonumber(L, index);
    return value < 0 ? 0 : value > 255 ? 255 : int(value);
}

int setFontSize(lua_State *L)
{
    const lua_Number size = lua_tonumber(L, 1);
    styleOf(L).size = size < 1 ? 0 : size > 200 ? 200 : int(size);
    return 0;
}

int setFontColor(lua_State *L)
{
    TextStyle &style = styleOf(L);
    style.red = colourPart(L, 1);
    style.green = colourPart(L, 2);
    style.blue = colourPart(L, 3);
    return 0;
}

int setFontBold(lua_State *L)
{
    styleOf(L).bold = switchArgument(L, 1);
    return 0;
}

int setFontItalic(lua_State *L)
{
    styleOf(L).italic = switchArgument(L, 1);
    return 0;
}

int setFontUnderline(lua_State *L)
{
    styleOf(L).underline = switchArgument(L, 1);
    return 0;
}

// Centred and right alignment exclude each other; both off is left.
int setAlignment(lua_State *L, bool TextStyle::*turned, bool TextStyle::*other)
{
    TextStyle &style = styleOf(L);
    style.*turned = switchArgument(L, 1);
    if (style.*turned)
        style.*other = false;
    return 0;
}

int setCenterAlign(lua_State *L)
{
    return setAlignment(L, &TextStyle::center, &TextStyle::right);
}

int setRightAlign(lua_State *L)
{
    return setAlignment(L, &TextStyle::right, &TextStyle::center);
}

} // namespace

QString unreadableReason(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return QStringLiteral("нет файла");
    if (file.isDir())
        return QStringLiteral("это папка");
    if (!file.isReadable())
        return QStringLiteral("нет прав на чтение");
    return {};
}

PlayerGame::PlayerGame(OutputFn output) : output_(std::move(output))
{
    host_.setConsoleWrite([this](const std::string &text, int kind) { write(text, kind); });
    registerStyling();
    host_.RunLua("_ALERT = error_print");
}

void PlayerGame::registerStyling()
{
    static const luaL_Reg functions[] = {{"setfontsize", setFontSize},           {"setfontcolor", setFontColor},
                                         {"setfontbold", setFontBold},           {"setfontitalic", setFontItalic},
                                         {"setfontunderline", setFontUnderline}, {"setcenteralign", setCenterAlign},
                                         {"setrightalign", setRightAlign},       {nullptr, nullptr}};
    lua_State *L = host_.state();
    for (const luaL_Reg *f = functions; f->name; ++f) {
        lua_pushlightuserdata(L, &style_); // style
        lua_pushcclosure(L, f->func, 1);   // function
        lua_setfield(L, LUA_GLOBALSINDEX, f->name);
    }
}

bool PlayerGame::open(const std::string &path)
{
    const int before = errors_;
    gamePath_ = path;
    namedFiles_ = shownPaths({path});
    const QString shownPath = QFile::decodeName(QByteArray::fromStdString(path));
    std::string text, problem;
    if (readGame(shownPath, &text, &problem) && host_.RunFile(path, text, &problem) && !definesParse())
        problem = toCp1251(shownPath + (errors_ > before
                                            ? QStringLiteral(": это не игра: файл остановился на ошибке, не определив "
                                                             "функции parse")
                                            : QStringLiteral(": это не игра, в ней нет функции parse")));
    if (!problem.empty()) {
        loadFailed_ = true;
        write(toCp1251(QStringLiteral("Не удалось загрузить игру: ")) + problem, Error);
        return false;
    }
    return errors_ == before;
}

// The game's text in CP1251, its own encoding: a game a text editor turned
// into UTF-8 is turned back, what CP1251 has not becoming "?" (said in the
// notice). False, with the reason, when the file cannot be read.
bool PlayerGame::readGame(const QString &shownPath, std::string *text, std::string *problem)
{
    QString reason = unreadableReason(shownPath);
    QFile file(shownPath);
    if (reason.isEmpty() && !file.open(QIODevice::ReadOnly))
        reason = file.errorString();
    if (!reason.isEmpty()) {
        *problem = toCp1251(shownPath + QStringLiteral(": ") + reason);
        return false;
    }
    bool lossy = false;
    *text = inCp1251(file.readAll().toStdString(), &lossy);
    if (lossy)
        notice_ = toCp1251(QStringLiteral("В игре есть знаки, которых нет в кодировке Windows-1251; они заменены "
                                          "знаком «?»."));
    return true;
}

// Every phrase goes to the game's parse: a file that ran without making one
// (an empty file, a project, any other script) is no game.
bool PlayerGame::definesParse()
{
    lua_State *L = host_.state();
    lua_getglobal(L, "parse"); // parse
    const bool defined = lua_isfunction(L, -1);
    lua_pop(L, 1); //
    return defined;
}

std::vector<OutputLine> PlayerGame::openHeld(const std::string &path)
{
    std::vector<OutputLine> held;
    OutputFn output = std::exchange(output_, [&held](const OutputLine &line) { held.push_back(line); });
    open(path);
    output_ = std::move(output);
    // Of a file that is no game only the errors say why; what it printed is no game's text.
    if (loadFailed_)
        held.erase(std::remove_if(held.begin(), held.end(), [](const OutputLine &line) { return line.kind != Error; }),
                   held.end());
    return held;
}

void PlayerGame::play(const std::string &phrase)
{
    if (loadFailed_)
        return;
    write(phrase, Phrase);
    host_.RunLua("parse (" + luaLongString(phrase) + ")");
}

bool PlayerGame::save(const std::string &path)
{
    // The game puts a new file in place of the old one: a link is written
    // through, and a device, a pipe or a file kept from writes is not replaced.
    const std::string target = writtenPath(path);
    if (const int refusal = replaceableTarget(target)) {
        namedFiles_ = shownPaths({path, gamePath_});
        write(toCp1251(QStringLiteral("Не удалось записать сохранение ")) + path + ": " +
                  toCp1251(QString::fromUtf8(systemErrorText(refusal).c_str())),
              Error);
        namedFiles_ = shownPaths({gamePath_});
        return false;
    }
    // The game writes a new file, which would take the writer's defaults.
    struct stat old;
    const bool existed = stat(target.c_str(), &old) == 0;
    const bool saved = runOnFile("save", target);
    if (saved && existed)
        keepAccess(target, old);
    return saved;
}

bool PlayerGame::restore(const std::string &path)
{
    return runOnFile("load", path);
}

bool PlayerGame::runOnFile(const char *function, const std::string &path)
{
    if (loadFailed_)
        return false;
    const int before = errors_;
    namedFiles_ = shownPaths({path, gamePath_});
    const std::string result = host_.LuaValueLiteral(std::string(function) + " (" + luaQuoted(path, '\'') + ")");
    namedFiles_ = shownPaths({gamePath_});
    // What the function returned; without a value, whether it reported nothing.
    return result.empty() || result == "nil" ? errors_ == before : result != "false";
}

void PlayerGame::write(const std::string &text, int kind)
{
    if (kind == Error)
        ++errors_;
    if (output_)
        output_(OutputLine{printedText(withPathsShown(text, namedFiles_), kind), kind, style_});
}

std::string printedText(const std::string &text, int kind)
{
    if (kind == Print && !text.empty() && text.back() == '\t')
        return text.substr(0, text.size() - 1);
    return text;
}
