#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

class QObject;

// What one instrument link was sent of the lines that leave the bench safe
// (a run's stop lines, the close-down's safe lines) and what its instrument
// confirmed. A line has reached the instrument only once the instrument
// answered, within a read's timeout, a line sent at or after it: the error
// query the driver sends after it, or one query where none follows. Until
// then the line is pending; once an answer due after it did not come, it is
// owed, and goes out again, in its order, once the instrument answers again.
// It also keeps what the run and the close-down did to the link, which
// decides whether the link is opened again for such lines.
class LinkLedger {
public:
    // One line as the driver member that sends it, so that it can be sent
    // again as it was.
    struct Line {
        QString member;
        QVariantList args;
        // The driver's count of lines sent, after the call.
        int sentAs = 0;
        // The same count of the call's first line.
        int firstSentAs = 0;
        // The commands it put on the line, as the instrument was sent them
        // (":ABORT"); empty while it has not been written.
        QString sent{};
    };

    explicit LinkLedger(QString instrument);

    // Whether the instrument answered, within a read's timeout, the last
    // line its driver sent (a driver that cannot tell counts as answered).
    static bool LastLineAnswered(QObject* driver);
    // Whether the reply to the last line its driver sent is the
    // instrument's: it answered that line (LastLineAnswered) and the link
    // reported no failure on it.
    static bool LastReadAnswered(QObject* driver);
    // The driver's count of lines sent; -1 when it keeps none.
    static int LinesSent(QObject* driver);
    // Whether the instrument answered the last line its driver sent, on its
    // first send or a resend (a driver that cannot tell counts as answered).
    static bool LastQueryAnswered(QObject* driver);

    // "AC source", "AC switch".
    const QString& Instrument() const { return instrument_; }

    // `member` of `driver` has just sent its lines, the first of them after
    // `sentBefore` (LinesSent before the call): they wait for the
    // instrument's answer after them.
    void Sent(QObject* driver, int sentBefore, const QString& member, const QVariantList& args);
    // What becomes of the pending lines no answer proved: they wait for the
    // question that confirms them, or an answer was due after them (an
    // error query or a confirming query went out) and did not come, and
    // they are owed.
    enum class Unproven { Pending, Owed };
    // Confirms the pending lines that an answer of the instrument proved:
    // it came after them with nothing lost on the link in between (a loss
    // after that answer takes nothing back). The rest are as `unproven`
    // says.
    void Judge(QObject* driver, Unproven unproven);
    // A line not sent at all (its link gave up): owed as it stands. A line
    // is owed once, in the order first owed, whatever stops and payments
    // leave it unconfirmed again.
    void Owe(const QString& member, const QVariantList& args);

    bool HasPending() const { return !pending_.isEmpty(); }
    // Whether the lines sent since the run began switched the instrument's
    // output off (the source's Off): a state it can be asked for.
    bool OutputSetOff() const { return outputSetOffAs_.has_value(); }
    // The driver's count of lines sent after the last such line (-1 when
    // it keeps none).
    int OutputSetOffAs() const { return outputSetOffAs_.value_or(-1); }
    // Whether a line that switched the output off (the source's Off) was
    // written and its instrument has not yet confirmed it: pending, owed
    // or in a payment.
    bool OutputOffUnconfirmed() const;
    // Lines a payment has taken and not yet sent are still owed.
    bool Owes() const { return !owed_.isEmpty() || !paying_.isEmpty(); }
    // Lines were written awaiting no reply (the program ends) and nothing
    // is owed: whether they reached the instrument is not known yet.
    bool WrittenNotYetConfirmed() const { return HasPending() && !Owes(); }
    // The owed lines, oldest first, as the log names them.
    QString OwedText() const;
    // The same as the instrument is sent them (":ABORT", ":OUTP 0"), for
    // what the operator and a client read.
    QString OwedLinesAsSent() const;
    // The owed lines, oldest first; they are no longer owed. A payment
    // under way is taken over: it sends nothing more.
    QList<Line> TakeOwed();

    // A payment of the owed lines sends them one by one; they stay owed
    // until their turn. A payment that one of its waits lets another start
    // (the start of a run served there pays before its first line) is
    // taken over by it, with the lines not yet sent. Returns the payment's
    // ticket.
    int BeginPayment();
    // The next line of the payment `ticket`, now no longer owed; none once
    // all are sent or another payment took them over.
    std::optional<Line> NextToPay(int ticket);
    // Whether another payment took the payment `ticket` over.
    bool PaymentTakenOver(int ticket) const { return ticket != payment_; }
    // Whether a line the payment sent was not confirmed: it is owed again.
    bool OwedAgainInPayment() const { return !owed_.isEmpty(); }

