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
// class make them. Stop and Pause act on the press of a mouse button (their
// buttons' own clicks do nothing): cmdStopButton_Click and
// cmdPauseButton_Click are that press with the left button.
void cmdGOButton_Click();
void cmdStopButton_Click();
void cmdPauseButton_Click();
void cmdSinglePulse_Click();
void cmdStepPulse_Click();

// The events behind them: a mouse button going down on Stop or Pause
// (button, shift state and place are not used), and a key going down while
// Stop has the focus (a key code set to 0 is consumed).
void cmdStopButton_MouseDown(int button, int shift, float x, float y);
void cmdPauseButton_MouseDown(int button, int shift, float x, float y);
void cmdStopButton_KeyDown(int& keyCode, int shift);

// The GO press, telling why it neither started nor resumed a run (empty when
// it did). The operator has seen the refusal's own messages, if any.
QString GoPress();

// Why the run the last GO or first step-by-step press started ended
// "ABORTED" ("The test was aborted: " and the test's comment as it ended);
// empty when it ended otherwise, or when the press started no run.
QString AbortedRunReason();

// Whether a test is running or paused, or a press's run has not yet
// returned (its stop or failure still being answered).
bool RunUnderWay();

// The ticks of the status timer (50 ms while a test runs) and of the pause
// timer (700 ms while a test is paused).
void tmrStatusBar_Timer();
void tmrPauseButton_Timer();
