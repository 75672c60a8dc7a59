#pragma once

#include <QtGlobal>

// The AC source's output range for a wanted voltage, and its nominal output
// for the test types the source runs by itself.

// 135, 150, 270 or 300 (150 or 300 for the KYVULVI-45/-90/-135 models): the
// lowest range that holds the voltage. A voltage above the top range shows
// the power-magnetics message (which switches the output off and stops the
// run) and gives -1: the caller then sets no range.
qint16 SelectSourceVoltageRange(float voltage);

// For test types 12, 20 and 21: AC mode (not for a FREQUENCY of 0, which
// the source's frequency rule makes DC), 300 V range, the test's UNOM as the
// output voltage and its FREQUENCY; a DC type gets the frequency 0, whatever
// its FREQUENCY holds. Both values are checked before anything
// is sent: a missing or non-numeric one is reported and nothing is sent, and
// the result is false so that the caller leaves the output off. True when
// the output was set up, or when the selected test type needs nothing.
bool SetSourceNominalOutput();
