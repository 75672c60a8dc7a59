// The two run timers: the status tick keeps the elapsed time and the
// progress bar current while a test runs; the pause tick blinks the Pause
// button and its warning while a test is paused.
#include "vantor/mainwindow/RunControl.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WindowTimer.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/CheckTestState.h"
#include "vantor/mainwindow/RunControlParts.h"
#include "vantor/model/CTime.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/model/RunOutcome.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

using namespace runpanel;

namespace {

// The pause tick's blink phase, kept for the life of the program's window
// and not reset between pauses.
bool blinkPhase = false;

CRunTime& RunTime() { return Required(TestRunTime); }
CTime& Timing() { return Required(TestTiming); }

// What the tick shows at a reading of the run clock: the progress bar's
// percent (capped at 100; below 0 leaves the bar as it is) and the whole
// seconds elapsed since the run started (below 0 when there is no run time
// to count from).
struct Shown {
    int percent = 0;
    double seconds = -1;
    bool operator==(const Shown&) const = default;
};

Shown ShownAt(double now)
{
    Shown shown;
    SkipOnError([&] {
        double value = 0;
        if (Timing().TestDurationMode() == 4)
            value = FloodPercent() == 100 ? 0 : 100;
        else if (RunMode != 0)
            value = RunTime().CalcTimePercentAt(now);
        else
            value = RunTime().CalcSinglePulsePercentAt(now);
        shown.percent = std::min<int>(numtext::ToInteger(value), 100);
    });
    SkipOnError([&] { shown.seconds = RunTime().SecondsRun(now); });
    return shown;
}

// The figures change at known times (the next whole second, the next
// percent) and the tick is due only then: a run that holds a step for
// minutes wakes the window once a second, not every interval. The bar of a
// test without end flashes at every tick. Anything else that moves the
// figures (a new estimate, a new step) shows within a second.
void TickWhenTheFiguresChange(ui::WindowTimer& timer, const Shown& now)
{
    constexpr qint64 kLongestMs = 1000;
    bool flashing = false;
    SkipOnError([&] { flashing = Timing().TestDurationMode() == 4; });
    if (flashing)
        return;
    const qint64 from = platform::CurrentClock().NowMilliseconds();
    const auto same = [&](qint64 ms) { return ShownAt(static_cast<double>(ms) / 1000.0) == now; };
    if (same(from + kLongestMs)) {
        timer.TickAt(from + kLongestMs);
        return;
    }
    // The figures only grow with the time: the first millisecond they differ.
    qint64 unchanged = from;
    qint64 changed = from + kLongestMs;
    while (changed - unchanged > 1) {
        const qint64 middle = unchanged + (changed - unchanged) / 2;
        (same(middle) ? unchanged : changed) = middle;
    }
    timer.TickAt(changed);
}

} // namespace

void tmrStatusBar_Timer()
{
    SkipOnError([] { ui::DoEvents(); });
    // The tick may come inside a window the operator opened in a pause:
    // only the run waits in its pause. The display holds while the run
    // does.
    if (CurrentRunPhase() == RunPhase::Paused)
        return;
    qint16 state = 1;
    SkipOnError([&] { state = ReadTestState(); });
    ui::WindowTimer* timer = Timer(QStringLiteral("tmrStatusBar"));
    if (state == 3) {
        SetTimerEnabled(QStringLiteral("tmrStatusBar"), false);
        return;
    }
    if (state == 0)
        return;
    // The focus moves only when it is elsewhere: setting it again costs a
    // focus change on every tick.
    if (QWidget* stop = Control(QStringLiteral("cmdStopButton")); stop && stop->window()->focusWidget() != stop)
        stop->setFocus();
    if (RunMarkedStopped())
        return;
    const Shown shown = ShownAt(TimerSeconds());
    if (shown.seconds >= 0)
        SkipOnError([&] { SetCaption(QStringLiteral("TimeGone"), CTime::SecondsToTime(shown.seconds)); });
    if (shown.percent >= 0)
        SetFloodPercent(shown.percent);
    if (timer && timer->Ticking())
        TickWhenTheFiguresChange(*timer, shown);
}

void tmrPauseButton_Timer()
{
    if (IsVisible(QStringLiteral("cmdPauseButton"))) {
        if (blinkPhase) {
            SetPicture(QStringLiteral("cmdPauseButton"), kPauseLit);
            SetCaption(QStringLiteral("lblWarning"), QStringLiteral("Hazardous Voltage may still be applied to your EUT") +
                                                         QLatin1Char('\r') + QStringLiteral("Proceed with caution"));
            blinkPhase = false;
        } else {
            SetPicture(QStringLiteral("cmdPauseButton"), kPauseIdle);
            SetCaption(QStringLiteral("lblWarning"), QStringLiteral(" "));
            blinkPhase = true;
        }
    }
    if (QWidget* warning = Control(QStringLiteral("lblWarning")))
        warning->raise();
}