    // What befell the link, as the run, its stops, the close-down and the
    // link's own opening and closing tell the ledger.
    enum class Event {
        // A run begins: the last run's stop lines and close-down no longer
        // hold the link back.
        RunBegins,
        // The link was opened again for the run's stop lines.
        ReopenedForTheRun,
        // The close-down closed the link.
        ClosedDown,
        // The instrument left the run's stop lines unanswered.
        SilentInTheRun,
        // The link was closed while a run was under way (the run's error
        // handling gave it up).
        LostInTheRun,
        // The link was opened.
        LinkOpened,
        // A line of the stop under way went to the link.
        StopLineSent,
        // The stop under way is over and logged.
        StopEnds,
    };
    // The one place that moves the link's state.
    void Note(Event event);

    // What the run did to the link; a new run begins it anew. Reopened
    // once, the link is not opened again for the run's stop lines; closed
    // down, nothing opens it again until a new run begins (nor once for the
    // stop lines of a stop after it). Silent, its instrument left the run's
    // stop lines unanswered: the run's further stop lines do not wait for it
    // again, whatever was opened or closed.
    enum class RunState { AsFound, Reopened, Silent, ReopenedAndSilent, ClosedDown, ClosedDownAndSilent };
    // Whether the link was opened again for the stop lines since the run
    // began: once a run.
    bool ReopenedForTheRun() const { return run_ != RunState::AsFound && run_ != RunState::Silent; }
    // Whether the close-down has closed the link: nothing opens it again
    // until a new run begins.
    bool ClosedDown() const { return run_ == RunState::ClosedDown || run_ == RunState::ClosedDownAndSilent; }
    // Whether the instrument left this run's stop lines unanswered: the
    // run's further stop lines do not wait for it again.
    bool SilentInTheRun() const
    {
        return run_ == RunState::Silent || run_ == RunState::ReopenedAndSilent
            || run_ == RunState::ClosedDownAndSilent;
    }
    // Whether the link was closed while a run was under way (the run's
    // error handling gave it up) and has not been opened since; a new run
    // does not change that, for it outlives the run.
    bool LostInTheRun() const { return loss_ == LinkLoss::LostInTheRun; }

    // Whether a line of the stop under way went to the link. Once one has,
    // whatever the link owes was left unanswered in this stop: the stop's
    // further lines are owed without being written into a link that loses
    // them. Its own course: a stop comes in a run, after it, or after the
    // close-down.
    bool StopLinesSent() const { return stop_ == StopState::LinesSent; }
    bool SilentInTheStop() const { return StopLinesSent() && Owes(); }
    // What came of each line of the last stop, in its order: "confirmed"
    // (by the answer after its first send), "confirmed once sent again" or
    // "not confirmed"; it follows the lines until the next stop begins, the
    // close-down's payments among them.
    QString StopLinesFates() const;
    // The same, each line as the instrument is sent it.
    QString StopLinesFatesAsSent() const;
    // Whether a line of the last stop was not confirmed on its first send.
    bool StopLinesDoubted() const;

private:
    // One line of the last stop and what came of it.
    struct StopLineFate {
        QString text;
        QString sent{};
        bool sentAgain = false;
        bool confirmed = false;
    };
    enum class Fate { Sent, Owed, Confirmed };
    void NoteFate(const Line& line, Fate fate);
    void OweOnce(const Line& line);
    // A line as the instrument is sent it: the commands it put on the line,
    // else those a line of the same member and values put there before.
    QString AsSent(const Line& line) const;
    QString FatesText(bool asSent) const;

    QString instrument_;
    // The commands each line written so far put on the line, by the line
    // as the log names it.
    QHash<QString, QString> sentAs_;
    QList<StopLineFate> stopFates_;
    QList<Line> pending_;
    QList<Line> owed_;
    // The payment's lines not yet sent; they come after what it owes again.
    QList<Line> paying_;
    int payment_ = 0;
    // The facts of the link that do not live as long as a run: whether the
    // run's error handling gave it up (until it is opened), and whether the
    // stop under way sent it a line (until that stop ends).
    enum class LinkLoss { None, LostInTheRun };
    enum class StopState { NoLineSent, LinesSent };
    RunState run_ = RunState::AsFound;
    LinkLoss loss_ = LinkLoss::None;
    StopState stop_ = StopState::NoLineSent;
    // The driver's count after the last line that switched the output off
    // in this run.
    std::optional<int> outputSetOffAs_;
};
