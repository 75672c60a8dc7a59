#include "platform/clock/Clock.h"
#include "platform/ui/WindowTimer.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Lets virtual time pass in steps of a millisecond, serving window events
// after each, as a wait that keeps the windows alive does.
void Pass(platform::VirtualClock& clock, int ms)
{
    for (int i = 0; i < ms; ++i) {
        clock.Advance(1);
        QCoreApplication::processEvents();
    }
}

struct Counter {
    explicit Counter(ui::WindowTimer& timer)
    {
        QObject::connect(&timer, &ui::WindowTimer::Timer, [this] { ++ticks; });
    }
    int ticks = 0;
};

} // namespace

TEST(WindowTimer, IntervalAndEnabledAreKeptApartAndZeroNeverTicks)
{
    platform::ScopedVirtualClock clock;
    ui::WindowTimer timer(nullptr, 0, true);
    Counter counter(timer);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 0);
    Pass(clock.clock(), 200);
    EXPECT_EQ(counter.ticks, 0);

    timer.SetInterval(50);
    Pass(clock.clock(), 49);
    EXPECT_EQ(counter.ticks, 0);
    Pass(clock.clock(), 1);
    EXPECT_EQ(counter.ticks, 1);
    Pass(clock.clock(), 100);
    EXPECT_EQ(counter.ticks, 3);

    timer.SetEnabled(false);
    EXPECT_EQ(timer.Interval(), 50);
    Pass(clock.clock(), 200);
    EXPECT_EQ(counter.ticks, 3);

    // Enabling again keeps the interval and counts from now.
    timer.SetEnabled(true);
    Pass(clock.clock(), 50);
    EXPECT_EQ(counter.ticks, 4);
}

TEST(WindowTimer, ATickPutOffComesThenAndTheNextOnesEveryInterval)
{
    platform::ScopedVirtualClock clock;
    const qint64 start = clock.clock().NowMilliseconds();
    ui::WindowTimer timer(nullptr, 50, true);
    // Times from the timer's start. Each tick puts the next one off to 300 ms after it, as a handler that
    // knows when it next has something to show.
    QList<qint64> ticks;
    bool putOff = true;
    QObject::connect(&timer, &ui::WindowTimer::Timer, [&] {
        ticks << clock.clock().NowMilliseconds() - start;
        if (putOff)
            timer.TickAt(clock.clock().NowMilliseconds() + 300);
    });
    Pass(clock.clock(), 700);
    EXPECT_EQ(ticks, (QList<qint64>{50, 350, 650}));
    EXPECT_EQ(timer.NextTick(), start + 950);

    // Left alone, the timer ticks every interval after the tick put off.
    putOff = false;
    Pass(clock.clock(), 350);
    EXPECT_EQ(ticks, (QList<qint64>{50, 350, 650, 950, 1000, 1050}));

    // Put off from outside a tick, and brought forward again: setting the
    // interval, or enabling the timer after it was off, counts a whole
    // interval from now; a time gone counts as the next millisecond.
    timer.TickAt(start + 2000);
    Pass(clock.clock(), 100);
    EXPECT_EQ(ticks.size(), 6);
    timer.SetInterval(50);
    Pass(clock.clock(), 50);
    EXPECT_EQ(ticks.last(), 1200);
    timer.TickAt(start + 5000);
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    Pass(clock.clock(), 50);
    EXPECT_EQ(ticks.last(), 1250);
    timer.TickAt(0);
    Pass(clock.clock(), 1);
    EXPECT_EQ(ticks.last(), 1251);

    // A timer that does not tick is not started by it.
    timer.SetEnabled(false);
    timer.TickAt(start + 1300);
    Pass(clock.clock(), 100);
    EXPECT_EQ(ticks.last(), 1251);
}

TEST(WindowTimer, TicksOnlyWhileEventsAreServedAndMissedTicksComeAsOne)
{
    platform::ScopedVirtualClock clock;
    ui::WindowTimer timer(nullptr, 100, true);
    Counter counter(timer);
    clock.clock().Advance(1000);
    EXPECT_EQ(counter.ticks, 0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.ticks, 1);
    Pass(clock.clock(), 99);
    EXPECT_EQ(counter.ticks, 1);
    Pass(clock.clock(), 1);
    EXPECT_EQ(counter.ticks, 2);
}

TEST(WindowTimer, ATickIsNotStartedWhileItsPreviousTickRuns)
{
    platform::ScopedVirtualClock clock;
    ui::WindowTimer timer(nullptr, 10, true);
    int ticks = 0;
    int deepest = 0;
    int depth = 0;
    QObject::connect(&timer, &ui::WindowTimer::Timer, [&] {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        if (ticks == 1)
            Pass(clock.clock(), 100); // a tick that waits while serving events
        --depth;
    });
    Pass(clock.clock(), 10);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(deepest, 1);
    Pass(clock.clock(), 10);
    EXPECT_EQ(ticks, 2);
}

TEST(WindowTimer, TicksOnTheRealClock)
{
    ui::WindowTimer timer(nullptr, 5, true);
    Counter counter(timer);
    const qint64 until = platform::CurrentClock().NowMilliseconds() + 2000;
    platform::WaitUntil(until, [&] { return counter.ticks >= 2; }, platform::WakeOn::Events());
    EXPECT_GE(counter.ticks, 2);
}
