#pragma once

#include <functional>

// Runs a handler that the window system raised (a click, a drop): an error
// it does not handle itself is reported as a run-time error instead of
// leaving through the event loop.
void RaiseHandler(const std::function<void()>& handler);
