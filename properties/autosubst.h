// Auto-substitution in the method editor: the rules that run before a typed
// character reaches the editor (block closing, the long bracket, indentation).
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The last eight characters typed. Starts as "01234567" (digits never match
// a trigger) the first time a character is pushed.
class TypedHistory
{
public:
    void push(QChar typed);
    bool endsWith(QStringView tail) const { return QStringView(chars_).endsWith(tail); }
    void replace(const QString &eight) { chars_ = eight; }
    const QString &text() const { return chars_; }

private:
    QString chars_;
};

// What the rules need of an editor. Positions count each line break as one
// character.
class TypingTarget
{
public:
    virtual ~TypingTarget() = default;
    // The whole line that holds the caret, without its line break.
    virtual QString caretLine() const = 0;
    virtual int caretColumn() const = 0;
    virtual int caretPosition() const = 0;
    virtual void setCaretPosition(int position) = 0;
    // Inserts at the caret and leaves the caret after the text.
    virtual void insertText(const QString &text) = 0;
};

// MethodKeyPress: runs the rules for `typed` ('\r' for Enter); true when the
// character is consumed. Text that the rules type goes through typeCharacter,
// so it enters the history too.
bool MethodKeyPress(TypedHistory &history, TypingTarget &target, QChar typed);

// A character arriving as typed: the rules, then the character itself unless
// they consumed it (an Enter that reaches the editor is a line feed).
void typeCharacter(TypedHistory &history, TypingTarget &target, QChar typed);

// The number of tab characters that begin `line`.
int leadingTabs(QStringView line);

// A text with a caret, lines separated by '\n': the rules on plain strings.
class PlainTextTarget : public TypingTarget
{
public:
    PlainTextTarget(QString text, int caret) : text_(std::move(text)), caret_(caret) {}

    QString caretLine() const override;
    int caretColumn() const override;
    int caretPosition() const override { return caret_; }
    void setCaretPosition(int position) override { caret_ = position; }
    void insertText(const QString &text) override;

    const QString &text() const { return text_; }

private:
    int lineStart() const;

    QString text_;
    int caret_;
};

// FieldKeyPress: a typed '"', '\'' or '{' gives its pair, with the caret
// `caret` characters into the inserted text; nothing for other characters.
struct PairedInsert {
    QString text;
    int caret = 0;
};
std::optional<PairedInsert> fieldPairing(QChar typed);
