#pragma once

// Configures the whole system anew (RefreshMainWindow): new driver objects,
// links opened from the settings, system type and test-type list derived
// again. After start-up a failure is shown in one message naming its cause
// and the program runs on with what was loaded; during start-up it reaches
// the caller. Returns true when the configuration completed.
bool ReconfigureSystem();
