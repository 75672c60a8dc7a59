/*
 * Hands out the fields of a text one at a time by moving an offset over the unchanged text_.
 */
#include "driverlib/scopes/ScopeFieldWalk.h"

#include <utility>

ScopeFieldWalk::ScopeFieldWalk(QString text)
    : text_(std::move(text))
{
}

QString ScopeFieldWalk::Next(const QString& delimiter)
{
    if (emptied_)
        return QString();
    // The move past the last field waits until now: with "a;b", position_ is 2, so this call
    // starts at "b".
    start_ += position_;
    const qsizetype found = text_.indexOf(delimiter, start_, Qt::CaseSensitive);
    if (found >= 0 && !delimiter.isEmpty()) {
        position_ = found - start_ + 1;
        return text_.mid(start_, found - start_);
    }
    position_ = 0;
    if (start_ >= text_.size())
        return QString();
    emptied_ = true;
    return text_.mid(start_);
}

bool ScopeFieldWalk::IsEmpty() const
{
    return emptied_ || start_ >= text_.size();
}

QString ScopeFieldWalk::Rest() const
{
    return IsEmpty() ? QString() : text_.mid(start_);
}
