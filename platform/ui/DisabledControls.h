#pragma once

class QAction;
class QWidget;

namespace ui {

// A disabled control, or one inside a disabled container, takes no press,
// click, key or drop, whatever would deliver it: the event is held back before any
// event filter of the control sees it (so a filter that turns presses into
// clicks never acts for it) and goes on to the enabled container, as the
// toolkit does. Installed once for the application; every watcher of
// presses installs it, so no window can miss it.
void GuardDisabledControls();

// A control's Enabled as the AND of named gates: each gate (the user's
// rights, the running test) holds the control off on its own, and opening
// one gate enables the control only when no other holds it off.
void SetGate(QWidget* control, const char* gate, bool open);
void SetGate(QAction* entry, const char* gate, bool open);

// A control made as a copy of another takes its closed gates with it.
void CopyGates(const QWidget* from, QWidget* to);

} // namespace ui
