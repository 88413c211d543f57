/*
 * Converts between list captions and ide_data keys, and assembles the Lua text that the editor
 * shows or that is meant to be run. Nothing here runs Lua or changes shared state; results are
 * plain strings. methodCommit takes a caption and maps it through captionToKey, while the other
 * builders take keys. Ids and keys go into the statements as they are, so they must already be
 * names Lua accepts.
 */
#include "properties/property_text.h"

#include "properties/keywords.h"
#include "shell/define_methods.h"
#include "shell/lua50.h"

#include <algorithm>

const char *const DataCaption = "\xC4\xE0\xED\xED\xFB\xE5";
const char *const ConstructorCaption = "\xCA\xEE\xED\xF1\xF2\xF0\xF3\xEA\xF2\xEE\xF0";
const char *const HooksCaption = "\xCE\xF2\xEB\xE0\xE2\xEB\xE8\xE2\xE0\xF2\xE5\xEB\xFC";

std::string captionToKey(const std::string &caption)
{
    if (caption == ConstructorCaption)
        return "constructor";
    if (caption == HooksCaption)
        return "hooks";
    return caption;
}

std::string keyToCaption(const std::string &key)
{
    if (key == "constructor")
        return ConstructorCaption;
    if (key == "hooks")
        return HooksCaption;
    return key;
}

PropertyImage keyImage(const std::string &key)
{
    if (key == "constructor")
        return ConstructorImage;
    if (key == "hooks")
        return HooksImage;
    return ActionImage;
}

std::string trimmed(const std::string &text)
{
    // Blanks and control characters, as a trim of the platform takes them.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    size_t first = 0, last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    // For " a b " first is 1 and last is 4, giving "a b"; in an all-blank text first meets last
    // and the result is empty.
    return text.substr(first, last - first);
}

std::string constructorHead(const std::string &parentCaption, const std::string &id, const std::string &name)
{
    // Without a parent, id and name are ignored and the head is fixed to world.
    if (parentCaption.empty())
        return "function world:constructor ()";
    return parentCaption + ":create (\"" + id + "\", \"" + name + "\"); function " + id + ":constructor ()";
}

MethodFrame methodFrame(const std::string &key, const std::string &id, const std::string &parentCaption,
                        const std::string &name)
{
    if (key == "constructor")
        return {constructorHead(parentCaption, id, name), "end"};
    if (key == "hooks")
        return {id + ":add (function (event)", "end)"};
    return {"function " + id + ":" + key + " (event)", "end"};
}

std::string nameStatement(const std::string &id, const std::string &name)
{
    return id + ".name = " + luaQuoted(name, '\'');
}

std::vector<LuaStatement> methodCommit(const std::string &id, const std::string &caption, const std::string &text)
{
    const std::string key = captionToKey(caption);
    // Order matters: the source is stored before its definition, and a constructor runs last, once
    // it is defined.
    std::vector<LuaStatement> statements = {{id + ".ide_data." + key + " = " + luaLongString(text), false},
                                            {methodText(id, key, text), true}};
    if (key == "constructor")
        statements.push_back({id + ":constructor ()", true});
    return statements;
}

std::string emptyPropertyStatement(const std::string &id, const std::string &key)
{
    return id + ".ide_data." + key + " = \"\"";
}

bool isObjectField(const std::string &key)
{
    static const std::string fields[] = {"uid", "name", "parent", "parents", "items", "data", "ide_data"};
    return std::find(std::begin(fields), std::end(fields), key) != std::end(fields);
}

std::string memberNotActionExpression(const std::string &id, const std::string &key)
{
    // The type test comes first, so an ide_data that is no table is never indexed; the final "or
    // nil" turns false into nil.
    return id + "." + key + " ~= nil and (type (" + id + ".ide_data) ~= \"table\" or " + id + ".ide_data." + key +
           " == nil) or nil";
}
