#pragma once

// The program's process-wide state as a process that has just started has
// it: no run behind it (nor a stop of one), no close under way, no signal
// taken, someone at its window, no client's Quit, nothing changed. The
// start-up begins with it; so does a test that starts a program, or only
// its window, again in the same process, whatever the one before left.
void ResetProgramState();
