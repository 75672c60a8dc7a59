#pragma once

#include <functional>

// What the instrument links need of the system configuration above them,
// set by the configuration when the program starts. An unset hook does
// nothing.
struct LinkConfigurationHooks {
    // Configures the whole system anew (ReconfigureSystem); true when the
    // configuration completed.
    std::function<bool()> ReconfigureSystem;
};

LinkConfigurationHooks& LinkHooks();
