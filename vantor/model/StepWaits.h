#pragma once

#include <QString>
#include <QtGlobal>

// The waits inside a step.

// Waits out the test's delay between steps with the progress window
// ("Delay Between Steps in Progress"); ends on time, on Cancel (only the
// wait is cut short) or when the test has been finished or stopped. The status timer
// is on again when it returns, also when there was no delay.
void WaitStepDelay();

// Holds the step until its set-up, counted from TestRunTime.StartSetupTime
// in whole seconds, has lasted the step duration (rounded); window events
// are served meanwhile, and a stop or finish ends the wait.
void WaitSetupTime();

// The wait WaitStepDelay and the initial warm-up share: switches the status
// timer off, shows the progress window with the caption, a bar of `total`
// whole seconds and the elapsed time, and returns when the whole-second
// clock has passed `total`, on Cancel or when the test has been finished
// or stopped.
// Window events are served as they come; the wait sleeps otherwise. The
// status timer is switched on and the window closed in every case.
void WaitWholeSecondsWithProgress(const QString& caption, qint32 total);
