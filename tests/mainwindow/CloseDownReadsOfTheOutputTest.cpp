#include "FaultedSweepBench.h"
#include "OnShown.h"
#include "SweepTraffic.h"
#include "tests/support/LoggedMessages.h"

#include "common/VbError.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/base/frmProgress.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/model/CTime.h"
#include "vantor/model/RunOutcome.h"

#include <QTimer>
#include <QtTest/QTest>

// A client stops a power-magnetics run: its stop lines switch the source's
// output off and read it back off. The source then loses what it is sent,
// and the window is closed. The close-down tells only what it read itself:
// the stop's reading is not told again as the close-down's, and the source,
// back, ends local.
namespace {

using namespace sweeptest;

class CloseDownReadsOfTheOutput : public FaultedSweepBench {
protected:
    void SetUp() override
    {
        FaultedSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        WaitOutReadsOfTheLostToo();
    }
    void TearDown() override
    {
        acSource.LoseMessages(0, 0);
        ResetRemoteControlQuit();
        RemoteControlActive = false;
        FaultedSweepBench::TearDown();
    }
};

TEST_F(CloseDownReadsOfTheOutput, AReadOfTheStopIsNotToldAsTheCloseDownsOwn)
{
    ChooseSmallTest(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    if (HasFatalFailure())
        return;
    HealBench();
    TestTiming->SetTestDuration(2);
    TestTiming->SetStepDelayMode(0);
    TestTiming->SetStepDelay(600);
    TestChanged = false;
    Remotecontrol client;
    testsupport::LoggedMessages log;

    bool stopped = false;
    const benchtest::OnShown stopInTheDelay([&](QObject* shown) {
        if (stopped || CurrentRunPhase() != RunPhase::UnderWay || !qobject_cast<frmProgress*>(shown))
            return false;
        stopped = true;
        QTimer::singleShot(0, [&client] { client.TestStop(); });
        return true;
    });
    try {
        client.TestRun();
        ADD_FAILURE() << "the stopped run answered success";
    } catch (const VbError&) {
    }
    ASSERT_TRUE(stopped);
    ASSERT_TRUE(log.Messages().contains(QStringLiteral("Stop lines: the AC source's output read back off (0)")))
        << log.Messages().join('\n').toStdString();

    // The source loses the next two lines it is sent (the close-down's
    // return to local and its question), then answers again.
    acSource.LoseMessages(1, 2);
    log.Clear();
    transcript->Clear();
    Pulse1->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return !Communications; }, 30000)) << log.Messages().join('\n').toStdString();
    EXPECT_TRUE(sourceLink.WaitForInputTaken(5000));
    const QStringList messages = log.Messages();
    const std::string seen = TrafficText(TrafficOf(*transcript)) + "\n" + messages.join('\n').toStdString();
    const QList<QByteArray> toSource = LinesOf(TrafficOf(*transcript), QStringLiteral("AC source"));
    // The source was asked nothing of its output in the close-down.
    EXPECT_FALSE(toSource.contains(":OUTP?")) << seen;
    EXPECT_FALSE(messages.contains(QStringLiteral("Close-down: the AC source's output read back off (0)"))) << seen;
    // Back, it got its return to local again.
    EXPECT_EQ(toSource, (QList<QByteArray>{":SYST:ERR?", ":SYST:LOC", ":SYST:ERR?", ":SYST:LOC"})) << seen;
    EXPECT_FALSE(acSource.Remote()) << seen;
    EXPECT_FALSE(acSource.OutputOn()) << seen;
}

} // namespace
