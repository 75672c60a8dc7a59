#include "OnTheBenchAtItsWaits.h"

#include "vantor/automation/Remotecontrol.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/reports/CReportInfo.h"
#include "platform/automation/Automation.h"
#include "vantor/automation/frmSequencer.h"
#include "vantor/automation/frmSequencerControl.h"
#include "vantor/base/Globals.h"
#include "vantor/links/CCommunications.h"
#include "platform/ui/ShownName.h"
#include "tests/support/LookPath.h"
#include "tests/support/RunPhases.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QAbstractButton>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QMessageBox>
#include <QtTest/QTest>



namespace {

using remotetest::Client;
using remotetest::OnTheBench;

class RemoteControlLoad : public OnTheBench {
protected:
    // Loads the area's dips test through a client.
    void LoadDips(Client& client)
    {
        ASSERT_TRUE(client.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("DIPS_REMOTE.PLS")}).toBool());
        ASSERT_EQ(CurrentTest->TestName().toStdString(), HomeFile(QStringLiteral("DIPS_REMOTE.PLS")).toStdString());
    }
};

TEST_F(RemoteControlLoad, AFileOfAnotherProgramIsRefusedAndTheTestKept)
{
    Client client(QStringLiteral("loader"));
    LoadDips(client);
    // The test loaded is the file's: nothing of it is to be saved or
    // recovered.
    EXPECT_FALSE(TestChanged);
    const std::shared_ptr<CTestInfo> before = CurrentTest;
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_FALSE(client.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("FOREIGN.PLS")}).toBool());
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(CurrentTest, before);
    EXPECT_EQ(CurrentTest->TestName().toStdString(), HomeFile(QStringLiteral("DIPS_REMOTE.PLS")).toStdString());
    EXPECT_EQ(CurrentTest->Item(QStringLiteral("NUMBER OF EVENTS"))->Item(1)->InitialValueText().toStdString(), "2");
}

} // namespace

namespace {

// The sequencer's run request for a file of another program: the refusal's
// message, nothing sent to the instruments, the sequencer's test done.
TEST_F(RemoteControlLoad, SequencerRunOfARefusedFileRunsNothing)
{
    const QByteArray savedPath = qgetenv("VANTOR_SERVER_PATH");
    qputenv("VANTOR_SERVER_PATH", QByteArray(VANTOR_SEQUENCER_SERVER_DIR) + ':' + savedPath);
    QPointer<frmSequencer> sequencer = LoadSequencer();
    ASSERT_TRUE(sequencer->TestSequencer1());
    const qsizetype sourceLines = acSource.Received().size();
    const qsizetype switchLines = acSwitch.Received().size();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    automation::CallByName(sequencer->TestSequencer1()->Object(), QStringLiteral("PlayFile"),
                           automation::CallType::Method, {HomeFile(QStringLiteral("FOREIGN.PLS"))});
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown()[0].prompt.contains(QStringLiteral("FOREIGN.PLS"))) << Shown()[0].prompt.toStdString();
    EXPECT_FALSE(SequencerTestRunning);
    EXPECT_TRUE(SequencerTestDone);
    EXPECT_TRUE(RunMarkedStopped());
    ASSERT_TRUE(Communications);
    EXPECT_EQ(testsupport::SentUpToNow(Communications->mACSource().get(), acSource, sourceLines), QList<QByteArray>{});
    EXPECT_EQ(testsupport::SentUpToNow(Communications->mAcSwitch().get(), acSwitch, switchLines), QList<QByteArray>{});
    delete sequencer.data();
    qputenv("VANTOR_SERVER_PATH", savedPath);
}

} // namespace

namespace {

// The run of a client's test, its time moved by its waits alone.
class RemoteControlLoadDuringARun : public remotetest::OnTheBenchAtItsWaits {};

// A client asks to load a file of a megabyte's name while a test runs. A box
// would hold the run's traffic until someone answered it: the load is
// refused with a short error at once, no box comes, and the run goes on to
// its end.
TEST_F(RemoteControlLoadDuringARun, AHugeNameIsRefusedWithoutABoxAndTheRunGoesOn)
{
    Client runner(QStringLiteral("runner"));
    Client loader(QStringLiteral("loader"));
    ASSERT_TRUE(runner.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    const QString hugeName = QStringLiteral("/tmp/") + QString(1024 * 1024, QLatin1Char('n')) + QStringLiteral("end.PLS");

    // The load comes in the first wait of the run after its first event
    // began, and the run stays in that wait until the load is answered:
    // the answer is served by the run's own wait, as an operator's click
    // is, however long the bus takes to carry the call.
    const int startsBefore = acSwitch.Starts();
    std::optional<QDBusPendingCall> load;
    int startsAtTheLoad = -1;
    bool answeredInTheWait = false;
    RunPhase phaseAtTheAnswer = RunPhase::None;
    clock.look = [&] {
        if (load || CurrentRunPhase() != RunPhase::UnderWay || acSwitch.Starts() <= startsBefore)
            return;
        startsAtTheLoad = acSwitch.Starts();
        load = loader.AsyncCall(QStringLiteral("TestLoadFile"), {hugeName});
        answeredInTheWait = QTest::qWaitFor([&] { return load->isFinished(); }, 60000);
        phaseAtTheAnswer = CurrentRunPhase();
    };
    QDBusPendingCall run = runner.AsyncCall(QStringLiteral("TestRun"));
    ASSERT_TRUE(Until([&] { return run.isFinished(); }, 120000));
    clock.look = nullptr;
    ASSERT_TRUE(load) << "the run never came to its first event";
    EXPECT_TRUE(answeredInTheWait);
    EXPECT_EQ(phaseAtTheAnswer, RunPhase::UnderWay);
    ASSERT_TRUE(load->isFinished());
    ASSERT_TRUE(load->isError());
    const QString refusal = load->error().message();
    EXPECT_LT(refusal.size(), 400);
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Error 5: A test is running: the file /tmp/nnn"))) << refusal.left(300).toStdString();

    // The run goes on to its end; nothing was shown.
    EXPECT_FALSE(run.isError()) << run.error().message().toStdString();
    EXPECT_GT(startsAtTheLoad, startsBefore);
    EXPECT_EQ(acSwitch.Starts() - startsBefore, 12);
    EXPECT_EQ(runner.Get(QStringLiteral("TestStatus")).toString(), "PASS");
    EXPECT_TRUE(Shown().isEmpty());
    // The running test keeps its own name.
    EXPECT_EQ(CurrentTest->TestName().toStdString(), HomeFile(QStringLiteral("ACDIPS_REMOTE.PLS")).toStdString());
}

} // namespace
