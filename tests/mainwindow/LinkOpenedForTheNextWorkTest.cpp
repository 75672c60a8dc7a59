#include "ClientOnTheSweepBench.h"
#include "InstrumentFreeze.h"

#include "vantor/model/CTestInfo.h"

#include <QDBusMessage>
#include <QFile>

// A client's run of AC dips loses the switch at its first question: the
// run's error closes the switch's link and leaves its stop lines owed. A
// start while the switch is still lost asks it as a run's first query asks
// and is refused naming the stop lines it still owes; once the switch
// answers again, the next start opens its link, pays them and runs.
namespace {

using namespace sweeptest;

class LinkOpenedForTheNextWork : public ClientOnTheSweepBench {
protected:
    void SetUp() override
    {
        ClientOnTheSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        WaitOutReadsOf([this](const QString& instrument) { return freeze_.Frozen(Instrument(instrument)); });
        ASSERT_TRUE(QFile::copy(QStringLiteral(VANTOR_TEST_FIXTURES "/fixtures/remote/ACDIPS_REMOTE.PLS"),
                                HomeFile(QStringLiteral("ACDIPS_REMOTE.PLS"))));
    }
    void TearDown() override
    {
        freeze_.Release();
        ClientOnTheSweepBench::TearDown();
    }

    InstrumentFreeze freeze_{*this};
};

TEST_F(LinkOpenedForTheNextWork, AStartOnTheLostSwitchNamesTheOwedStopLinesAndOnceItIsBackTheRunRuns)
{
    remotetest::Client client(QStringLiteral("runner"));
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    freeze_.AtFirstQuery(acSwitch);
    const QDBusMessage aborted = client.Call(QStringLiteral("TestRun"));
    ASSERT_EQ(aborted.type(), QDBusMessage::ErrorMessage);
    ASSERT_TRUE(freeze_.Frozen(acSwitch));

    const QDBusMessage refused = client.Call(QStringLiteral("TestRun"));
    ASSERT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(refused.errorMessage().endsWith(
        QStringLiteral("The test cannot run: the AC switch link is closed. The AC switch did not answer when the "
                       "lines that stop its last run (:ABORT) were sent again before the run started.")))
        << refused.errorMessage().toStdString();

    freeze_.Release();
    ui::TestResponder::Instance().Clear();
    const int startsBefore = acSwitch.Starts();
    const QDBusMessage run = client.Call(QStringLiteral("TestRun"));
    EXPECT_EQ(run.type(), QDBusMessage::ReplyMessage) << run.errorMessage().toStdString();
    EXPECT_EQ(client.Get(QStringLiteral("TestStatus")).toString().toStdString(), "PASS");
    EXPECT_GT(acSwitch.Starts(), startsBefore) << "the switch ran no event";
}

} // namespace
