#include "vantor/links/OwedLines.h"
#include "vantor/links/BoxesOfPayment.h"

#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "vantor/base/Globals.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/InstrumentLinks.h"
#include "vantor/links/JudgedLines.h"
#include "vantor/links/LinkLedger.h"
#include "vantor/links/LinksLostInRun.h"
#include "vantor/links/RunStopGate.h"
#include "vantor/links/StopLinesRecord.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/model/WorkTurn.h"
#include "platform/clock/Clock.h"
#include "platform/serial/ServedWaits.h"
#include "platform/ui/WindowTimer.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <optional>

namespace owedlines {

using automation::CallByName;
using automation::CallType;

namespace {

// How long, while a link owes lines and no run goes on, before its
// instrument is asked again.
constexpr int kRetryMs = 2000;
// How long a query that only asks whether an instrument is back waits for
// its answer when a time limit bounds the asking: an instrument that is
// back answers an error query well within it, and one still lost is asked
// again soon after.
constexpr int kBackYetReadMs = 500;

// Whether the time limit `until` (0: none) leaves time to ask.
bool TimeToAsk(qint64 until)
{
    return until <= 0 || platform::CurrentClock().NowMilliseconds() < until;
}

// One query: the error query, as the driver sends it after a line.
bool AskOnce(QObject* driver, Reads reads, qint64 until = 0, int longestReadMs = 0)
{
    const ErrorQueriesOfDriver query(driver, ErrorQueries::On);
    const QueryReads read(driver, reads, until, longestReadMs);
    SkipOnError([&] { CallByName(driver, QStringLiteral("CheckForInstrumentError"), CallType::Method, {false}); });
    // A question whose wait an event's work cut (a run that took the link)
    // is not answered yet, whatever that work's own lines got.
    bool cut = false;
    SkipOnError([&] {
        if (QObject* transport = CallByName(driver, QStringLiteral("mVisa"), CallType::Get).value<QObject*>())
            cut = CallByName(transport, QStringLiteral("LastExchangeCut"), CallType::Method).toBool();
    });
    return !cut && LinkLedger::LastLineAnswered(driver);
}

// The transport of the driver's link; nullptr when it has none.
QObject* TransportOf(QObject* driver)
{
    QObject* transport = nullptr;
    SkipOnError([&] { transport = CallByName(driver, QStringLiteral("mVisa"), CallType::Get).value<QObject*>(); });
    return transport;
}

// How many times the transport sends a run's unanswered query again; 0
// when it cannot tell.
int ResendsOf(QObject* driver)
{
    int resends = 0;
    if (QObject* transport = TransportOf(driver))
        SkipOnError([&] {
            resends = qMax(0, CallByName(transport, QStringLiteral("SetResends"), CallType::Method, {0}).toInt());
            CallByName(transport, QStringLiteral("SetResends"), CallType::Method, {resends});
        });
    return resends;
}

// Whether a close of the transport's link leaves its port open or closes
// it.
enum class Closes { Held, ClosePort };

// How a close of the transport's link treats its port from now on; the
// setting before, none when the transport has no ports to keep.
std::optional<Closes> HoldCloses(QObject* transport, Closes closes)
{
    std::optional<Closes> before;
    if (transport)
        SkipOnError([&] {
            before = CallByName(transport, QStringLiteral("SetClosesHeld"), CallType::Method,
                                {closes == Closes::Held})
                    .toBool()
                ? Closes::Held
                : Closes::ClosePort;
        });
    return before;
}

// Whether a held close left the transport's port open.
bool PortHeldOpen(QObject* transport)
{
    bool held = false;
    if (transport)
        SkipOnError([&] { held = CallByName(transport, QStringLiteral("PortHeldOpen"), CallType::Method).toBool(); });
    return held;
}

// The first line of a box's text, as the run's record says it.
QString FirstLine(const QString& text)
{
    QString line;
    for (const QString& part : QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')).split(QLatin1Char('\n')))
        if (!part.trimmed().isEmpty()) {
            line = part.trimmed();
            break;
        }
    return line;
}

// On the program's clock, as the window's other timers.
QPointer<ui::WindowTimer> retry;

// Whether the program is closing: the system's signal came, or the
// close-down has put the bench safe and closed its links.
bool ProgramClosing()
{
    const LinkLedger* ledger = LedgerOf(QStringLiteral("AC switch"));
    return ClosingForTheSystem || WorkTurn::CloseWaits() || !ledger || ledger->ClosedDown();
}

// Whether an exchange on the driver's link waits for its reply now (below
// the caller, when it asks from an event that wait served): a question of
// its own there would be read in that exchange's place.
bool ExchangeWaitingOn(QObject* driver)
{
    // A transport that cannot tell has no served waits to be below.
    bool waiting = false;
    SkipOnError([&] {
        if (QObject* transport = CallByName(driver, QStringLiteral("mVisa"), CallType::Get).value<QObject*>())
            waiting = CallByName(transport, QStringLiteral("ExchangeWaiting"), CallType::Method).toBool();
    });
    return waiting;
}

// How many close-downs ask the instruments now.
int closeDownsAsking = 0;

// How many payments of owed lines are under way, a retry's among them (one
// inside another's wait takes its lines over): their questions serve the
// program's events, and a retry due in one of them waits for the next; the
// start of a run pays itself.
int paymentsUnderWay = 0;

// An instrument that does not answer yet is asked again soon: while the
// guard returned lives, its port stays open for that when its link closes,
// and its link is opened once it answers.
[[nodiscard]] auto PortHeld(QObject* driver)
{
    QObject* const transport = TransportOf(driver);
    const std::optional<Closes> heldBefore = HoldCloses(transport, Closes::Held);
    return qScopeGuard([transport, heldBefore] {
        if (heldBefore)
            HoldCloses(transport, *heldBefore);
    });
}

// Whether the instrument answers, asked as `asked` says within `until`,
// its link opened again first when it is closed and `closed` says so (a
// link the close-down closed stays closed); its link is open once it
// answered.
bool OpenedAndAnswering(QObject* driver, const LinkLedger& ledger, ClosedLink closed, qint64 until, BackAsked asked)
{
    QObject* const transport = TransportOf(driver);
    if (!lostlinks::LinkOpen(driver)
        && (closed == ClosedLink::LeaveClosed || ledger.ClosedDown()
            || (!PortHeldOpen(transport) && !lostlinks::ReopenLink(driver))))
        return false;
    return AnswersNow(driver, until, asked) && (lostlinks::LinkOpen(driver) || lostlinks::ReopenLink(driver));
}

void RetryNow()
{
    // A window or a question of the program that is open (its own event
    // loop runs) holds nothing: only a run's own lines come first.
    if (closeDownsAsking > 0)
        return;
    // Work under way (a load's query, a printout) is not cut by the
    // question: it is asked once that work has returned.
    if (paymentsUnderWay > 0 || WorkTurn::WhenWorkStarts(WorkTurn::Asker::Program) != WorkTurn::When::Now) {
        RetryWhileOwed();
        return;
    }
    // The questions wait serving the program's events: the window, its
    // operator and the clients are not held while a silent instrument's
    // read runs out. The questions are work like any other: a run, a load
    // or a printout a call or a key starts meanwhile waits for its turn, and
    // a run then pays what is still owed itself. The program's close ends
    // the wait, and runs once the questions have returned.
    const WorkTurn turn;
    const platform::serial::ServedWaits served(ProgramClosing);
    const std::shared_ptr<CCommunications> holder = Communications;
    if (!holder)
        return;
    // Beneath a stopped run's questions, the exchange that the stop came in
    // waits for nothing more: its run's lines are over, and its reply is
    // dropped whenever it comes. Only a live one is left to end first.
    const bool stoppedRunBeneath = RunStopped() && CurrentRunPhase() == RunPhase::InItsQuestions;
    const qint64 askedAt = platform::CurrentClock().NowMilliseconds();
    for (const auto& driver : {holder->mACSource(), holder->mAcSwitch()})
        if (LinkLedger* ledger = LedgerOf(driver.get());
            ledger && ledger->Owes() && !ProgramClosing() && (stoppedRunBeneath || !ExchangeWaitingOn(driver.get())))
            Pay(driver.get(), *ledger, "Owed lines");
    // The next question counts from this one's start, not from the end of
    // its read: an instrument that came back while an unanswered question
    // waited out its read is asked again at once, and gets what it owes
    // within 5 s of its return.
    RetryWhileOwed();
    const qint64 asked = platform::CurrentClock().NowMilliseconds() - askedAt;
    if (retry && retry->Enabled() && asked > 0)
        retry->SetInterval(int(qMax<qint64>(1, kRetryMs - asked)));
}

} // namespace

ErrorQueriesOfDriver::ErrorQueriesOfDriver(QObject* driver, ErrorQueries queries)
    : driver_(driver)
{
    const bool on = queries == ErrorQueries::On;
    SkipOnError([&] {
        before_ = CallByName(driver_, QStringLiteral("AutoCheckForErrors"), CallType::Get).toBool();
        CallByName(driver_, QStringLiteral("AutoCheckForErrors"), CallType::Let, {on});
    });
}

ErrorQueriesOfDriver::~ErrorQueriesOfDriver()
{
    SkipOnError([&] { CallByName(driver_, QStringLiteral("AutoCheckForErrors"), CallType::Let, {before_}); });
}

namespace {

// What the outermost QueryReads of a transport found and was bounded by,
// while it lives: one inside it reads as its own kind says, with the
// transport's own resends rather than those the outer one set, and within
// the outer one's limit.
struct Outermost {
    int resends = 0;
    qint64 until = 0;
};

QHash<const QObject*, Outermost>& Outermosts()
{
    static QHash<const QObject*, Outermost> outermost;
    return outermost;
}

} // namespace

Reads ReadsNow()
{
    return CloseDownAsking() ? Reads::AsARunsQueries : Reads::Once;
}

QueryReads::QueryReads(QObject* driver, Reads reads, qint64 until, int longestReadMs)
{
    SkipOnError([&] { transport_ = CallByName(driver, QStringLiteral("mVisa"), CallType::Get).value<QObject*>(); });
    if (!transport_)
        return;
    if (until == 0 && Outermosts().contains(transport_))
        until = Outermosts().value(transport_).until;
    const qint64 left = until > 0 ? qMax<qint64>(0, until - platform::CurrentClock().NowMilliseconds()) : 0;
    // A transport whose read timeout is not a property of its own keeps it.
    double read = -1;
    SkipOnError([&] {
        const QVariant timeout = CallByName(transport_, QStringLiteral("Timeout"), CallType::Get);
        if (!timeout.canConvert<double>())
            return;
        read = timeout.toDouble();
        if (longestReadMs > 0)
            read = qMin(read, double(longestReadMs));
        if (until > 0)
            read = qMin(read, double(left));
        if (read < timeout.toDouble()) {
            CallByName(transport_, QStringLiteral("Timeout"), CallType::Let, {read});
            timeoutBefore_ = timeout.toDouble();
            timeoutSet_ = read;
        }
    });
    // A transport that resends nothing has nothing to set.
    SkipOnError([&] {
        before_ = CallByName(transport_, QStringLiteral("SetResends"), CallType::Method, {0}).toInt();
        if (!Outermosts().contains(transport_)) {
            Outermosts().insert(transport_, Outermost{before_, until});
            outermostOf_ = transport_;
        }
        const int own = Outermosts().value(transport_).resends;
        resendsSet_ = 0;
        if (reads == Reads::Once)
            return;
        resendsSet_ = own;
        // The limit leaves time for so many reads; a send whose read would
        // end past it is not sent.
        if (until > 0 && read > 0)
            resendsSet_ = qBound(0, int(left / qint64(read)) - 1, own);
        CallByName(transport_, QStringLiteral("SetResends"), CallType::Method, {resendsSet_});
    });
    ownWork_.emplace([this] { TakeOff(); }, [this] { PutOn(); });
}

QueryReads::~QueryReads()
{
    ownWork_.reset();
    TakeOff();
    if (outermostOf_)
        Outermosts().remove(outermostOf_);
}

void QueryReads::PutOn() const
{
    if (transport_ && timeoutBefore_ >= 0)
        SkipOnError([&] { CallByName(transport_, QStringLiteral("Timeout"), CallType::Let, {timeoutSet_}); });
    if (transport_ && before_ >= 0)
        SkipOnError([&] { CallByName(transport_, QStringLiteral("SetResends"), CallType::Method, {resendsSet_}); });
}

void QueryReads::TakeOff() const
{
    if (transport_ && timeoutBefore_ >= 0)
        SkipOnError([&] { CallByName(transport_, QStringLiteral("Timeout"), CallType::Let, {timeoutBefore_}); });
    if (transport_ && before_ >= 0)
        SkipOnError([&] { CallByName(transport_, QStringLiteral("SetResends"), CallType::Method, {before_}); });
}

LinkLedger* LedgerOf(const QString& instrument)
{
    const std::shared_ptr<CCommunications> holder = Communications;
    return holder ? &holder->LedgerOf(instrument) : nullptr;
}

LinkLedger* LedgerOf(const QObject* driver)
{
    const std::shared_ptr<CCommunications> holder = Communications;
    if (!holder || !driver)
        return nullptr;
    if (driver == holder->mAcSwitch().get())
        return &holder->LedgerOf(QStringLiteral("AC switch"));
    if (driver == holder->mACSource().get())
        return &holder->LedgerOf(QStringLiteral("AC source"));
    return nullptr;
}

void WriteOwed(QObject* driver, LinkLedger& ledger, const QString& member, const QVariantList& args)
{
    judgedlines::SendJudged(driver, ledger, member, args, 0, judgedlines::Reply::NotAwaited);
}

void WriteAllOwed(QObject* driver, LinkLedger& ledger)
{
    const runstopgate::StopLinesPass pass;
    for (const LinkLedger::Line& line : ledger.TakeOwed())
        WriteOwed(driver, ledger, line.member, line.args);
}

bool AnswersNow(QObject* driver, qint64 until, BackAsked asked)
{
    // Asked as a run asks, the question goes again as often as a run's
    // query would; each send is read on its own, so that the answer proves
    // the instrument back on the send it answers.
    const int sends = 1 + (asked == BackAsked::AsARunAsks ? ResendsOf(driver) : 0);
    for (int send = 0; send < sends && TimeToAsk(until); ++send) {
        // Each send finds its link open, as a run's query does: a link its
        // loss closed reads short (the switch's, half a second), and the
        // opening gives it back the instrument's own read timeout. A send
        // left unanswered closes it again.
        if (asked == BackAsked::AsARunAsks && !lostlinks::LinkOpen(driver))
            lostlinks::ReopenLink(driver);
        if (AskOnce(driver, Reads::Once, until, until > 0 ? kBackYetReadMs : 0))
            return true;
    }
    return false;
}

bool ConfirmsNow(QObject* driver, qint64 until, SinceLastAnswer since)
{
    if (!TimeToAsk(until))
        return false;
    if (since == SinceLastAnswer::AllAnswered)
        return AskOnce(driver, ReadsNow(), until);
    // Its reads and resends take half the time left at most: an instrument
    // lost since its last answer, unanswered, is asked again in the rest
    // with short questions, which see its return within one of them.
    const qint64 now = platform::CurrentClock().NowMilliseconds();
    return AskOnce(driver, ReadsNow(), until > 0 ? qMax<qint64>(now + 1, now + (until - now) / 2) : 0);
}

bool Pay(QObject* driver, LinkLedger& ledger, const char* who, ClosedLink closed, qint64 until, BackAsked asked)
{
    if (!ledger.Owes() || !driver)
        return !ledger.Owes();
    if (!TimeToAsk(until))
        return false;
    const QScopedValueRollback<int> paying(paymentsUnderWay, paymentsUnderWay + 1);
    const runstopgate::StopLinesPass pass;
    const InstrumentBoxesLogged boxes(BoxesInto::Log);
    const QString instrument = ledger.Instrument();
    const auto held = PortHeld(driver);
    // Lines written to an instrument that does not answer would be lost
    // again: it is asked first.
    if (!OpenedAndAnswering(driver, ledger, closed, until, asked))
        return false;
    const int payment = ledger.BeginPayment();
    bool answering = true;
    while (const std::optional<LinkLedger::Line> line = ledger.NextToPay(payment)) {
        if (!answering || !TimeToAsk(until)) {
            WriteOwed(driver, ledger, line->member, line->args);
            continue;
        }
        const ErrorQueriesOfDriver checked(driver, ErrorQueries::On);
        judgedlines::SendJudged(driver, ledger, line->member, line->args, until);
        answering = !ledger.OwedAgainInPayment();
    }
    // The run an event started in a line's wait paid the rest, and said so.
    if (ledger.PaymentTakenOver(payment))
        return !ledger.Owes();
    if (ledger.Owes())
        qWarning("%s: sent again, not confirmed by the %s, still owed: %s", who, qPrintable(instrument),
                 qPrintable(ledger.OwedText()));
    else
        qWarning("%s: the lines the %s owed sent again, confirmed", who, qPrintable(instrument));
    // Lines of the last stop settled after it ended: the record of the run
    // it stopped says what came of them as the log does now.
    stoplinesrecord::Revise(ledger, who);
    return !ledger.Owes();
}

QString OwedUnanswered(const LinkLedger& ledger, const QString& when)
{
    return QStringLiteral("The %1 did not answer when the lines that stop its last run (%2) were sent again before %3.")
        .arg(ledger.Instrument(), ledger.OwedLinesAsSent(), when);
}

QString OpenForWork(QObject* driver, LinkLedger& ledger, const char* who, const QString& when)
{
    if (!driver || lostlinks::LinkOpen(driver))
        return QString();
    // The payment before the work left the stop lines unpaid: they are what
    // went unanswered.
    if (ledger.Owes())
        return OwedUnanswered(ledger, when);
    if (!ledger.LostInTheRun() || ledger.ClosedDown())
        return QString();
    const InstrumentBoxesLogged boxes(BoxesInto::Log);
    // What a question before it left unanswered is not this one's.
    SkipOnError([&] { CallByName(driver, QStringLiteral("TakeUnansweredQuery"), CallType::Method); });
    const bool answered = OpenedAndAnswering(driver, ledger, ClosedLink::OpenAgain, 0, BackAsked::AsARunAsks);
    qWarning("%s: the %s's link, closed by a failure, opened again; %s", who, qPrintable(ledger.Instrument()),
             answered ? "it answered" : "it did not answer");
    if (answered)
        return QString();
    QString query;
    SkipOnError([&] { query = CallByName(driver, QStringLiteral("TakeUnansweredQuery"), CallType::Method).toString(); });
    return query.isEmpty() ? QStringLiteral("The %1 did not answer when %2.").arg(ledger.Instrument(), when)
                           : QStringLiteral("The %1 did not answer \"%2\" when %3.").arg(ledger.Instrument(), query, when);
}

bool PayAll(const char* who, ClosedLink closed, qint64 until, BackAsked asked)
{
    const std::shared_ptr<CCommunications> holder = Communications;
    if (!holder)
        return true;
    bool paid = true;
    for (const auto& driver : {holder->mACSource(), holder->mAcSwitch()})
        if (LinkLedger* ledger = LedgerOf(driver.get()); ledger && ledger->Owes())
            paid = Pay(driver.get(), *ledger, who, closed, until, asked) && paid;
    return paid;
}

bool AnyOwed()
{
    const std::shared_ptr<CCommunications> holder = Communications;
    return holder
        && (holder->LedgerOf(QStringLiteral("AC source")).Owes() || holder->LedgerOf(QStringLiteral("AC switch")).Owes());
}

CloseDownAsks::CloseDownAsks()
{
    ++closeDownsAsking;
}

CloseDownAsks::~CloseDownAsks()
{
    --closeDownsAsking;
}

bool CloseDownAsking()
{
    return closeDownsAsking > 0;
}

void RetryWhileOwed()
{
    if (!AnyOwed() || !QCoreApplication::instance())
        return;
    if (!retry) {
        retry = new ui::WindowTimer(QCoreApplication::instance(), kRetryMs, false);
        QObject::connect(retry.data(), &ui::WindowTimer::Timer, [] {
            retry->SetEnabled(false);
            RetryNow();
        });
    }
    // The interval counts from the last word with the instruments (a
    // question, a stop, a link opened): a tick that fell due while the
    // program waited on them comes no sooner than an interval after.
    retry->SetEnabled(false);
    retry->SetInterval(kRetryMs);
    retry->SetEnabled(true);
}

InstrumentBoxesLogged::InstrumentBoxesLogged(BoxesInto into, BoxesTaken taken)
    : taker_([into, taken, ofARun = RunInItsPress()](const QString& title, const QString& prompt) {
        // A run its own instrument's fault ended shows that fault's box;
        // one a stop ended does not. The stop's outcome outlives its run:
        // what comes after the run (a load's type set-up) is not the
        // stopped run's, and its boxes are its own.
        if (taken == BoxesTaken::OnceTheRunStopped
            && !(ofARun && RunInItsPress() && RunStopped() && CurrentRunOutcome().stoppedBy))
            return false;
        qWarning("%s", qUtf8Printable(QStringLiteral("Not shown (%1): %2").arg(title, prompt)));
        if (paymentsUnderWay > 0)
            BoxesOfPayment::Keep(title, prompt);
        if (into == BoxesInto::LogAndRunRecord) {
            const QString line = FirstLine(prompt);
            AddToRunRecord(title + QStringLiteral(": ") + line + (line.endsWith(QLatin1Char('.')) ? "" : "."));
        }
        return true;
    })
{
}

} // namespace owedlines
