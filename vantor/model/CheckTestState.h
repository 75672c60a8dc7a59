#pragma once

#include <QtGlobal>
#include <functional>

// The run-state poll of every engine loop and wait: 0 when stopped, 3 when
// finished; while paused it stays in the pause loop (window events keep
// being handled) until the state changes, then returns 1; otherwise 1.
// Only the run itself polls here: it is the run that waits in its pause.
qint16 CheckTestState();

// The run's state as the poll gives it, read at once: paused reads 1 and
// waits for nothing. For whoever asks the state without being the run (a
// window's activation, a timer, an instrument's error): a pause's wait
// entered there, inside a window the operator opened in the pause, would
// keep that window from returning, and so the run from going on.
qint16 ReadTestState();

// The main window's pause loop. Until one is set, the poll waits for window
// events itself (without spinning) until the run is no longer paused.
void SetPauseTestHandler(std::function<void()> handler);
