/*
 * Keeps one shared record of how a run ended and derives the run's phase from the RunState word
 * and the count of open presses. A run passes BeginRunOutcome and later EndRun, which applies the
 * precedence rule, copies status and comment to CurrentTest and tells the window last, so that the
 * hook finds the record complete. Notes added afterwards change the record and the test together.
 * Claims and presses are counted, so each must be given back by its counterpart.
 */
#include "vantor/model/RunOutcome.h"

#include "vantor/model/CTestInfo.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/model/WorkTurn.h"
#include "vantor/model/CRunTime.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/Texts.h"

#include <memory>
#include <vector>

namespace {

RunOutcome outcome;

// How many presses have their run, one inside the other.
int pressesUnderWay = 0;
// The starts that hold their claim of the run now.
int startsClaimed = 0;

// The values of the RunState word.
constexpr int kStopped = 0;
constexpr int kRunning = 1;
constexpr int kFinished = 3;
constexpr int kPaused = 4;

// None maps to "PASS" too, so a run reads as passed until an end is recorded.
QString StatusOf(RunEnding end)
{
    switch (end) {
    case RunEnding::None:
    case RunEnding::Passed:
    case RunEnding::ContinuousStopped:
        return QStringLiteral("PASS");
    case RunEnding::EutFailed:
        return LoadResString(353);
    case RunEnding::Stopped:
    case RunEnding::InstrumentFault:
    case RunEnding::Refused:
        break;
    }
    return QStringLiteral("ABORTED");
}

bool KeepsTheComment(RunEnding end)
{
    return end == RunEnding::Stopped || end == RunEnding::ContinuousStopped;
}

// Whether `end` may take the place of the end recorded.
bool Replaces(RunEnding end)
{
    if (outcome.end == RunEnding::None || pressesUnderWay == 0)
        return true;
    // Within a press, Stopped followed by InstrumentFault stays Stopped, while Stopped followed by
    // EutFailed becomes EutFailed; a second EutFailed is turned away.
    return end == RunEnding::EutFailed && KeepsTheComment(outcome.end);
}

void TellTheWindow()
{
    if (EngineWindowHooks().ShowRunEnd)
        EngineWindowHooks().ShowRunEnd();
}

} // namespace

void BeginRunOutcome()
{
    outcome = RunOutcome();
    outcome.status = StatusOf(RunEnding::None);
    if (CurrentTest)
        CurrentTest->SetStatus(outcome.status);
}

bool EndRun(RunEnding end, const QString& reason, const QString& status)
{
    if (end == RunEnding::None || !Replaces(end))
        return false;
    // Read before the record is overwritten, since the comment is restored only when a stop is the
    // end being replaced.
    const RunEnding before = outcome.end;
    outcome.end = end;
    outcome.reason = reason;
    outcome.status = status.isEmpty() ? StatusOf(end) : status;
    outcome.refusedTest.reset();
    if (CurrentTest) {
        CurrentTest->SetStatus(outcome.status);
        // The EUT's failure reported after a stop replaces the stop: the
        // test keeps the operator's comment without the stop's note.
        if (end == RunEnding::EutFailed && KeepsTheComment(before))
            CurrentTest->SetCOMMENTS(outcome.commentsBefore);
        // Must be saved before the note goes in. With the comment "A" and the reason "B" the test
        // then says "A", a line break and "B"; an EUT failure after that puts back "A", which its
        // own reason replaces unless that is empty.
        if (KeepsTheComment(end))
            outcome.commentsBefore = CurrentTest->COMMENTS();
        if (!reason.isEmpty()) {
            const QString comments = CurrentTest->COMMENTS();
            CurrentTest->SetCOMMENTS(KeepsTheComment(end) && !comments.isEmpty() ? comments + QStringLiteral("\r\n") + reason
                                                                                  : reason);
        }
    }
    TellTheWindow();
    return true;
}

void RecordEndFound(const QString& reason)
{
    if (outcome.endFound.isEmpty())
        outcome.endFound = reason;
}

void ForgetEndFound()
{
    outcome.endFound.clear();
}

void RecordWhoStoppedTheRun(RunStopOrigin origin)
{
    if (!outcome.stoppedBy)
        outcome.stoppedBy = origin;
}

void ForgetWhoStoppedTheRun()
{
    outcome.stoppedBy.reset();
}

void RecordRefusedStart(const QString& refusal)
{
    // Nothing of an earlier run survives here: its notes, its stopper and the end its checks found
    // go too.
    outcome = RunOutcome();
    outcome.end = RunEnding::Refused;
    outcome.reason = refusal;
    outcome.status = LoadResString(89);
    outcome.refusedTest = CurrentTest;
    if (CurrentTest)
        CurrentTest->SetStatus(outcome.status);
    MarkRunStopped();
}

