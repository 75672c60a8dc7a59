#pragma once

#include "platform/clock/DueInWaits.h"

#include <functional>
#include <memory>

// An instrument that does not answer at once must not hold work that does
// not need it: while a WorkBesideWaits lives, a serial read that begins
// while the scope has work waiting (`waiting` says so) and has waited its
// grace for a reply without one runs that work from inside its wait
// (another instrument's lines), and then waits on for its reply until its
// own deadline, taking a reply that came meanwhile at once. The work runs
// one at a time: the reads inside it wait as any, and the innermost scope's
// work is the one run.
namespace platform::serial {

class WorkBesideWaits {
public:
    WorkBesideWaits(int graceMs, std::function<bool()> waiting, std::function<void()> work);
    ~WorkBesideWaits();
    WorkBesideWaits(const WorkBesideWaits&) = delete;
    WorkBesideWaits& operator=(const WorkBesideWaits&) = delete;

    // What a serial read that begins now holds while it lasts: the work,
    // due in its waits once the grace is over; none when no scope lives, no
    // work waits, or the read is inside the work.
    static std::unique_ptr<DueInWaits> ForRead();

private:
    int graceMs_;
    std::function<bool()> waiting_;
    std::function<void()> work_;
    WorkBesideWaits* outer_ = nullptr;
};

} // namespace platform::serial
