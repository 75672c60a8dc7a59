#pragma once

#include <QString>

// Numbered text n of the program, from its English block (n + LanguageOffset
// of the compiled-in table); an empty text when the table has no such number.
QString LoadResString(int number);
