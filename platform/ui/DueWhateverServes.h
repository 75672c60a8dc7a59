#pragma once

#include "platform/clock/DueInWaits.h"
#include "platform/ui/WindowTimer.h"

#include <functional>

// Something owed within a time from now on the program's clock, done by then
// whatever the program does meanwhile: a wait that serves no events (an
// instrument's question) does it as its sleep ends, and where the window's
// events are served instead (a box's loop) the window's timer does. It is
// done once, and never after it dies.
namespace ui {

class DueWhateverServes {
public:
    DueWhateverServes(int withinMs, std::function<void()> deed);
    DueWhateverServes(const DueWhateverServes&) = delete;
    DueWhateverServes& operator=(const DueWhateverServes&) = delete;

    bool Done() const { return due_.Done(); }

private:
    platform::DueInWaits due_;
    WindowTimer timer_;
};

} // namespace ui
