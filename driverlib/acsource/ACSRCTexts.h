#pragma once

#include <QString>
#include <QVariant>

// Checks and number forms of the texts and values the AC source driver puts
// into its command lines.
namespace acsrc {

// A caller's text that goes into a command as it stands: CR, LF, NUL or ";"
// would end the line or start another command, so such a text fails with
// error 5 and nothing is sent. `what` names the argument in the error.
void CheckCommandText(const QString& text, const QString& what);
// The same for a text the command takes as a number: it must also be a
// number text (blanks around it, an optional sign, digits with at most one
// ".", an optional exponent), else error 13.
void CheckNumberText(const QString& text, const QString& what);
bool IsNumberText(const QString& text);

// An automation value taken as a number: a number, or a text that is a
// number (else error 13); an infinite or undefined number fails with 5.
double NumberValue(const QVariant& value);
// A number that must be finite (error 5 otherwise).
double FiniteNumber(double value);

// The voltage form: "###0.0#" (230 -> "230.0", 229.996 -> "230.0").
QString VoltageText(double value);
// Blank-signed: " 16", " .2", "-30"; 7 significant digits for a
// single-precision value.
QString BlankSigned(const QVariant& value);

} // namespace acsrc
