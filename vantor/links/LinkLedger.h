#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

class QObject;

// What one instrument link was sent of the lines that leave the bench safe
// (a run's stop lines, the close-down's safe lines) and what its instrument
// confirmed. A line has reached the instrument only once the instrument
// answered, within a read's timeout, a line sent at or after it: the error
// query the driver sends after it, or one query where none follows. Until
// then the line is pending; once an answer due after it did not come, it is
// owed, and goes out again, in its order, once the instrument answers again.
class LinkLedger {
public:
    // One line as the driver member that sends it, so that it can be sent
    // again as it was.
    struct Line {
        QString member;
        QVariantList args;
        // The driver's count of lines sent, after the call.
        int sentAs = 0;
    };

    explicit LinkLedger(QString instrument);

    // Whether the instrument answered, within a read's timeout, the last
    // line its driver sent (a driver that cannot tell counts as answered).
    static bool LastLineAnswered(QObject* driver);

    // "AC source", "AC switch".
    const QString& Instrument() const { return instrument_; }

    // `member` of `driver` has just sent a line: it waits for the
    // instrument's answer after it.
    void Sent(QObject* driver, const QString& member, const QVariantList& args);
    // Confirms the pending lines the instrument has answered after. With
    // `answerDue`, an answer was due after the rest (an error query or a
    // confirming query went out) and did not come: they become owed.
    void Judge(QObject* driver, bool answerDue);
    // A line not sent at all (its link gave up): owed as it stands.
    void Owe(const QString& member, const QVariantList& args);

    bool HasPending() const { return !pending_.isEmpty(); }
    bool Owes() const { return !owed_.isEmpty(); }
    // The owed lines, oldest first, as the log names them.
    QString OwedText() const;
    // The owed lines, oldest first; they are no longer owed.
    QList<Line> TakeOwed();
    // Nothing pending, nothing owed: a new bench, or lines no longer due.
    void Clear();

    // Whether the link was opened again for these lines since the run began:
    // once a run.
    bool reopenedForTheRun = false;
    // Whether the close-down has closed the link: nothing opens it again
    // until a new run begins.
    bool closedDown = false;
    // Whether the instrument left this run's stop lines unanswered: the
    // run's further stop lines do not wait for it again.
    bool silentInTheRun = false;

private:
    QString instrument_;
    QList<Line> pending_;
    QList<Line> owed_;
};
