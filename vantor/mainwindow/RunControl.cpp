// The run buttons and the run states: GO, single step, step by step, Pause
// and Stop, the Stop key, and the window's part of starting and pausing a
// run. A run lives inside the GO press (or the first step-by-step press):
// the engine's Run returns only when the test has ended, and every other
// press, tick and automation call is served nested inside it.
#include "vantor/mainwindow/RunControl.h"
#include "vantor/mainwindow/WindowViews.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/clock/Clock.h"
#include "platform/serial/ServedWaits.h"
#include "vantor/model/WorkTurn.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DueWhateverServes.h"
#include "platform/ui/NoOneToAnswer.h"
#include "vantor/links/OwedLines.h"
#include "platform/ui/VbColour.h"
#include "platform/ui/WindowTimer.h"
#include "vantor/model/CEngine.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/model/RunRefusal.h"
#include "vantor/model/TestHeldByAWindow.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/InstrumentLinks.h"
#include "vantor/links/LinkHooks.h"
#include "vantor/links/RunStoppedError.h"
#include "vantor/engines/CreateEngineForPulse.h"
#include "vantor/engines/EngineDrivers.h"
#include "vantor/editor/EditorValidation.h"
#include "vantor/editor/ValueLimits.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/RunControlParts.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/preview/DrawPulseGraph.h"
#include "vantor/reports/Pulse1ReportView.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/Texts.h"
#include "vantor/mainwindow/UserAccess.h"
#include "vantor/sequencebar/SequenceBar.h"

#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QWidget>

#include <exception>
#include <optional>
#include <utility>

using namespace runpanel;

