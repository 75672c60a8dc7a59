/*
 * Converts between single bytes and characters with a table for 0x80 to 0x9F; elsewhere code and
 * character have the same number.
 */
#include "common/Windows1252.h"

namespace windows1252 {
namespace {

const char16_t kHighCodes[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QChar CharOf(unsigned char code)
{
    return (code >= 0x80 && code <= 0x9F) ? QChar(kHighCodes[code - 0x80]) : QChar(code);
}

int CodeOf(QChar c)
{
    const char16_t u = c.unicode();
    // The position in the table gives the code: U+20AC at index 0 is 0x80. U+0081 is found here
    // too, whereas U+0080 is not in the table and ends at -1.
    for (int i = 0; i < 32; ++i) {
        if (kHighCodes[i] == u)
            return 0x80 + i;
    }
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    return -1;
}

QString Decode(QByteArrayView bytes)
{
    QString text;
    text.resize(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = CharOf(static_cast<unsigned char>(bytes[i]));
    return text;
}

} // namespace windows1252
