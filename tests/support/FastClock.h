#pragma once

#include "platform/clock/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>

namespace testsupport {

// Real time, run faster: Now() counts `factor` milliseconds per real one
// and Idle() sleeps accordingly. Safe to read from the pseudo-terminal pump
// thread, so a simulated instrument on a pty can be late by "seconds"
// while the test takes a fraction of that.
class FastClock : public platform::Clock {
public:
    explicit FastClock(int factor)
        : factor_(factor)
    {
        timer_.start();
    }
    qint64 NowMilliseconds() const override
    {
        return 1000 + skipped_.load() + timer_.nsecsElapsed() * factor_ / 1000000;
    }
    void Idle(int ms) override
    {
        QThread::usleep(static_cast<unsigned long>((ms < 1 ? 1 : ms) * 1000 / factor_));
    }

    // Moves the clock on at once, so a test can end a long simulated phase
    // as soon as it has seen what it waits for.
    void Skip(qint64 ms) { skipped_ += ms; }

private:
    QElapsedTimer timer_;
    std::atomic<qint64> skipped_{0};
    int factor_;
};

// Real time, except that a plain timed wait (one nothing can end early) and
// Idle end at once, the clock moved on by the time they would take. A reply
// still has its whole read timeout in real time, however busy the machine,
// while the fixed waits of seconds a driver makes cost nothing.
class SkipWaitsClock : public platform::Clock {
public:
    SkipWaitsClock() { timer_.start(); }
    qint64 NowMilliseconds() const override { return 1000 + skipped_.load() + timer_.elapsed(); }
    void Idle(int ms) override { skipped_ += ms < 1 ? 1 : ms; }
    void SleepUntil(qint64 deadline, const platform::WakeOn& wake) override
    {
        if (wake.kind() == platform::WakeOn::Kind::Deadline) {
            const qint64 now = NowMilliseconds();
            if (deadline > now)
                skipped_ += deadline - now;
            return;
        }
        QThread::usleep(200);
        if (wake.kind() == platform::WakeOn::Kind::Events && QCoreApplication::instance()
            && QThread::currentThread() == QCoreApplication::instance()->thread())
            QCoreApplication::processEvents();
    }

    // Moves the clock on at once (see FastClock::Skip).
    void Skip(qint64 ms) { skipped_ += ms; }

private:
    QElapsedTimer timer_;
    std::atomic<qint64> skipped_{0};
};

// Makes `clock` the one clock until the end of the scope.
class ScopedClock {
public:
    explicit ScopedClock(platform::Clock& clock) { platform::SetClock(&clock); }
    ~ScopedClock() { platform::SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace testsupport
