#include "platform/profile/IniRoutines.h"

#include "common/VbError.h"
#include "platform/profile/Profile.h"

#include <limits>

namespace {

const QLatin1String kStoredLineBreak("\\n\\r");
const QLatin1String kLineBreak("\r\n");

// The 1-based place of `what` in `text`, 0 when absent (an empty text holds
// nothing, not even the empty text).
qsizetype InStr(const QString& text, const QString& what)
{
    if (text.isEmpty())
        return 0;
    return text.indexOf(what, 0, Qt::CaseSensitive) + 1;
}

// Blanks only: tabs and other white space stay.
QString TrimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString ReadIniString(const QString& file, const QString& section, const QString& key)
{
    QString value;
    const int count = platform::profile::GetString(section, key, QString(), value, IniReadBufferSize, file);
    return count > 0 ? value : QString();
}

QString ReadIniStringFrom(const platform::profile::ProfileDocument& document, const QString& section,
                          const QString& key)
{
    const QString value = document.Value(section, key);
    return value.isEmpty() ? QString() : value;
}

QString EncodeIniText(const QString& text)
{
    QString stored;
    stored.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (c == QLatin1Char('\r'))
            stored += QLatin1String("\\n");
        else if (c == QLatin1Char('\n'))
            stored += QLatin1String("\\r");
        else
            stored += c;
    }
    return stored;
}

// The pieces between separators, each ended with CR LF, as a walk with
// NextField gives them; found directly, since a whole-file value may hold a
// line longer than NextField's 16-bit positions reach.
QString DecodeIniText(const QString& stored)
{
    QString result;
    qsizetype from = 0;
    do {
        const qsizetype found = stored.indexOf(kStoredLineBreak, from, Qt::CaseSensitive);
        if (found < 0) {
            result += QStringView(stored).mid(from);
            result += kLineBreak;
            break;
        }
        result += QStringView(stored).mid(from, found - from);
        result += kLineBreak;
        from = found + kStoredLineBreak.size();
    } while (stored.size() - from > 0);
    return result;
}

bool WriteIniText(const QString& section, const QString& key, const QString& text, const QString& file)
{
    return platform::profile::WriteString(section, key, EncodeIniText(text), file);
}

QString ReadIniText(const QString& section, const QString& key, const QString& file)
{
    // The stored text whole: a long description or comment must not lose
    // its end (only single settings keys keep the read buffer's cut).
    return DecodeIniText(platform::profile::ReadValue(file, section, key));
}

void WriteIniTextTo(platform::profile::ProfileDocument& document, const QString& section, const QString& key,
                    const QString& text)
{
    document.SetValue(section, key, EncodeIniText(text));
}

QString ReadIniTextFrom(const platform::profile::ProfileDocument& document, const QString& section,
                        const QString& key)
{
    return DecodeIniText(document.Value(section, key));
}

QString NextField(QString& text, qint16& position, const QString& delimiter)
{
    if (position > text.size())
        throw VbError(5);
    // A negative position drops nothing.
    if (position > 0)
        text.remove(0, position);
    const qsizetype found = InStr(text, delimiter);
    if (found > std::numeric_limits<qint16>::max())
        throw VbError(6);
    position = static_cast<qint16>(found);
    if (position > 0)
        return text.left(position - 1);
    if (!text.isEmpty()) {
        QString field = text;
        text.clear();
        return field;
    }
    return QString();
}

QString NextField(QString& text, int& position, const QString& delimiter)
{
    if (position > std::numeric_limits<qint16>::max() || position < std::numeric_limits<qint16>::min())
        throw VbError(6);
    qint16 shortPosition = static_cast<qint16>(position);
    QString field = NextField(text, shortPosition, delimiter);
    position = shortPosition;
    return field;
}

QString GetNthField(const QString& text, const QString& delimiter, int n)
{
    if (text.isEmpty() || n < 1)
        return QString();
    if (InStr(text, delimiter) == 0)
        return n == 1 ? TrimBlanks(text) : QString();
    QString rest = text;
    for (int i = 1; i < n; ++i) {
        const qsizetype p = InStr(rest, delimiter);
        rest = p > 0 ? rest.mid(p) : QString();
    }
    if (!rest.isEmpty()) {
        const qsizetype p = InStr(rest, delimiter);
        if (p > 0)
            rest = rest.left(p - 1);
    }
    return TrimBlanks(rest);
}
