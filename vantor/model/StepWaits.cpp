#include "vantor/model/StepWaits.h"

#include "common/NumberText.h"
#include "platform/clock/Clock.h"
#include "platform/ui/CloseAsCancel.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/CheckTestState.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/model/CTime.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/frmProgress.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <cmath>

namespace {

double WholeSeconds(double seconds) { return numtext::RoundHalfEven(seconds); }

// The clock reading (ms) at which the whole-second count of the time since
// `origin` (seconds) can next change: just past the next half second. At a
// tie the count moves a moment later, so the wait looks again at once.
qint64 NextWholeSecondChange(double origin)
{
    const qint64 now = platform::CurrentClock().NowMilliseconds();
    const double since = static_cast<double>(now) / 1000.0 - origin;
    const double fraction = since - std::floor(since);
    if (fraction == 0.5)
        return now + 1;
    const double boundary = std::floor(since - 0.5) + 1.5;
    // Just short of a half second, the sum rounds down to the reading
    // itself: the wait would end where it began, again and again.
    return qMax(now + 1, static_cast<qint64>(std::floor((origin + boundary) * 1000)) + 1);
}

// Serves the window events that arrive until the whole-second count may
// have moved on; sleeps otherwise.
void ServeEventsUntilTheNextSecond(double origin)
{
    platform::SleepUntil(NextWholeSecondChange(origin), platform::WakeOn::Events());
}

// The progress window of the waits: made at the first wait and shown again
// by every later one, each loading it anew (which clears an earlier Cancel).
// Making, laying out and polishing a window costs more than the whole wait
// of a short delay otherwise.
frmProgress& LoadProgressWindow()
{
    static QPointer<frmProgress> window;
    if (!window)
        window = new frmProgress();
    window->Load();
    return *window;
}

} // namespace

void WaitWholeSecondsWithProgress(const QString& caption, qint32 total)
{
    enginewindow::EnableStatusTimer(false);
    // The status timer runs again whichever way the wait ends.
    struct TimerBackOn {
        ~TimerBackOn() { enginewindow::EnableStatusTimer(true); }
    } timerBackOn;

    frmProgress& progress = LoadProgressWindow();
    CentreForm(&progress);
    progress.pgbWarmup->setRange(0, total);
    progress.lblWarmup->setText(caption);
    progress.show();
    progress.repaint();

    double now = WholeSeconds(TimerSeconds());
    const double start = now;
    progress.lblTotalTime->setText(QStringLiteral("Total Time : ") + CTime::SecondsToTime(total));
    while (now <= start + total) {
        now = WholeSeconds(TimerSeconds());
        const double elapsed = now - start;
        if (elapsed > total)
            break;
        progress.pgbWarmup->setValue(static_cast<int>(elapsed));
        progress.lblElapsedTime->setText(QStringLiteral("Elapsed Time : ") + CTime::SecondsToTime(elapsed));
        ServeEventsUntilTheNextSecond(0);
        // A run stopped from outside (the window closing, a lost link) has
        // nothing left to wait for, as one finished by Stop.
        const qint16 state = CheckTestState();
        if (state == 0 || state == 3)
            break;
        if (progress.bCancel)
            break;
    }
    ui::CloseByProgram(&progress);
}

void WaitStepDelay()
{
    if (!TestTiming || TestTiming->StepDelay() <= 0) {
        enginewindow::EnableStatusTimer(true);
        return;
    }
    WaitWholeSecondsWithProgress(QStringLiteral("Delay Between Steps in Progress"), StepDelaySeconds());
}

void WaitSetupTime()
{
    const double origin = TestRunTime ? TestRunTime->StartSetupTime() : 0;
    double elapsed = WholeSeconds(TimerSeconds() - origin);
    const double target = WholeSeconds(GetStepDuration().value_or(0));
    while (elapsed < target) {
        elapsed = WholeSeconds(TimerSeconds() - origin);
        const qint16 state = CheckTestState();
        if (state == 0 || state == 3)
            break;
        if (elapsed < target)
            ServeEventsUntilTheNextSecond(origin);
    }
}
