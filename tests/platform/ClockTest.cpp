#include "platform/clock/Clock.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

// A generous deadline for the real-clock cases: the wait must end on its
// input long before it; reaching it is the failure.
constexpr qint64 kFarMs = 10000;

TEST(ClockWait, VirtualWaitEndsAtItsDeadlineOrWhenItsConditionHolds)
{
    ScopedVirtualClock scoped;
    VirtualClock& clock = scoped.clock();
    const qint64 start = clock.NowMilliseconds();

    // Time moves a millisecond per turn, as every idle turn did before.
    std::vector<qint64> seen;
    const int listener = clock.AddListener([&](qint64 now) { seen.push_back(now - start); });
    EXPECT_FALSE(WaitUntil(start + 5, [] { return false; }));
    clock.RemoveListener(listener);
    EXPECT_EQ(seen, (std::vector<qint64>{1, 2, 3, 4, 5}));

    const qint64 second = clock.NowMilliseconds();
    EXPECT_TRUE(WaitUntil(second + 1000, [&] { return clock.NowMilliseconds() - second >= 37; }));
    EXPECT_EQ(clock.NowMilliseconds() - second, 37);

    // A condition that holds at once costs no time; a deadline already
    // passed asks once.
    const qint64 third = clock.NowMilliseconds();
    int asked = 0;
    EXPECT_TRUE(WaitUntil(third + 1000, [&] { return ++asked > 0; }));
    EXPECT_FALSE(WaitUntil(third - 1, [&] { return ++asked < 0; }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(clock.NowMilliseconds(), third);
}

TEST(ClockWait, OnlyAnEventsWaitServesQueuedEvents)
{
    ScopedVirtualClock scoped;
    VirtualClock& clock = scoped.clock();
    struct Case {
        WakeOn wake;
        bool served;
    };
    const Case cases[] = {
        {WakeOn::Deadline(), false},
        {WakeOn::Events(), true},
    };
    for (const Case& c : cases) {
        bool handled = false;
        QTimer::singleShot(0, [&] { handled = true; });
        const qint64 start = clock.NowMilliseconds();
        EXPECT_FALSE(WaitUntil(start + 3, [] { return false; }, c.wake));
        EXPECT_EQ(handled, c.served);
        EXPECT_EQ(clock.NowMilliseconds() - start, 3);
        QCoreApplication::processEvents(); // leave nothing for the next case
        EXPECT_TRUE(handled);
    }
}

TEST(ClockWait, RealWaitWithoutInputEndsAtTheDeadlineNeverBefore)
{
    Clock& clock = CurrentClock();
    const WakeOn wakes[] = {WakeOn::Deadline(), WakeOn::Events()};
    for (const WakeOn& wake : wakes) {
        const qint64 start = clock.NowMilliseconds();
        EXPECT_FALSE(WaitUntil(start + 15, [] { return false; }, wake));
        EXPECT_GE(clock.NowMilliseconds() - start, 15);
    }
}

TEST(ClockWait, RealWaitWakesWhenAnotherThreadRaisesTheSignal)
{
    WakeSignal signal;
    std::atomic<bool> ready{false};
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ready = true;
        signal.Raise();
    });
    Clock& clock = CurrentClock();
    const qint64 start = clock.NowMilliseconds();
    EXPECT_TRUE(WaitUntil(start + kFarMs, [&] { return ready.load(); }, WakeOn::Signal(signal)));
    raiser.join();
    EXPECT_LT(clock.NowMilliseconds() - start, kFarMs);

    // A raise after the mark, before the sleep, is not lost.
    const WakeOn marked = WakeOn::Signal(signal);
    signal.Raise();
    const qint64 before = clock.NowMilliseconds();
    SleepUntil(before + kFarMs, marked);
    EXPECT_LT(clock.NowMilliseconds() - before, kFarMs);
}

TEST(ClockWait, RealWaitWakesOnInputOfAFileDescriptor)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(::write(fds[1], "x", 1), 1);
    });
    const auto readable = [&] {
        pollfd fd {fds[0], POLLIN, 0};
        return ::poll(&fd, 1, 0) == 1;
    };
    Clock& clock = CurrentClock();
    const qint64 start = clock.NowMilliseconds();
    // No deadline at all: only the input ends the wait.
    EXPECT_TRUE(WaitUntil(std::numeric_limits<qint64>::max(), readable, WakeOn::Readable(fds[0])));
    writer.join();
    EXPECT_LT(clock.NowMilliseconds() - start, kFarMs);
    ::close(fds[0]);
    ::close(fds[1]);
}

// A window event posted from elsewhere is served inside the wait, and the
// wait sees its effect without waiting for the deadline.
TEST(ClockWait, RealEventsWaitServesAPostedEventAtOnce)
{
    QObject receiver;
    bool served = false;
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QMetaObject::invokeMethod(&receiver, [&] { served = true; }, Qt::QueuedConnection);
    });
    Clock& clock = CurrentClock();
    const qint64 start = clock.NowMilliseconds();
    EXPECT_TRUE(WaitUntil(start + kFarMs, [&] { return served; }, WakeOn::Events()));
    poster.join();
    EXPECT_LT(clock.NowMilliseconds() - start, kFarMs);
}

// A sleep on events whose time ran out before it began (the caller looked
// at the clock just before) still serves the events that wait: a wait on
// events never ends without serving them once.
TEST(ClockWait, RealEventsSleepWhoseTimeIsUpServesWhatWaits)
{
    QObject receiver;
    bool served = false;
    QMetaObject::invokeMethod(&receiver, [&] { served = true; }, Qt::QueuedConnection);
    Clock& clock = CurrentClock();
    const qint64 start = clock.NowMilliseconds();
    SleepUntil(start - 1, WakeOn::Events());
    EXPECT_TRUE(served);
    EXPECT_LT(clock.NowMilliseconds() - start, kFarMs);
}

} // namespace
