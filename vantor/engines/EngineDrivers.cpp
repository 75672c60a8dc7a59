#include "vantor/engines/EngineDrivers.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "platform/clock/SetForOwnWork.h"
#include "platform/serial/ServedWaits.h"
#include "vantor/engines/AcSwitchEngine.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/JudgedLines.h"
#include "vantor/links/LinkLedger.h"
#include "vantor/links/LinksLostInRun.h"
#include "vantor/links/OwedLines.h"
#include "vantor/links/RunStoppedError.h"
#include "vantor/links/SourceOutput.h"
#include "vantor/links/StopLinesRecord.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/RunRefusal.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/Globals.h"


namespace enginedrivers {

using automation::CallByName;
using automation::CallType;

namespace {

std::shared_ptr<QObject> Checked(std::shared_ptr<QObject> driver)
{
    if (!driver)
        throw VbError(91);
    return driver;
}

} // namespace

std::shared_ptr<QObject> Source()
{
    const std::shared_ptr<CCommunications> holder = Communications;
    return Checked(holder ? holder->mACSource() : nullptr);
}

std::shared_ptr<QObject> Switch()
{
    const std::shared_ptr<CCommunications> holder = Communications;
    return Checked(holder ? holder->mAcSwitch() : nullptr);
}

namespace {

int checksUnderWay = 0;
int stopsUnderWay = 0;
bool undefinedHeaderOfSourcePasses = false;

// What a member of the driver answers; empty when it fails.
QString Take(std::shared_ptr<QObject> (*driver)(), const QString& member)
{
    QString taken;
    SkipOnError([&] {
        const std::shared_ptr<QObject> instrument = driver();
        taken = CallByName(instrument.get(), member, CallType::Method).toString();
    });
    return taken;
}

QString TakeRefusal(std::shared_ptr<QObject> (*driver)())
{
    return Take(driver, QStringLiteral("TakeRefusedCommand"));
}

// A query the instrument left unanswered within its timeout, the
// transport's resends included, failed: what it was to learn would be
// made up.
QString TakeUnanswered(std::shared_ptr<QObject> (*driver)())
{
    const QString query = Take(driver, QStringLiteral("TakeUnansweredQuery"));
    return query.isEmpty() ? query : QLatin1Char('"') + query + QLatin1Char('"');
}

bool LinkOpen(const std::shared_ptr<QObject>& driver)
{
    bool found = true;
    SkipOnError([&] { found = CallByName(driver.get(), QStringLiteral("InstrumentFound"), CallType::Get).toBool(); });
    return found;
}

// The run's end when the checks began.
RunEnding endBefore = RunEnding::None;

// The run got its end while the checks ran (the source's stop request, a
// stop): that end stands, and a refusal found after it is not raised.
bool RunEndedAlready()
{
    return RunMarkedStopped() && RunStopped() && CurrentRunOutcome().end != endBefore;
}

// The first refusal (or lost link) of the checks under way, kept in the
// run's record. It stays: a caller that runs its statements with errors
// ignored (the model's step) must not let the run go on past it, so every
// later check raises it again.
const QString& EndFound()
{
    return CurrentRunOutcome().endFound;
}

// The refusal of the source let pass: an undefined header from a
// three-phase source during a power-magnetics test.
bool RefusalPasses(const QString& refused)
{
    return undefinedHeaderOfSourcePasses && refused.contains(QLatin1String("\": -113,"));
}

// `closedLink`: the reason when a link closed during the call, which
// counts after what the instruments refused or left unanswered (a driver
// closes its link after a query that was not answered: the query says more).
void FindRunEnd(const QString& closedLink)
{
    if (EndFound().isEmpty()) {
        QString refused = TakeRefusal(&Source);
        if (RefusalPasses(refused))
            refused.clear();
        if (!refused.isEmpty())
            RecordEndFound(QStringLiteral("The AC source refused the command ") + refused);
    }
    if (EndFound().isEmpty()) {
        const QString refused = TakeRefusal(&Switch);
        if (!refused.isEmpty())
            RecordEndFound(QStringLiteral("The AC switch refused the command ") + refused);
    }
    // After what it left unanswered, a command that starts or ends
    // something and after which the instrument answered only a resend of
    // the error query: it may have been lost, and the test did not reach
    // the bench as set.
    const struct {
        std::shared_ptr<QObject> (*driver)();
        const char* name;
    } instruments[] = {{&Source, "AC source"}, {&Switch, "AC switch"}};
    for (const auto& instrument : instruments) {
        if (!EndFound().isEmpty())
            break;
        const QString unanswered = TakeUnanswered(instrument.driver);
        if (!unanswered.isEmpty())
            RecordEndFound(QStringLiteral("The %1 did not answer ").arg(QLatin1String(instrument.name)) + unanswered);
    }
    for (const auto& instrument : instruments) {
        if (!EndFound().isEmpty())
            break;
        const QString lost = Take(instrument.driver, QStringLiteral("TakeUnconfirmedCommand"));
        if (!lost.isEmpty())
            RecordEndFound(QStringLiteral("The %1 may not have received the command %2: it answered the error "
                                          "query after it only when that was sent again.")
                               .arg(QLatin1String(instrument.name), lost));
    }
    // A command whose error query was answered, but whose effect the
    // instrument did not show when asked after it, sent again: the line was
    // lost on its way, while the instrument answered what followed.
    for (const auto& instrument : instruments) {
        if (!EndFound().isEmpty())
            break;
        const QString unseen = Take(instrument.driver, QStringLiteral("TakeUnseenCommand"));
        if (!unseen.isEmpty())
            RecordEndFound(QStringLiteral("Communications error: the %1 did not show that it carried out the "
                                          "command %2.")
                               .arg(QLatin1String(instrument.name), unseen));
    }
    if (!closedLink.isEmpty())
        RecordEndFound(closedLink);
}

void StopOnRefusal(const QString& closedLink = QString())
{
    FindRunEnd(closedLink);
    if (!EndFound().isEmpty() && !RunEndedAlready())
        throw VbError(5, EndFound());
}

QString ClosedDuringTheTest(const QString& instrument)
{
    return QStringLiteral("The %1 link was closed during the test: the %1 did not receive the rest of it.")
        .arg(instrument);
}

bool Checking() { return checksUnderWay > 0 && stopsUnderWay == 0; }

// While a run's driver call waits for its instrument, the program's events
// are served: the stop (or a refusal) that comes ends the wait at once.
bool RunEnded()
{
    return !runstopgate::LineRefusal().isEmpty();
}

// One call of a driver under the checks: what it refused, and a link that
// was open before the call and is closed after it.
// A stopped run's call ends at once with the stop as its reason, also when
// the stop came while the driver was sending.
void EndIfStopped()
{
    const QString stop = runstopgate::LineRefusal();
    if (!stop.isEmpty())
        throw RunStoppedError(stop);
}

// A link the run's error handling closed is opened again for the run's stop
// lines, once a run; so is one that owes lines of an earlier stop.
void ReopenForStopLines(QObject* driver, LinkLedger& ledger)
{
    if (ledger.ReopenedForTheRun() || !driver || lostlinks::LinkOpen(driver))
        return;
    if (!ledger.LostInTheRun() && !ledger.Owes())
        return;
    ledger.Note(LinkLedger::Event::ReopenedForTheRun);
    qWarning("Stop lines: the %s's link was closed; opened again for the stop lines: %s",
             qPrintable(ledger.Instrument()), lostlinks::ReopenLink(driver) ? "open" : "it did not open");
}

// How long a stop line's question waits for the late replies of earlier
// sends on its link (the exchange the stop cut) before it is asked: an
// instrument that holds its answer gives it well within this, while a hung
// one's would hold the stop's caller until they are due no more.
constexpr int kStopInStepWaitMs = 500;
// How long a stop line's question waits for its answer: the instruments'
// normal read timeout, whatever longer one the run's step set for its own
// lines (the switch's while the source settles, the source's for a
// voltage), so that the stop's caller is answered within it.
constexpr int kStopReadMs = 3000;

// Sets one limit of the queries on the driver's link (`member`: the
// transport's setter; -1: none); the setting before, -1 when the transport
// keeps none.
int SetTransportLimit(QObject* driver, const char* member, int milliseconds)
{
    int before = -1;
    SkipOnError([&] {
        if (QObject* transport = CallByName(driver, QStringLiteral("mVisa"), CallType::Get).value<QObject*>())
            before = CallByName(transport, QString::fromLatin1(member), CallType::Method, {milliseconds}).toInt();
    });
    return before;
}

// The instrument's answer after the stop's lines, asked as a line's own
// error query is: its error on them, or its silence, is the run's record's
// and the log's. What the answer proves is confirmed, the rest is owed.
void AskAfterTheStopLines(QObject* driver, LinkLedger& ledger)
{
    const runstopgate::StopLinesPass pass;
    const owedlines::ErrorQueriesOfDriver checked(driver, owedlines::ErrorQueries::On);
    {
        const owedlines::QueryReads reads(driver, owedlines::Reads::Once);
        if (lostlinks::LinkOpen(driver))
            SkipOnError([&] { CallByName(driver, QStringLiteral("CheckForInstrumentError"), CallType::Method, {true}); });
    }
    ledger.Judge(driver, LinkLedger::Unproven::Owed);
}

// The stop under way writes every line of every instrument before it reads
// any answer: while it writes, no line awaits a reply, so that no
// instrument's silence or lateness holds back the next line (the source's
// output-off among them). Its confirmations follow (ConfirmStopLinesWritten).
std::optional<NoReplyAwaited> writingStopLines;

// The limits of a stop's questions on the driver's link, while one lives;
// what an event served inside the stop's waits starts finds the link as its
// driver set it.
class StopReadLimits {
public:
    explicit StopReadLimits(QObject* link)
        : link_(link)
        , inStepBefore_(SetTransportLimit(link, "SetLongestInStepWait", kStopInStepWaitMs))
        , readBefore_(SetTransportLimit(link, "SetLongestRead", kStopReadMs))
        , ownWork_([this] { TakeOff(); },
                   [this] {
                       SetTransportLimit(link_, "SetLongestInStepWait", kStopInStepWaitMs);
                       SetTransportLimit(link_, "SetLongestRead", kStopReadMs);
                   })
    {
    }
    ~StopReadLimits() { TakeOff(); }
    StopReadLimits(const StopReadLimits&) = delete;
    StopReadLimits& operator=(const StopReadLimits&) = delete;

private:
    void TakeOff() const
    {
        SetTransportLimit(link_, "SetLongestInStepWait", inStepBefore_);
        SetTransportLimit(link_, "SetLongestRead", readBefore_);
    }

