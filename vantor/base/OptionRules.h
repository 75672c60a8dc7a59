#pragma once

#include <QString>

// How the program judges the values of its options. Every reader of an
// option goes through these, so a value means the same everywhere. Each rule
// looks at the value in capitals.

// A yes/no option is set when its value contains "YES".
bool IsOptionSet(const QString& value);
// An instrument mode is non-live when its value contains "NO"; every other
// value, the empty one included, is live.
bool IsNonLiveMode(const QString& value);
// TX/RX logging is on when the value contains "1".
bool IsLoggingOn(const QString& value);
// An interface is a serial line when its value contains "RS232"; every
// other value means GPIB.
bool IsSerialInterface(const QString& value);
// The non-live configuration is the last live system when the value
// contains "LAST LIVE"; every other value means the user-defined system.
bool IsLastLiveSystem(const QString& value);
// A language number: the numeric value of the text (a leading blank is
// allowed), rounded to a whole number; 0 when the text holds no number.
int LanguageNumber(const QString& value);

// The value of a setup parameter; empty when the parameter, or the whole
// set of parameters, is missing.
QString OptionValue(const QString& name);
