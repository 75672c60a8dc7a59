#pragma once

#include <QString>

#include <functional>

// What the instrument links need of the rooms above them: the system
// configured anew (the configuration), the current test failed and the stop
// of the run under way (the main window). Each room sets its hook when the program starts; an unset hook
// does nothing.
struct InstrumentLinkHooks {
    // ReconfigureSystem; true when the configuration completed.
    std::function<bool()> ReconfigureSystem;
    // The main window's FailTest.
    std::function<void()> FailTest;
    // Why the run under way is stopped; empty while it is not (or none is
    // under way).
    std::function<QString()> RunStopReason;
    // A link of the run under way ("AC source", "AC switch") was lost; its
    // driver's error box comes next.
    std::function<void(const QString&)> OnLinkLostInRun;
};

InstrumentLinkHooks& LinkHooks();
