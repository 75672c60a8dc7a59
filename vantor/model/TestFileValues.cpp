/*
 * Turns the text values of one section into typed values and back. The writer and the reader are
 * each bound to a document and a section, so callers name only keys; both hold the document by
 * reference, and it must outlive them. Numbers pass through Val and then a range-checked
 * conversion, and a failure is thrown again with the same error number and a text naming the key,
 * section and value.
 */
#include "vantor/model/TestFileValues.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"

namespace testfile {

QString PlainWhole(qint64 value) { return numtext::PlainText(static_cast<double>(value)); }

QString SignedWhole(qint64 value) { return numtext::SignedText(static_cast<double>(value)); }

QString Trimmed(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QString();
    // "0.50" becomes " .5" and loses its leading blank; "-0.25" becomes "-.25", where the sign
    // stands in the blank's place.
    QString s = numtext::SignedText(numtext::Val(text));
    if (s.startsWith(QLatin1Char(' ')))
        s.remove(0, 1);
    return s;
}

void IniWriter::Put(const char* key, const QString& value) { Put(QString::fromLatin1(key), value); }

void IniWriter::Put(const QString& key, const QString& value) { document_.SetValue(section_, key, value); }

QString IniReader::Text(const QString& key) const { return document_.Value(section_, key); }

void IniReader::Fail(int number, const QString& key, const QString& value) const
{
    throw VbError(number, QStringLiteral("key \"%1\" of section [%2] holds \"%3\", which is not valid there (%4)")
                              .arg(key.trimmed(), section_, value, VbErrorText(number)));
}

qint16 IniReader::Integer(const QString& key) const
{
    const QString value = Text(key);
    try {
        return numtext::ToInteger(numtext::Val(value));
    } catch (const VbError& e) {
        Fail(e.Number(), key, value);
    }
}

qint32 IniReader::Long(const char* key) const
{
    const QString value = Text(key);
    try {
        return numtext::ToLong(numtext::Val(value));
    } catch (const VbError& e) {
        Fail(e.Number(), QString::fromLatin1(key), value);
    }
}

// With `most` at 20, 12 is returned, 21 and -1 raise error 9, and 40000 raises error 6 inside
// Integer before the range is looked at.
qint32 IniReader::Count(const QString& key, qint32 most) const
{
    // A count is a 16-bit field: one that does not fit is an overflow at its
    // key, whatever the file holds besides.
    const qint16 count = Integer(key);
    if (count >= 0 && count <= most)
        return count;
    const QString value = Text(key);
    throw VbError(9, QStringLiteral("key \"%1\" of section [%2] holds \"%3\", which is not a count this file "
                                    "holds (0 to %4)")
                         .arg(key.trimmed(), section_, value)
                         .arg(most));
}

// An empty or absent key counts as False. The words are tried before the number, so "true" and
// "-1" both give true, "0" gives false, and other text raises error 13.
bool IniReader::Truth(const char* key) const
{
    const QString value = Text(key);
    if (value.isEmpty())
        return false;
    if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (numtext::IsNumeric(value))
        return numtext::Val(value) != 0;
    Fail(13, QString::fromLatin1(key), value);
}

QString IniReader::MultiLine(const char* key) const { return DecodeIniText(Text(key)); }

} // namespace testfile
