#pragma once

#include "platform/clock/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <mutex>
#include <poll.h>

namespace testsupport {

// Real time, run faster: Now() counts `factor` milliseconds per real one
// and Idle() sleeps accordingly. Safe to read from the pseudo-terminal pump
// thread, so a simulated instrument on a pty can be late by "seconds"
// while the test takes a fraction of that.
//
// With Replies::RealTime, time counts once, not `factor` times, while a
// thread waits for input on a port: a reply keeps its whole read timeout in
// real time, however long a busy machine takes to schedule the instrument's
// thread, while the run's own waits still pass `factor` times faster.
class FastClock : public platform::Clock {
public:
    enum class Replies { Fast, RealTime };

    explicit FastClock(int factor, Replies replies = Replies::Fast)
        : factor_(factor)
        , replies_(replies)
    {
        timer_.start();
    }
    qint64 NowMilliseconds() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const qint64 now = timer_.nsecsElapsed();
        const qint64 held = heldNs_ + (waiting_ > 0 ? now - waitingSince_ : 0);
        return 1000 + skipped_.load() + (now * factor_ - held * (factor_ - 1)) / 1000000;
    }
    void Idle(int ms) override
    {
        QThread::usleep(static_cast<unsigned long>((ms < 1 ? 1 : ms) * 1000 / factor_));
    }
    void SleepUntil(qint64 deadline, const platform::WakeOn& wake) override
    {
        if (replies_ == Replies::Fast || wake.kind() != platform::WakeOn::Kind::Readable) {
            platform::Clock::SleepUntil(deadline, wake);
            return;
        }
        Hold(true);
        // While held the clock runs at real speed: the milliseconds left are
        // real ones. A short poll, so the caller looks at its input often.
        const qint64 left = deadline - NowMilliseconds();
        if (left > 0) {
            pollfd fd{wake.fd(), POLLIN, 0};
            if (wake.fd() < 0 || (::poll(&fd, 1, static_cast<int>(qMin<qint64>(left, 20))) == 1 && !(fd.revents & POLLIN)))
                QThread::usleep(1000);
        }
        Hold(false);
    }

    // Moves the clock on at once, so a test can end a long simulated phase
    // as soon as it has seen what it waits for.
    void Skip(qint64 ms) { skipped_ += ms; }

private:
    void Hold(bool start)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const qint64 now = timer_.nsecsElapsed();
        if (start && waiting_++ == 0)
            waitingSince_ = now;
        else if (!start && --waiting_ == 0)
            heldNs_ += now - waitingSince_;
    }

    QElapsedTimer timer_;
    std::atomic<qint64> skipped_{0};
    int factor_;
    Replies replies_;
    mutable std::mutex mutex_;
    int waiting_ = 0;
    qint64 waitingSince_ = 0;
    qint64 heldNs_ = 0;
};

// Real time, except that a plain timed wait (one nothing can end early) and
// Idle end at once, the clock moved on by the time they would take. A reply
// still has its whole read timeout in real time, however busy the machine,
// while the fixed waits of seconds a driver makes cost nothing.
//
// `replyDue`, when set, tells when a simulated instrument puts out its next
// reply by its own reckoning (a measurement that takes its time), or -1: a
// wait for input moves the clock on to that moment at once, as a timed wait
// does, when it falls within the wait. Only the instrument's own delay is
// skipped; the reply then comes through the port in real time.
//
// `settle`, when set, returns once the simulated instruments have taken
// every line written to them and handed over every reply they have due. A
// wait for input runs it first, and then again once the clock has moved on
// to a reply, with the clock standing still meanwhile: how long a busy
// machine keeps the instruments' threads from running is not the program's
// time, so a reply the instrument gives at once always comes within the
// shortest read timeout.
//
// MoveOnlyInWaits() takes the real time between the waits out of the clock
// too: the program's work between two waits (a port closed and opened
// again before a query is sent anew) takes none of its time, however long
// a busy machine makes it. A wait for input still passes in real time, up
// to its deadline and never past it: a read's timeout is the program's own
// time, and so is the moment each send of a query goes out.
class SkipWaitsClock : public platform::Clock {
public:
    std::function<qint64()> replyDue;
    std::function<void()> settle;

