#include "platform/clock/SetForOwnWork.h"

#include "platform/clock/EventsServedWithin.h"

#include <utility>
#include <vector>

namespace platform {
namespace {

SetForOwnWork* newest = nullptr;

} // namespace

SetForOwnWork::SetForOwnWork(std::function<void()> lift, std::function<void()> putOn)
    : lift_(std::move(lift))
    , putOn_(std::move(putOn))
    , depth_(EventsServedWithin::Depth())
    , outer_(std::exchange(newest, this))
{
}

SetForOwnWork::~SetForOwnWork()
{
    // Settings end in the order they were made, the newest first.
    newest = outer_;
}

void SetForOwnWork::LiftBelow(int depth)
{
    for (SetForOwnWork* setting = newest; setting; setting = setting->outer_)
        if (setting->depth_ < depth && !setting->lifted_) {
            setting->lifted_ = true;
            if (setting->lift_)
                setting->lift_();
        }
}

void SetForOwnWork::PutOnAt(int depth)
{
    // Oldest first: the newest setting of a link is the one left on it.
    std::vector<SetForOwnWork*> settings;
    for (SetForOwnWork* setting = newest; setting; setting = setting->outer_)
        if (setting->depth_ == depth && setting->lifted_)
            settings.push_back(setting);
    for (auto it = settings.rbegin(); it != settings.rend(); ++it) {
        SetForOwnWork* setting = *it;
        setting->lifted_ = false;
        if (setting->putOn_)
            setting->putOn_();
    }
}

} // namespace platform
