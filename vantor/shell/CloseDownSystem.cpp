#include "vantor/shell/CloseDownSystem.h"

#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "platform/ui/CloseAsCancel.h"
#include "vantor/automation/RemotecontrolServer.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/engines/CTavo_PowerMagnetics_Engine.h"
#include "vantor/engines/EngineDrivers.h"
#include "vantor/model/CCoils.h"
#include "vantor/model/CEngine.h"
#include "vantor/model/CRunTime.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/InstrumentLinks.h"
#include "vantor/links/JudgedLines.h"
#include "vantor/links/LinkLedger.h"
#include "vantor/links/LinksLostInRun.h"
#include "vantor/links/OwedLines.h"
#include "platform/clock/Clock.h"
#include "platform/serial/WorkBesideWaits.h"
#include "vantor/links/RunStopGate.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/WindowViews.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CTimeModes.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/base/Globals.h"
#include "vantor/shell/Main.h"
#include "vantor/shell/SystemSignals.h"

#include <QApplication>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <functional>

namespace {

// The main window closes down, and the user rights put the bench safe,
// through its hooks.
const bool applicationHooksSet = [] {
    ApplicationHooks().CloseDownSystem = [] { CloseDownSystem(); };
    ApplicationHooks().PutBenchSafe = [] { PutBenchSafe(); };
    return true;
}();

using automation::CallType;

// The switch driver held by Communications, kept alive for the call.
std::shared_ptr<QObject> AcSwitch()
{
    if (!Communications)
        throw VbError(91);
    auto driver = Communications->mAcSwitch();
    if (!driver)
        throw VbError(91);
    return driver;
}

void UnloadOtherWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == Pulse1.data() || window->objectName() == QLatin1String("Pulse1"))
            continue;
        SkipOnError([window] {
            ui::CloseByProgram(window);
            window->deleteLater();
        });
    }
}

// The close-down's time limit for an instrument that does not answer: until
// then it is asked again for the lines it owes (every read ends by then),
// after it nothing is asked.
constexpr int kOwedLinesRetryMs = 8000;
// On a signal, the questions end this long before the close-down's cut, so
// that what follows them is done by then.
constexpr int kQuestionsEndBeforeTheCutMs = 1000;
// The close-down cut short at its limit puts the bench safe again from
// inside the one it cut: that one awaits no instrument's answer.
int benchPutSafe = 0;
bool NoTimeToWait() { return benchPutSafe > 1; }
constexpr int kOwedLinesRetryEveryMs = 500;
// How long the close-down waits for one instrument's answer before the
// other's lines go on beside the wait: longer than a slow instrument's
// answer takes, short enough that a lost one costs the other little.
constexpr int kOtherGoesOnAfterMs = 1000;

// Whether the link of `driver` is closed and no run lost it, and nothing is
// owed on it: it was never opened (its instrument not live), or closed on
// purpose. Its instrument owes nothing and is not waited for.
bool ClosedByChoice(QObject* driver, const LinkLedger& ledger)
{
    return !lostlinks::LinkOpen(driver) && !ledger.Owes() && !ledger.LostInTheRun();
}

// One safe line (the driver's `member` sends it) to an instrument that
// still answers; the answer after it (the driver's error query), read by
// `until`, confirms it, and the log says so. An instrument that did not
// answer owes it. One that owes its stop lines (`behindStopLines`) gets it
// only after them: it joins them, unwritten, and goes out when they do.
void SendSafeLine(QObject* driver, const char* instrument, const char* line, const QString& member,
                  const QVariantList& args, qint64 until, bool behindStopLines)
{
    LinkLedger* ledger = owedlines::LedgerOf(driver);
    if (!ledger)
        return;
    if (ClosedByChoice(driver, *ledger)) {
        qWarning("Close-down: safe line \"%s\" not sent: the %s's link is closed", line, instrument);
        return;
    }
    // Cut short, the close-down has just written what is owed once more: the
    // safe lines follow it in order.
    if (behindStopLines && ledger->Owes() && !NoTimeToWait()) {
        ledger->Owe(member, args);
        qWarning("Close-down: safe line \"%s\" owed to the %s after the lines it owes", line, instrument);
        return;
    }
    // An instrument that left its last query unanswered is asked first: a
    // line written into its silence would not be confirmed by its answer.
    if (!lostlinks::LinkOpen(driver) || ledger->Owes() || NoTimeToWait()
        || platform::CurrentClock().NowMilliseconds() >= until
        || (!LinkLedger::LastLineAnswered(driver) && !owedlines::ConfirmsNow(driver, until))) {
        owedlines::WriteOwed(driver, *ledger, member, args);
        qWarning("Close-down: safe line \"%s\" written to the %s, not confirmed; owed", line, instrument);
        return;
    }
    int failure = 0;
    {
        const owedlines::ErrorQueriesOfDriver checked(driver, owedlines::ErrorQueries::On);
        failure = judgedlines::SendJudged(driver, *ledger, member, args, until).linkFailure;
    }
    if (!ledger->Owes())
        qWarning("Close-down: safe line \"%s\" sent to the %s", line, instrument);
    else
        qWarning("Close-down: safe line \"%s\" not confirmed by the %s (link error %d); owed", line, instrument,
                 failure);
}