namespace {

constexpr int kPassGreen = 0x8000;
constexpr int kEscapeKey = 27;
constexpr int kControlKey = 17;

const QString kTitle = QStringLiteral("Test Editor");

// The links refuse a stopped run's lines by the stop recorded here.
const bool linkHookSet = [] {
    LinkHooks().RunStopReason = [] { return RunStopReason(); };
    return true;
}();

CRunTime& RunTime()
{
    if (!TestRunTime)
        TestRunTime = std::make_shared<CRunTime>();
    return *TestRunTime;
}

qint32 RoundedSeconds(double seconds) { return numtext::ToLong(seconds); }

// Whether the press under way has begun a run of its own, whose record
// its caller is answered from.
bool pressBeganRun = false;

// Who the close of the program that comes next is made for: the close
// request's own origin, carried from the Quit or the signal to the window's
// close event, which stops the run with it.
std::optional<RunStopOrigin> closeOrigin;

// Whether the report holds the entry of the run begun last.
bool runEntryRecorded = false;

// How often a stop or a close took the boxes of a run down.
int runBoxesTakenDown = 0;

// While a stop's lines go out (their sends serve the window's events): a
// stop or a close served there is that stop, and the snapshot clients are
// answered from says so.
int stopLinesGoingOut = 0;

struct StopLinesOut {
    StopLinesOut()
    {
        ++stopLinesGoingOut;
        TellStopLinesGoOut();
    }
    ~StopLinesOut() { --stopLinesGoingOut; }
    StopLinesOut(const StopLinesOut&) = delete;
    StopLinesOut& operator=(const StopLinesOut&) = delete;
};

// The start pays what the last run's stop lines owed before its run is
// under way, in waits that serve events: a stop pressed there is kept, by
// who pressed it, and stops the run as soon as it is under way.
// A close met there stops the run as a close does, whoever stopped first.
// What a stop met while the start pays came for: a stop of the run, or the
// program's close.
enum class KeptFor { Stop, Close };
struct KeptStop {
    RunStopOrigin origin;
    KeptFor keptFor;
};
bool payingAtStart = false;
std::optional<KeptStop> stopKeptForStart;

// Stops the run under way as the program's close does, for `origin`.
void StopRunForCloseAs(RunStopOrigin origin);

// Keeps a stop (or a close) served while the start pays: the first origin
// stays the run's, a close met at any point makes it a close's stop.
void KeepStopForStart(RunStopOrigin origin, KeptFor keptFor)
{
    if (!stopKeptForStart)
        stopKeptForStart = KeptStop{origin, keptFor};
    else if (keptFor == KeptFor::Close)
        stopKeptForStart->keptFor = KeptFor::Close;
}

constexpr int kFailRed = 0xFF;

// An end that aborts the run, with the result text of its pulse; a run
// that has its end keeps it.
void RecordAborted(RunEnding end, const QString& reason)
{
    if (EndRun(end, reason))
        PulseResultText = QStringLiteral("ABORTED : ") + reason;
}

// A link lost in a run ends it before its driver's box shows: while the
// box waits, the run reads as under way and no longer as passing.
const bool lostLinkHookSet = [] {
    LinkHooks().OnLinkLostInRun = [](const QString& instrument) {
        if (RunStopped())
            return;
        const QString reason = enginedrivers::EndOfLinkLost(instrument);
        if (!reason.isEmpty())
            RecordAborted(RunEnding::InstrumentFault, reason);
    };
    return true;
}();

// A test whose end was handled already (stopped inside the run) stays as
// it ended.
void MarkRunStoppedUnlessFinished()
{
    if (CurrentRunPhase() != RunPhase::Ended)
        MarkRunStopped();
}

// An error raised while a test runs (engine or driver) must not leave the
// bench running: the engine is stopped, the test is recorded as aborted
// with the error as its comment, and the operator is told once. The end of
// the test then follows as after any stop.
template <typename Run>
void RunGuarded(Run&& run)
{
    const RunPress press;
    QString reason;
    bool refused = false;
    try {
        run();
        return;
    } catch (const RunStoppedError& error) {
        // A stop sent its lines and records the run's end itself. An
        // instrument's error that closed the run's gate is handled as any
        // error: recorded (unless it was), the stop lines sent, the operator told.
        if (CurrentRunOutcome().stoppedBy)
            return;
        // An end the run recorded of itself before its gate closed (the
        // source's stop request, an instrument's error) was told as its
        // handler tells it: the stop lines go out, and no second box.
        if (RunStopped()) {
            if (ActiveEngine)
                SkipOnError([] { ActiveEngine->StopTest(); });
            MarkRunStoppedUnlessFinished();
            return;
        }
        reason = error.Description();
    } catch (const RunRefusal& error) {
        reason = error.Description();
        refused = true;
    } catch (const VbError& error) {
        reason = error.Description().isEmpty() ? VbErrorText(error.Number()) : error.Description();
    } catch (const std::exception& error) {
        reason = QString::fromLocal8Bit(error.what());
    }
    // A refusal made before the engine began the run comes before anything
    // was sent: nothing to stop. One made later (a link found closed
    // between steps) follows commands the instruments have had.
    const bool begun = TestRunTime && TestRunTime->RunBegun();
    // A run stopped before the error keeps its stop.
    RecordAborted(refused && !begun ? RunEnding::Refused : RunEnding::InstrumentFault, reason);
    if (ActiveEngine && (!refused || begun))
        SkipOnError([] { ActiveEngine->StopTest(); });
    MarkRunStoppedUnlessFinished();
    // A client's call answers with the reason; a box would wait for no one.
    if (!ClientRunUnderWay())
        ui::MsgBox(QStringLiteral("The test was aborted:") + QLatin1Char('\r') + reason,
                   ui::vbOKOnly + ui::vbCritical, kTitle);
}

// A link the run needs that closed while it ran (the operator closed it, or
// the driver closed it on a failure) left its instrument without the test's
// commands: the test is not recorded as passed. A link closed before the run
// had the engine refuse it.
void RecordClosedLink()
{
    if (CurrentRunPhase() == RunPhase::Ended || !ActiveEngine)
        return;
    const QString closed = enginedrivers::ClosedLinkOfRun(*ActiveEngine);
    if (closed.isEmpty())
        return;
    RecordAborted(RunEnding::InstrumentFault,
                  QStringLiteral("The %1 link was closed: the %1 did not receive the test's commands.").arg(closed));
}

QString StoppedBy(RunStopOrigin origin)
{
    switch (origin) {
    case RunStopOrigin::Operator:
        return QStringLiteral("by the operator");
    case RunStopOrigin::Client:
        return QStringLiteral("by the automation client");
    case RunStopOrigin::Close:
        return QStringLiteral("by the close of the program");
    case RunStopOrigin::Quit:
        return QStringLiteral("by the automation client's Quit");
    case RunStopOrigin::Signal:
        return QStringLiteral("by the system's signal to end the program");
    }
    return QString();
}

// The end that the run under way has recorded of itself (the source's stop
// request, an instrument's error that ends the run, the EUT's failure that
// ends it) stops it as a stop does: nothing more of it goes out but the stop
// lines and the error handling's own lines. Empty while no such end stands.
// A start that holds the run before it begins finds the last run's end,
// which is not its own; and the EUT's failure that an instrument reports
// while the run goes on (its init not executed) marks the run, it does not
// end it.
QString RecordedEndOfRun()
{
    if (!RunInItsPress() || !RunStopped())
        return QString();
    const RunOutcome& outcome = CurrentRunOutcome();
    if (outcome.end == RunEnding::EutFailed && (RunGoingOn() || CurrentRunPhase() == RunPhase::Ended))
        return QString();
    if (!outcome.reason.isEmpty())
        return outcome.reason;
    return outcome.end == RunEnding::EutFailed ? QStringLiteral("The EUT failed the test.")
                                               : QStringLiteral("The test ended: %1.").arg(outcome.status);
}

// A run stopped before its last step ran is not a pass: it is recorded
// ABORTED with how far it came and who stopped it, unless its end says
// more already (the EUT failed, an error aborted it). A continuous test has
// no last step: the operator's or the client's Stop after a whole step is
// its normal end; the program's close still aborts it.
void RecordStop(RunStopOrigin origin)
{
    if (CurrentRunOutcome().end != RunEnding::None)
        return;
    const qint32 done = TestRunTime ? TestRunTime->StepsDone() : 0;
    const qint32 planned = TestRunTime ? TestRunTime->StepsPlanned() : 0;
    const bool continuous = TestTiming && TestTiming->TestDurationMode() == 4;
    const bool byHand = origin == RunStopOrigin::Operator || origin == RunStopOrigin::Client;
    if (continuous && byHand && done >= 1) {
        EndRun(RunEnding::ContinuousStopped, QStringLiteral("Continuous test stopped after %1 %2")
                                                 .arg(done)
                                                 .arg(done == 1 ? QStringLiteral("step") : QStringLiteral("steps")));
        return;
    }
    // Every step ran (a step-by-step run waiting after its last one).
    if (!continuous && planned > 0 && done >= planned)
        return;
    const QString of = planned > 0 && !continuous ? QStringLiteral(" of %1").arg(planned) : QString();
    RecordAborted(RunEnding::Stopped, QStringLiteral("Stopped after step %1%2 %3.").arg(done).arg(of, StoppedBy(origin)));
}

const QString kStopNotice = QStringLiteral("Test stopped by User");

// The operator is told of the stop (by the notice opened beside its stop
// lines, when they outlasted the time a stop is answered within) and,
// unless the EUT has failed already, asked whether it failed.
void AskAboutTheStop(std::optional<ui::MsgBoxBeside>& notice, int takenDownBefore)
{
    if (notice)
        notice->Answer();
    else
        ui::MsgBox(kStopNotice, ui::vbOKOnly + ui::vbInformation, kTitle);
    // A stop or a close that took the notice down ends the questions.
    if (CurrentRunOutcome().end == RunEnding::EutFailed || runBoxesTakenDown != takenDownBefore)
        return;
    if (ui::MsgBox(QStringLiteral("Has the EUT Failed?"), ui::vbYesNo + ui::vbQuestion, kTitle) == ui::vbYes && Pulse1)
        Pulse1->FailTest();
}

// A link the run needs that a failure closed (a run's error gave it up) is
// opened and its instrument asked as the run's first query would be: the
// run is refused only when the instrument did not answer then, and the
// refusal names what went unanswered, the stop lines still owed among it.
void OpenLinksOfRun()
{
    const std::shared_ptr<CCommunications> holder = Communications;
    if (!holder || !ActiveEngine)
        return;
    QStringList asked;
    for (QString closed = enginedrivers::ClosedLinkOfRun(*ActiveEngine); !closed.isEmpty() && !asked.contains(closed);
         closed = enginedrivers::ClosedLinkOfRun(*ActiveEngine)) {
        asked << closed;
        const std::shared_ptr<QObject> driver =
            closed == QLatin1String("AC switch") ? holder->mAcSwitch() : holder->mACSource();
        const QString silence = owedlines::OpenForWork(driver.get(), holder->LedgerOf(closed), "Run start",
                                                       QStringLiteral("the run started"));
        if (!silence.isEmpty())
            enginedrivers::KeepSilenceOfWork(closed, silence);
    }
}

// What the last run's stop lines could not get confirmed goes out before
// this run's first line, whether the start is refused or not: a link that
// the loss closed is opened again for it, as the idle retry opens it, and
// the start then finds the link as that left it. Whether the instrument is
// back is asked as the run asks its own queries: an instrument back while
// the question waits answers it sent again, as it would the run's first
// query. The stop pressed meanwhile, if any.
std::optional<KeptStop> PayOwedLinesAtStart()
{
    const QScopedValueRollback<bool> paying(payingAtStart, true);
    stopKeptForStart.reset();
    owedlines::PayAll("Run start", owedlines::ClosedLink::OpenAgain, 0, owedlines::BackAsked::AsARunAsks);
    if (!stopKeptForStart)
        OpenLinksOfRun();
    return std::exchange(stopKeptForStart, std::nullopt);
}

// What every run starts from, whatever ended the run before: the first
// step with the values the operator set, no count of an earlier run, and
// no reason of an earlier end. Whether the run goes on: a stop pressed
// while it began has ended it, before anything of it was sent.
bool BeginRun()
{
    pressBeganRun = true;
    KeepTestAsTheRunStarts();
    BeginRunOutcome();
    closeOrigin.reset();
    runEntryRecorded = false;
    enginedrivers::ForgetStopLinesOfLastRun();
    const std::optional<KeptStop> stoppedAtStart = PayOwedLinesAtStart();
    if (TestRunTime)
        TestRunTime->ClearRunCount();
    if (stoppedAtStart) {
        if (stoppedAtStart->keptFor == KeptFor::Stop) {
            MarkRunUnderWay();
            StopPress(stoppedAtStart->origin);
            return false;
        }
        // As a close meets a run under way: its stop lines, no questions, and
        // the run's end handled before the window goes. The close waiting for
        // the run's end is already under way: the run is never marked as
        // going on, which that close would take for a resumed run.
        StopRunForCloseAs(stoppedAtStart->origin);
        FinishTest();
        return false;
    }
    if (!CurrentTest)
        return true;
    CurrentTest->ResetRunValues();
    for (int i = 1; i <= CurrentTest->Count(); ++i)
        SkipOnError([i] { ShowRunValues(i); });
    return true;
}

// Runs the engine's whole test, guarded, and records a closed link. The
// finished state a run before this one left is that run's: an error that
// refuses this run before the engine starts it is this run's end, to be
// handled and recorded like any other.
void RunWholeTest()
{
    if (CurrentRunPhase() == RunPhase::Ended)
        MarkRunStopped();
    RunGuarded([] { ActiveEngine->Run(); });
    RecordClosedLink();
}

// The end of a run started by GO or by the first step-by-step press. Unless
// the end was handled inside the run (Stop), it is handled here, whatever
// view is showing.
void EndOfRun()
{
    if (CurrentRunPhase() == RunPhase::Ended)
        return;
    if (RunGoingOn())
        SetFloodPercent(100);
    FinishTest();
}


// The step time of a single step: the interval parameter's value, as a
// general parameter or as the current value of that varied parameter. A
// test without an interval (power magnetics holds its field for the step's
// duration) has no step time until its engine measures the step.
double SingleStepTime()
{
    const QString id = IntervalVariationId();
    if (CurrentTest->IsGenParam(id))
        return numtext::Val(CurrentTest->GenParamItem(id)->Value());
    if (!CurrentTest->IsMultiParam(id))
        return 0;
    return numtext::ToDouble(CurrentTest->Item(id)->Item(id)->CurrValue());
}

qint16 SingleStepDuration()
{
    const CTime& timing = Required(TestTiming);
    const qint16 mode = timing.StepDurationMode();
    if (mode == 3 || mode == 4)
        return numtext::ToInteger(double(timing.StepDuration()));
    return 1;
}

} // namespace

