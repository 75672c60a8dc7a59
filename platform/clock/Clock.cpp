#include "platform/clock/Clock.h"

#include "platform/clock/DueInWaits.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <optional>
#include <thread>

#include <poll.h>

namespace platform {
namespace {

// The longest single block; a longer wait simply sleeps again.
constexpr qint64 kLongestBlockMs = std::numeric_limits<int>::max();

bool CanRunEventLoop()
{
    return QCoreApplication::instance() && QAbstractEventDispatcher::instance(QThread::currentThread());
}

// Serves events until one arrives after the waiting ones are done, or the
// time is up: a precise timer (never early) ends the block at the deadline.
// Each thread keeps one timer for all its sleeps; a sleep inside an event
// served by another takes it over, which is safe because the outer sleep no
// longer blocks once it serves an event.
void SleepInEventLoop(qint64 ms)
{
    thread_local QPointer<QTimer> deadline;
    if (!deadline) {
        // It goes with the application, or with its thread when it ends.
        QThread* thread = QThread::currentThread();
        QCoreApplication* app = QCoreApplication::instance();
        deadline = new QTimer(thread == app->thread() ? static_cast<QObject*>(app) : nullptr);
        if (thread != app->thread())
            QObject::connect(thread, &QThread::finished, deadline, &QObject::deleteLater);
        deadline->setTimerType(Qt::PreciseTimer);
        deadline->setSingleShot(true);
    }
    deadline->start(static_cast<int>(ms));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (deadline)
        deadline->stop();
}

class RealClock : public Clock {
public:
    RealClock() { timer_.start(); }
    qint64 NowMilliseconds() const override { return timer_.elapsed(); }
    void Idle(int ms) override { QThread::msleep(static_cast<unsigned long>(ms < 1 ? 1 : ms)); }

    void SleepUntil(qint64 deadline, const WakeOn& wake) override
    {
        // The reading is whole milliseconds cut down, so sleeping the
        // difference never ends before the clock reads the deadline.
        const qint64 ms = qMin(deadline - NowMilliseconds(), kLongestBlockMs);
        if (ms <= 0) {
            // The time ran out between the caller's look and this sleep: an
            // events sleep still serves what is waiting, as it would have
            // at its start.
            if (wake.servesEvents() && CanRunEventLoop())
                QCoreApplication::processEvents();
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        if (wake.kind() == WakeOn::Kind::Readable && wake.servesEvents() && CanRunEventLoop()) {
            // Input on the descriptor is one more event that ends the sleep.
            // A device that hung up stays "ready" without input: only the
            // events end the sleep then.
            std::optional<QSocketNotifier> input;
            pollfd fd {wake.fd(), POLLIN, 0};
            if (wake.fd() >= 0 && (::poll(&fd, 1, 0) == 0 || (fd.revents & POLLIN)))
                input.emplace(static_cast<qintptr>(wake.fd()), QSocketNotifier::Read);
            SleepInEventLoop(ms);
            return;
        }
        switch (wake.kind()) {
        case WakeOn::Kind::Deadline:
            if (wake.servesEvents() && CanRunEventLoop())
                SleepInEventLoop(ms);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            break;
        case WakeOn::Kind::Readable: {
            pollfd fd {wake.fd(), POLLIN, 0};
            // An interrupted poll only ends the sleep early. A device that
            // hung up or failed stays "ready" without input: sleep out the
            // time instead of waking the caller again and again.
            if (::poll(&fd, 1, static_cast<int>(ms)) == 1 && !(fd.revents & POLLIN))
                std::this_thread::sleep_until(start + std::chrono::milliseconds(ms));
            break;
        }
        case WakeOn::Kind::Signal:
            if (wake.signal())
                wake.signal()->WaitSince(wake.mark(), std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            break;
        case WakeOn::Kind::Events:
            if (CanRunEventLoop())
                SleepInEventLoop(ms);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            break;
        }
    }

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

quint64 WakeSignal::Mark() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

void WakeSignal::Raise()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++count_;
    }
    raised_.notify_all();
}

bool WakeSignal::WaitSince(quint64 mark, std::chrono::steady_clock::time_point until) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return raised_.wait_until(lock, until, [&] { return count_ != mark; });
}

WakeOn WakeOn::Readable(int fd)
{
    WakeOn wake;
    wake.kind_ = Kind::Readable;
    wake.fd_ = fd;
    return wake;
}

WakeOn WakeOn::Signal(WakeSignal& signal)
{
    WakeOn wake;
    wake.kind_ = Kind::Signal;
    wake.signal_ = &signal;
    wake.mark_ = signal.Mark();
    return wake;
}

WakeOn WakeOn::Events()
{
    WakeOn wake;
    wake.kind_ = Kind::Events;
    return wake;
}

void WakeOn::Rearm()
{
    if (signal_)
        mark_ = signal_->Mark();
}

void Clock::SleepUntil(qint64, const WakeOn& wake)
{
    Idle(1);
    if (wake.servesEvents() && CanRunEventLoop())
        QCoreApplication::processEvents();
}

Clock& CurrentClock()
{
    return installed ? *installed : Real();
}

bool RealClockInUse()
{
    return installed == nullptr;
}

void SetClock(Clock* clock)
{
    installed = clock;
}

void SleepUntil(qint64 deadline, const WakeOn& wake)
{
    // What is owed by a time is done by then, whatever the sleep waits for.
    DueInWaits::DoWhatIsDue();
    CurrentClock().SleepUntil(std::min(deadline, DueInWaits::NextDue()), wake);
    DueInWaits::DoWhatIsDue();
}

bool WaitUntil(qint64 deadline, const std::function<bool()>& ready, WakeOn wake)
{
    for (;;) {
        // The mark comes before the look: a raise between the look and the
        // sleep ends the sleep at once.
        wake.Rearm();
        if (ready())
            return true;
        Clock& clock = CurrentClock();
        if (clock.NowMilliseconds() >= deadline)
            return false;
        SleepUntil(deadline, wake);
    }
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
