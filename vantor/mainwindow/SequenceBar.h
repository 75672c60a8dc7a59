#pragma once

#include <QString>

class Pulse1Form;

// The sequence bar and the run display of the main window.

// Makes the controls the frame lacks and connects them; called once by the
// window's constructor.
void BuildSequenceBarControls(Pulse1Form* form);

void ShowRunValues(int index);
void ShowCurrValues(int index);
void PulseScreenRefresh();
void OrderActiveVariations();
QString GetVariationID(int index);
void ResizeRunTimeControl();
