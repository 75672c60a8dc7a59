#pragma once

#include "vantor/links/OwedLines.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

class LinkLedger;
class QObject;

// A line that leaves the bench safe (a stop line, a safe line, an owed line
// sent again) goes out through the member of its driver that sends it, and
// the link's ledger judges it by the instrument's answer after it: the
// error query the member sends after it, or one query where it sent none.
namespace judgedlines {

// What came of a judged line: the member's answer, and the link's error
// after it (0: none).
struct Judged {
    QVariant answer;
    int linkFailure = 0;
};

// Whether the driver follows each line with its error query: while no
// reply is awaited, it does not.
bool ErrorQueriesOn(QObject* driver);

// How a line goes out: its answer awaited, or written awaiting no reply to
// an instrument that did not answer the lines before it.
enum class Reply { Awaited, NotAwaited };

// Sends `member`(`args`) of `driver`, its queries read as
// owedlines::ReadsNow says (in a stop, a query unanswered within one read
// timeout is not sent again), and judges it in `ledger`: confirmed by an
// answer after it, owed when the call failed, the link failed or closed,
// or the one query asked after it went unanswered too. Sent while no reply
// is awaited, it stays pending until someone asks. With `until` (a time on
// the program's clock), every read ends by then. The call's error is the
// ledger's to judge: a line the instrument refused reached it. Written
// with `Reply::NotAwaited` (its link opened again first when a failure
// closed it and the close-down did not), it is owed, with every pending
// line the last answer does not prove, until the instrument answers again;
// one its link could not take is owed as it stands.
Judged SendJudged(QObject* driver, LinkLedger& ledger, const QString& member, const QVariantList& args,
                  qint64 until = 0, Reply reply = Reply::Awaited);

// One query after the pending lines (owedlines::ConfirmsNow): those it
// confirms are done, the rest are owed. With `until` (a time on the
// program's clock), its reads end by then; from then on nothing is asked.
void Confirm(QObject* driver, LinkLedger& ledger, qint64 until = 0,
             owedlines::SinceLastAnswer since = owedlines::SinceLastAnswer::MaybeLost);

// The pending lines the last answer does not prove are owed, nothing
// asked: the close-down cut short has no time to.
void OweUnproven(QObject* driver, LinkLedger& ledger);

// The answer of `query`, a member of `driver` that asks the instrument for a
// state, asked with its error query as a run's queries are (bounded by
// `until` as SendJudged is); empty when it did not answer, or its error
// query did not answer on its first send. In the close-down the read's own
// answer on its first send is enough, and its error query is asked only when
// the answer came after a resend.
QString ReadBack(QObject* driver, const QString& query, qint64 until = 0);

// After lines that switched the AC source's output off (`ledger` says so),
// asks the source for its output (ReadBack): read on, the off line goes again,
// judged, and the output is read once more; still on, or not read, the off
// line is owed. The log names `who` and says what was read; a read other
// than off is also the run's record's. With `until` (a time on the
// program's clock), the reads end by then. Whether the output read off.
// A read the source's display took after the off line (RefreshEUTPowerState)
// counts as the first; taken before `who` began (the stop's, for the
// close-down), it is not told again as a read of `who`'s own.
enum class EarlierRead { OfThisEnd, BeforeIt };
bool ReadBackOutputOff(QObject* source, LinkLedger& ledger, const char* who, qint64 until = 0,
                       EarlierRead earlier = EarlierRead::OfThisEnd);

} // namespace judgedlines
