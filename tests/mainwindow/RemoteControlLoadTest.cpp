#include "RemoteBenchFixture.h"

#include "vantor/automation/Remotecontrol.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/reports/CReportInfo.h"
#include "platform/automation/Automation.h"
#include "vantor/automation/frmSequencer.h"
#include "vantor/automation/frmSequencerControl.h"
#include "platform/ui/ShownName.h"
#include "tests/support/LookPath.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QAbstractButton>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QMessageBox>
#include <QTimer>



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

namespace {

// The run of a client's test, the bench's time twenty times faster than
// real time so that the whole run ends within the test.
class RemoteControlLoadDuringARun : public OnTheBench {
protected:
    RemoteControlLoadDuringARun()
        : OnTheBench(20)
    {
    }
};

// A client asks to load a file of a megabyte's name while a test runs. The
// program's own message box comes up (no scripted answer): it shows the name
// shortened and holds it whole in its detail, so it appears at once and the
// operator's OK lets the run go on with its next steps.
TEST_F(RemoteControlLoadDuringARun, AHugeNameIsShownShortenedAndTheRunGoesOn)
{
    Client runner(QStringLiteral("runner"));
    Client loader(QStringLiteral("loader"));
    ASSERT_TRUE(runner.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    const QString hugeName = QStringLiteral("/tmp/") + QString(1024 * 1024, QLatin1Char('n')) + QStringLiteral("end.PLS");

    const int startsBefore = acSwitch.Starts();
    std::optional<QDBusPendingCall> load;
    QDeadlineTimer answerDeadline;
    bool answeredInTime = false;
    int startsAtTheBox = -1;
    QString boxText;
    QString boxDetail;
    // The client and the operator act from the events the run serves (the
    // run holds the program's thread until it ends).
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        if (!load) {
            if (RunState != 1 || acSwitch.Starts() <= startsBefore)
                return;
            // The box is the program's own from here on.
            ui::TestResponder::Instance().Uninstall();
            load = loader.AsyncCall(QStringLiteral("TestLoadFile"), {hugeName});
            answerDeadline = QDeadlineTimer(10000);
            return;
        }
        if (startsAtTheBox < 0) {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            startsAtTheBox = acSwitch.Starts();
            boxText = box->text();
            boxDetail = box->detailedText();
            box->grab().save(testsupport::LookPath(QStringLiteral("box.png")));
            // The operator looks at the details too: they open at once.
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == QMessageBox::ActionRole)
                    button->click();
            QApplication::processEvents();
            box->grab().save(testsupport::LookPath(QStringLiteral("box-details.png")));
            ui::TestResponder::Instance().Install();
            box->button(QMessageBox::Ok)->click();
            return;
        }
        if (!load->isFinished())
            return;
        operatorHand.stop();
        // The box came up and its answer went back within a deadline of
        // seconds; laying out a megabyte of text held the program for tens
        // of seconds.
        answeredInTime = !answerDeadline.hasExpired();
    });
    operatorHand.start(5);
    QDBusPendingCall run = runner.AsyncCall(QStringLiteral("TestRun"));
    EXPECT_TRUE(Until([&] { return load && load->isFinished(); }, 120000));
    ui::TestResponder::Instance().Install();
    ASSERT_TRUE(load);
    ASSERT_TRUE(load->isFinished());
    EXPECT_TRUE(answeredInTime);
    EXPECT_FALSE(load->isError()) << load->error().message().toStdString();
    EXPECT_FALSE(QDBusPendingReply<bool>(*load).value());

    // (Compared as a whole, not printed: a failure would print a megabyte.)
    EXPECT_LT(boxText.size(), 400);
    EXPECT_TRUE(boxText == QStringLiteral("A test is running.\nThe file ") + ui::ShownName(hugeName) +
                               QStringLiteral(" can be loaded when the test has ended."))
        << boxText.left(300).toStdString();
    EXPECT_TRUE(boxText.contains(hugeName.left(ui::kShownNameEnds)));
    EXPECT_TRUE(boxText.contains(hugeName.right(ui::kShownNameEnds)));
    // Too long for one line of the detail: it is there in lines.
    EXPECT_TRUE(QString(boxDetail).remove(QLatin1Char('\n')) == hugeName) << boxDetail.left(300).toStdString();

    // The run goes on past the step under way when the box came, to its end.
    ASSERT_TRUE(Until([&] { return run.isFinished(); }, 120000));
    EXPECT_FALSE(run.isError()) << run.error().message().toStdString();
    EXPECT_GT(startsAtTheBox, startsBefore);
    EXPECT_GT(acSwitch.Starts(), startsAtTheBox + 1);
    EXPECT_EQ(acSwitch.Starts() - startsBefore, 12);
    EXPECT_EQ(runner.Get(QStringLiteral("TestStatus")).toString(), "PASS");
    // The running test keeps its own name.
    EXPECT_EQ(CurrentTest->TestName().toStdString(), HomeFile(QStringLiteral("ACDIPS_REMOTE.PLS")).toStdString());
}

} // namespace
