#pragma once

#include <QString>

class Pulse1Form;

// The test editor's numeric fields, variation pages, state and variation
// lists and the sequence bar's spin buttons.

// Connects the handlers of these controls (also of array elements made
// later); called once by the window's constructor.
void BuildEditorVariationControls(Pulse1Form* form);

void SetVariationField(const QString& identifier, const QString& field, const QString& value);
void DisplayVariationValues();
int IdentifiertoIndex(const QString& identifier);

// The identifier a page stands for: the Tag of its lblIdentifier.
QString PageIdentifier(int page);

// The sequence bar and preview after an edit (PulseScreenRefresh), and the
// sequence panel of the parameter at `position` (ShowCurrValues). A
// parameter the bar has no frame for is passed over, not raised into the
// window's event handling.
void RefreshSequenceScreen();
void RefreshSequencePanel(int position);

// --- Numeric fields of page `page`. The window's events reach these
// handlers; code that sets a box's text or the list's selection raises the
// Change or Click handler as the operator's edit does.

// Shows or hides the final value, the step and their labels of the page.
void DynamicGUI(int page, bool visible);

void txtInitialValue_Change(int page);
void txtInitialValue_GotFocus(int page);
void txtInitialValue_LostFocus(int page);
void txtFinalValue_Change(int page);
void txtFinalValue_GotFocus(int page);
void txtFinalValue_LostFocus(int page);
void txtStepValue_Change(int page);
void txtStepValue_GotFocus(int page);
void cmbVoltAngle_Click(int page);
void cmbVoltAngle_GotFocus(int page);
void cmbVoltAngle_LostFocus(int page);

// Key filter (KeyPress) and maximum check (KeyUp) of a value box. The key
// code comes back 0 when the key is refused.
enum class ValueBox { Initial, Final, Step };
void ValueBox_KeyPress(ValueBox box, int page, int& keyAscii);
void ValueBox_KeyUp(ValueBox box, int page);

// --- Mode options and state lists.
void optMode_Click(int index);
void cmdAddState_Click(int page);
void cmdClearAllStates_Click(int page);
void cmdRemoveState_Click(int page);
void cmdVariationsAdd_Click();
void cmdVariationsRemove_Click();
void cmdVariationsClearAll_Click();

// --- Spin button of sequence frame `index`: one step back or on.
void SeqSpin_SpinDown(int index);
void SeqSpin_SpinUp(int index);