void ShowRunVerdict()
{
    if (!Pulse1)
        return;
    const RunOutcome& outcome = CurrentRunOutcome();
    const bool passed = outcome.Passed();
    if (QLabel* verdict = Pulse1->lblEUTIndicator) {
        verdict->setText(outcome.Aborted() ? QStringLiteral("ABORTED") : passed ? LoadResString(354) : outcome.status);
        ui::SetForeColor(verdict, passed ? kPassGreen : kFailRed);
        verdict->repaint();
    }
    SetPicture(QStringLiteral("cmdEUTIndicator"), passed ? kPassTick : kFailCross);
}

QString AbortedRunReason()
{
    const RunOutcome& outcome = CurrentRunOutcome();
    if (!pressBeganRun || !outcome.Aborted())
        return QString();
    return QStringLiteral("The test was aborted: ") + outcome.reason;
}

bool RunEndedByAnUnaskedClose()
{
    return ClosingForTheSystem || CurrentRunOutcome().stoppedBy == RunStopOrigin::Quit;
}

bool StopLinesGoingOut()
{
    return stopLinesGoingOut > 0;
}

int RunBoxesTakenDown()
{
    return runBoxesTakenDown;
}

QString RunStopReason()
{
    if (!RunUnderWay())
        return QString();
    if (const std::optional<RunStopOrigin> by = CurrentRunOutcome().stoppedBy)
        return QStringLiteral("The test was stopped %1.").arg(StoppedBy(*by));
    if (const QString ended = RecordedEndOfRun(); !ended.isEmpty())
        return ended;
    // An instrument's refusal ends the run as a stop does, from the answer
    // that tells of it on, also within the driver call that sent the line.
    return enginedrivers::RefusalOfRun();
}

