#pragma once

#include <QtGlobal>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

// The one clock every wait, timer reading and run-time figure uses. It is
// monotonic (it never jumps with the wall clock) and counts 64-bit
// milliseconds. Tests replace it with a VirtualClock so that a step of
// minutes runs in milliseconds.
namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary fixed start.
    virtual qint64 NowMilliseconds() const = 0;
    // Lets about `ms` milliseconds pass without spinning the processor
    // (real clock: the thread sleeps; virtual clock: time moves on).
    virtual void Idle(int ms) = 0;
};

// The clock currently in use (the real one unless a test installed another).
Clock& CurrentClock();
// Installs a clock; nullptr puts the real clock back. The caller keeps
// ownership and must restore before the clock is destroyed.
void SetClock(Clock* clock);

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
