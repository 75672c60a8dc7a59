#pragma once

#include <QString>
#include <QVariant>
#include <functional>

// Detection of the live instruments and loading of the configured system
// from the instrument definitions (CONFTAVO.INI).

// Takes the next field of a fixed-position line (STANDARD_TYPES, _SETUP):
// a text without a comma is the field and stays as it is (so the last field
// repeats into missing ones); an empty text has no field (false); otherwise
// the text before the first comma, and the rest after it stays.
bool TakeFixedField(QString& rest, QString& field);

// The system key and state from the two drivers of Communications:
// "SOURCE", "SOURCE_AND_<switch model>", "<switch model>" or "DEMO"; sets
// ConfiguredSystem.SystemType to match.
QString DetermineSystemType();

// Empties ConfiguredSystem, makes a new Communications, opens or closes the
// switch link and then the source link as the options say, loads the test
// types of the system key and then records the key in VANTOR.INI
// [System_Configuration] System. True when it completes.
bool DetectLiveSystem();

// The whole configuration: detection, loading, the test-type list and New
// menu. Returns 0 when no stored configuration was found, else nothing.
QVariant ConfigureSystem();

// Loads the stored system (1: the user-defined one, else the last one) as
// a system key; -1 when one was loaded, 0 otherwise.
int ReadSystemConfiguration(int mode);

// Loads the test types of a system key, then their set-ups, parameters and
// modes. A key that names no test type is reported; a test type whose
// set-up line is unusable, whose mode list holds an index outside 16 bits,
// or whose general-parameter counts are out of range or pass the values
// their lines give, is left out with one message naming the file and the
// line, and loading goes on.
// A test type offered (IDNumber from 10 on) whose IDNumber the program has
// no engine for, or whose IDNumber is no number, is left out the same way.
void LoadStandardTypes(const QString& key);
// Whether the program runs test types of an IDNumber; the program sets it
// at start-up. Unset, no IDNumber is checked.
std::function<bool(qint16 idNumber)>& TestTypeIdKnown();
void LoadInstrumentSetups();
void LoadInstrumentParameters(int index);
void LoadParameterModes(int index, const QString& parameter);

// The file names the loader reads and writes.
QString DefinitionsFile();