void SayWhoStoppedTheRun()
{
    const RunOutcome& outcome = CurrentRunOutcome();
    QString said;
    if (outcome.stoppedBy) {
        if (*outcome.stoppedBy != RunStopOrigin::Operator)
            said = QStringLiteral("The test was stopped %1.").arg(StoppedBy(*outcome.stoppedBy));
    } else if (outcome.end == RunEnding::InstrumentFault && !outcome.reason.isEmpty()) {
        said = QStringLiteral("The test was stopped by its own error: %1").arg(outcome.reason);
    }
    if (!said.isEmpty())
        UpdateStatusMessage(said);
}

RunClaim HoldRunForStart()
{
    ClaimRunStart();
    // No run is under way: the stop of the one before is not this start's.
    ForgetWhoStoppedTheRun();
    platform::serial::ServedWaits::EndWaitsUnderWay();
    return RunClaim([] { LetRunStartGo(); });
}

QString RunStartRefusal()
{
    if (RunUnderWay())
        return QStringLiteral("The test was not started: a test is running.");
    return QString();
}

namespace {

const QString kNotStarted = QStringLiteral("The test was not started: ");

// How a press comes to a run: it starts one, or it lets the run under way
// go on (GO on a paused run, the step-by-step press on a step-by-step run
// waiting after a step).
enum class Press { Go, Single, StepByStep, Resume, NextStep };

// The operator's window opened in the pause edits the paused run's test:
// the run going on under it would leave the window's OK to write into a run
// that has moved on, so the run waits for the window to close. Whoever asks
// is told so at once; a stop takes the window down instead.
QString PausedRunHeldRefusal()
{
    if (!TestHeldByAWindow::PausedRunHeld())
        return QString();
    return QStringLiteral("A window of the program holds the paused run: it can go on when the window has closed.");
}

// What every press that starts a run, or lets one go on, must pass before
// it touches the run: no other run under way (a start only), the rights,
// the validation and an engine (not for the next step of a run under way),
// and the interlock. A start that passes the guard claims the run in
// `claim` at once, before the checks that follow it serve any event, and
// holds it for as long as the press keeps the claim. Why the press may not
// go ahead, as its caller is told; empty when it may.
QString PressRefusal(Press press, RunClaim& claim)
{
    const bool starts = press != Press::Resume && press != Press::NextStep;
    if (starts) {
        // A refused start leaves the run under way as it is, the reason
        // its end will give included.
        if (const QString refusal = RunStartRefusal(); !refusal.isEmpty())
            return refusal;
        claim = HoldRunForStart();
        pressBeganRun = false;
    }
    if (!CheckRunRights())
        return kNotStarted + QStringLiteral("the user logged on has no right to run tests.");
    if (!starts)
        if (const QString held = PausedRunHeldRefusal(); !held.isEmpty())
            return held;
    if (press != Press::NextStep) {
        if (!ValidateAllInformation())
            return kNotStarted + QStringLiteral("its settings did not pass the validation.");
        if (!ActiveEngine || !CurrentTest)
            return kNotStarted + QStringLiteral("the selected test type has no engine.");
    }
    // GO has the engine check the test too; what it finds does not stop GO.
    if (press == Press::Go || press == Press::Resume)
        SkipOnError([] { ActiveEngine->Validate(); });
    if (InterlockOpen())
        return kNotStarted + QStringLiteral("the interlock is open.");
    return QString();
}

// GO on a paused run resumes it; a step-by-step run that GO resumes goes
// on as a whole run: its step button has no more steps to give.
QString ResumePress()
{
    RunClaim none;
    if (const QString refusal = PressRefusal(Press::Resume, none); !refusal.isEmpty())
        return refusal;
    const bool wasStepByStep = RunMode == 2;
    RunMode = 1;
    cmdPauseButton_MouseDown(1, 1, 0, 0);
    if (wasStepByStep)
        SetEnabled(QStringLiteral("cmdStepPulse"), false);
    return QString();
}

// The step-by-step run waits after a step: shift its clock past the wait,
// as a resume does, and let the engine run the next step.
void NextStepPress()
{
    SetPicture(QStringLiteral("cmdStepPulse"), kStepRunning);
    CRunTime& r = RunTime();
    const double now = TimerSeconds();
    r.SetStartTime(RoundedSeconds(now - r.PauseTime() + r.StartTime()));
    r.SetNewPulseStartTime(now - r.PauseTime() + r.NewPulseStartTime());
    r.SetStartSetupTime(now - r.PauseTime() + r.StartSetupTime());
    r.SetPauseTime(0);
    SetTimerEnabled(QStringLiteral("tmrPauseButton"), false);
    SetTimerEnabled(QStringLiteral("tmrStatusBar"), true);
    SetPicture(QStringLiteral("cmdGOButton"), kGoRunning);
    SetPictureWhenVisible(QStringLiteral("cmdPauseButton"), kPauseIdle);
    SetPicture(QStringLiteral("picStatus"), kStatusRunning);
    SetEnabled(QStringLiteral("cmdGOButton"), false);
    SetCaption(QStringLiteral("lblWarning"), QStringLiteral(" "));
    MarkRunUnderWay();
    SetEnabled(QStringLiteral("cmdStepPulse"), false);
}

} // namespace

