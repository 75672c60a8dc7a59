#pragma once

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// The one clock every wait, timer reading and run-time figure uses. It is
// monotonic (it never jumps with the wall clock) and counts 64-bit
// milliseconds. Tests replace it with a VirtualClock so that a step of
// minutes runs in milliseconds.
//
// Waiting. Nothing in the program sleeps in fixed slices: a wait sleeps
// until its deadline on the clock or until what it waits for can have
// changed, whichever comes first:
//
//   WaitUntil(deadline, ready, wake)   loops: ready() true -> true; the
//                                      clock at the deadline -> false;
//                                      else SleepUntil(deadline, wake).
//   SleepUntil(deadline, wake)         one sleep; it may end early (the
//                                      caller looks again).
//
// `wake` (WakeOn) names what ends a sleep early:
//   WakeOn::Deadline()        nothing: a plain timed wait;
//   WakeOn::Readable(fd)      input on a file descriptor (a serial port);
//   WakeOn::Signal(signal)    another thread raising a WakeSignal (the
//                             mark taken when the WakeOn is made: a raise
//                             after that is never missed);
//   WakeOn::Events()          a window event of this thread: the sleep
//                             runs the event loop and serves every event
//                             that waits or arrives meanwhile, at once (a
//                             sleep whose time is up serves what waits).
//   WakeOn::Readable(fd).ServingEvents()
//                             input on the descriptor, or an event served
//                             as for Events: a read that lets the window
//                             and the program's callers in while it waits.
//   WakeOn::Deadline().ServingEvents()
//                             a fixed wait (an instrument's settling time)
//                             that serves events as for Events; a test
//                             clock that ends fixed waits at once may end
//                             it so.
//
// A sleep of the thread that owes something by a time (DueInWaits) ends by
// that time and does it, whatever it waits for.
//
// On the real clock a sleep blocks in the kernel (poll, a condition
// variable, the event loop with a precise timer at the deadline). A clock
// that counts time itself (VirtualClock, test clocks) sleeps by Idle(1):
// time moves on a millisecond per turn as it always did, and an Events
// sleep then serves the events that are waiting.
namespace platform {

// Raised by one thread to wake another that sleeps on it.
class WakeSignal {
public:
    // The count of raises so far; a sleep from a mark ends at once when the
    // signal was raised since.
    quint64 Mark() const;
    void Raise();
    // Blocks until a raise after `mark` or until `until`; true when raised.
    bool WaitSince(quint64 mark, std::chrono::steady_clock::time_point until) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable raised_;
    quint64 count_ = 0;
};

// What ends a sleep before its deadline (see above).
class WakeOn {
public:
    enum class Kind { Deadline, Readable, Signal, Events };

    WakeOn() = default;
    static WakeOn Deadline() { return WakeOn(); }
    static WakeOn Readable(int fd);
    static WakeOn Signal(WakeSignal& signal);
    static WakeOn Events();

    // The same wake, and the window's events served while it sleeps.
    WakeOn ServingEvents() const
    {
        WakeOn wake = *this;
        wake.servesEvents_ = true;
        return wake;
    }

    Kind kind() const { return kind_; }
    bool servesEvents() const { return servesEvents_ || kind_ == Kind::Events; }
    int fd() const { return fd_; }
    WakeSignal* signal() const { return signal_; }
    quint64 mark() const { return mark_; }
    // Takes a new mark of the signal (WaitUntil does before each look).
    void Rearm();

private:
    Kind kind_ = Kind::Deadline;
    bool servesEvents_ = false;
    int fd_ = -1;
    WakeSignal* signal_ = nullptr;
    quint64 mark_ = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary fixed start.
    virtual qint64 NowMilliseconds() const = 0;
    // Lets about `ms` milliseconds pass without spinning the processor
    // (real clock: the thread sleeps; virtual clock: time moves on).
    virtual void Idle(int ms) = 0;
    // Sleeps until the clock reads `deadline` or `wake` ends the sleep; it
    // may end sooner. This default suits clocks that count time themselves:
    // Idle(1), then the waiting events are served for an Events sleep.
    virtual void SleepUntil(qint64 deadline, const WakeOn& wake);
};

// The clock currently in use (the real one unless a test installed another).
Clock& CurrentClock();
// True while no other clock is installed: a span on the clock is then one of
// real time.
bool RealClockInUse();
// Installs a clock; nullptr puts the real clock back. The caller keeps
// ownership and must restore before the clock is destroyed.
void SetClock(Clock* clock);

// One sleep on the current clock (see above).
void SleepUntil(qint64 deadline, const WakeOn& wake = WakeOn::Deadline());
// Waits on the current clock until `ready()` holds or the clock reaches
// `deadline`; `ready` is asked first and after every sleep. True when it
// held. A deadline already passed asks `ready` once; the largest qint64
// waits for the condition alone.
bool WaitUntil(qint64 deadline, const std::function<bool()>& ready, WakeOn wake = WakeOn::Deadline());

// Virtual time: it only moves when told to, or when someone idles on it.
// Listeners run on each move, so simulated instruments can act on time.
class VirtualClock : public Clock {
public:
    // Simulated instruments may read the time from their own thread.
    qint64 NowMilliseconds() const override { return now_.load(); }
    void Idle(int ms) override { Advance(ms < 1 ? 1 : ms); }
    void Advance(qint64 ms);
    void SetNow(qint64 ms) { now_ = ms; }
    // Returns an id for RemoveListener.
    int AddListener(std::function<void(qint64 now)> listener);
    void RemoveListener(int id);

private:
    std::atomic<qint64> now_{1000};
    int nextId_ = 1;
    std::vector<std::pair<int, std::function<void(qint64)>>> listeners_;
};

// Installs a virtual clock for the lifetime of the scope.
class ScopedVirtualClock {
public:
    ScopedVirtualClock() { SetClock(&clock_); }
    ~ScopedVirtualClock() { SetClock(nullptr); }
    VirtualClock& clock() { return clock_; }

private:
    VirtualClock clock_;
};

} // namespace platform
