#pragma once

#include "RemoteBenchFixture.h"

#include "tests/support/FastClock.h"

namespace remotetest {

// OnTheBench whose run's waits that serve the window's events end once the
// events are served, and whose instruments run their lists and events as
// they start them: a run takes no longer than its traffic, and a test acts
// in a run at the waits it looks at (`clock.look`).
class OnTheBenchAtItsWaits : public OnTheBench {
protected:
    OnTheBenchAtItsWaits()
        : useEventWaits(clock)
    {
        SkipReplyDelays(clock);
        acSource.SetTimeScale(0);
        // A list, or events, that end as they start have taken their length on the
        // program's clock.
        acSource.OnInstantListEnd([this](qint64 ms) { clock.Skip(ms); });
        acSwitch.SetTimeScale(0);
        acSwitch.OnInstantEventsEnd([this](qint64 ms) { clock.Skip(ms); });
    }
    void TearDown() override
    {
        clock.look = nullptr;
        OnTheBench::TearDown();
    }

    testsupport::SkipEventWaitsClock clock;
    testsupport::ScopedClock useEventWaits;
};

} // namespace remotetest
