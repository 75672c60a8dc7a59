#include "OnShown.h"
#include "OnTheBenchAtItsWaits.h"
#include "RemoteBus.h"

#include "vantor/automation/Remotecontrol.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/reports/CReportInfo.h"
#include "platform/automation/Automation.h"
#include "vantor/automation/frmSequencer.h"
#include "vantor/automation/frmSequencerControl.h"
#include "vantor/base/Globals.h"
#include "vantor/links/CCommunications.h"
#include "platform/ui/ShownName.h"
#include "tests/support/LoggedMessages.h"
#include "tests/support/LookPath.h"
#include "tests/support/RunPhases.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QAbstractButton>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QMessageBox>
#include <QtTest/QTest>
#include <optional>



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

namespace {

// A file cut short where it was copied: the first half of the area's dips
// test.
QString CutCopyOf(const QString& whole, const QString& cut)
{
    QFile in(whole);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray text = in.readAll();
    QFile out(cut);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    out.write(text.left(text.size() / 2));
    return cut;
}

// Client A loads a cut file: the refusal shows in the window as an operator
// sees it. Client B's run starts while that box waits, and A's box is closed
// in B's run. A's false comes as its box closes, on the clock of that
// moment, while B's run goes on; B's answer comes at the run's end.
TEST_F(RemoteControlLoadDuringARun, ARefusedLoadIsAnsweredWhenItsBoxClosesWhileAnotherClientsRunGoesOn)
{
    Client runner(QStringLiteral("runner"));
    Client loader(QStringLiteral("loader"));
    ASSERT_TRUE(runner.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    const QString cut = CutCopyOf(HomeFile(QStringLiteral("ACDIPS_REMOTE.PLS")), HomeFile(QStringLiteral("CUT.PLS")));
    ASSERT_FALSE(cut.isEmpty());
    const testsupport::LoggedMessages log;

    ui::TestResponder::Instance().Uninstall();
    const auto answerBoxesAgain = qScopeGuard([] { ui::TestResponder::Instance().Install(); });
    QPointer<QMessageBox> box;
    std::optional<QDBusPendingCall> run;
    std::optional<remotetest::AnswerOnItsThread> runAnswer;
    int boxesClosedByTheGuard = 0;
    const benchtest::OnShown whenTheRefusalShows([&](QObject* shown) {
        box = qobject_cast<QMessageBox*>(shown);
        if (!box)
            return false;
        benchtest::CloseIfStillOpen(box, boxesClosedByTheGuard);
        run = runner.AsyncCall(QStringLiteral("TestRun"));
        runAnswer.emplace(*run);
        return true;
    });
    QDBusPendingCall load = loader.AsyncCall(QStringLiteral("TestLoadFile"), {QStringLiteral("CUT.PLS")});
    remotetest::AnswerOnItsThread loadAnswer(load);

    const int startsBefore = acSwitch.Starts();
    qint64 closedAt = -1;
    bool loadAnsweredInTheRun = false;
    bool runAnsweredAtTheLoadsAnswer = true;
    RunPhase phaseAtTheAnswer = RunPhase::None;
    clock.look = [&] {
        if (closedAt >= 0 || !box || CurrentRunPhase() != RunPhase::UnderWay || acSwitch.Starts() <= startsBefore)
            return;
        closedAt = platform::CurrentClock().NowMilliseconds();
        box->button(QMessageBox::Ok)->click();
        loadAnsweredInTheRun = loadAnswer.WaitFor(10000);
        runAnsweredAtTheLoadsAnswer = runAnswer->WaitFor(0);
        phaseAtTheAnswer = CurrentRunPhase();
    };
    // The watchers' threads note when each answer came: both are waited
    // for, not only the calls' own state, which a reply sets first.
    ASSERT_TRUE(Until([&] { return runAnswer && runAnswer->WaitFor(0) && loadAnswer.WaitFor(0); }, 120000));
    clock.look = nullptr;

    ASSERT_GE(closedAt, 0) << "the run never came to its first event with the refusal shown";
    EXPECT_EQ(boxesClosedByTheGuard, 0);
    EXPECT_TRUE(loadAnsweredInTheRun);
    EXPECT_FALSE(runAnsweredAtTheLoadsAnswer);
    EXPECT_EQ(phaseAtTheAnswer, RunPhase::UnderWay);
    EXPECT_GE(loadAnswer.AnsweredAt(), closedAt);
    ASSERT_FALSE(load.isError()) << load.error().message().toStdString();
    EXPECT_EQ(QDBusPendingReply<bool>(load).value(), false);

    EXPECT_FALSE(run->isError()) << run->error().message().toStdString();
    EXPECT_GT(runAnswer->AnsweredAt(), loadAnswer.AnsweredAt());
    EXPECT_EQ(acSwitch.Starts() - startsBefore, 12);
    EXPECT_EQ(runner.Get(QStringLiteral("TestStatus")).toString(), "PASS");
    EXPECT_EQ(CurrentTest->TestName().toStdString(), HomeFile(QStringLiteral("ACDIPS_REMOTE.PLS")).toStdString());
    // The log names the refusal's reason once.
    const QString refusal = QStringLiteral("The file %1 is not a valid Vantor file").arg(cut);
    EXPECT_EQ(log.Messages().filter(refusal).size(), 1) << log.Messages().join(QLatin1Char('\n')).toStdString();
}

} // namespace

namespace {

// Two clients' loads refused at once: A's refusal shows, then B's beside it.
// A's box is closed first: A's false comes then, while B's box still waits;
// B's comes when its own box closes.
TEST_F(RemoteControlLoad, TwoRefusalsShownAtOnceEachAnswerWhenItsOwnBoxCloses)
{
    Client first(QStringLiteral("first"));
    Client second(QStringLiteral("second"));
    LoadDips(first);
    const QString cut = CutCopyOf(HomeFile(QStringLiteral("ACDIPS_REMOTE.PLS")), HomeFile(QStringLiteral("CUT.PLS")));
    ASSERT_FALSE(cut.isEmpty());

    ui::TestResponder::Instance().Uninstall();
    const auto answerBoxesAgain = qScopeGuard([] { ui::TestResponder::Instance().Install(); });
    QList<QPointer<QMessageBox>> boxes;
    QStringList texts;
    std::optional<QDBusPendingCall> secondLoad;
    std::optional<remotetest::AnswerOnItsThread> firstAnswer;
    int boxesClosedByTheGuard = 0;
    bool firstAnsweredWhileTheSecondShows = false;
    // Acts on every box shown (it never takes one for its last).
    const benchtest::OnShown whenABoxShows([&](QObject* shown) {
        auto* box = qobject_cast<QMessageBox*>(shown);
        if (!box || boxes.contains(box))
            return false;
        boxes.append(box);
        texts.append(box->text());
        benchtest::CloseIfStillOpen(box, boxesClosedByTheGuard);
        if (boxes.size() == 1) {
            secondLoad = second.AsyncCall(QStringLiteral("TestLoadFile"), {QStringLiteral("CUT.PLS")});
            return false;
        }
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                boxes[0]->button(QMessageBox::Ok)->click();
                firstAnsweredWhileTheSecondShows = firstAnswer->WaitFor(10000) && boxes[1] && boxes[1]->isVisible();
                if (boxes[1])
                    boxes[1]->button(QMessageBox::Ok)->click();
            },
            Qt::QueuedConnection);
        return false;
    });
    QDBusPendingCall firstLoad = first.AsyncCall(QStringLiteral("TestLoadFile"), {QStringLiteral("FOREIGN.PLS")});
    firstAnswer.emplace(firstLoad);
    ASSERT_TRUE(Until([&] { return secondLoad && secondLoad->isFinished() && firstLoad.isFinished(); }, 60000));

    EXPECT_EQ(boxesClosedByTheGuard, 0);
    EXPECT_TRUE(firstAnsweredWhileTheSecondShows);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].contains(QLatin1String("FOREIGN.PLS is not a valid Vantor file"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].contains(QLatin1String("CUT.PLS is not a valid Vantor file"))) << texts[1].toStdString();
    ASSERT_FALSE(firstLoad.isError()) << firstLoad.error().message().toStdString();
    EXPECT_EQ(QDBusPendingReply<bool>(firstLoad).value(), false);
    ASSERT_FALSE(secondLoad->isError()) << secondLoad->error().message().toStdString();
    EXPECT_EQ(QDBusPendingReply<bool>(*secondLoad).value(), false);
    EXPECT_EQ(CurrentTest->TestName().toStdString(), HomeFile(QStringLiteral("DIPS_REMOTE.PLS")).toStdString());
}

} // namespace
