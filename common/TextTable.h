#pragma once

#include <QHash>
#include <QString>

// A table of numbered texts compiled in as a Qt resource: one "id=text"
// line per text, UTF-8; blank lines and lines starting with "#" are
// skipped. The text is everything after the first "=", as it stands.
class TextTable {
public:
    explicit TextTable(const QString& resourcePath);

    bool Contains(int id) const { return texts_.contains(id); }
    // The text, or an empty text when the table has no such number.
    QString Text(int id) const { return texts_.value(id); }

private:
    QHash<int, QString> texts_;
};
