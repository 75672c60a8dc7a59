#pragma once

#include <QString>

// The lower limit of a variation's values. TEVENT and TINTERVAL limit each
// other so that together they last at least two mains periods (in the unit
// mode of the variation's chosen option); test type 12 takes MinValue as it
// is. A partner that is missing leaves MinValue.
double GetMinimumValue(const QString& identifier);

// After the general parameter `name` changed: with "UNOM", the upper limit
// of VOLTAGE follows the nominal voltage (120 %, at most 300 V). A nominal
// voltage that is empty or not a number leaves the limit as it was.
void ChangeMaxVoltage(const QString& name);

// The step field of page `index` lost the focus: its step (Linear) or
// number of steps (Number) is brought into its range, and the hint panel
// cleared.
void StepValueLostFocus(int index);

// Writes a one-line hint into the status bar's hint panel.
void UpdateStatusMessage(const QString& message);
