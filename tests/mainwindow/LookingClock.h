#pragma once

#include "SweepTraffic.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace sweeptest {

// The sweeps' clock, with a look at the program at each of its waits on the
// window's thread (not from within a look), before the wait: the program
// stands still while the test looks. `events` tells a wait that serves the
// window's events (where an operator's click or a client's call is served)
// from a driver's wait for its instrument and a fixed wait.
class LookingClock : public SweepClock {
public:
    std::function<void(bool events)> look;
    // While it holds, a wait that serves the window's events serves them in
    // real time instead of ending at its deadline: a call the test sent over
    // the bus reaches the program only once the bus has passed it on, which
    // on a busy machine takes longer than serving the events already there.
    std::function<bool()> holdEvents;

    void Idle(int ms) override
    {
        Look(false);
        SweepClock::Idle(ms);
    }
    void SleepUntil(qint64 deadline, const platform::WakeOn& wake) override
    {
        Look(wake.kind() == platform::WakeOn::Kind::Events);
        if (wake.kind() == platform::WakeOn::Kind::Events && holdEvents) {
            QElapsedTimer held;
            held.start();
            while (holdEvents() && held.elapsed() < kLongestHoldMs)
                testsupport::SkipWaitsClock::SleepUntil(NowMilliseconds(), wake);
        }
        SweepClock::SleepUntil(deadline, wake);
    }

private:
    void Look(bool events)
    {
        if (!look || looking_ || QThread::currentThread() != QCoreApplication::instance()->thread())
            return;
        looking_ = true;
        const std::function<void(bool)> now = look;
        now(events);
        looking_ = false;
    }

    static constexpr qint64 kLongestHoldMs = 30000;
    bool looking_ = false;
};

} // namespace sweeptest
