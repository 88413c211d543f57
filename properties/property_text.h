// The texts of the property list and of the method editor: captions and
// keys, the function frame shown around a source, and the Lua statements
// that store a name or a source. Texts are CP1251 bytes.
#pragma once

#include "shell/project.h"

#include <string>
#include <vector>

// Captions of the list (CP1251).
extern const char *const DataCaption;        // "Данные"
extern const char *const ConstructorCaption; // "Конструктор"
extern const char *const HooksCaption;       // "Отлавливатель"

// Image indexes of ImageList1.
enum PropertyImage { ConstructorImage = 0, ActionImage = 1, HooksImage = 2, DataImage = 3 };

// "Конструктор" gives "constructor", "Отлавливатель" "hooks", any other
// caption is its own key; and back.
std::string captionToKey(const std::string &caption);
std::string keyToCaption(const std::string &key);
PropertyImage keyImage(const std::string &key);

// isLuaIdentifier: a name Lua accepts after "." and ":" (shell/project.h).

// Text without leading and trailing blanks (and control characters).
std::string trimmed(const std::string &text);

// The labels around the source in the method editor.
struct MethodFrame {
    std::string begin;
    std::string end;
};
// `parentCaption` is empty for the root object (no parent node).
std::string constructorHead(const std::string &parentCaption, const std::string &id, const std::string &name);
MethodFrame methodFrame(const std::string &key, const std::string &id, const std::string &parentCaption,
                        const std::string &name);

struct LuaStatement {
    std::string text;
    bool echoed;
    bool operator==(const LuaStatement &other) const { return text == other.text && echoed == other.echoed; }
};

// The name commit: id ".name = '" name "'", the name quoted exactly.
std::string nameStatement(const std::string &id, const std::string &name);
// The source commit of the property `caption` of `id`: the ide_data store,
// then the definition (and for a constructor its run).
std::vector<LuaStatement> methodCommit(const std::string &id, const std::string &caption, const std::string &text);
// An empty source for the property `key`: id ".ide_data." key " = \"\"".
std::string emptyPropertyStatement(const std::string &id, const std::string &key);
// The fields that every object may carry and the world relies on (uid,
// name, parent, parents, items, data, ide_data), set or not.
bool isObjectField(const std::string &key);
// An expression that is true when the object `id` already answers `key` (a
// Lua name), through itself or its methods, with something that is not one
// of its actions, and nil otherwise.
std::string memberNotActionExpression(const std::string &id, const std::string &key);
