#pragma once

#include <QtGlobal>

// SIGTERM (the session ending, kill, a service manager), SIGHUP (the
// terminal closing) and SIGINT (Ctrl+C) close the program as the system
// closes its window: no question to the operator (one open at the signal
// is closed, and its close goes on), a running test stopped as Stop stops
// it, the changed test and the unsaved results kept in recovery files, the
// close-down run, then the program ends with the status 128 + the signal.
// A later signal, or the close-down's time limit, cuts what the close-down
// still waits for, but the bench is put safe and its links closed all the
// same; the status stays that of the first signal. The signal handler only
// writes the signal's number into a pipe, and marks the system's close for
// the serial reads (platform/serial/SystemClose.h): a wait for replies due
// to resends ends at once. The close-down runs from the event loop that
// reads the pipe. Called again, it drops the signals taken so
// far: the next one is a first one again.
//
// The limit is kept on the program's thread, which a window busy past it
// (a layout of megabytes, a call that does not return) holds. So the first
// signal also wakes the last resort, a thread of its own: if the program
// has not ended within the limit in real time, it writes the safe lines
// straight to the instruments' devices (platform/serial/LastResortLines.h)
// and ends the program with the signal's status.
void CloseDownOnSystemSignals();

// A close-down on a signal that a program run earlier in this process went
// through is over: the program starting now is not closing, and nothing of
// that close-down's limit cuts its waits. Signals not yet read are kept.
void ForgetTheSignalCloseDown();

// How the last resort ends the program (_exit with the status), and after
// how many milliseconds of real time from the first signal. Tests put a
// recorder and a shorter time in their place; the recorder runs on the last
// resort's thread.
extern void (*LastResortEnd)(int exitCode);
void SetLastResortAfterMs(int milliseconds);

// When, on the program's clock, the close-down on a signal is cut at its
// limit; 0 while no signal is being served.
qint64 SignalCloseDownCutAt();

// Ends the program with the status of the signal it is closing on, once
// the close-down has run; nothing when no signal came.
void EndAfterSignalCloseDown();
