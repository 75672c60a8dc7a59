// The two run timers: the status tick keeps the elapsed time and the
// progress bar current while a test runs; the pause tick blinks the Pause
// button and its warning while a test is paused.
#include "vantor/mainwindow/RunControl.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/ui/Dialogs.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/CheckTestState.h"
#include "vantor/mainwindow/RunControlParts.h"
#include "vantor/model/CTime.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"

#include <QWidget>

#include <algorithm>

using namespace runpanel;

namespace {

// The pause tick's blink phase, kept for the life of the program's window
// and not reset between pauses.
bool blinkPhase = false;

CRunTime& RunTime() { return Required(TestRunTime); }
CTime& Timing() { return Required(TestTiming); }

qint16 ProgressPercent()
{
    qint16 percent = 0;
    SkipOnError([&] {
        double value = 0;
        if (Timing().TestDurationMode() == 4)
            value = FloodPercent() == 100 ? 0 : 100;
        else if (RunMode != 0)
            value = RunTime().CalcTimePercent();
        else
            value = RunTime().CalcSinglePulsePercent();
        percent = numtext::ToInteger(value);
    });
    return percent;
}

} // namespace

void tmrStatusBar_Timer()
{
    SkipOnError([] { ui::DoEvents(); });
    qint16 state = 1;
    SkipOnError([&] { state = CheckTestState(); });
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
    if (RunState == 0)
        return;
    qint16 percent = ProgressPercent();
    SkipOnError([] {
        // The start time is rounded to whole seconds and may lie up to half a
        // second ahead of the clock when the run starts.
        const double elapsed = std::max(0.0, TimerSeconds() - RunTime().StartTime());
        SetCaption(QStringLiteral("TimeGone"), CTime::SecondsToTime(elapsed));
    });
    if (percent > 100)
        percent = 100;
    if (percent >= 0)
        SetFloodPercent(percent);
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
