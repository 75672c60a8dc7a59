#pragma once

#include <functional>

class QWidget;

namespace ui {

// A dialog with a Cancel is cancelled however it is closed: Escape, the
// window's close button and the window manager run `cancel` (the Cancel
// button's own handler, or the window's close rule) instead of closing the
// window behind the handler's back. The handler closes the window when it
// decides to (it may keep it open, as a Cancel that asks first does). A
// close the program makes itself (`CloseByProgram`) closes without it.
// A window whose Escape key cancels nothing (`EscapeKey::Ignored`) still
// takes the window manager's close as a Cancel.
enum class EscapeKey { Cancels, Ignored };
void CloseAsCancel(QWidget* window, std::function<void()> cancel, EscapeKey escape = EscapeKey::Cancels);

// Closes the window as its own code does (the Ok after a save, Cancel's own
// close): no Cancel handler runs.
void CloseByProgram(QWidget* window);

} // namespace ui
