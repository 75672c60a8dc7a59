#include "driverlib/scopes/AnsiCodePage.h"

namespace {

// The characters of codes 0x80..0x9F; the rest of the page equals Latin-1.
// The five unassigned codes stand for the control character of the same
// number.
const char16_t kHighCodes[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

int AnsiCode(QChar c)
{
    const char16_t u = c.unicode();
    for (int i = 0; i < 32; ++i) {
        if (kHighCodes[i] == u)
            return 0x80 + i;
    }
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    return '?';
}