    QObject* link_;
    int inStepBefore_;
    int readBefore_;
    platform::SetForOwnWork ownWork_;
};

// A stop line's call: it goes out whatever the instrument answers (a line
// it refused reached it), awaiting no reply while the stop writes its
// lines; the link's ledger keeps it until the answer after the stop's lines
// confirms it. An instrument's error on it is the run's record's, never a
// box. An instrument that left an earlier stop's lines of this run
// unanswered gets its further lines owed: they go out again once it
// answers.
QVariant StopLineCall(const std::shared_ptr<QObject>& driver, const QString& member, const QVariantList& args)
{
    EndIfStopped();
    // The ledger lives as long as the bench, which a close served inside the
    // call may release.
    const std::shared_ptr<CCommunications> bench = Communications;
    LinkLedger* ledger = owedlines::LedgerOf(driver.get());
    if (!ledger)
        return CallByName(driver.get(), member, CallType::Method, args);
    bool silent = ledger->SilentInTheStop();
    ledger->Note(LinkLedger::Event::StopLineSent);
    const StopReadLimits limits(driver.get());
    const owedlines::InstrumentBoxesLogged boxes(owedlines::BoxesInto::LogAndRunRecord);
    // What an earlier stop could not get confirmed goes first, in order,
    // written as this stop's lines are; while the program ends (no reply
    // awaited but by the close-down) it all goes from the close-down, after
    // the run's record.
    if (!silent && ledger->Owes())
        silent = ledger->SilentInTheRun() || !writingStopLines || !lostlinks::LinkOpen(driver.get());
    if (!silent)
        ReopenForStopLines(driver.get(), *ledger);
    if (silent) {
        owedlines::WriteOwed(driver.get(), *ledger, member, args);
        return QVariant();
    }
    for (const LinkLedger::Line& owed : ledger->TakeOwed())
        judgedlines::SendJudged(driver.get(), *ledger, owed.member, owed.args);
    const QVariant result = judgedlines::SendJudged(driver.get(), *ledger, member, args).answer;
    if (ledger->Owes())
        ledger->Note(LinkLedger::Event::SilentInTheRun);
    EndIfStopped();
    return result;
}

QVariant CheckedCall(const std::shared_ptr<QObject>& driver, const QString& instrument, const QString& member,
                     const QVariantList& args)
{
    if (stopsUnderWay > 0) {
        const QVariant result = StopLineCall(driver, member, args);
        EndIfStopped();
        return result;
    }
    EndIfStopped();
    const bool openBefore = Checking() && LinkOpen(driver);
    // The stop may come while the exchange waits: what the instrument does
    // wrong after it is the stopped run's record's, not a box's.
    const owedlines::InstrumentBoxesLogged boxesOnceStopped(owedlines::BoxesInto::LogAndRunRecord,
                                                            owedlines::BoxesTaken::OnceTheRunStopped);
    const platform::serial::ServedWaits servedWaits(RunEnded);
    QVariant result;
    try {
        result = CallByName(driver.get(), member, CallType::Method, args);
    } catch (const VbError&) {
        // The driver ended the call at a refused line.
        EndIfStopped();
        throw;
    }
    EndIfStopped();
    if (!Checking())
        return result;
    QString closed;
    if (openBefore && !LinkOpen(driver))
        closed = ClosedDuringTheTest(instrument);
    StopOnRefusal(closed);
    return result;
}

// What the instruments refused of the type's set-up lines, as a run's
// refusal says it; empty when they took them all.
QString setUpRefusal;
bool setUpRefusalIsUndefinedHeader = false;
int setUpsKept = 0;
QString silenceOfLastSetUp;

QString RefusalOf(const QString& refused, const char* instrument)
{
    return refused.isEmpty() ? refused
                             : QStringLiteral("The %1 refused the command %2 when the test type was chosen.")
                                   .arg(QLatin1String(instrument), refused);
}

// A setting that read back otherwise when sent again (a current limit kept
// from another range): the type's instruments are not set as it needs.
QString UnseenOf(const QString& unseen, const char* instrument)
{
    return unseen.isEmpty() ? unseen
                            : QStringLiteral("The %1 did not show that it carried out the command %2 when the test "
                                             "type was chosen.")
                                  .arg(QLatin1String(instrument), unseen);
}

// A query left unanswered: what it was to learn (the range the current
// limit is worked out from, the mains frequency) would be made up. Until
// the start-up is over, what went unanswered was the start-up's (the
// identity asked when the links open, the start-up type's set-up).
QString UnansweredOf(const QString& query, const char* instrument)
{
    if (query.isEmpty())
        return query;
    return QStringLiteral("The %1 did not answer %2 %3.")
        .arg(QLatin1String(instrument), query,
             ApplicationLoaded ? QStringLiteral("when the test type was chosen") : QStringLiteral("at start-up"));
}

// What each instrument (the AC source, the AC switch) last left unanswered
// at start-up or when a type was chosen, as UnansweredOf says it. A driver
// gives its link up after such a silence, and a type chosen later sends
// nothing on the closed link: the silence is kept while the link stays
// closed, so that the refusal names the query whatever type was chosen
// since.
QString silenceOfSource;
QString silenceOfSwitch;

void KeepSilence(QString& kept, const QString& silence, std::shared_ptr<QObject> (*driver)())
{
    bool open = false;
    SkipOnError([&] { open = LinkOpen(driver()); });
    if (!silence.isEmpty() || open)
        kept = silence;
}

} // namespace

QString RefusalOfRun()
{
    if (!Checking())
        return QString();
    // Found, the refusal is the checks' end as their next check would take
    // it: the run's end says it, and the next run does not find it again.
    if (EndFound().isEmpty()) {
        if (const QString refused = Take(&Source, QStringLiteral("RefusedCommand"));
            !refused.isEmpty() && !RefusalPasses(refused))
            RecordEndFound(QStringLiteral("The AC source refused the command ") + TakeRefusal(&Source));
        else if (!Take(&Switch, QStringLiteral("RefusedCommand")).isEmpty())
            RecordEndFound(QStringLiteral("The AC switch refused the command ") + TakeRefusal(&Switch));
    }
    return EndFound();
}

QString EndOfLinkLost(const QString& instrument)
{
    if (!Checking())
        return QString();
    FindRunEnd(ClosedDuringTheTest(instrument));
    return EndFound();
}

void KeepSetUpRefusals()
{
    const QString source = TakeRefusal(&Source);
    const QString instrumentSwitch = TakeRefusal(&Switch);
    const QString sourceSilent = UnansweredOf(TakeUnanswered(&Source), "AC source");
    const QString switchSilent = UnansweredOf(TakeUnanswered(&Switch), "AC switch");
    KeepSilence(silenceOfSource, sourceSilent, &Source);
    KeepSilence(silenceOfSwitch, switchSilent, &Switch);
    // After a silence, what came next may be the late answer to it read as
    // the reply to the next query (a range read as an error): the silence
    // is told first.
    const QString sourceUnseen = UnseenOf(Take(&Source, QStringLiteral("TakeUnseenCommand")), "AC source");
    const QString switchUnseen = UnseenOf(Take(&Switch, QStringLiteral("TakeUnseenCommand")), "AC switch");
    setUpRefusal.clear();
    for (const QString& next : {sourceSilent, switchSilent, RefusalOf(source, "AC source"),
                                RefusalOf(instrumentSwitch, "AC switch"), sourceUnseen, switchUnseen})
        if (setUpRefusal.isEmpty())
            setUpRefusal = next;
    setUpRefusalIsUndefinedHeader = sourceSilent.isEmpty() && source.contains(QLatin1String("\": -113,"));
    silenceOfLastSetUp = sourceSilent.isEmpty() ? switchSilent : sourceSilent;
    ++setUpsKept;
}

void ForgetSilencesBeforeTheChoice()
{
    if (!ApplicationLoaded)
        return;
    TakeUnanswered(&Source);
    TakeUnanswered(&Switch);
}

int SetUpsKept()
{
    return setUpsKept;
}

QString SilenceOfLastSetUp()
{
    return silenceOfLastSetUp;
}

CommandChecks::CommandChecks(bool undefinedHeaderPasses)
    : passedBefore_(undefinedHeaderOfSourcePasses)
{
    if (checksUnderWay == 0 && !setUpRefusal.isEmpty() && !(undefinedHeaderPasses && setUpRefusalIsUndefinedHeader))
        throw RunRefusal(QStringLiteral("The test cannot run: ") + setUpRefusal +
                         QStringLiteral(" Choose the test type again once the instrument takes it."));
    if (checksUnderWay++ == 0) {
        endBefore = CurrentRunOutcome().end;
        ForgetEndFound();
        TakeRefusal(&Source);
        TakeRefusal(&Switch);
        TakeUnanswered(&Source);
        TakeUnanswered(&Switch);
        Take(&Source, QStringLiteral("TakeUnconfirmedCommand"));
        Take(&Switch, QStringLiteral("TakeUnconfirmedCommand"));
        Take(&Source, QStringLiteral("TakeUnseenCommand"));
        Take(&Switch, QStringLiteral("TakeUnseenCommand"));
    }
    undefinedHeaderOfSourcePasses = undefinedHeaderOfSourcePasses || undefinedHeaderPasses;
}

CommandChecks::~CommandChecks()
{
    --checksUnderWay;
    undefinedHeaderOfSourcePasses = passedBefore_;
}

void CommandChecks::Finish() const
{
    if (stopsUnderWay == 0)
        StopOnRefusal();
}

namespace {

// A stop served inside other stop lines (the operator's Stop, while the
// stop lines of a run its lost instrument ended wait for it) writes the
// run's record before the outer lines are judged: the record says now what
// is owed so far, as the log will once the last stop lines end.
void RecordOwedSoFar()
{
    for (const QString& instrument : {QStringLiteral("AC source"), QStringLiteral("AC switch")})
        if (const LinkLedger* ledger = owedlines::LedgerOf(instrument);
            ledger && ledger->StopLinesSent() && ledger->Owes())
            stoplinesrecord::Record(*ledger);
}

// Stop lines that switched the source's output off, confirmed while
// replies are awaited, are checked against the output the source reads
// back; the close-down reads it back after the lines it confirms.
void ReadBackTheSourceOutput()
{
    const std::shared_ptr<CCommunications> bench = Communications;
    LinkLedger* ledger = owedlines::LedgerOf(QStringLiteral("AC source"));
    if (!bench || !ledger || !ledger->StopLinesSent() || ledger->HasPending() || ledger->Owes())
        return;
    const std::shared_ptr<QObject> source = bench->mACSource();
    if (!source || !judgedlines::ErrorQueriesOn(source.get()))
        return;
    const owedlines::InstrumentBoxesLogged boxes(owedlines::BoxesInto::LogAndRunRecord);
    // Written awaiting no reply, the off line left the display showing what
    // it set: the display reads the source now, and its read is the stop's
    // read-back, which the close-down does not take again.
    if (ledger->OutputSetOff())
        SkipOnError([] { RefreshEUTPowerState(); });
    judgedlines::ReadBackOutputOff(source.get(), *ledger, "Stop lines");
}

void LogStopLines()
{
    for (const char* name : {"AC source", "AC switch"}) {
        const QString instrument = QString::fromLatin1(name);
        LinkLedger* ledger = owedlines::LedgerOf(instrument);
        if (!ledger || !ledger->StopLinesSent())
            continue;
        if (ledger->WrittenNotYetConfirmed()) {
            // Written while the program ends, awaiting no reply or with
            // their answer's wait cut by the end: the close-down says
            // whether the instrument confirmed them.
            qWarning("Stop lines: written to the %s, not yet confirmed", qPrintable(instrument));
            AddToRunRecord(QStringLiteral("Stop lines: written to the %1, not yet confirmed.").arg(instrument));
        } else {
            if (!ledger->Owes()) {
                qWarning("Stop lines: sent to the %s", qPrintable(instrument));
            } else {
                qWarning("Stop lines: not all sent to the %s", qPrintable(instrument));
                qWarning("Stop lines: not confirmed by the %s, owed: %s", qPrintable(instrument),
                         qPrintable(ledger->OwedText()));
            }
            qWarning("Stop lines to the %s: %s", qPrintable(instrument), qPrintable(ledger->StopLinesFates()));
            // What is owed, and what came of each line: the record says it
            // as the log does, and follows the payments that settle them.
            stoplinesrecord::Record(*ledger);
        }
        ledger->Note(LinkLedger::Event::StopEnds);
    }
    owedlines::RetryWhileOwed();
}

} // namespace

void ForgetStopLinesOfLastRun()
{
    for (const char* instrument : {"AC source", "AC switch"})
        if (LinkLedger* ledger = owedlines::LedgerOf(QString::fromLatin1(instrument)))
            ledger->Note(LinkLedger::Event::RunBegins);
}

bool StopLinesOwed()
{
    return owedlines::AnyOwed();
}

int StopAnsweredWithinMs()
{
    // The stop lines are out at once; what is left of the read is the bus's
    // and the window's turn, so that the operator's notice is open and the
    // client answered within two and a half seconds of the request.
    constexpr int kAnswersTurnMs = 1000;
    return kStopReadMs - kAnswersTurnMs;
}

bool StopLinesLost(const QString& instrument)
{
    const LinkLedger* ledger = owedlines::LedgerOf(instrument);
    return ledger && ledger->Owes();
}

namespace {

// The run was stopped by a close of the program (the window's, Quit's, the
// system's): its record comes before any wait on an instrument.
bool StoppedByAClose()
{
    const std::optional<RunStopOrigin> by = CurrentRunOutcome().stoppedBy;
    return by == RunStopOrigin::Close || by == RunStopOrigin::Quit || by == RunStopOrigin::Signal;
}

} // namespace

StopLines::StopLines()
{
    ++stopsUnderWay;
    // The program ends: an instrument that does not answer must not hold
    // its stop lines, nor the record and the start call's answer; the
    // close-down confirms them after.
    if (ClosingForTheSystem || StoppedByAClose())
        noReplyAwaited_.emplace();
    else if (stopsUnderWay == 1)
        writingStopLines.emplace();
}

StopLines::~StopLines()
{
    // Confirmed while the stop is still under way: a stop or a close served
    // inside the confirmations' waits is this stop.
    if (stopsUnderWay == 1)
        ConfirmStopLinesWritten();
    if (--stopsUnderWay == 0)
        LogStopLines();
    else
        RecordOwedSoFar();
}

void ConfirmStopLinesWritten()
{
    if (!writingStopLines)
        return;
    writingStopLines.reset();
    // The ledgers live as long as the bench, which a close served inside a
    // question may release.
    const std::shared_ptr<CCommunications> bench = Communications;
    if (!bench)
        return;
    for (const std::shared_ptr<QObject>& driver : {bench->mACSource(), bench->mAcSwitch()}) {
        LinkLedger* ledger = driver ? owedlines::LedgerOf(driver.get()) : nullptr;
        if (!ledger || !ledger->StopLinesSent() || !ledger->HasPending())
            continue;
        const StopReadLimits limits(driver.get());
        const owedlines::InstrumentBoxesLogged boxes(owedlines::BoxesInto::LogAndRunRecord);
        AskAfterTheStopLines(driver.get(), *ledger);
        // One that answers again on its open link gets what it did not
        // confirm at once, so that the log and the record say the same of
        // each line as the stop ends; one that does not, or whose silence
        // closed its link, is asked again once the stop is over.
        if (ledger->Owes() && lostlinks::LinkOpen(driver.get())) {
            qWarning("Stop lines: not confirmed by the %s at first: %s", qPrintable(ledger->Instrument()),
                     qPrintable(ledger->OwedText()));
            owedlines::Pay(driver.get(), *ledger, "Stop lines", owedlines::ClosedLink::LeaveClosed);
        }
        if (ledger->Owes())
            ledger->Note(LinkLedger::Event::SilentInTheRun);
    }
    ReadBackTheSourceOutput();
}

bool SetSourceNominalOutputOfRun()
{
    // The links set the nominal output with calls of their own, outside
    // CallSource: a stop served inside them ends them as it ends a checked
    // call, not as an error of the run.
    const owedlines::InstrumentBoxesLogged boxesOnceStopped(owedlines::BoxesInto::LogAndRunRecord,
                                                            owedlines::BoxesTaken::OnceTheRunStopped);
    const platform::serial::ServedWaits servedWaits(RunEnded);
    try {
        const bool set = SetSourceNominalOutput();
        EndIfStopped();
        return set;
    } catch (const VbError&) {
        EndIfStopped();
        throw;
    }
}

QVariant CallSource(const QString& member, const QVariantList& args)
{
    return CheckedCall(Source(), QStringLiteral("AC source"), member, args);
}

QVariant SourceProperty(const QString& name)
{
    const std::shared_ptr<QObject> source = Source();
    return CallByName(source.get(), name, CallType::Get);
}

QVariant CallSwitch(const QString& member, const QVariantList& args)
{
    return CheckedCall(Switch(), QStringLiteral("AC switch"), member, args);
}

double SourceRating() { return numtext::ToDouble(SourceProperty(QStringLiteral("MaxCurrent")).toString()); }

QString ClosedLinkOfRun(const CEngine& engine)
{
    const std::shared_ptr<CCommunications> holder = Communications;
    if (!holder)
        return QString();
    const bool switchTimed = dynamic_cast<const AcSwitchEngine*>(&engine) != nullptr;
    if (switchTimed && !LinkOpen(holder->mAcSwitch()))
        return QStringLiteral("AC switch");
    if ((!switchTimed || IsAcSourceMode()) && !LinkOpen(holder->mACSource()))
        return QStringLiteral("AC source");
    return QString();
}

void KeepSilenceOfWork(const QString& instrument, const QString& silence)
{
    (instrument == QLatin1String("AC switch") ? silenceOfSwitch : silenceOfSource) = silence;
}

QString ClosedLinkRefusal(const CEngine& engine)
{
    const QString closed = ClosedLinkOfRun(engine);
    if (closed.isEmpty())
        return closed;
    QString refusal = QStringLiteral("the %1 link is closed.").arg(closed);
    if (const QString& silence = closed == QLatin1String("AC source") ? silenceOfSource : silenceOfSwitch;
        !silence.isEmpty())
        refusal += QLatin1Char(' ') + silence;
    return refusal;
}

} // namespace enginedrivers
