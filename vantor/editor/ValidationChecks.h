#pragma once

#include <QString>

// Checks of the whole-test validation. Each answers true when the values
// may stand; the first and the last explain a false answer in a test set-up
// message box. A check whose partner variation is missing from the test is
// skipped (true).

// One value of the numeric variation at `variationIndex` against its lower
// limit and its minimum step. `fieldLabel` is "Initial Value", "Final Value"
// or "Step Value".
bool ValidateEventTiming(float value, int variationIndex, const QString& fieldLabel, float minimum);

// Whether the event duration and the event interval, in mains periods, add
// up to a whole number of periods.
bool ValidateTEvent_TInterval(const QString& tEventValue, const QString& tEventLabel, const QString& tIntervalValue,
                              const QString& tIntervalLabel);

// For the Mesk transition types: T1 + T2 + T3 fits into the repetition
// interval.
bool ValidatePNWMesk();
