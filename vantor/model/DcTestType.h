#pragma once

#include <QString>
#include <optional>

class CTestInfo;

// The DC test types ("DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "DC VOLTAGE
// VARIATIONS") run on DC by their name, whatever their FREQUENCY holds: a
// test of such a type from an earlier file or an earlier CONFTAVO.INI may
// hold 50 Hz, and must still never give the EUT an AC output.
bool IsDcTestType(const QString& typeText);

// A DC test holds the frequency 0, the only one it offers: sets the
// value, its limits and the offered values when they say otherwise. Returns
// the value the test held when it was another frequency than 0 (an empty
// text when it held none); nothing when the test is no DC test or held 0.
std::optional<QString> PutDcFrequency(CTestInfo& test);
