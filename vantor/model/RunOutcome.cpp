#include "vantor/model/RunOutcome.h"

#include "vantor/model/CTestInfo.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/base/Globals.h"
#include "vantor/base/Texts.h"

namespace {

RunOutcome outcome;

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

} // namespace

void BeginRunOutcome()
{
    outcome = RunOutcome();
    outcome.status = StatusOf(RunEnding::None);
    if (CurrentTest)
        CurrentTest->SetStatus(outcome.status);
}

bool EndRun(RunEnding end, const QString& reason, std::optional<RunStopOrigin> by, const QString& status)
{
    if (end == RunEnding::None)
        return false;
    const RunEnding before = outcome.end;
    outcome.end = end;
    outcome.stoppedBy = KeepsTheComment(end) ? by : std::nullopt;
    outcome.reason = reason;
    outcome.status = status.isEmpty() ? StatusOf(end) : status;
    if (CurrentTest) {
        CurrentTest->SetStatus(outcome.status);
        // The EUT's failure reported after a stop replaces the stop: the
        // test keeps the operator's comment without the stop's note.
        if (end == RunEnding::EutFailed && KeepsTheComment(before))
            CurrentTest->SetCOMMENTS(outcome.commentsBefore);
        if (KeepsTheComment(end))
            outcome.commentsBefore = CurrentTest->COMMENTS();
        if (!reason.isEmpty()) {
            const QString comments = CurrentTest->COMMENTS();
            CurrentTest->SetCOMMENTS(KeepsTheComment(end) && !comments.isEmpty() ? comments + QStringLiteral("\r\n") + reason
                                                                                  : reason);
        }
    }
    if (EngineWindowHooks().ShowRunEnd)
        EngineWindowHooks().ShowRunEnd();
    return true;
}

void AddToRunRecord(const QString& note)
{
    if (outcome.reason.contains(note))
        return;
    outcome.reason = outcome.reason.isEmpty() ? note : outcome.reason + QLatin1Char(' ') + note;
    if (CurrentTest) {
        const QString comments = CurrentTest->COMMENTS();
        CurrentTest->SetCOMMENTS(comments.isEmpty() ? note : comments + QStringLiteral("\r\n") + note);
    }
    if (EngineWindowHooks().ShowRunEnd)
        EngineWindowHooks().ShowRunEnd();
}

const RunOutcome& CurrentRunOutcome()
{
    return outcome;
}

bool RunStopped()
{
    return outcome.end != RunEnding::None && outcome.end != RunEnding::Passed;
}
