#include "vantor/model/CheckTestState.h"

#include "platform/clock/Clock.h"
#include "vantor/base/Globals.h"
#include "vantor/model/RunOutcome.h"

namespace {

std::function<void()>& PauseTestHandler()
{
    static std::function<void()> handler;
    return handler;
}

bool IsPaused() { return CurrentRunPhase() == RunPhase::Paused; }

// Sleeps until window events arrive and serves them: the pause costs no
// processor time. The state changes only inside an event handler, so the
// caller looks again after each wake; the deadline only bounds one sleep.
void WaitForEvents()
{
    platform::SleepUntil(platform::CurrentClock().NowMilliseconds() + 1000, platform::WakeOn::Events());
}

} // namespace

void SetPauseTestHandler(std::function<void()> handler) { PauseTestHandler() = std::move(handler); }

qint16 ReadTestState()
{
    switch (CurrentRunPhase()) {
    case RunPhase::None:
    case RunPhase::InItsQuestions:
        return 0;
    case RunPhase::Ended:
        return 3;
    case RunPhase::Paused:
    case RunPhase::UnderWay:
        break;
    }
    return 1;
}

qint16 CheckTestState()
{
    if (!IsPaused())
        return ReadTestState();
    if (PauseTestHandler()) {
        PauseTestHandler()();
    } else {
        while (IsPaused())
            WaitForEvents();
    }
    return 1;
}
