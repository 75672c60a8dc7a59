#pragma once

#include <QtGlobal>
#include <functional>

// The run-state poll of every engine loop and wait: 0 when stopped, 3 when
// finished; while paused it stays in the pause loop (window events keep
// being handled) until the state changes, then returns 1; otherwise 1.
qint16 CheckTestState();

// The main window's pause loop. Until one is set, the poll waits for window
// events itself (without spinning) until the run is no longer paused.
void SetPauseTestHandler(std::function<void()> handler);
