#include "tests/links/LinksBench.h"

#include "vantor/links/InstrumentLinks.h"
#include "vantor/links/LinkLedger.h"
#include "vantor/links/OwedLines.h"

// A link that a run's error closed is opened again by the next work that
// needs it, and its instrument asked as a run's first query asks it: the
// work is refused only when the instrument did not answer then, and the
// refusal names what went unanswered. A link closed by choice stays closed.
TEST_F(LinksBench, ALinkARunsErrorClosedIsOpenedForTheNextWorkAndAskedFirst)
{
    const struct {
        const char* what;
        bool lostInTheRun;
        bool silent;
        bool owes;
        bool openAfter;
        const char* refusal;
    } cases[] = {
        {"closed by the run's error, back", true, false, false, true, ""},
        {"closed by the run's error, still silent", true, true, false, false,
         "The AC source did not answer \":SYST:ERR?\" when the run started."},
        {"closed by the run's error, its stop lines still owed", true, true, true, false,
         "The AC source did not answer when the lines that stop its last run (Off(1, 0)) were sent again before "
         "the run started."},
        {"closed by the operator", false, false, false, false, ""},
    };
    OpenSourceCommunications(QStringLiteral("AC SWITCH"));
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    ASSERT_TRUE(Get(Communications->mACSource(), "InstrumentFound").toBool());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LinkLedger& ledger = Communications->LedgerOf(QStringLiteral("AC source"));
        CloseSourceCommunications(QStringLiteral("AC SOURCE"));
        ASSERT_FALSE(Get(Communications->mACSource(), "InstrumentFound").toBool());
        if (c.lostInTheRun)
            ledger.Note(LinkLedger::Event::LostInTheRun);
        if (c.owes)
            ledger.Owe(QStringLiteral("Off"), {1, 0});
        simSource.SetSilent(c.silent);
        ui::TestResponder::Instance().Clear();
        const qsizetype from = simSource.Received().size();

        const QString refusal = owedlines::OpenForWork(Communications->mACSource().get(), ledger, "Run start",
                                                       QStringLiteral("the run started"));

        EXPECT_EQ(refusal.toStdString(), c.refusal);
        EXPECT_EQ(Get(Communications->mACSource(), "InstrumentFound").toBool(), c.openAfter);
        EXPECT_TRUE(Shown().isEmpty()) << Shown().value(0).prompt.toStdString();
        QStringList asked;
        for (const QByteArray& line : simSource.Received().mid(from))
            asked << QString::fromLatin1(line).trimmed();
        // Asked as a run's query is (a GPIB link sends it once); nothing at
        // all on a link closed by choice, or owing lines the work's own
        // payment did not get answered.
        const QStringList expectedAsked =
            !c.lostInTheRun || c.owes ? QStringList() : QStringList{":SYST:ERR?"};
        EXPECT_EQ(asked, expectedAsked);
        simSource.SetSilent(false);
        ledger.TakeOwed();
        OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    }
}