QString RefusalOfStart(const CTestInfo& test)
{
    // Once the test's status is set to something else, or the test is gone and lock() gives null,
    // the refusal no longer applies.
    if (outcome.end != RunEnding::Refused || &test != outcome.refusedTest.lock().get() || outcome.reason.isEmpty() ||
        test.Status() != LoadResString(89))
        return QString();
    return outcome.reason;
}

void AddToRunRecord(const QString& note)
{
    // This is a substring match: a note that is already part of a longer reason counts as said,
    // and so does an empty one.
    if (outcome.reason.contains(note))
        return;
    outcome.reason = outcome.reason.isEmpty() ? note : outcome.reason + QLatin1Char(' ') + note;
    if (CurrentTest)
        CurrentTest->AddToComments(note);
    TellTheWindow();
}

namespace {

// Puts `note` in the place of the note the record holds on `about`; whether
// the record still said that note.
bool ReplaceRunNote(const QString& about, const QString& note)
{
    const QString before = outcome.notesAbout.value(about);
    if (before.isEmpty() || !outcome.reason.contains(before))
        return false;
    outcome.notesAbout.insert(about, note);
    if (before == note)
        return true;
    outcome.reason.replace(before, note);
    if (CurrentTest)
        CurrentTest->SetCOMMENTS(CurrentTest->COMMENTS().replace(before, note));
    if (EngineWindowHooks().ReviseRunEntry)
        EngineWindowHooks().ReviseRunEntry(before, note);
    TellTheWindow();
    return true;
}

} // namespace

void RecordRunNote(const QString& about, const QString& note)
{
    // The replacement is tried inside the condition; only when it finds no earlier text still in
    // the reason is the note added as new.
    if (note.isEmpty() || ReplaceRunNote(about, note))
        return;
    outcome.notesAbout.insert(about, note);
    AddToRunRecord(note);
}

void ReviseRunNote(const QString& about, const QString& note)
{
    if (!note.isEmpty())
        ReplaceRunNote(about, note);
}

const RunOutcome& CurrentRunOutcome()
{
    return outcome;
}

bool RunStopped()
{
    // ContinuousStopped counts as stopped here although RunOutcome::Passed() accepts it.
    return outcome.end != RunEnding::None && outcome.end != RunEnding::Passed;
}

RunPhase CurrentRunPhase()
{
    switch (RunState) {
    case kRunning:
        return RunPhase::UnderWay;
    case kPaused:
        return RunPhase::Paused;
    case kFinished:
        return RunPhase::Ended;
    default:
        break;
    }
    // With the word at 0, only an open press tells a stop still being answered from no run at all.
    return pressesUnderWay > 0 ? RunPhase::InItsQuestions : RunPhase::None;
}

bool RunGoingOn()
{
    const RunPhase phase = CurrentRunPhase();
    return phase == RunPhase::UnderWay || phase == RunPhase::Paused;
}

bool RunMarkedStopped()
{
    const RunPhase phase = CurrentRunPhase();
    return phase == RunPhase::None || phase == RunPhase::InItsQuestions;
}

void MarkRunUnderWay()
{
    RunState = kRunning;
}

void MarkRunPaused()
{
    RunState = kPaused;
}

void MarkRunStopped()
{
    // The run ran until here: its record keeps that time, however long its
    // stop's questions then wait.
    if (RunGoingOn() && TestRunTime)
        TestRunTime->StopClock(TimerSeconds());
    // Written after the clock check, because RunGoingOn reads this word and would otherwise find
    // the run already stopped.
    RunState = kStopped;
}

void MarkRunFinished()
{
    RunState = kFinished;
}

namespace {

// The turns of the presses under way, the innermost last: a run is work,
// whichever way it was started, and work queued meanwhile starts after it.
std::vector<std::unique_ptr<WorkTurn>>& PressTurns()
{
    static std::vector<std::unique_ptr<WorkTurn>> turns;
    return turns;
}

} // namespace

RunPress::RunPress()
{
    ++pressesUnderWay;
    PressTurns().push_back(std::make_unique<WorkTurn>());
}

RunPress::~RunPress()
{
    // Removes the last turn, so presses must end in the reverse order of their start.
    PressTurns().pop_back();
    --pressesUnderWay;
}

bool RunInItsPress()
{
    return pressesUnderWay > 0;
}

void ClaimRunStart()
{
    ++startsClaimed;
}

void LetRunStartGo()
{
    --startsClaimed;
}

bool RunUnderWay()
{
    // A paused run counts even with no press open, and a claim counts while RunState is still 0.
    return startsClaimed > 0 || RunInItsPress() || RunGoingOn();
}
