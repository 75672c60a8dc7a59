/*
 * Passes the engine's display requests on to callbacks held in shared hook sets. A request whose
 * callback is not set does nothing, so the engine can run without a window.
 */
#include "vantor/model/EngineHooks.h"

#include "vantor/model/MainWindowHooks.h"

EngineHooks& EngineWindowHooks()
{
    // Created on the first call and kept until the program ends; callers get a reference to this
    // one object, so a callback assigned through it serves every later request.
    static EngineHooks hooks;
    return hooks;
}

namespace enginewindow {

void SetVisible(const QString& control, bool visible)
{
    if (EngineWindowHooks().SetVisible)
        EngineWindowHooks().SetVisible(control, visible);
}

bool IsVisible(const QString& control)
{
    // Without a callback a control counts as not visible.
    return EngineWindowHooks().IsVisible && EngineWindowHooks().IsVisible(control);
}

void SetEnabled(const QString& control, bool enabled)
{
    if (EngineWindowHooks().SetEnabled)
        EngineWindowHooks().SetEnabled(control, enabled);
}

void SetCaption(const QString& control, const QString& caption)
{
    if (EngineWindowHooks().SetCaption)
        EngineWindowHooks().SetCaption(control, caption);
}

void SetPicture(const QString& control, int picture)
{
    if (EngineWindowHooks().SetPicture)
        EngineWindowHooks().SetPicture(control, picture);
}

void SetInterval(const QString& timer, int milliseconds)
{
    if (EngineWindowHooks().SetInterval)
        EngineWindowHooks().SetInterval(timer, milliseconds);
}

void EnableStatusTimer(bool enabled)
{
    // Unlike its neighbours, this request goes through the model's hooks.
    if (ModelHooks().EnableStatusTimer)
        ModelHooks().EnableStatusTimer(enabled);
}

void ShowRunValues(int index)
{
    if (EngineWindowHooks().ShowRunValues)
        EngineWindowHooks().ShowRunValues(index);
}

void DrawPulseGraph(qint32 step)
{
    if (!EngineWindowHooks().DrawPulseGraph)
        return;
    // Only fills the callback's last argument; its value is not read afterwards.
    qint16 changed = 0;
    EngineWindowHooks().DrawPulseGraph(true, true, step, changed);
}

} // namespace enginewindow