    SkipWaitsClock() { timer_.start(); }
    qint64 NowMilliseconds() const override
    {
        // Read once: a settle that ends between two reads would give 0.
        const qint64 still = stillAt_.load();
        if (still > 0)
            return still;
        if (!onlyWaits_)
            return 1000 + skipped_.load() + timer_.elapsed();
        std::lock_guard<std::mutex> lock(waitMutex_);
        return 1000 + skipped_.load() + waited_ + WaitedNow();
    }
    void MoveOnlyInWaits() { onlyWaits_ = true; }
    void Idle(int ms) override { skipped_ += ms < 1 ? 1 : ms; }
    void SleepUntil(qint64 deadline, const platform::WakeOn& wake) override
    {
        if (wake.kind() == platform::WakeOn::Kind::Deadline) {
            const qint64 now = NowMilliseconds();
            if (deadline > now)
                skipped_ += deadline - now;
            return;
        }
        if (wake.kind() == platform::WakeOn::Kind::Readable) {
            Settle();
            if (replyDue) {
                const qint64 due = replyDue();
                const qint64 now = NowMilliseconds();
                if (due > now && due <= deadline) {
                    skipped_ += due - now;
                    Settle();
                }
            }
        }
        Wait(deadline - NowMilliseconds(), true);
        QThread::usleep(200);
        Wait(0, false);
        if (wake.servesEvents())
            ServeWindowEvents();
    }

    // Moves the clock on at once (see FastClock::Skip).
    void Skip(qint64 ms) { skipped_ += ms; }

protected:
    // Serves the events that wait, when called on the window's thread.
    static void ServeWindowEvents()
    {
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            QCoreApplication::processEvents();
    }
    // Runs `settle` with the clock standing still, for every thread that
    // reads it; the real time it took is then left out of the reading.
    void Settle()
    {
        if (!settle)
            return;
        stillAt_ = NowMilliseconds();
        const qint64 realBefore = timer_.elapsed();
        settle();
        if (!onlyWaits_)
            skipped_ -= timer_.elapsed() - realBefore;
        stillAt_ = 0;
    }

private:
    // A thread's sleep in a wait begins (counting at most `longest` of its
    // real time, when the clock moves only in waits), or ends.
    void Wait(qint64 longest, bool begins)
    {
        if (!onlyWaits_)
            return;
        std::lock_guard<std::mutex> lock(waitMutex_);
        if (begins && waiting_++ == 0) {
            waitingSince_ = timer_.elapsed();
            waitLongest_ = qMax<qint64>(0, longest);
        } else if (!begins && --waiting_ == 0) {
            waited_ += WaitedNow(true);
        }
    }
    // What the sleep under way has counted so far (the lock held).
    qint64 WaitedNow(bool ending = false) const
    {
        return waiting_ > 0 || ending ? qMin(timer_.elapsed() - waitingSince_, waitLongest_) : 0;
    }

    QElapsedTimer timer_;
    std::atomic<qint64> skipped_{0};
    std::atomic<qint64> stillAt_{0}; // the reading while settling; 0 otherwise
    std::atomic<bool> onlyWaits_{false};
    mutable std::mutex waitMutex_;
    int waiting_ = 0;
    qint64 waitingSince_ = 0;
    qint64 waitLongest_ = 0;
    qint64 waited_ = 0;
};

// SkipWaitsClock on which a wait for input that nothing will end in time
// ends at once, the clock moved on to its deadline: once the links are
// settled, the port holds nothing and the instruments send nothing before
// the deadline (`replyDue` gives -1 or a later time). A read then runs out
// on the program's clock alone, and a reply due after it comes only once
// the program waits again: how long the program waited for an answer that
// never came, or for a reply it only thought due, and which read a late
// reply lands in, are the program's time, not the machine's.
class SkipSilenceClock : public SkipWaitsClock {
public:
    // When set, a count that grows with every reply the simulated
    // instruments hand to the line.
    std::function<quint64()> given;

