#pragma once

#include "vantor/mainwindow/RunClaim.h"
#include "vantor/model/RunOutcome.h"

#include <QString>
#include <memory>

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
// The run's record is of the test as the run starts: a window open across
// the start (the test's description) still edits the test, never the record
// of the run under way.
void KeepTestAsTheRunStarts();
void AddResultToReport(QString& status);
// The run's report entry, while the report holds it, says `now` where it
// said `before`.
void ReviseRunEntry(const QString& before, const QString& now);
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

// The one guard every start path goes through (GO, single step, step by
// step, the sequencer, the automation calls): why no run may start now, as
// the caller is told; empty when one may. A test running or paused, or a
// run whose end is still being handled, refuses the start, and the refused
// start changes nothing of that run.
QString RunStartRefusal();
// Takes the one run for a start that has passed RunStartRefusal, before
// anything of it serves an event: while the hold lives every other start is
// refused as during a run. Every press that starts a run takes it; a start
// whose press comes later from the event loop (a client's TestRun, pressed
// at the start timer's tick) takes it at once and lets it go just before
// its press.
RunClaim HoldRunForStart();

// The GO press, telling why it neither started nor resumed a run (empty when
// it did). The operator has seen the refusal's own messages, if any.
QString GoPress();
// The single-step and step-by-step presses likewise: why the press neither
// ran nor continued anything (empty when it did).
QString SinglePress();
QString StepPress();
// The Pause press as whoever makes it (the operator's button, the
// automation client): pauses the run under way or lets a paused one go on.
// Why it did neither (empty when it did or there was nothing to do).
QString PausePress();
// The Stop press as whoever makes it: the operator's button and key, or the
// automation client.
void StopPress(RunStopOrigin origin);
// The close of the program stops the run under way (the window's close,
// the automation client's Quit or the system's signal, as recorded by
// RecordCloseOrigin, else the window's close): the instruments are
// stopped, the run is marked stopped and recorded as stopped by it. The
// end of the test follows when the run has returned to its press. The
// boxes of the run open now are taken down; a run in the questions of its
// end keeps the end it has.
void StopRunForClose();
// Who asked for the program's close: the next StopRunForClose records the
// run it stops as stopped by them.
void RecordCloseOrigin(RunStopOrigin origin);
// The close-down ends the program before the run under way has returned to
// its press (a second signal, the close-down's time limit): the end of the
// test is recorded here as FinishTest records it. The run is stopped and
// recorded as stopped by the close, its entry goes into the report, and
// the report is saved as the client that started the run asked. A run
// without a press under way is only stopped; one whose entry is in the
// report already is left as it is.
void RecordRunCutShort();
// Whether the report holds the entry of the run under way (or of the last
// one); FinishTest marks it.
void MarkRunEntryRecorded();

// Why the run the last start press began ended "ABORTED" ("The test was
// aborted: " and the reason its record holds); empty when it ended
// otherwise, or when the press started no run.
QString AbortedRunReason();
// The window's verdict (lblEUTIndicator, cmdEUTIndicator) as the run's
// record says it ended, or PASS while it runs.
void ShowRunVerdict();

// Why the run under way is stopped ("The test was stopped by the
// operator."): once it is, its links refuse every further line of it but
// the stop lines and the close-down's safe lines. Empty while it is not
// stopped, or no run is under way.
QString RunStopReason();

// A stop the operator did not make (a client's, the close's) and an end
// the run's own error made are said on the status line, without a box: the
// view may change under him (a client's run shows its report) and nothing
// else tells him who stopped the run.
void SayWhoStoppedTheRun();

// Whether the run was stopped by a close that asks no one (a client's Quit,
// the system's signal): what it leaves unsaved goes to recovery files.
bool RunEndedByAnUnaskedClose();
// How often a stop or a close has taken the boxes of a run down: a box
// whose count changed while it waited was not answered by anyone.
int RunBoxesTakenDown();
// Whether a stop's lines go out now: the run is stopped, and what is
// served inside their sends comes after that stop.
bool StopLinesGoingOut();
// Whether a step-by-step run waits after a step for the press that lets it
// go on (a press that starts nothing).
bool StepByStepRunWaits();

// The ticks of the status timer (50 ms while a test runs) and of the pause
// timer (700 ms while a test is paused).
void tmrStatusBar_Timer();
void tmrPauseButton_Timer();
