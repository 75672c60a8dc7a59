#pragma once

#include <functional>

class QWidget;

// The classic events of one editor field, as the field's handlers take them:
// GotFocus and LostFocus (not when another window or a drop-down list takes
// or gives back the focus), KeyPress with the key's code (a handler that
// sets it to 0 drops the key), KeyUp, and Click (a mouse click into the
// field). Unset handlers are not called.
struct FieldEvents {
    std::function<void()> GotFocus;
    std::function<void()> LostFocus;
    std::function<void(int& keyAscii)> KeyPress;
    std::function<void()> KeyUp;
    std::function<void()> Click;
};

// Routes the events of `control` to `handlers` for as long as the control
// exists; a second call for the same control replaces the first.
void RouteFieldEvents(QWidget* control, FieldEvents handlers);

// Runs one handler of the editor; an error it raises ends that handler only.
void RunHandler(const std::function<void()>& handler);