// The link of `driver` is opened again for the close-down's lines when the
// run gave it up or it owes lines.
void ReopenForSafeLines(QObject* driver, const char* instrument)
{
    if (!driver || lostlinks::LinkOpen(driver))
        return;
    const LinkLedger* ledger = owedlines::LedgerOf(driver);
    if (ledger && ledger->Owes() && !ledger->LostInTheRun()) {
        qWarning("Close-down: the %s's link was closed; opened again for the lines it owes: %s", instrument,
                 lostlinks::ReopenLink(driver) ? "open" : "it did not open");
        return;
    }
    lostlinks::ReopenLinkLostInRun(driver, instrument, "Close-down", "safe lines");
}

// The stop lines sent as the program ends await no reply: the answer after
// them is asked for now (read by `until`), once the record is written and
// the start call answered. What an instrument did not confirm goes again,
// before the safe lines. Cut short, the close-down asks nothing: what was
// written and is not confirmed yet is owed, and written again.
void ConfirmTheStopLines(QObject* driver, const char* instrument, qint64 until)
{
    LinkLedger* ledger = owedlines::LedgerOf(driver);
    if (!ledger)
        return;
    if (NoTimeToWait()) {
        judgedlines::OweUnproven(driver, *ledger);
        if (ledger->Owes())
            owedlines::WriteAllOwed(driver, *ledger);
        return;
    }
    if (ledger->HasPending()) {
        judgedlines::Confirm(driver, *ledger, until);
        qWarning("Close-down: stop lines %s the %s", ledger->Owes() ? "not confirmed by" : "confirmed by", instrument);
        // Just silent: it is asked again after the safe lines, which follow
        // its stop lines written once more (one back by then gets them in
        // their order). One that answered, its lines written before a loss
        // the answer cannot vouch for, gets them again now.
        if (ledger->Owes() && !LinkLedger::LastLineAnswered(driver)) {
            owedlines::WriteAllOwed(driver, *ledger);
            return;
        }
    }
    if (!ledger->Owes())
        return;
    if (owedlines::Pay(driver, *ledger, "Close-down", owedlines::ClosedLink::OpenAgain, until))
        return;
    owedlines::WriteAllOwed(driver, *ledger);
    qWarning("Close-down: the last run's stop lines sent again, not confirmed by the %s", instrument);
}

// While an instrument owes lines, the close-down asks it again until its
// limit, at once and then every few hundred milliseconds, each question's
// read ending by the limit: one that answers again inside it gets them, and
// nothing is asked after it.
void RetryOwedLines(qint64 until)
{
    platform::Clock& clock = platform::CurrentClock();
    while (owedlines::AnyOwed() && clock.NowMilliseconds() < until) {
        const qint64 asked = clock.NowMilliseconds();
        owedlines::PayAll("Close-down", owedlines::ClosedLink::OpenAgain, until);
        if (owedlines::AnyOwed())
            platform::SleepUntil(qMin(until, asked + kOwedLinesRetryEveryMs));
    }
}

// Whether `line` is the source's return to its front panel.
bool ReturnToLocal(const LinkLedger::Line& line)
{
    return line.member == QLatin1String("Send") && line.args.size() == 1
        && line.args.first().toString().trimmed() == QLatin1String(":SYST:LOC");
}

// The close of the source's link returns it to its front panel: the lines
// it still owes go before that, written once more in their order awaiting
// no reply (a source that keeps what it is sent carries them out once
// back), its own owed return aside, which the close says. Whether any went.
bool WriteOwedBeforeTheSourceCloses(QObject* source, LinkLedger& ledger)
{
    const QList<LinkLedger::Line> owed = ledger.TakeOwed();
    const bool onlyItsReturn = std::all_of(owed.cbegin(), owed.cend(), ReturnToLocal);
    const runstopgate::StopLinesPass pass;
    for (const LinkLedger::Line& line : owed) {
        if (onlyItsReturn || ReturnToLocal(line))
            ledger.Owe(line.member, line.args);
        else
            owedlines::WriteOwed(source, ledger, line.member, line.args);
    }
    if (onlyItsReturn)
        return false;
    qWarning("Close-down: not confirmed by the AC source, written once more before its link closed: %s",
             qPrintable(ledger.OwedText()));
    return true;
}