bool StepByStepRunWaits()
{
    return RunMode == 2 && CurrentRunPhase() == RunPhase::Paused && RunUnderWay();
}

QString GoPress()
{
    if (CurrentRunPhase() == RunPhase::Paused && RunUnderWay())
        return ResumePress();
    RunClaim claim;
    if (const QString refusal = PressRefusal(Press::Go, claim); !refusal.isEmpty())
        return refusal;
    const RunPress press;
    RunMode = 1;
    if (!BeginRun())
        return QString();
    SetCaption(QStringLiteral("pnlPulsesExecuted"), QStringLiteral("1"));
    RunWholeTest();
    EndOfRun();
    return QString();
}

void cmdGOButton_Click()
{
    GoPress();
}

QString SinglePress()
{
    RunClaim claim;
    if (const QString refusal = PressRefusal(Press::Single, claim); !refusal.isEmpty())
        return refusal;
    const RunPress press;
    RunMode = 0;
    if (!BeginRun())
        return QString();
    // A single step is a run of one step: it starts as every run does, from
    // a passing status and a new results log.
    RunTime().SetStepsPlanned(1);
    TestFailed = false;
    KillTemporaryFile();
    RunTime().SetCurrentRunPulseNumber(0);
    SetPicture(QStringLiteral("cmdSinglePulse"), kSingleRunning);
    StartTest();
    SetCaption(QStringLiteral("pnlPulsesExecuted"), QStringLiteral("1"));
    RunGuarded([] {
        if (const QString closed = enginedrivers::ClosedLinkRefusal(*ActiveEngine); !closed.isEmpty())
            throw RunRefusal(QStringLiteral("The test cannot run: ") + closed);
        // The step runs on instruments set up for its own type, whatever
        // the run before left in them.
        {
            const enginedrivers::CommandChecks checks;
            ActiveEngine->InitializeSequence();
            checks.Finish();
        }
        // A stop during the set-up ends the step before it starts.
        if (!RunGoingOn())
            return;
        const qint32 firstStep = QueryPulseCount();
        RunTime().SetSinglePulseTime(SingleStepTime());
        const qint16 duration = SingleStepDuration();
        qint32 count = 0;
        bool timeTaken = false;
        ActiveEngine->ExecuteSingleStep(firstStep, count, timeTaken, duration);
    });
    RecordClosedLink();
    // A Stop during the step has handled its end already.
    if (CurrentRunPhase() != RunPhase::Ended)
        FinishTest();
    return QString();
}

