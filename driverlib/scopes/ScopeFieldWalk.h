#pragma once

#include <QString>
#include <QtGlobal>

// Walks a reply field by field exactly as GetParameter does on a text held
// by the caller (same fields, same position rule, same text left over), but
// without cutting the taken characters off the front of the text at each
// call: the walk keeps an offset instead, so splitting a reply of n fields
// costs time in proportion to its length, not to n times its length.
//
// As with GetParameter, the text still begins with the field just taken
// (Rest()), and the next call drops the field and the delimiter's first
// character, so a longer delimiter leaves the rest of itself in front of
// the next field.
class ScopeFieldWalk {
public:
    explicit ScopeFieldWalk(QString text);

    // The field before the next delimiter, or the whole rest (which then
    // empties the text) when none follows.
    QString Next(const QString& delimiter);
    // Next() without keeping the field.
    void Skip(const QString& delimiter) { Next(delimiter); }

    // Whether the text as GetParameter would hold it now is empty.
    bool IsEmpty() const;
    // The text as GetParameter would hold it now.
    QString Rest() const;

private:
    QString text_;
    qsizetype start_ = 0;    // where the caller's text would begin now
    qsizetype position_ = 0; // GetParameter's position: 1-based delimiter place, or 0
    bool emptied_ = false;
};
