#include "vantor/links/JudgedLines.h"

#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "vantor/base/Globals.h"
#include "vantor/links/InstrumentLinks.h"
#include "vantor/links/LinkLedger.h"
#include "vantor/links/LinksLostInRun.h"
#include "vantor/links/OwedLines.h"
#include "vantor/links/RunStopGate.h"
#include "vantor/model/RunOutcome.h"

#include <QStringList>

namespace judgedlines {

using automation::CallByName;
using automation::CallType;

namespace {

// Lines no answer proved are owed when `answerMissed`, else they wait.
LinkLedger::Unproven Unproven(bool answerMissed)
{
    return answerMissed ? LinkLedger::Unproven::Owed : LinkLedger::Unproven::Pending;
}

int LinkFailure(QObject* driver)
{
    int failure = 0;
    SkipOnError([&] { failure = CallByName(driver, QStringLiteral("VisaError"), CallType::Get).toInt(); });
    return failure;
}

} // namespace

bool ErrorQueriesOn(QObject* driver)
{
    bool on = true;
    SkipOnError([&] { on = CallByName(driver, QStringLiteral("AutoCheckForErrors"), CallType::Get).toBool(); });
    return on;
}

namespace {

// The line written awaiting no reply: owed until the instrument answers
// again.
void WriteNotAwaited(QObject* driver, LinkLedger& ledger, const QString& member, const QVariantList& args)
{
    if (!lostlinks::LinkOpen(driver) && !ledger.ClosedDown())
        lostlinks::ReopenLink(driver);
    if (!lostlinks::LinkOpen(driver)) {
        ledger.Owe(member, args);
        return;
    }
    const int sentBefore = LinkLedger::LinesSent(driver);
    {
        // Nor is the source's output read back after it.
        const NoReplyAwaited noReplyAwaited;
        SkipOnError([&] { CallByName(driver, member, CallType::Method, args); });
    }
    ledger.Sent(driver, sentBefore, member, args);
    ledger.Judge(driver, LinkLedger::Unproven::Owed);
}

} // namespace

Judged SendJudged(QObject* driver, LinkLedger& ledger, const QString& member, const QVariantList& args,
                  qint64 until, Reply reply)
{
    Judged judged;
    if (reply == Reply::NotAwaited) {
        WriteNotAwaited(driver, ledger, member, args);
        return judged;
    }
    bool failed = false;
    const int sentBefore = LinkLedger::LinesSent(driver);
    // An instrument that answered all it was sent before this line is not
    // taken for lost while the answer after it is late.
    const owedlines::SinceLastAnswer since = LinkLedger::LastLineAnswered(driver)
        ? owedlines::SinceLastAnswer::AllAnswered
        : owedlines::SinceLastAnswer::MaybeLost;
    try {
        const owedlines::QueryReads reads(driver, owedlines::ReadsNow(), until);
        judged.answer = CallByName(driver, member, CallType::Method, args);
    } catch (const VbError&) {
        failed = true;
    }
    ledger.Sent(driver, sentBefore, member, args);
    if (!ErrorQueriesOn(driver)) {
        // Nothing was asked after it: it waits for the question that
        // confirms it (the close-down's), unless its link already failed it.
        ledger.Judge(driver, Unproven(failed || !lostlinks::LinkOpen(driver)));
        return judged;
    }
    judged.linkFailure = LinkFailure(driver);
    ledger.Judge(driver, Unproven(failed || judged.linkFailure != 0 || !lostlinks::LinkOpen(driver)));
    // The program ends (its answer's wait was cut for it): the close-down
    // asks, once the run's record is written. In the close-down, a line
    // whose member asks nothing after it gets a question of its own.
    if (ledger.HasPending() && (!ClosingForTheSystem || owedlines::CloseDownAsking()))
        Confirm(driver, ledger, until, since);
    return judged;
}

void Confirm(QObject* driver, LinkLedger& ledger, qint64 until, owedlines::SinceLastAnswer since)
{
    if (!ledger.HasPending())
        return;
    const runstopgate::StopLinesPass pass;
    const owedlines::InstrumentBoxesLogged boxes(owedlines::BoxesInto::Log);
    if (lostlinks::LinkOpen(driver))
        owedlines::ConfirmsNow(driver, until, since);
    ledger.Judge(driver, LinkLedger::Unproven::Owed);
}

void OweUnproven(QObject* driver, LinkLedger& ledger)
{
    ledger.Judge(driver, LinkLedger::Unproven::Owed);
}

QString ReadBack(QObject* driver, const QString& query, qint64 until)
{
    QString state;
    // The close-down's reads are answered against its limit: one answered
    // on its first send proves itself and every line before it, and the
    // error query after the last line it sends reads the instrument's errors
    // of them all. Only a read whose answer came after a resend, which proves
    // nothing, is followed by an error query of its own.
    const bool ownAnswerProves = owedlines::CloseDownAsking();
    const auto ask = [&](const QString& member, const QVariantList& args, owedlines::ErrorQueries errorQueries) {
        const owedlines::ErrorQueriesOfDriver checked(driver, errorQueries);
        const owedlines::QueryReads reads(driver, owedlines::Reads::AsARunsQueries, until);
        QVariant answer;
        SkipOnError([&] { answer = CallByName(driver, member, CallType::Method, args); });
        return answer;
    };
    state = ask(query, {}, ownAnswerProves ? owedlines::ErrorQueries::Off : owedlines::ErrorQueries::On).toString();
    if (ownAnswerProves && !state.isEmpty() && !LinkLedger::LastReadAnswered(driver) && lostlinks::LinkOpen(driver))
        ask(QStringLiteral("CheckForInstrumentError"), {false}, owedlines::ErrorQueries::On);
    if (!LinkLedger::LastReadAnswered(driver) || !lostlinks::LinkOpen(driver))
        return QString();
    return state;
}

namespace {

// The source's output as it answers `:OUTP?` ("0", "1"); empty when it did
// not answer.
QString ReadOutput(QObject* source, qint64 until) { return ReadBack(source, QStringLiteral("IsOutputOn"), until); }

} // namespace

bool ReadBackOutputOff(QObject* source, LinkLedger& ledger, const char* who, qint64 until, EarlierRead earlier)
{
    if (!source || !ledger.OutputSetOff() || ledger.Owes() || !lostlinks::LinkOpen(source))
        return false;
    QStringList reads;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const SourceOutputRead shown = LastSourceOutputRead();
        const bool shownCounts = attempt == 0 && shown.sentAs >= ledger.OutputSetOffAs() && !shown.state.isEmpty();
        if (shownCounts && earlier == EarlierRead::BeforeIt && shown.state == QLatin1String("0"))
            return true;
        const QString state = shownCounts ? shown.state : ReadOutput(source, until);
        reads << (state.isEmpty() ? QStringLiteral("no answer") : state);
        if (state == QLatin1String("0")) {
            qWarning("%s: the AC source's output read back off (%s)", who, qPrintable(reads.join(QStringLiteral(", then "))));
            return true;
        }
        if (state.isEmpty() || attempt == 1)
            break;
        const owedlines::ErrorQueriesOfDriver checked(source, owedlines::ErrorQueries::On);
        SendJudged(source, ledger, QStringLiteral("Off"), {1, 1}, until);
        if (ledger.Owes())
            break;
    }
    if (!ledger.Owes())
        ledger.Owe(QStringLiteral("Off"), {1, 1});
    const QString text = QStringLiteral("The AC source's output read back %1 after the lines that switch it off; "
                                        "they go out again once it answers.")
                             .arg(reads.join(QStringLiteral(", then ")));
    qWarning("%s: %s", who, qPrintable(text));
    AddToRunRecord(text);
    return false;
}

} // namespace judgedlines
