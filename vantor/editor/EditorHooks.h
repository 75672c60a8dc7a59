#pragma once

#include <QString>
#include <functional>

// What the test editor needs of the main window's behaviour above it: the
// sequence bar it redisplays after an edit, the new-test command the
// test-type list runs, and the user rights applied after an edit. The main
// window sets these hooks when the program starts; an unset hook does
// nothing (a query answers false, a text is empty).
struct EditorWindowHooks {
    std::function<void(int index)> ShowRunValues;
    std::function<void(int index)> ShowCurrValues;
    std::function<void()> PulseScreenRefresh;
    std::function<QString(int index)> GetVariationID;
    // mnuNewPulse_Click for the entry at that index (from 1), and whether
    // such a command is running.
    std::function<void(int index)> NewPulse;
    std::function<bool()> NewCommandRunning;
    std::function<void()> ApplyUserRights;
};

EditorWindowHooks& EditorHooks();

// Small callers of the hooks: each does nothing when its hook is not set.
namespace editorwindow {
void ShowRunValues(int index);
void ShowCurrValues(int index);
void PulseScreenRefresh();
QString GetVariationID(int index);
void NewPulse(int index);
bool NewCommandRunning();
void ApplyUserRights();
} // namespace editorwindow
