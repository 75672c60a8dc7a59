#include "platform/ui/WindowTimer.h"

#include "platform/clock/Clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QThread>

namespace ui {
namespace {

// The timers that count, for the look the event dispatcher takes each time
// it starts serving events.
QSet<WindowTimer*>& Counting()
{
    static QSet<WindowTimer*> timers;
    return timers;
}

qint64 Now() { return platform::CurrentClock().NowMilliseconds(); }

} // namespace

WindowTimer::WindowTimer(QObject* parent, int interval, bool enabled)
    : QObject(parent), interval_(qMax(0, interval)), enabled_(enabled)
{
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    connect(&wake_, &QTimer::timeout, this, [this] {
        if (!Ticking())
            return;
        if (Now() >= due_)
            Fire();
        else
            WakeAtDue();
    });
    Arm();
}

WindowTimer::~WindowTimer() { Disarm(); }

void WindowTimer::SetInterval(int milliseconds)
{
    interval_ = qMax(0, milliseconds);
    Arm();
}

void WindowTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Arm();
}

void WindowTimer::Arm()
{
    if (!Ticking()) {
        Disarm();
        return;
    }
    due_ = Now() + interval_;
    longest_ = interval_;
    // A clock that counts time itself moves while events are served; the
    // dispatcher's wake-up is where such a clock's time is looked at.
    static const bool hooked = [] {
        QCoreApplication* app = QCoreApplication::instance();
        QAbstractEventDispatcher* dispatcher = app ? QAbstractEventDispatcher::instance(app->thread()) : nullptr;
        if (!dispatcher)
            return false;
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &WindowTimer::CheckAllDue);
        return true;
    }();
    Q_UNUSED(hooked);
    Counting().insert(this);
    WakeAtDue();
}

void WindowTimer::TickAt(qint64 due)
{
    if (!Ticking())
        return;
    const qint64 now = Now();
    due_ = qMax(due, now + 1);
    longest_ = qMax<qint64>(interval_, due_ - now);
    WakeAtDue();
}

void WindowTimer::Disarm()
{
    Counting().remove(this);
    wake_.stop();
}

// On the real clock this wakes the event loop at the due time; on another
// clock it only bounds how long a quiet event loop sleeps before looking.
void WindowTimer::WakeAtDue()
{
    const qint64 left = due_ - Now();
    wake_.start(static_cast<int>(qBound(qint64(1), left, qMax<qint64>(1, longest_))));
}

void WindowTimer::CheckAllDue()
{
    const qint64 now = Now();
    const auto timers = Counting();
    for (WindowTimer* timer : timers) {
        if (timer->posted_ || timer->running_ || now < timer->due_)
            continue;
        timer->posted_ = true;
        QMetaObject::invokeMethod(timer, [timer] {
            timer->posted_ = false;
            if (timer->Ticking() && Now() >= timer->due_)
                timer->Fire();
        }, Qt::QueuedConnection);
    }
}

void WindowTimer::Fire()
{
    // A tick that falls while the handler still runs (it serves events
    // itself, as a wait inside it does) is skipped; the timer then sleeps
    // instead of waking the event loop for nothing, and counts its next
    // interval from the handler's return.
    if (running_)
        return;
    due_ = Now() + interval_;
    longest_ = interval_;
    WakeAtDue();
    running_ = true;
    QPointer<WindowTimer> alive(this);
    emit Timer();
    if (!alive)
        return;
    running_ = false;
    if (Ticking() && !wake_.isActive()) {
        due_ = Now() + interval_;
        longest_ = interval_;
        WakeAtDue();
    }
}

} // namespace ui
