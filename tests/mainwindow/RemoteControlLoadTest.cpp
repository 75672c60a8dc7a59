#include "RemoteBenchFixture.h"

#include "vantor/automation/Remotecontrol.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/reports/CReportInfo.h"
#include "platform/automation/Automation.h"
#include "vantor/automation/frmSequencer.h"
#include "vantor/automation/frmSequencerControl.h"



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
    EXPECT_EQ(RunState, 0);
    QTest::qWait(50);
    EXPECT_EQ(acSource.Received().size(), sourceLines);
    EXPECT_EQ(acSwitch.Received().size(), switchLines);
    delete sequencer.data();
    qputenv("VANTOR_SERVER_PATH", savedPath);
}

} // namespace
