/*
 * Keeps the sent lines oldest first, a position that older and newer move through them, and a
 * draft of the unsent line.
 */
#include "player/history.h"

void InputHistory::add(const QString &line)
{
    if (!line.trimmed().isEmpty() && (lines_.isEmpty() || lines_.last() != line))
        lines_.append(line);
    position_ = int(lines_.size());
    draft_.clear();
}

QString InputHistory::older(const QString &current)
{
    if (position_ == 0)
        return lines_.isEmpty() ? current : lines_.first();
    if (position_ == int(lines_.size()))
        draft_ = current; // a line typed but not sent comes back past the newest
    // Steps back before reading: with three lines and position_ 3, it returns index 2, the newest.
    return lines_.at(--position_);
}

QString InputHistory::newer(const QString &current)
{
    if (position_ >= int(lines_.size()))
        return current;
    ++position_;
    return position_ == int(lines_.size()) ? draft_ : lines_.at(position_);
}
