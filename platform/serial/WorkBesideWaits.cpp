#include "platform/serial/WorkBesideWaits.h"

#include "platform/clock/Clock.h"

#include <QScopedValueRollback>

#include <utility>

namespace platform::serial {
namespace {

WorkBesideWaits* innermost = nullptr;
// The work beside a read runs now: the reads inside it wait as any.
bool running = false;

} // namespace

WorkBesideWaits::WorkBesideWaits(int graceMs, std::function<bool()> waiting, std::function<void()> work)
    : graceMs_(graceMs)
    , waiting_(std::move(waiting))
    , work_(std::move(work))
    , outer_(std::exchange(innermost, this))
{
}

WorkBesideWaits::~WorkBesideWaits()
{
    innermost = outer_;
}

std::unique_ptr<DueInWaits> WorkBesideWaits::ForRead()
{
    if (!innermost || running || !innermost->work_ || !innermost->waiting_ || !innermost->waiting_())
        return nullptr;
    // The scope may end inside its own work (a close-down cut short): the
    // work is held for the call.
    return std::make_unique<DueInWaits>(CurrentClock().NowMilliseconds() + innermost->graceMs_,
                                        [work = innermost->work_] {
                                            const QScopedValueRollback<bool> inside(running, true);
                                            work();
                                        });
}

} // namespace platform::serial
