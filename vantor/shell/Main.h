#pragma once

#include <QString>
#include <functional>

class VbError;

// The program's start-up: refuses a second instance, loads the settings,
// applies the user rights, configures the bench and shows the main window.
// Returns the exit code when the program is to end at once (a second
// instance, a failed start-up, no user rights); ApplicationLoaded tells
// whether the main window is up and the event loop should run.
int Main();

// The application constants, and ConfiguredSystem created empty.
void InitialiseApplicationConstants();
// The numbered texts always come from the English block (offset 16).
void LoadSoftwareLanguage();
// Hands the instrument language to the no-op instrument query: no
// instrument is reached.
void SetInstrumentLanguage();


// Ends the program at once with this exit code, without the close-down.
// Tests put their own hook in place of the end of the process; ProgramEnded
// then tells the code that called it to go no further.
void EndProgram(int exitCode);
extern std::function<void(int exitCode)> EndProgramHook;
extern bool ProgramEnded;

// The single-instance lock in the settings directory, freed at the
// close-down.
void ReleaseInstanceLock();
