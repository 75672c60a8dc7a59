#pragma once

#include <QString>
#include <QtGlobal>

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

// --- Handlers of the general page, the test-type list and the coil list;
// each control array's handler takes the element's index.

// Nested Clicks of the test-type list: 0 while no Click runs.
extern qint16 PulseListClickDepth;

void txtGeneral_Change(int index);
void txtGeneral_Click(int index);
void cmbEditGeneral_Change(int index);
void cmbEditGeneral_Click(int index);
void cmbListGeneral_Click(int index);
// GotFocus, KeyPress, KeyUp and LostFocus of "txtGeneral", "cmbEditGeneral"
// and "cmbListGeneral" (the last shows no hint and has no key handlers).
void General_GotFocus(const QString& array, int index);
void General_KeyPress(const QString& array, int index, int& keyAscii);
void General_KeyUp(const QString& array, int index);
void General_LostFocus(const QString& array, int index);
void cmbPulseList_Click();
void cmbPulseList_GotFocus();
void cmbPulseList_LostFocus();
void cmbName_Click();
// What choosing coil n (its position in CoilList) does.
void CoilChosen(int n);

// --- Handlers of the four time rows of the run panel.
enum class TimeRow { TestDuration, StepDuration, Delay, InitialWarmup };

void TimeRow_Change(TimeRow row);
void TimeRow_GotFocus(TimeRow row);
void TimeRow_KeyPress(TimeRow row, int& keyAscii);
void TimeRow_KeyUp(TimeRow row);
void TimeRow_LostFocus(TimeRow row);
void TimeRow_SpinDown(TimeRow row);
void TimeRow_SpinUp(TimeRow row);
// Click of the row's mode list.
void TimeMode_Click(TimeRow row);
void DelayMode_LostFocus();
void cmbInitialWarmup_GotFocus();
