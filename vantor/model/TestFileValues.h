#pragma once

#include "platform/profile/Profile.h"

#include <QString>
#include <QtGlobal>

// The value forms of test and report files, and the reading and writing of
// one section's keys in them. Values are read whole (no length cut), so a
// long description or comment comes back as it was written.
namespace testfile {

// A whole number as "2" / "-2".
QString PlainWhole(qint64 value);
// A whole number as " 12" / "-12".
QString SignedWhole(qint64 value);
// A limit written as the number's signed text without its blank (".5",
// "-.25"); an empty text stays empty.
QString Trimmed(const QString& text);

class IniWriter {
public:
    IniWriter(platform::profile::ProfileDocument& document, const QString& section)
        : document_(document), section_(section) {}
    void Put(const char* key, const QString& value);
    void Put(const QString& key, const QString& value);

private:
    platform::profile::ProfileDocument& document_;
    QString section_;
};

// Reads one section. A whole number that does not fit its field, or a truth
// value that is neither True, False nor a number, raises a VbError whose
// description names the key and section.
class IniReader {
public:
    IniReader(const platform::profile::ProfileDocument& document, const QString& section)
        : document_(document), section_(section) {}
    QString Text(const QString& key) const;
    QString Text(const char* key) const { return Text(QString::fromLatin1(key)); }
    qint16 Integer(const QString& key) const;
    qint16 Integer(const char* key) const { return Integer(QString::fromLatin1(key)); }
    qint32 Long(const char* key) const;
    // A count of items the file holds, each in a section or key of its own,
    // read as the 16-bit whole number it is stored in: one that does not fit
    // raises error 6; one that fits but lies outside 0 to `most`, what the
    // file holds of them at best, raises error 9. Either names the key and
    // comes before a single item is made.
    qint32 Count(const QString& key, qint32 most) const;
    qint32 Count(const char* key, qint32 most) const { return Count(QString::fromLatin1(key), most); }
    bool Truth(const char* key) const;
    QString MultiLine(const char* key) const;

private:
    [[noreturn]] void Fail(int number, const QString& key, const QString& value) const;

    const platform::profile::ProfileDocument& document_;
    QString section_;
};

} // namespace testfile
