#include "BoxCheckedSweepBench.h"

#include "common/VbError.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/automation/frmSequencer.h"
#include "vantor/base/Globals.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/TestFile.h"
#include "tests/support/RunPhases.h"

#include <QDir>
#include <QPointer>
#include <QTimer>

namespace {

using namespace sweeptest;

// The sequencer window runs a test file on the simulated bench: it loads
// the file, which chooses the file's type and so sends the type's lines,
// serving the window's events at the end of each exchange, then presses
// GO. A start that comes meanwhile finds the run taken by the sequencer.
class SequencerRunHold : public BoxCheckedSweepBench {
protected:
    void SetUp() override
    {
        BoxCheckedSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        savedPath_ = qgetenv("VANTOR_SERVER_PATH");
        qputenv("VANTOR_SERVER_PATH", QByteArray(VANTOR_SEQUENCER_SERVER_DIR) + ':' + savedPath_);
        sequencer_ = LoadSequencer();
    }
    void TearDown() override
    {
        delete sequencer_.data();
        qputenv("VANTOR_SERVER_PATH", savedPath_);
        BoxCheckedSweepBench::TearDown();
    }

    // A client's TestRun as the client is told of it: empty for success.
    static QString ClientRun(Remotecontrol& client)
    {
        try {
            client.TestRun();
            return QString();
        } catch (const VbError& error) {
            return QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
        }
    }

    QPointer<frmSequencer> sequencer_;

private:
    QByteArray savedPath_;
};

TEST_F(SequencerRunHold, AClientsStartDuringTheSequencersLoadIsRefused)
{
    const QString file = QDir(home_.path()).filePath(QStringLiteral("SEQUENCED.PLS"));
    ChooseSmallTest(QStringLiteral("AC VOLTAGE DIPS"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(SaveTestFile(file));
    // What one run of the file's test starts on the switch.
    int startsOfOneRun = acSwitch.Starts();
    cmdGOButton_Click();
    ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS") << benchtest::RunEndReason().toStdString();
    startsOfOneRun = acSwitch.Starts() - startsOfOneRun;
    ASSERT_GT(startsOfOneRun, 0);
    // Another type is chosen: the load chooses the file's type again.
    SelectType(QStringLiteral("DC VOLTAGE VARIATIONS"));
    if (HasFatalFailure())
        return;
    const int startsBefore = acSwitch.Starts();

    Remotecontrol client;
    QString told = QStringLiteral("(not made)");
    bool inTheLoad = false;
    QTimer::singleShot(0, [&] {
        inTheLoad = SequencerTestRunning && CurrentRunPhase() != RunPhase::UnderWay && CurrentRunPhase() != RunPhase::Paused && acSwitch.Starts() == startsBefore;
        told = ClientRun(client);
    });
    sequencer_->TestSequencer1_RunTestFile(file);

    EXPECT_TRUE(inTheLoad) << "the client's start came after the load";
    EXPECT_EQ(told.toStdString(), "Error 5: The test was not started: a test is running.");
    // The sequencer's run is the one run, of the file's test, to its end.
    EXPECT_EQ(CurrentTest->PulseType().toStdString(), "AC VOLTAGE DIPS");
    EXPECT_EQ(CurrentTest->Status().toStdString(), "PASS");
    EXPECT_EQ(acSwitch.Starts() - startsBefore, startsOfOneRun);
    EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
    EXPECT_FALSE(SequencerTestRunning);
    EXPECT_TRUE(RunStartRefusal().isEmpty());
}

// A load that does not end in a run (the file is missing, the load's box
// answered) leaves the run to the next start.
TEST_F(SequencerRunHold, ALoadThatStartsNothingLeavesTheRunFree)
{
    ChooseSmallTest(QStringLiteral("AC VOLTAGE DIPS"));
    if (HasFatalFailure())
        return;
    sequencer_->TestSequencer1_RunTestFile(QDir(home_.path()).filePath(QStringLiteral("MISSING.PLS")));
    EXPECT_FALSE(ui::TestResponder::Instance().Shown().isEmpty());
    EXPECT_FALSE(SequencerTestRunning);
    EXPECT_TRUE(RunStartRefusal().isEmpty());
    EXPECT_FALSE(RunUnderWay());
    TestChanged = false;
    Remotecontrol client;
    EXPECT_EQ(ClientRun(client).toStdString(), "");
    EXPECT_EQ(CurrentTest->Status().toStdString(), "PASS");
}

} // namespace
