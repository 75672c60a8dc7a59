#include "vantor/links/StopLinesRecord.h"

#include "vantor/base/Globals.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/LinkLedger.h"
#include "vantor/model/RunOutcome.h"

#include <QStringList>

namespace stoplinesrecord {

namespace {

QString Subject(const LinkLedger& ledger)
{
    return QStringLiteral("Stop lines of the ") + ledger.Instrument();
}

// What is owed, and what came of each line once one was not confirmed on
// its first send; empty when every line was confirmed at once.
QString NoteOf(const LinkLedger& ledger)
{
    QStringList parts;
    if (ledger.Owes()) {
        // An instrument that answered after them is not said to be silent:
        // the loss on its link before that answer is what leaves them
        // unproven.
        const std::shared_ptr<CCommunications> bench = Communications;
        const std::shared_ptr<QObject> driver = !bench ? nullptr
            : ledger.Instrument() == QLatin1String("AC source") ? bench->mACSource()
                                                                : bench->mAcSwitch();
        const bool answered = driver && LinkLedger::LastQueryAnswered(driver.get());
        parts << QStringLiteral("The %1 did not get all its stop lines. Not confirmed: %2")
                     .arg(ledger.Instrument(),
                          answered ? QStringLiteral("it answered after them, but its link lost a send before that "
                                                    "answer; they go out again.")
                                   : QStringLiteral("it did not answer after them; they go out again once it answers."));
    }
    if (ledger.StopLinesDoubted())
        parts << QStringLiteral("Stop lines to the %1: %2.").arg(ledger.Instrument(), ledger.StopLinesFatesAsSent());
    return parts.join(QLatin1Char(' '));
}

} // namespace

void Record(const LinkLedger& ledger)
{
    RecordRunNote(Subject(ledger), NoteOf(ledger));
}

void Revise(const LinkLedger& ledger, const char* who)
{
    // A stop under way records its lines as it ends.
    if (ledger.StopLinesSent())
        return;
    const QString subject = Subject(ledger);
    const QString before = CurrentRunOutcome().notesAbout.value(subject);
    ReviseRunNote(subject, NoteOf(ledger));
    if (CurrentRunOutcome().notesAbout.value(subject) != before)
        qWarning("%s: the run's record now says of the %s's stop lines: %s", who, qPrintable(ledger.Instrument()),
                 qPrintable(ledger.StopLinesFates()));
}

} // namespace stoplinesrecord
