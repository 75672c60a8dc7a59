#include "platform/clock/Clock.h"

#include <QElapsedTimer>
#include <QThread>

namespace platform {
namespace {

class RealClock : public Clock {
public:
    RealClock() { timer_.start(); }
    qint64 NowMilliseconds() const override { return timer_.elapsed(); }
    void Idle(int ms) override { QThread::msleep(static_cast<unsigned long>(ms < 1 ? 1 : ms)); }

private:
    QElapsedTimer timer_;
};

RealClock& Real()
{
    static RealClock clock;
    return clock;
}

Clock* installed = nullptr;

} // namespace

Clock& CurrentClock()
{
    return installed ? *installed : Real();
}

void SetClock(Clock* clock)
{
    installed = clock;
}

void VirtualClock::Advance(qint64 ms)
{
    now_ += ms;
    // Copy: a listener may add or remove listeners.
    auto listeners = listeners_;
    for (auto& [id, listener] : listeners)
        listener(now_);
}

int VirtualClock::AddListener(std::function<void(qint64)> listener)
{
    listeners_.emplace_back(nextId_, std::move(listener));
    return nextId_++;
}

void VirtualClock::RemoveListener(int id)
{
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

} // namespace platform