// The source's last lines: an output its stop lines switched off and a
// protection put back are read back (read otherwise, their lines are owed
// again), and its return to the front panel is a safe line as the others,
// confirmed by the answer after it.
void SourceToLocal(QObject* source, LinkLedger& ledger, qint64 until)
{
    if (ledger.OutputSetOff() && !NoTimeToWait() && platform::CurrentClock().NowMilliseconds() < until)
        judgedlines::ReadBackOutputOff(source, ledger, "Close-down", until, judgedlines::EarlierRead::BeforeIt);
    // So is a power-magnetics run's protection that the lines it confirmed
    // put back; no later run puts it back after this.
    if (!NoTimeToWait() && platform::CurrentClock().NowMilliseconds() < until)
        CTavo_PowerMagnetics_Engine::ReadBackProtection("Close-down", until);
    // What it owes before its one safe line is its stop lines.
    SendSafeLine(source, "AC source", ":SYST:LOC", QStringLiteral("Send"), {QStringLiteral(":SYST:LOC")}, until,
                 true);
}

} // namespace

void PutBenchSafe(qint64 askedAt)
{
    // The links' ledgers live as long as the bench: a close-down cut short
    // inside this one releases the bench while this one still reads them.
    const std::shared_ptr<CCommunications> bench = Communications;
    ++benchPutSafe;
    const auto leave = qScopeGuard([] { --benchPutSafe; });
    // The limit runs from the request: what the stop before this waited
    // for is part of it. One already past leaves no question to ask (0 would
    // be no limit).
    const qint64 now = platform::CurrentClock().NowMilliseconds();
    qint64 retryUntil =
        NoTimeToWait() ? 0 : qMax<qint64>(1, (askedAt >= 0 ? qMin(askedAt, now) : now) + kOwedLinesRetryMs);
    if (const qint64 cut = SignalCloseDownCutAt(); cut > 0 && retryUntil > 0)
        retryUntil = qMax<qint64>(1, qMin(retryUntil, cut - kQuestionsEndBeforeTheCutMs));
    // The interval's questions for owed lines, served inside this one's
    // reads, would send them out of its order.
    const owedlines::CloseDownAsks asking;
    const auto acSwitch = AcSwitch();
    // The safe lines pass the gate of a run stopped by the close; an
    // instrument's error on them is logged, not shown.
    const runstopgate::StopLinesPass safeLines;
    const owedlines::InstrumentBoxesLogged boxes(owedlines::BoxesInto::Log);
    // No reply is awaited but the error query each line asks for itself
    // (SendSafeLine): the source's output is not read back.
    const NoReplyAwaited noReplyAwaited;
    const std::shared_ptr<QObject> source = Communications ? Communications->mACSource() : nullptr;
    // The stop lines each instrument had not confirmed yet: the log says
    // what came of each once the close-down is through with them.
    QList<const LinkLedger*> unsettled;
    for (const char* instrument : {"AC source", "AC switch"})
        if (const LinkLedger* ledger = owedlines::LedgerOf(QString::fromLatin1(instrument));
            ledger && (ledger->HasPending() || ledger->Owes()))
            unsettled << ledger;
    ReopenForSafeLines(acSwitch.get(), "AC switch");
    if (source)
        ReopenForSafeLines(source.get(), "AC source");
    LinkLedger* const sourceLedger = source ? owedlines::LedgerOf(source.get()) : nullptr;
    bool sourceOwedFirst = false;
    // Each instrument's part, step by step. They go in this order while
    // both answer; while one's read waits past the grace, the other's steps
    // go on from inside that wait, so that a lost instrument holds the
    // other's lines no longer than the grace.
    enum Part { OfTheSource, OfTheSwitch };
    std::array<QList<std::function<void()>>, 2> steps;
    std::array<qsizetype, 2> stepsTaken{0, 0};
    Part running = OfTheSource;
    const auto runUpTo = [&](Part part, qsizetype count) {
        const Part outer = std::exchange(running, part);
        while (stepsTaken[part] < qMin(count, steps[part].size()))
            steps[part].at(stepsTaken[part]++)();
        running = outer;
    };
    steps[OfTheSource] << [&] {
        if (source)
            ConfirmTheStopLines(source.get(), "AC source", retryUntil);
    };
    steps[OfTheSwitch] << [&] { ConfirmTheStopLines(acSwitch.get(), "AC switch", retryUntil); }
                       << [&] {
                              SendSafeLine(acSwitch.get(), "AC switch", ":PHASE:ENABLE ALLPH",
                                           QStringLiteral("SelectPhaseToEnable"), {1, QStringLiteral("ALL")},
                                           retryUntil, false);
                          }
                       << [&] {
                              SendSafeLine(acSwitch.get(), "AC switch", ":OUTPUT:POWER ACSOURCE",
                                           QStringLiteral("SetOutputConds"), {1, QStringLiteral("ACSOURCE")},
                                           retryUntil, false);
                          };
    // The source, once it owes nothing, ends its part at once: a switch
    // asked again until the limit does not hold its return to the front
    // panel. One that owes lines gets them first.
    steps[OfTheSource] << [&] {
        sourceOwedFirst = sourceLedger && sourceLedger->Owes();
        if (sourceLedger && !sourceOwedFirst)
            SourceToLocal(source.get(), *sourceLedger, retryUntil);
    };
    {
        const auto other = [&] { return running == OfTheSource ? OfTheSwitch : OfTheSource; };
        const platform::serial::WorkBesideWaits beside(
            kOtherGoesOnAfterMs, [&] { return stepsTaken[other()] < steps[other()].size(); },
            [&] { runUpTo(other(), steps[other()].size()); });
        runUpTo(OfTheSource, 1);
        runUpTo(OfTheSwitch, steps[OfTheSwitch].size());
        runUpTo(OfTheSource, steps[OfTheSource].size());
    }
    RetryOwedLines(retryUntil);
    if (sourceOwedFirst) {
        SourceToLocal(source.get(), *sourceLedger, retryUntil);
        RetryOwedLines(retryUntil);
    }
    // A source whose link is closed is asked once, one read, whether it is
    // back: one that is gets what it owes before the close's return to the
    // front panel.
    if (sourceLedger && sourceLedger->Owes() && !lostlinks::LinkOpen(source.get())) {
        const owedlines::QueryReads oneRead(source.get(), owedlines::Reads::Once);
        lostlinks::ReopenLink(source.get());
    }
    const bool sourceWrittenOnceMore = sourceLedger && sourceLedger->Owes() && lostlinks::LinkOpen(source.get())
        && WriteOwedBeforeTheSourceCloses(source.get(), *sourceLedger);
    for (const char* instrument : {"AC source", "AC switch"})
        if (const LinkLedger* ledger = owedlines::LedgerOf(QString::fromLatin1(instrument));
            ledger && ledger->Owes() && !(ledger == sourceLedger && sourceWrittenOnceMore))
            qWarning("Close-down: not confirmed by the %s, never sent again: %s", instrument,
                     qPrintable(ledger->OwedText()));
    for (const LinkLedger* ledger : std::as_const(unsettled))
        if (!ledger->StopLinesFates().isEmpty())
            qWarning("Close-down: the %s's stop lines: %s", qPrintable(ledger->Instrument()),
                     qPrintable(ledger->StopLinesFates()));
    CTavo_PowerMagnetics_Engine::ForgetProtectionFound();
    // Closing the source's link says ":SYST:LOC" once more.
    if (source)
        SkipOnError([] { CloseSourceCommunications(QStringLiteral("AC SOURCE")); });
    else
        CloseSourceCommunications(QStringLiteral("AC SOURCE"));
    CloseSourceCommunications(QStringLiteral("AC SWITCH"));
    // A stop after the close-down leaves the links it closed closed.
    for (const char* instrument : {"AC source", "AC switch"})
        if (LinkLedger* ledger = owedlines::LedgerOf(QString::fromLatin1(instrument)))
            ledger->Note(LinkLedger::Event::ClosedDown);
}

