#pragma once

#include "platform/clock/SetForOwnWork.h"
#include "platform/ui/NoOneToAnswer.h"

#include <QPointer>
#include <QString>
#include <optional>

class LinkLedger;
class QObject;

// The lines an instrument did not confirm of those that leave the bench
// safe go out again, in their order, once it answers again: at the next run's
// start (refused or not), at the close-down within its limit, and, while no
// run goes on, at a short interval (its link opened again for them) until it
// does.
namespace owedlines {

// The ledger of the link of `instrument` ("AC source", "AC switch") on the
// bench now; nullptr when there is none.
LinkLedger* LedgerOf(const QString& instrument);
// The same for a driver of the bench now.
LinkLedger* LedgerOf(const QObject* driver);

// Whether a driver follows each line with its error query (the answer
// after a line confirms it), or sends its lines awaiting no reply (to an
// instrument that did not answer: they are written, and owed).
enum class ErrorQueries { Off, On };

// While one lives, the driver's error queries are as `queries` says.
class ErrorQueriesOfDriver {
public:
    ErrorQueriesOfDriver(QObject* driver, ErrorQueries queries);
    ~ErrorQueriesOfDriver();
    ErrorQueriesOfDriver(const ErrorQueriesOfDriver&) = delete;
    ErrorQueriesOfDriver& operator=(const ErrorQueriesOfDriver&) = delete;

private:
    QObject* driver_;
    bool before_ = true;
};

// How a query of the lines that leave the bench safe is read: once, no
// longer than one read timeout (a stop's own questions hold their caller no
// longer), or as a run's queries are, its instrument's own read timeout,
// sent again while no reply comes (the close-down's questions and the
// read-backs: a slow or once lossy instrument is not a lost one).
enum class Reads { Once, AsARunsQueries };

// How the queries of the lines that leave the bench safe are read now: as
// a run's while the close-down asks, once otherwise.
Reads ReadsNow();

// While one lives, the driver's queries are read as `reads` says. With
// `until` (a time on the program's clock), every read ends by then, and
// only the sends whose reads fit before it go out; with `longestReadMs`, a
// read is no longer than that (a serial link's read; other links keep their
// own). One made while another of the same transport lives reads as its own
// `reads` says, within the other's `until`. The events its queries' waits
// serve (a run, a load a client starts) run on the transport's own settings.
class QueryReads {
public:
    QueryReads(QObject* driver, Reads reads, qint64 until = 0, int longestReadMs = 0);
    ~QueryReads();
    QueryReads(const QueryReads&) = delete;
    QueryReads& operator=(const QueryReads&) = delete;

private:
    void PutOn() const;
    void TakeOff() const;

    QPointer<QObject> transport_;
    int before_ = -1;
    int resendsSet_ = -1;
    // The transport whose own settings this one keeps for those inside it.
    const QObject* outermostOf_ = nullptr;
    double timeoutBefore_ = -1;
    double timeoutSet_ = -1;
    std::optional<platform::SetForOwnWork> ownWork_;
};

// A line to an instrument that did not answer the lines before it: written
// awaiting no reply (its link opened again when the failure closed it), and
// owed until the instrument answers again.
void WriteOwed(QObject* driver, LinkLedger& ledger, const QString& member, const QVariantList& args);

// Every owed line written again, in order, awaiting no reply: an instrument
// that keeps what it is sent while it does not answer carries them out once
// it is back. They stay owed.
void WriteAllOwed(QObject* driver, LinkLedger& ledger);

// How the question whether an instrument is back is asked: once, or as a
// run asks its queries (sent again when unanswered).
enum class BackAsked { Once, AsARunAsks };

// Whether the instrument answers one query now (its error query), asked
// as whether it is back: with `until` (a time on the program's clock),
// nothing is asked from then on and the read is short. Asked as a run
// asks, each send opens the link first when it is closed, and reads the
// instrument's own read timeout.
bool AnswersNow(QObject* driver, qint64 until = 0, BackAsked asked = BackAsked::Once);

// Whether the instrument answers, on its first send, one query (its error
// query) asked after lines it has been sent, read as ReadsNow says: with
// `until` (a time on the program's clock), nothing is asked from then on,
// and its reads end halfway there, leaving the rest to AnswersNow's short
// questions; an instrument that answered every line before those it
// confirms (`since`) is not taken for lost, and its reads may last until
// then.
enum class SinceLastAnswer { MaybeLost, AllAnswered };
bool ConfirmsNow(QObject* driver, qint64 until = 0, SinceLastAnswer since = SinceLastAnswer::MaybeLost);

// Whether a closed link is opened again to pay what it owes.
enum class ClosedLink { OpenAgain, LeaveClosed };

// Sends what the instrument owes when it answers again (asked one query
// first; its link opened again first when it is closed and `closed` says
// so); each
// line sent is judged by the answer after it. `who` names the sender in the
// log. With `until` (a time on the program's clock), nothing is asked from
// then on, every read ends by then, and the first query, which only asks
// whether the instrument is back, waits a short read: one still lost is
// asked again soon. `asked` says how that first query is asked. Whether
// nothing is owed after.
bool Pay(QObject* driver, LinkLedger& ledger, const char* who, ClosedLink closed = ClosedLink::OpenAgain,
         qint64 until = 0, BackAsked asked = BackAsked::Once);
// What the instrument left unanswered when the lines it owes were sent
// again before `when` ("the run started"), as a refusal names it.
QString OwedUnanswered(const LinkLedger& ledger, const QString& when);
// A link that a failure closed is opened again for the work that needs it,
// once the work's payment of what is owed (Pay) is over: a link the run's
// error handling gave up, owing nothing, is opened and its instrument asked
// as a run's first query is asked (its own read timeout, sent again when
// unanswered). What its instrument left unanswered, as a refusal of the
// work that began `when` names it: the stop lines still owed, or the
// query; empty when it answered, or nothing closed the link but a choice.
QString OpenForWork(QObject* driver, LinkLedger& ledger, const char* who, const QString& when);
// The same for both links of the bench now.
bool PayAll(const char* who, ClosedLink closed = ClosedLink::OpenAgain, qint64 until = 0,
            BackAsked asked = BackAsked::Once);
// Whether a link of the bench now owes lines.
bool AnyOwed();

// While one lives, the close-down asks the instruments for what they owe
// itself, in its own order: the interval's questions wait until it is over.
class CloseDownAsks {
public:
    CloseDownAsks();
    ~CloseDownAsks();
    CloseDownAsks(const CloseDownAsks&) = delete;
    CloseDownAsks& operator=(const CloseDownAsks&) = delete;
};

// Whether a close-down asks the instruments now.
bool CloseDownAsking();

// While a link owes lines and no run goes on, its instrument is asked again
// at a short interval, and what it owes goes out once it answers.
void RetryWhileOwed();

// Where the text of an instrument's error box goes instead of the box.
enum class BoxesInto { Log, LogAndRunRecord };
// Which of those boxes are taken: all, or only those that come once a stop
// (the operator's, a client's, a close's) has stopped the run under way
// when the taker was made, in an exchange the stop interrupted, while that
// run has not yet returned.
enum class BoxesTaken { All, OnceTheRunStopped };

// While one lives, the boxes of an instrument's errors are not shown: their
// text goes where `into` says. A stopped run, its stop lines and the
// close-down's safe lines hold no one at a box.
class InstrumentBoxesLogged {
public:
    explicit InstrumentBoxesLogged(BoxesInto into, BoxesTaken taken = BoxesTaken::All);

private:
    ui::BoxTaker taker_;
};

} // namespace owedlines
