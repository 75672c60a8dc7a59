#pragma once

#include <QChar>

// The code of a character in the single-byte (ANSI) code page, Windows-1252,
// the page the profile layer reads old files in. A character the page does
// not hold gives the code of "?", as the classic conversion does.
int AnsiCode(QChar c);