    void SleepUntil(qint64 deadline, const platform::WakeOn& wake) override
    {
        if (wake.kind() == platform::WakeOn::Kind::Readable && replyDue) {
            // A wait that serves events serves those waiting first, as the
            // real clock's does at once: what they send is then on the line.
            // The port object reads on its own while events are served, out
            // of the poll's sight: a reply on the line before, or given while
            // they are served, ends the wait for its reader to look.
            if (wake.servesEvents()) {
                Settle();
                if (Readable(wake.fd()))
                    return;
                const quint64 givenBefore = given ? given() : 0;
                ServeWindowEvents();
                Settle();
                if (given && given() != givenBefore)
                    return;
            } else {
                Settle();
            }
            const bool waiting = Readable(wake.fd());
            const qint64 due = replyDue();
            if (!waiting && (due < 0 || due > deadline)) {
                const qint64 now = NowMilliseconds();
                if (deadline > now)
                    Skip(deadline - now);
                return;
            }
        }
        SkipWaitsClock::SleepUntil(deadline, wake);
    }

private:
    static bool Readable(int fd)
    {
        pollfd look{fd, POLLIN, 0};
        return fd >= 0 && ::poll(&look, 1, 0) == 1;
    }
};

// SkipWaitsClock whose waits that serve window events end at their deadline
// too, once the events that wait are served. The program's time then moves
// only by what it waits for, never by how fast the machine is: a step held
// for a second is one such wait, on a busy machine as on a quiet one, and so
// is a driver's fixed wait that serves the events (a range that settles).
// `look`, when set, is called at each of these waits on the window's thread
// (not from within itself): the moments an operator's click is served, so a
// test that acts there acts as the operator would, at a point of the run it
// names.
class SkipEventWaitsClock : public SkipWaitsClock {
public:
    std::function<void()> look;

    void SleepUntil(qint64 deadline, const platform::WakeOn& wake) override
    {
        const bool onWindowThread = QCoreApplication::instance()
            && QThread::currentThread() == QCoreApplication::instance()->thread();
        const bool fixedServing = onWindowThread && wake.kind() == platform::WakeOn::Kind::Deadline
            && wake.servesEvents();
        // What the program wrote before the wait reaches the instruments
        // before an event served in it (a stop) writes more.
        if (fixedServing) {
            Settle();
            ServeWindowEvents();
        } else
            SkipWaitsClock::SleepUntil(deadline, wake);
        if ((wake.kind() != platform::WakeOn::Kind::Events && !fixedServing) || !onWindowThread)
            return;
        if (look && !looking_) {
            looking_ = true;
            const std::function<void()> now = look;
            now();
            looking_ = false;
        }
        // A wait without an end (a loop that waits for a state) moves on a
        // second at a time.
        const qint64 now = NowMilliseconds();
        if (deadline > now)
            Skip(qMin<qint64>(deadline - now, 1000));
    }

private:
    bool looking_ = false;
};

// Makes `clock` the one clock until the end of the scope.
class ScopedClock {
public:
    explicit ScopedClock(platform::Clock& clock) { platform::SetClock(&clock); }
    ~ScopedClock() { platform::SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

// Makes `instead` the one clock until the end of the scope, reading on from
// where `before` stood; `before` is the one clock again afterwards, reading
// on from where `instead` left it. A test changes the clock of a fixture for
// a part of it this way, without the time going back.
template <typename Before, typename Instead>
class ClockInstead {
public:
    ClockInstead(Before& before, Instead& instead)
        : before_(before)
        , instead_(instead)
    {
        instead_.Skip(qMax<qint64>(0, before_.NowMilliseconds() - instead_.NowMilliseconds()));
        platform::SetClock(&instead_);
    }
    ~ClockInstead()
    {
        before_.Skip(qMax<qint64>(0, instead_.NowMilliseconds() - before_.NowMilliseconds()));
        platform::SetClock(&before_);
    }
    ClockInstead(const ClockInstead&) = delete;
    ClockInstead& operator=(const ClockInstead&) = delete;

private:
    Before& before_;
    Instead& instead_;
};

} // namespace testsupport
