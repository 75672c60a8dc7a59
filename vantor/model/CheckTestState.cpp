#include "vantor/model/CheckTestState.h"

#include "platform/clock/Clock.h"
#include "vantor/base/Globals.h"

namespace {

std::function<void()>& PauseTestHandler()
{
    static std::function<void()> handler;
    return handler;
}

bool IsPaused() { return RunState != 0 && RunState != 1 && RunState != 3; }

// Sleeps until window events arrive and serves them: the pause costs no
// processor time. The state changes only inside an event handler, so the
// caller looks again after each wake; the deadline only bounds one sleep.
void WaitForEvents()
{
    platform::SleepUntil(platform::CurrentClock().NowMilliseconds() + 1000, platform::WakeOn::Events());
}

} // namespace

void SetPauseTestHandler(std::function<void()> handler) { PauseTestHandler() = std::move(handler); }

qint16 CheckTestState()
{
    switch (RunState) {
    case 0:
        return 0;
    case 3:
        return 3;
    case 4:
        if (PauseTestHandler()) {
            PauseTestHandler()();
        } else {
            while (IsPaused())
                WaitForEvents();
        }
        return 1;
    default:
        return 1;
    }
}
