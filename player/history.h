// The input line's history: the phrases sent, walked with Up and Down.
#pragma once

#include <QString>
#include <QStringList>

class InputHistory
{
public:
    // Remembers a sent line (not a blank one, nor a repeat of the last) and
    // goes back to the end, past the newest line.
    void add(const QString &line);
    // The line before the current one (the oldest stays), or `current` when there is none.
    QString older(const QString &current);
    // The line after the current one; past the newest, the line that was
    // being typed when Up left it (empty after a send).
    QString newer(const QString &current);

private:
    QStringList lines_;
    int position_ = 0; // lines_.size() is "past the newest"
    QString draft_;
};