void CloseDownSystem()
{
    // A window closed before any configuration made the drivers has no
    // bench to put safe.
    if (Communications && Communications->mAcSwitch()) {
        // The run has ended and been recorded: its client hears how before
        // an instrument that does not answer can hold the close-down.
        AnswerEndedStartCalls();
        AnswerQuitCalls();
        PutBenchSafe(CloseAskedAt());
        automation::CallByName(AcSwitch().get(), QStringLiteral("CloseTXRXLOG"), CallType::Method);
    }
    if (Pulse1)
        Pulse1->UnloadTheControls();

    CurrentTest.reset();
    CurrentReport.reset();
    TestTiming.reset();
    SetupParameters.reset();
    TestDurationModes.reset();
    StepDurationModes.reset();
    StepDelayModes.reset();
    InitialWarmupModes.reset();
    CoilList.reset();
    ActiveEngine.reset();
    TestRunTime.reset();
    if (Communications) {
        Communications->setmACSource(nullptr);
        Communications->setmAcSwitch(nullptr);
    }
    Communications.reset();
    CDNCoupler.reset();

    UnloadOtherWindows();
    ReleaseInstanceLock();
    // Closing on a signal, the program ends here: what waits below on the
    // stack (a dialog, a nested loop) must not go on with the objects
    // released.
    EndAfterSignalCloseDown();
}
