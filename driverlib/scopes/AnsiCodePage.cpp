/*
 * Looks a character up in Windows-1252; a negative result becomes "?", code 63.
 */
#include "driverlib/scopes/AnsiCodePage.h"

#include "common/Windows1252.h"

int AnsiCode(QChar c)
{
    const int code = windows1252::CodeOf(c);
    return code < 0 ? '?' : code;
}
