#pragma once

#include <QString>

class Pulse1Form;
class QWidget;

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

// The handlers of the sequence bar's controls, as the window system (and
// tests) raise them.
// A frame dropped on frame `target`.
void SeqFrame_DragDrop(int target, QWidget* source);
void VariationHolder_Click();
// One pointer of the coil-current knob moved to `value`.
void CWAmps_PointerValueChanged(int pointer, double value);
void P1Comment_Click();
void P1Comment_MouseMove();
void P1Comment_LostFocus();
