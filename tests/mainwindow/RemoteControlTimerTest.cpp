#include "platform/clock/Clock.h"
#include "vantor/mainwindow/RemotecontrolTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Serves events for about `ms` real milliseconds.
void Serve(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
}

// The start timer keeps its interval and its enabled state apart and ticks
// by the program's clock, not by real time.
TEST(RemoteControlStartTimer, TicksByTheProgramsClockOnlyWhenEnabledWithAnInterval)
{
    platform::ScopedVirtualClock virtualClock;
    RemotecontrolTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &RemotecontrolTimer::Timer, [&] { ++ticks; });

    // Enabled with interval 0: never.
    timer.SetEnabled(true);
    virtualClock.clock().Advance(100);
    Serve(30);
    EXPECT_EQ(ticks, 0);

    // An interval while enabled: not before the clock has moved on by it,
    // however much real time passes.
    timer.SetInterval(40);
    Serve(60);
    EXPECT_EQ(ticks, 0);
    virtualClock.clock().Advance(40);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks == 1; }, 5000));
    EXPECT_EQ(timer.Interval(), 40);
    EXPECT_TRUE(timer.Enabled());

    // Disabled: the interval stays, no tick comes.
    timer.SetEnabled(false);
    virtualClock.clock().Advance(200);
    Serve(60);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(timer.Interval(), 40);
}

} // namespace
