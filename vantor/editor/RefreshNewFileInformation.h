#pragma once

#include <functional>

// The redisplay steps that belong to the editor's handlers and the run
// control: general values, time values, variation values and the screen
// refresh. Unset steps are skipped; the window sets them when it has them.
struct RedisplaySteps {
    std::function<void()> DisplayGeneralValues;
    std::function<void()> DisplayTimeValuesinGUI;
    std::function<void()> DisplayVariationValues;
    std::function<void()> PulseScreenRefresh;
};

RedisplaySteps& EditorRedisplaySteps();

// Shows a loaded test in every part of the editor, in a fixed order: the
// coil first (its messages come before anything else is shown), then the
// general, time and variation values, the voltage-variation list, the
// coupling values, the sequence area, the test time, the screen refresh
// and the caption. Errors reach the caller.
void RefreshNewFileInformation();

// Where coupling values would be shown; shows nothing.
void DisplayCouplingValues();
