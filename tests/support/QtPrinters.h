#pragma once

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>

// Googletest prints a value it knows no printer for as its raw bytes, so a
// failed check on a text would read "8-byte object <...>". Every test file
// is compiled with this header included first (tests/CMakeLists.txt), so a
// text prints as quoted and escaped text instead.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << ::testing::PrintToString(text.toStdString());
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << ::testing::PrintToString(bytes.toStdString());
}
