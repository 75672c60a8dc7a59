#pragma once

#include <QString>
#include <QtGlobal>

namespace platform::profile {
class ProfileDocument;
}

// The INI and field routines shared by the program and the driver library
// (the library knows ReadIniString as GetIniString and NextField as
// GetParameter).

// The read buffer of ReadIniString: at most IniReadBufferSize - 1 characters.
constexpr int IniReadBufferSize = 500;

// One value of an INI file, at most 499 characters. "Nothing" (a null
// QString) when no character is read: absent file, section or key, and also
// a key with an empty value. Callers convert at use (null -> "", 0, false).
QString ReadIniString(const QString& file, const QString& section, const QString& key);

// As ReadIniString, from a document loaded whole and without the 499
// character cut: test and report files keep long values whole.
QString ReadIniStringFrom(const platform::profile::ProfileDocument& document, const QString& section,
                          const QString& key);

// The stored form of a multi-line text: CR becomes the two characters "\n"
// and LF the two characters "\r" (swapped against the usual escapes, as the
// files in use have them); nothing else is escaped.
QString EncodeIniText(const QString& text);

// Splits the stored form at "\n\r" and ends every piece with CR LF, the last
// one too: "" reads as one line break; a lone "\n" or "\r" stays as it is.
QString DecodeIniText(const QString& stored);

// Writes a multi-line text as one value. Returns false when the file could
// not be written (callers that do not care may ignore it).
bool WriteIniText(const QString& section, const QString& key, const QString& text, const QString& file);

// Reads a multi-line text written by WriteIniText, whole: the 499-character
// cut of ReadIniString does not apply to it.
QString ReadIniText(const QString& section, const QString& key, const QString& file);

// The same pair on a whole-file document.
void WriteIniTextTo(platform::profile::ProfileDocument& document, const QString& section, const QString& key,
                    const QString& text);
QString ReadIniTextFrom(const platform::profile::ProfileDocument& document, const QString& section,
                        const QString& key);

// Walks a delimited list one field per call. Start with position 0; text
// keeps the list. Each call drops the first `position` characters of text,
// then returns the field before the next delimiter (text still begins with
// it) and sets position to the delimiter's place (1-based), or returns the
// whole rest and empties text (position 0). Between calls the caller adds
// the delimiter's length minus one to position for longer delimiters.
// A position beyond the text raises error 5; a delimiter found beyond the
// 16-bit range raises error 6.
QString NextField(QString& text, qint16& position, const QString& delimiter);
QString NextField(QString& text, int& position, const QString& delimiter);

// The n-th field (from 1) of a delimited list, without leading and trailing
// blanks; empty when there is none.
QString GetNthField(const QString& text, const QString& delimiter, int n);

// The driver library's names of the same routines.
inline QString GetIniString(const QString& file, const QString& section, const QString& key)
{
    return ReadIniString(file, section, key);
}
inline QString GetParameter(QString& text, qint16& position, const QString& delimiter)
{
    return NextField(text, position, delimiter);
}
inline QString GetParameter(QString& text, int& position, const QString& delimiter)
{
    return NextField(text, position, delimiter);
}
