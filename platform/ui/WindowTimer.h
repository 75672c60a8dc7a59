#pragma once

#include <QObject>
#include <QTimer>
#include <QtGlobal>

namespace ui {

// A window timer with the classic control's rules: its interval and whether
// it is enabled are two separate settings, and it ticks every Interval
// milliseconds only while it is enabled and the interval is above 0 (an
// enabled timer with interval 0 never ticks). Time is read from the
// program's clock (platform/clock), so a test's virtual clock drives it.
//
// A tick is a window event: it is raised while window events are served,
// nested inside whatever serves them at the time (a run loop, a wait), and
// never from inside a setter. A tick that comes due while the previous tick
// of the same timer is still running is dropped: a handler that waits while
// serving events (a pause) must not pile up ticks of its own timer. Ticks
// that were missed while nothing served events come as one.
class WindowTimer : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)

public:
    explicit WindowTimer(QObject* parent = nullptr, int interval = 0, bool enabled = true);
    ~WindowTimer() override;

    int Interval() const { return interval_; }
    // Setting the interval of an enabled timer starts its count anew; a
    // negative interval counts as 0.
    void SetInterval(int milliseconds);
    bool Enabled() const { return enabled_; }
    // Enabling starts the count; enabling an enabled timer changes nothing.
    void SetEnabled(bool enabled);

    // Enabled with an interval above 0.
    bool Ticking() const { return enabled_ && interval_ > 0; }

    // Moves the next tick of a ticking timer to `due` on the program's clock
    // (an earlier time, and a time before the next millisecond, count as the
    // next millisecond): a handler that knows when it next has something to
    // do lets the timer sleep until then instead of waking the window every
    // interval. The ticks after it come every interval again. Setting the
    // interval or enabling the timer counts a whole interval anew.
    void TickAt(qint64 due);
    // When the next tick of a ticking timer falls, on the program's clock.
    qint64 NextTick() const { return due_; }

signals:
    void Timer();

private:
    void Arm();
    void Disarm();
    void WakeAtDue();
    void Fire();
    static void CheckAllDue();

    int interval_ = 0;
    bool enabled_ = true;
    qint64 due_ = 0;
    // The longest a wake-up waits before looking at the clock: the interval,
    // or the wait to a later tick that TickAt asked for.
    qint64 longest_ = 0;
    bool posted_ = false;
    bool running_ = false;
    QTimer wake_;
};

} // namespace ui