void cmdSinglePulse_Click()
{
    SinglePress();
}

QString StepPress()
{
    // A step-by-step run waiting after a step is continued, not started.
    if (StepByStepRunWaits()) {
        RunClaim none;
        if (const QString refusal = PressRefusal(Press::NextStep, none); !refusal.isEmpty())
            return refusal;
        NextStepPress();
        return QString();
    }
    RunClaim claim;
    if (const QString refusal = PressRefusal(Press::StepByStep, claim); !refusal.isEmpty())
        return refusal;
    const RunPress press;
    if (!BeginRun())
        return QString();
    SetPicture(QStringLiteral("cmdStepPulse"), kStepRunning);
    SetTimerEnabled(QStringLiteral("tmrStepButton"), false);
    SetTimerEnabled(QStringLiteral("tmrStatusBar"), true);
    SetPicture(QStringLiteral("cmdGOButton"), kGoRunning);
    SetPictureWhenVisible(QStringLiteral("cmdPauseButton"), kPauseIdle);
    SetPicture(QStringLiteral("picStatus"), kStatusRunning);
    MarkRunUnderWay();
    RunMode = 2;
    RunTime().SetCurrentRunPulseNumber(0);
    KillTemporaryFile();
    StartTest();
    SetCaption(QStringLiteral("pnlPulsesExecuted"), QStringLiteral("1"));
    RunWholeTest();
    EndOfRun();
    return QString();
}

