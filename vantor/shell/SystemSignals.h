#pragma once

// SIGTERM (the session ending, kill, a service manager), SIGHUP (the
// terminal closing) and SIGINT (Ctrl+C) close the program as the system
// closes its window: no question to the operator, a running test stopped as
// Stop stops it, the close-down run, then the program ends with the status
// 128 + the signal. A second signal ends it at once. The signal handler only
// writes the signal's number into a pipe; the close-down runs from the event
// loop that reads it.
void CloseDownOnSystemSignals();

// Ends the program with the status of the signal it is closing on, once
// the close-down has run; nothing when no signal came.
void EndAfterSignalCloseDown();
