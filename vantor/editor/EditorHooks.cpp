/*
 * Forwards the editor's requests to functions held in one shared hook object, so the editor can
 * call the window above it without depending on it. Each wrapper looks its hook up at the call, so
 * a hook set later takes effect at once.
 */
#include "vantor/editor/EditorHooks.h"

EditorWindowHooks& EditorHooks()
{
    static EditorWindowHooks hooks;
    return hooks;
}

namespace editorwindow {

void ShowRunValues(int index)
{
    if (EditorHooks().ShowRunValues)
        EditorHooks().ShowRunValues(index);
}

void ShowCurrValues(int index)
{
    if (EditorHooks().ShowCurrValues)
        EditorHooks().ShowCurrValues(index);
}

void PulseScreenRefresh()
{
    if (EditorHooks().PulseScreenRefresh)
        EditorHooks().PulseScreenRefresh();
}

QString GetVariationID(int index)
{
    return EditorHooks().GetVariationID ? EditorHooks().GetVariationID(index) : QString();
}

void NewPulse(int index)
{
    if (EditorHooks().NewPulse)
        EditorHooks().NewPulse(index);
}

bool NewCommandRunning()
{
    // The hook is tested first because calling an empty std::function throws.
    return EditorHooks().NewCommandRunning && EditorHooks().NewCommandRunning();
}

void ApplyUserRights()
{
    if (EditorHooks().ApplyUserRights)
        EditorHooks().ApplyUserRights();
}

} // namespace editorwindow
