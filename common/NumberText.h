#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

// Numbers held as text, as the model keeps them, and their conversions.
// "." is always the decimal separator, whatever the locale.
namespace numtext {

// The leading number of a text (0 when it has none): blanks are skipped,
// then an optional sign, digits with at most one ".", an optional exponent
// (E or D). " .5" gives 0.5, "12abc" gives 12, "abc" gives 0.
// Blanks, tabs and line feeds inside the number are skipped too ("1 2" is 12).
// A number too large for a double raises error 6 (overflow).
double Val(const QString& text);

// True when the whole text (blanks around it allowed) is one number.
bool IsNumeric(const QString& text);

// Strict conversions: a text that is not a number raises error 13 (type
// mismatch); a value outside the target type raises error 6 (overflow).
// Whole-number conversions round half to even (2.5 -> 2, 3.5 -> 4).
double ToDouble(const QString& text);
float ToSingle(const QString& text);
qint16 ToInteger(const QString& text);
qint32 ToLong(const QString& text);
qint16 ToInteger(double value);
qint32 ToLong(double value);

// Round to a whole number, half to even.
double RoundHalfEven(double value);

// Both texts switch to the exponent form ("1E+15", "1E-05") from 1E15 up and
// below 1E-4, as the classic number-to-text conversions do.
//
// Signed text: a leading blank for zero and positive numbers, "-" for
// negative ones, no 0 before the point below 1, at most 15 significant
// digits, trailing zeros dropped, no point for whole numbers.
// 6 -> " 6", 0.5 -> " .5", -2.5 -> "-2.5", 13/3 -> " 4.33333333333333".
QString SignedText(double value);

// Plain text: no leading blank, a 0 before the point below 1, at most 15
// significant digits. 6 -> "6", 0.5 -> "0.5", -2.5 -> "-2.5".
QString PlainText(double value);

// The same two forms for a single-precision number: at most 7 significant
// digits, so 0.1f gives "0.1" and not its double expansion.
QString SignedSingleText(float value);
QString PlainSingleText(float value);

// Formats with a pattern of "#", "0", "." and "," as the classic Format
// does: "###0.0#", "#####0.####", "######0", "00", "##,##0", ...
// Digits round half away from zero as Format does.
QString Format(double value, const QString& pattern);

// True when an automation value holds a number (any integer or floating
// type); such a value selects by position, or is stored as its number text.
bool IsNumberValue(const QVariant& value);

// The text a simple value is stored as: numbers as their plain text (single
// precision with 7 digits), truth values "True"/"False", anything else its
// own text.
QString ValueText(const QVariant& value);

} // namespace numtext
