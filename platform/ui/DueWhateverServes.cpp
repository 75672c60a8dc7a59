/*
 * Arms one deadline twice, as an entry for waits and as a window timer.
 */
#include "platform/ui/DueWhateverServes.h"

#include "platform/clock/Clock.h"

namespace ui {

DueWhateverServes::DueWhateverServes(int withinMs, std::function<void()> deed)
    : due_(platform::CurrentClock().NowMilliseconds() + withinMs, std::move(deed)), timer_(nullptr, withinMs, true)
{
    QObject::connect(&timer_, &WindowTimer::Timer, &timer_, [this] {
        // Off first, so events served during the deed cannot fire it again.
        timer_.SetEnabled(false);
        platform::DueInWaits::DoWhatIsDue();
    });
}

} // namespace ui
