#pragma once

#include <functional>

// Runs the system configuration (through ConfigureSystemHook, which runs
// ConfigureSystem; tests may put another in its place) after handling
// pending events, repaints the main window and returns true. Errors reach
// the caller.
bool RefreshMainWindow();
extern std::function<void()> ConfigureSystemHook;

// Configures the whole system anew (RefreshMainWindow): new driver objects,
// links opened from the settings, system type and test-type list derived
// again. After start-up a failure is shown in one message naming its cause
// and the program runs on with what it had: the system, the test-type list,
// the panels, the stored system key, and each link open or closed as before
// (a link that does not open again is named in the message and shown
// closed). During start-up a failure reaches the caller. Returns true when
// the configuration completed.
bool ReconfigureSystem();
