#pragma once

#include <functional>

// What the instrument links need of the rooms above them: the system
// configured anew (the configuration) and the current test failed (the main
// window). Each room sets its hook when the program starts; an unset hook
// does nothing.
struct InstrumentLinkHooks {
    // ReconfigureSystem; true when the configuration completed.
    std::function<bool()> ReconfigureSystem;
    // The main window's FailTest.
    std::function<void()> FailTest;
};

InstrumentLinkHooks& LinkHooks();