void cmdStepPulse_Click()
{
    StepPress();
}

QString PausePress()
{
    if (!ActiveEngine)
        return QString();
    if (CurrentRunPhase() == RunPhase::Paused) {
        if (const QString held = PausedRunHeldRefusal(); !held.isEmpty())
            return held;
        SkipOnError([] { ActiveEngine->ResumeTest(); });
    } else if (CurrentRunPhase() == RunPhase::UnderWay)
        SkipOnError([] { ActiveEngine->Pause(); });
    return QString();
}

void cmdPauseButton_MouseDown(int, int, float, float)
{
    PausePress();
}

void cmdPauseButton_Click()
{
    cmdPauseButton_MouseDown(1, 1, 0, 0);
}

void cmdStopButton_MouseDown(int, int, float, float)
{
    StopPress(RunStopOrigin::Operator);
}

// A box of the run waits (the coil's switch position, an instrument's
// error, the questions after a stop): the stop or the close of the run
// takes it down as its Cancel would, so that neither the end of the run nor
// the client's start call waits for someone to answer it. A run whose entry
// is recorded has ended: only a close takes its last question down (the
// close-down keeps the report).
void TakeDownTheRunsBoxes(bool afterItsEntry)
{
    if (!RunInItsPress() || (!afterItsEntry && runEntryRecorded))
        return;
    ++runBoxesTakenDown;
    ui::CloseOpenDialogs();
}

void StopPress(RunStopOrigin origin)
{
    // Served inside a driver call of the run (at its line gate), the stop
    // still asks the operator its own questions.
    const ui::OwnBoxes stopsOwnQuestions;
    TakeDownTheRunsBoxes(false);
    // A start that waits for its turn behind other work is a run the stop
    // came for too.
    WorkTurn::DropQueuedRuns(QStringLiteral("a stop came while it waited for its turn"));
    // Served inside the sends of a stop's lines, the stop is that stop:
    // its lines go out once.
    if (StopLinesGoingOut())
        return;
    if (!RunGoingOn()) {
        if (payingAtStart)
            KeepStopForStart(origin, KeptFor::Stop);
        return;
    }
    // An error ends the press at once, without a message; what ran before
    // it stays done.
    try {
        SetPicture(QStringLiteral("cmdStopButton"), kStopPressed);
        SetPicture(QStringLiteral("cmdGOButton"), kGoIdle);
        SetPictureWhenVisible(QStringLiteral("cmdPauseButton"), kPauseIdle);
        SetPictureWhenVisible(QStringLiteral("cmdSinglePulse"), kSingleIdle);
        SetPicture(QStringLiteral("cmdStepPulse"), kStepIdle);
        SetTimerEnabled(QStringLiteral("tmrPauseButton"), false);
        // The stop is the run's end from the press on: the stop lines go
        // out after it, and while the questions below wait the window, the
        // test's status and the automation client read it.
        RecordWhoStoppedTheRun(origin);
        RecordStop(origin);
        // No one sits at the window for a client's stop: a box would hold the
        // end of the run, and the client's TestRun, until someone came. The
        // client says nothing of the EUT, so the run is recorded as stopped.
        // The operator who pressed Stop is asked, in a client's run too.
        const bool operatorAsked = origin != RunStopOrigin::Client;
        const int takenDownBefore = runBoxesTakenDown;
        std::optional<ui::MsgBoxBeside> notice;
        {
            // Stop lines whose confirmations, read-backs and resends outlast
            // the time a stop is answered within go on under the notice: it
            // opens inside their waits, and the operator's time at it is
            // spent once they have ended, where owed lines can go out.
            const StopLinesOut out;
            std::optional<ui::DueWhateverServes> noticeDue;
            if (operatorAsked)
                noticeDue.emplace(enginedrivers::StopAnsweredWithinMs(), [&notice] {
                    // Opened inside the stop lines' waits, the notice is the
                    // operator's, not a box of their instruments' errors.
                    const ui::OwnBoxes own;
                    const ui::AskedOfTheOperator operatorPressed;
                    notice.emplace(kStopNotice, ui::vbOKOnly + ui::vbInformation, kTitle);
                });
            if (ActiveEngine)
                ActiveEngine->StopTest();
        }
        MarkRunStopped();
        if (operatorAsked) {
            const ui::AskedOfTheOperator operatorPressed;
            AskAboutTheStop(notice, takenDownBefore);
        }
        FinishTest();
        SetCaption(QStringLiteral("lblWarning"), QStringLiteral(" "));
    } catch (const VbError&) {
    }
}

void RecordCloseOrigin(RunStopOrigin origin)
{
    closeOrigin = origin;
}

