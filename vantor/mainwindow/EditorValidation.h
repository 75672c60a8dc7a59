#pragma once

class Pulse1Form;

// The test editor's whole-test validation, general parameters, test-type
// list, coil selection and time rows.

// Connects the handlers of these controls (also of array elements made
// later); called once by the window's constructor.
void BuildEditorGeneralControls(Pulse1Form* form);

bool ValidateAllInformation();
void DisplayGeneralValues();
void DisplayTimeValuesinGUI();
void DisplayTimeSurgeInfo();
