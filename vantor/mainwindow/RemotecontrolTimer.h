#pragma once

#include <QObject>
#include <QTimer>
#include <QtGlobal>

// A window timer on the program's clock, as the classic timer control
// behaves: its interval and its enabled state are set apart, a timer with
// interval 0 never ticks, and it ticks each time the clock has moved on by
// the interval since it was enabled or last ticked. A real timer wakes it;
// the tick itself waits for the program's clock, so a test clock that runs
// slower or faster than real time decides when it comes.
class RemotecontrolTimer : public QObject {
    Q_OBJECT

public:
    explicit RemotecontrolTimer(QObject* parent = nullptr);

    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

signals:
    void Timer();

private:
    void Restart();
    void Check();

    QTimer wake_;
    qint64 due_ = 0;
    int interval_ = 0;
    bool enabled_ = false;
};
