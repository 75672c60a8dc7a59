#include "vantor/forms/Pulse1.h"

#include "vantor/base/Globals.h"
#include "vantor/forms/StatusBarPanel.h"

// The part of the main window every room may reach: the window made on first
// use, and its status-bar panels by key or position. It stands beside the
// window's global reference; the constructor stands with the window's
// behaviour, above every room that reads the form.

Pulse1FormHooks& FormHooks()
{
    static Pulse1FormHooks hooks;
    return hooks;
}

Pulse1Form* LoadPulse1()
{
    if (!Pulse1 && FormHooks().NewWindow)
        Pulse1 = FormHooks().NewWindow();
    return Pulse1;
}

StatusBarPanel* Pulse1Form::Panel(const QString& key) const
{
    for (StatusBarPanel* panel : sbPanels)
        if (panel->Key().compare(key, Qt::CaseInsensitive) == 0)
            return panel;
    return nullptr;
}

StatusBarPanel* Pulse1Form::Panel(int index) const
{
    return sbPanels.value(index, nullptr);
}
