#pragma once

#include <QByteArrayView>
#include <QChar>
#include <QString>

// Windows-1252, the single-byte (ANSI) code page of files and instruments
// from the Windows world. Codes 0x80..0x9F hold their own characters; the
// rest of the page equals Latin-1. The five unassigned codes stand for the
// control character of the same number, as Windows does.
namespace windows1252 {

// The character of a byte.
QChar CharOf(unsigned char code);
// The code of a character; -1 when the page does not hold it.
int CodeOf(QChar c);
// Bytes in the page as text.
QString Decode(QByteArrayView bytes);

} // namespace windows1252
