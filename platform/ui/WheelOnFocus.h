#pragma once

class QWidget;

namespace ui {

// A wheel turned over a field scrolls what holds the field; it changes the
// field's value only when the operator gave the field the keyboard focus
// himself, by a click, Tab or a shortcut. A field is a control whose value
// the wheel steps: a combo, a spin box, a slider or dial (a scroll bar is
// not one: it scrolls). The wheel never gives the focus, so passing over a
// field does not make it the operator's; nor does focus the program gives.
// Installed once for the application, for every window.
void KeepTheWheelForFocusedFields();

// Whether the wheel would change `field` now: it holds the focus the
// operator gave it.
bool HasTheOperatorsFocus(const QWidget* field);

} // namespace ui
