#include "tests/links/LinksBench.h"
#include "tests/support/LoggedMessages.h"

#include "vantor/links/InstrumentLinks.h"
#include "vantor/links/JudgedLines.h"
#include "vantor/links/LinkLedger.h"
#include "vantor/links/OwedLines.h"

namespace {

QList<QByteArray> Trimmed(const QList<QByteArray>& lines)
{
    QList<QByteArray> trimmed;
    for (const QByteArray& line : lines)
        trimmed << line.trimmed();
    return trimmed;
}

} // namespace

// The source's Send writes its line and asks nothing after it: the one
// error query asked after it is what confirms it. An instrument that does
// not answer that query owes the line, and is not asked twice.
TEST_F(LinksBench, ALineItsMemberAsksNothingAfterIsJudgedByTheOneQueryAskedAfterIt)
{
    const struct {
        bool silent;
        bool owed;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& test : cases) {
        OpenSourceCommunications(QStringLiteral("AC SOURCE"));
        const std::shared_ptr<QObject> source = Communications->mACSource();
        LinkLedger& ledger = Communications->LedgerOf(QStringLiteral("AC source"));
        ledger.TakeOwed();
        simSource.ClearReceived();
        simSource.SetSilent(test.silent);

        judgedlines::SendJudged(source.get(), ledger, QStringLiteral("Send"), {QStringLiteral(":OUTP 0")});

        EXPECT_EQ(Trimmed(simSource.Received()), QList<QByteArray>({":OUTP 0", ":SYST:ERR?"})) << test.silent;
        EXPECT_FALSE(ledger.HasPending()) << test.silent;
        EXPECT_EQ(ledger.Owes(), test.owed) << test.silent;
        EXPECT_EQ(ledger.OwedText(), test.owed ? QStringLiteral("Send(:OUTP 0)") : QString()) << test.silent;
        simSource.SetSilent(false);
    }
}

// An owed line sent again once the instrument answers is judged as a stop
// line is: one its member asks nothing after is confirmed by the query
// asked after it, not owed for want of an answer no one asked for.
TEST_F(LinksBench, AnOwedLineItsMemberAsksNothingAfterIsPaidOnceTheInstrumentAnswersAQueryAfterIt)
{
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    const std::shared_ptr<QObject> source = Communications->mACSource();
    LinkLedger& ledger = Communications->LedgerOf(QStringLiteral("AC source"));
    ledger.Owe(QStringLiteral("Send"), {QStringLiteral(":OUTP 0")});
    simSource.ClearReceived();
    const testsupport::LoggedMessages log;

    EXPECT_TRUE(owedlines::Pay(source.get(), ledger, "Owed lines"));

    EXPECT_FALSE(ledger.Owes());
    // Whether it is back, the line, the query that confirms it.
    EXPECT_EQ(Trimmed(simSource.Received()), QList<QByteArray>({":SYST:ERR?", ":OUTP 0", ":SYST:ERR?"}));
    EXPECT_TRUE(log.Messages().contains(QStringLiteral("Owed lines: the lines the AC source owed sent again, confirmed")))
        << log.Messages().join(QLatin1Char('\n')).toStdString();
}

// The source's power indicator shows the output off once the off line is
// written, and says that the source has not confirmed it until it has:
// the bench got ":OUTP 0" either way, but a source that answers nothing
// after it has told nothing. Once it answers and the owed line goes out
// again, the indicator shows the output off, confirmed.
TEST_F(LinksBench, TheSourcePowerShowsOffOnceWrittenAndWhetherTheSourceConfirmedIt)
{
    const struct {
        bool silent;
        const char* shownOnceWritten;
    } cases[] = {{false, "Off"}, {true, "Off (not confirmed)"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.silent);
        OpenSourceCommunications(QStringLiteral("AC SOURCE"));
        const std::shared_ptr<QObject> source = Communications->mACSource();
        LinkLedger& ledger = Communications->LedgerOf(QStringLiteral("AC source"));
        ledger.TakeOwed();
        ShowEUTPowerState(1);
        ASSERT_EQ(Pulse1->lblEUTStatus->text(), QStringLiteral("On"));
        simSource.ClearReceived();
        simSource.SetSilent(test.silent);

        {
            // As a stop sends it: the driver's boxes go to the log.
            const owedlines::InstrumentBoxesLogged boxes(owedlines::BoxesInto::Log);
            judgedlines::SendJudged(source.get(), ledger, QStringLiteral("Off"), {1, 1});
        }

        EXPECT_EQ(Trimmed(simSource.Received()).mid(0, 1), QList<QByteArray>{":OUTP 0"});
        EXPECT_EQ(Pulse1->lblEUTStatus->text(), QString::fromLatin1(test.shownOnceWritten));
        EXPECT_TRUE(Pulse1->imgEutStatus[0]->isVisibleTo(Pulse1));
        EXPECT_FALSE(Pulse1->imgEutStatus[1]->isVisibleTo(Pulse1));
        EXPECT_EQ(ledger.OwedLinesAsSent(), test.silent ? QStringLiteral(":OUTP 0") : QString());

        simSource.SetSilent(false);
        simSource.ClearReceived();
        EXPECT_TRUE(owedlines::Pay(source.get(), ledger, "Owed lines"));
        EXPECT_EQ(Trimmed(simSource.Received()).contains(":OUTP 0"), test.silent);
        EXPECT_EQ(Pulse1->lblEUTStatus->text(), QStringLiteral("Off"));
        EXPECT_FALSE(simSource.OutputOn());
    }
}
