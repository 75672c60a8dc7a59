#pragma once

#include <QHash>
#include <QString>

// A table of numbered texts compiled in as a Qt resource: one "id=text"
// line per text, UTF-8; blank lines and lines starting with "#" are
// skipped. The text is everything after the first "=", as it stands, except
// that a line break inside a text is written "\n" (line feed) or "\r"
// (carriage return) and a backslash "\\", so every text keeps to one line.
// The path may also name a resource folder: every "*.txt" file in it is read.
class TextTable {
public:
    explicit TextTable(const QString& resourcePath);

    bool Contains(int id) const { return texts_.contains(id); }
    // The text, or an empty text when the table has no such number.
    QString Text(int id) const { return texts_.value(id); }

private:
    void Load(const QString& path);
    static QString Unescape(const QString& stored);

    QHash<int, QString> texts_;
};
