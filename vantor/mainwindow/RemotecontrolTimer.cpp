/*
 * Ticks by the program's clock, using a single-shot real timer only to wake up and compare that
 * clock with the due time.
 */
#include "vantor/mainwindow/RemotecontrolTimer.h"

#include "platform/clock/Clock.h"

#include <algorithm>

RemotecontrolTimer::RemotecontrolTimer(QObject* parent) : QObject(parent)
{
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    connect(&wake_, &QTimer::timeout, this, &RemotecontrolTimer::Check);
}

void RemotecontrolTimer::SetInterval(int milliseconds)
{
    interval_ = std::max(0, milliseconds);
    Restart();
}

void RemotecontrolTimer::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    Restart();
}

void RemotecontrolTimer::Restart()
{
    wake_.stop();
    if (!enabled_ || interval_ == 0)
        return;
    due_ = platform::CurrentClock().NowMilliseconds() + interval_;
    wake_.start(interval_);
}

void RemotecontrolTimer::Check()
{
    if (!enabled_ || interval_ == 0)
        return;
    const qint64 now = platform::CurrentClock().NowMilliseconds();
    if (now < due_) {
        // Sleeps at most a second before asking the clock again: with 5000 ms left it wakes after
        // 1000.
        wake_.start(static_cast<int>(std::min<qint64>(due_ - now, 1000)));
        return;
    }
    // Rearmed before the signal, so a slot that disables the timer has the last word.
    due_ = now + interval_;
    wake_.start(interval_);
    emit Timer();
}
