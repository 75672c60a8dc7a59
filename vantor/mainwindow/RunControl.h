#pragma once

#include <QString>

class Pulse1Form;

// Run control of the main window: the run buttons, the run states, the end
// of a test and the run timers.

// Makes the run panel's controls the frame lacks and connects them; called
// once by the window's constructor.
void BuildRunControls(Pulse1Form* form);

void StartTest();
void PauseTest();
bool InterlockOpen();
void FinishTest();
void EnableTestControls(bool enabled);
void AddResultToReport(QString& status);
void KillTemporaryFile();

// The presses of the run buttons, as the operator's click and the automation
// class make them.
void cmdGOButton_Click();
void cmdStopButton_Click();
void cmdPauseButton_Click();
void cmdSinglePulse_Click();
void cmdStepPulse_Click();
