/*
 * Supplies the run control that engines share: starting, pausing and resuming, with empty defaults
 * for the other steps. Run resets the outcome and starts the clock, Pause records when the run
 * stopped, and ResumeTest uses that moment to shift the clock. The methods share the global
 * TestRunTime record and the run phase. Window work goes through hooks, and two of them have
 * fallbacks here for when no window has set them.
 */
#include "vantor/model/CEngine.h"

#include "common/NumberText.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/model/TemporaryResultsLog.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"

#include <QFile>

namespace {

// Picture numbers for the window's controls. Each control has a running and a paused one, which
// Pause and ResumeTest swap, so they must change in pairs.
constexpr int kGoPaused = 1110;
constexpr int kGoRunning = 1111;
constexpr int kPauseRunning = 1116;
constexpr int kPausePaused = 1117;
constexpr int kStatusRunning = 4;
constexpr int kStatusPaused = 5;

qint32 WholeSecondsNow() { return numtext::ToLong(TimerSeconds()); }

CRunTime& RunTime()
{
    // Created on first use, so the methods here need no null check whichever is called first.
    if (!TestRunTime)
        TestRunTime = std::make_shared<CRunTime>();
    return *TestRunTime;
}

// Pulse1.KillTemporaryFile; without the window the results log is deleted
// here.
void KillTemporaryFile()
{
    if (EngineWindowHooks().KillTemporaryFile) {
        EngineWindowHooks().KillTemporaryFile();
        return;
    }
    KillTemporaryResultsLog();
}

// Pulse1.StartTest; without the window the run's clock and state start
// here, so an engine runs before the window exists.
void StartTest()
{
    if (EngineWindowHooks().StartTest) {
        EngineWindowHooks().StartTest();
        return;
    }
    RunTime().StartClock(WholeSecondsNow());
    MarkRunUnderWay();
}

} // namespace

QVariant CEngine::Run()
{
    BeginRunOutcome();
    TestFailed = false;
    RunTime().BeginRunCount();
    // A run already under way keeps its results log and its clock; only the outcome, TestFailed
    // and the run count are begun anew.
    if (CurrentRunPhase() != RunPhase::UnderWay) {
        KillTemporaryFile();
        StartTest();
    }
    return {};
}

QVariant CEngine::InterpretVariationstoCommands(QString, QString) { return {}; }
// This default leaves lPulseCount and bTimeTaken as the caller set them.
QVariant CEngine::ExecuteSingleStep(qint32, qint32&, bool&, qint16) { return {}; }
QVariant CEngine::StopTest() { return {}; }
QVariant CEngine::LogTheResultsHeader(qint16) { return {}; }
QVariant CEngine::InitializeSequence() { return {}; }
QVariant CEngine::Validate() { return {}; }

QVariant CEngine::Pause()
{
    if (!RunGoingOn())
        return {};
    // Taken before the window is updated, so the time spent on that counts as pause and not as run
    // time.
    RunTime().SetPauseTime(WholeSecondsNow());
    enginewindow::SetInterval(QStringLiteral("tmrPauseButton"), 700);
    enginewindow::SetEnabled(QStringLiteral("tmrPauseButton"), true);
    enginewindow::EnableStatusTimer(false);
    enginewindow::SetPicture(QStringLiteral("cmdGOButton"), kGoPaused);
    if (enginewindow::IsVisible(QStringLiteral("cmdPauseButton")))
        enginewindow::SetPicture(QStringLiteral("cmdPauseButton"), kPausePaused);
    enginewindow::SetPicture(QStringLiteral("picStatus"), kStatusPaused);
    enginewindow::SetEnabled(QStringLiteral("cmdGOButton"), true);
    enginewindow::SetEnabled(QStringLiteral("P1Comment"), true);
    MarkRunPaused();
    // In this mode the step button is enabled while paused and disabled again by ResumeTest.
    if (RunMode == 2)
        enginewindow::SetEnabled(QStringLiteral("cmdStepPulse"), true);
    return {};
}

QVariant CEngine::ResumeTest()
{
    CRunTime& r = RunTime();
    // Moves the start forward by the length of the pause. Started at 1000, paused at 1060 and
    // resumed at 1100, the start becomes 1100 - 1060 + 1000 = 1040, so 60 seconds have elapsed, as
    // when the pause began. A Pause must come first: with a pause time of 0 the whole timer value
    // would be added.
    r.SetStartTime(numtext::ToLong(TimerSeconds() - r.PauseTime() + r.StartTime()));
    r.SetNewPulseStartTime(TimerSeconds() - r.PauseTime() + r.NewPulseStartTime());
    r.SetStartSetupTime(TimerSeconds() - r.PauseTime() + r.StartSetupTime());
    // Cleared only now, because the three shifts above all read it.
    r.SetPauseTime(0);
    enginewindow::SetEnabled(QStringLiteral("tmrPauseButton"), false);
    enginewindow::EnableStatusTimer(true);
    enginewindow::SetPicture(QStringLiteral("cmdGOButton"), kGoRunning);
    if (enginewindow::IsVisible(QStringLiteral("cmdPauseButton")))
        enginewindow::SetPicture(QStringLiteral("cmdPauseButton"), kPauseRunning);
    enginewindow::SetPicture(QStringLiteral("picStatus"), kStatusRunning);
    enginewindow::SetEnabled(QStringLiteral("cmdGOButton"), false);
    enginewindow::SetEnabled(QStringLiteral("P1Comment"), false);
    // Set before the wait, so events served during it already find the run under way.
    MarkRunUnderWay();
    WaitMilliseconds(100);
    if (RunMode == 2)
        enginewindow::SetEnabled(QStringLiteral("cmdStepPulse"), false);
    enginewindow::SetCaption(QStringLiteral("lblWarning"), QStringLiteral(" "));
    return {};
}