void StopRunForClose()
{
    const RunStopOrigin origin = closeOrigin.value_or(ClosingForTheSystem ? RunStopOrigin::Signal : RunStopOrigin::Close);
    closeOrigin.reset();
    TakeDownTheRunsBoxes(true);
    // A run in the questions of its end is stopped already: it keeps that end,
    // as does a run whose stop lines are under way (the close served inside
    // their sends): they go out once, and the close follows the run's end.
    // A start still paying what the last run owed has no run under way yet:
    // the close stops it once it has one.
    if (StopLinesGoingOut())
        return;
    if (!RunGoingOn()) {
        if (payingAtStart)
            KeepStopForStart(origin, KeptFor::Close);
        return;
    }
    StopRunForCloseAs(origin);
}

namespace {

void StopRunForCloseAs(RunStopOrigin origin)
{
    RecordWhoStoppedTheRun(origin);
    RecordStop(origin);
    // The program closes: its stop lines await no reply, as its safe lines.
    const NoReplyAwaited noReplyAwaited;
    const StopLinesOut out;
    // The record comes before the close-down asks whether they arrived: the
    // stop lines' end says in it what is known now, as the log does.
    if (const std::shared_ptr<CEngine> engine = ActiveEngine)
        SkipOnError([&] { engine->StopTest(); });
    MarkRunStopped();
}

} // namespace

void MarkRunEntryRecorded()
{
    runEntryRecorded = true;
}

void RecordRunCutShort()
{
    // A run the close has stopped already keeps the stop it recorded.
    if (RunGoingOn())
        StopRunForClose();
    if (!RunInItsPress() || runEntryRecorded)
        return;
    SkipOnError([] {
        QString status = CurrentRunOutcome().status;
        if (status.isEmpty())
            status = Required(CurrentTest).Status();
        AddResultToReport(status);
    });
    MarkRunEntryRecorded();
    // The report view saves the report as the run's client asked.
    if (RemoteControlObjectExists())
        SkipOnError([] { ShowReportView(); });
}

void cmdStopButton_Click()
{
    cmdStopButton_MouseDown(1, 1, 0, 0);
}

void cmdStopButton_KeyDown(int& keyCode, int)
{
    if (RunMarkedStopped())
        return;
    if (keyCode == kEscapeKey || keyCode == kControlKey)
        return;
    if (!OptionHoldsYes(QStringLiteral("PRESS_KEYBOARD_TO_STOP"), false))
        return;
    cmdStopButton_MouseDown(1, 1, 0, 0);
    keyCode = 0;
}

void StartTest()
{
    // The run shows on the test editor's view, with its Stop: a client's
    // run that follows one whose end showed the report view must not run
    // behind it, with the list bar locked.
    if (Pulse1 && Pulse1->picPulse->isHidden())
        SkipOnError([] { Pulse1->ShowTestEditorView(); });
    SetTimerEnabled(QStringLiteral("tmrPauseButton"), false);
    SetPicture(QStringLiteral("cmdGOButton"), kGoRunning);
    SetPicture(QStringLiteral("picStatus"), kStatusRunning);
    RunTime().StartClock(RoundedSeconds(TimerSeconds()));
    PlaceVertically(QStringLiteral("pnlPictureHolder"), 1000, 2955);
    PlaceVertically(QStringLiteral("PicPulseGraph"), 30, 2880);
    PlaceVertically(QStringLiteral("lblWarning"), 30, 2880);
    // The design's heights are those of the design's window: in a larger
    // one the preview (and the power-magnetics gauge) fills its room.
    FitPreviewToItsRoom();
    EnableTestControls(false);
    if (QWidget* stop = Control(QStringLiteral("cmdStopButton")))
        stop->setFocus();
    if (Pulse1)
        Pulse1->repaint();
    if (ui::WindowTimer* timer = Timer(QStringLiteral("tmrStatusBar")))
        timer->SetInterval(50);
    ShowRunVerdict();
    // Who stopped the run before this one is no news of this one.
    UpdateStatusMessage(QString());
    PulseResultText = LoadResString(354);
    MarkRunUnderWay();
    DrawPulseGraph(true, true, 0, true);
}

void PauseTest()
{
    // Serves window events until the run resumes, stops or ends; it sleeps
    // until an event arrives instead of spinning.
    while (CurrentRunPhase() == RunPhase::Paused) {
        SetEnabled(QStringLiteral("cmdGOButton"), true);
        platform::SleepUntil(platform::CurrentClock().NowMilliseconds() + 1000, platform::WakeOn::Events());
    }
}

bool InterlockOpen()
{
    return false;
}
