#include "ClientOnTheSweepBench.h"
#include "OnShown.h"
#include "tests/support/LoggedMessages.h"

#include "vantor/automation/RemotecontrolServer.h"
#include "vantor/base/frmProgress.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTime.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/model/WorkTurn.h"

#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QtTest/QTest>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// Calls that come while a stop's lines wait for a lost switch, and while the
// close-down a Quit made waits for it: a stop whose run is stopped already,
// and every call after the Quit, are answered then, not once those waits
// end. A stop answered early is still carried out in its turn.
namespace {

using namespace sweeptest;

class CallsBehindAStop : public ClientOnTheSweepBench {
protected:
    void SetUp() override
    {
        ClientOnTheSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        ui::TestResponder::Instance().SetUnexpectedHandler([this](const ui::DialogRecord& box) {
            if (!box.prompt.contains(QLatin1String("Switch Position")))
                boxes << box.title + QStringLiteral(": ") + box.prompt.left(80);
        });
    }
    void TearDown() override
    {
        looking.look = nullptr;
        looking.holdEvents = nullptr;
        acSwitch.SetLinkDropped(false);
        acSwitch.SetReplyDelay(0);
        ClientOnTheSweepBench::TearDown();
    }

    // The AC dips test of two steps with a delay between them, where the
    // stop comes.
    static void ChooseTwoStepsWithADelay()
    {
        ChooseSmallTest(QStringLiteral("AC VOLTAGE DIPS"));
        if (::testing::Test::HasFatalFailure())
            return;
        TestTiming->SetTestDuration(2);
        TestTiming->SetStepDelayMode(0);
        TestTiming->SetStepDelay(600);
        TestChanged = false;
    }

    // A call's answer as its client reads it.
    static QString AnswerOf(const QDBusPendingCall& call)
    {
        return call.isError() ? call.error().message() : QStringLiteral("success");
    }

    QStringList boxes;
};

// What a call sent while the program waits on the switch was told, and
// whether it was told while that wait went on.
struct HeardInTheWait {
    bool answered = false;
    QString answer;
};

// Sends a call while the program's thread is held at its wait, and holds it
// there until the call is answered, or for 10 s of the machine's time.
HeardInTheWait CallInTheWait(remotetest::Client& client, const QString& member, const QVariantList& arguments = {},
                             const QString& interface = QStringLiteral("Vantor.Remotecontrol"))
{
    const QDBusPendingCall call = client.AsyncCall(member, arguments, interface);
    remotetest::AnswerOnItsThread answer(call);
    HeardInTheWait heard;
    heard.answered = answer.WaitFor(10000);
    if (heard.answered)
        heard.answer = call.isError() ? call.error().message() : QStringLiteral("success");
    return heard;
}

TEST_F(CallsBehindAStop, AreAnsweredWhileItsLinesAndTheCloseDownWaitOnALostSwitch)
{
    ChooseTwoStepsWithADelay();
    if (HasFatalFailure())
        return;

    remotetest::Client client(QStringLiteral("client"));
    remotetest::Client stopper(QStringLiteral("stopper"));
    remotetest::Client second(QStringLiteral("second"));
    remotetest::Client quitter(QStringLiteral("quitter"));
    // A script whose first call is its stop, as a stop button's is.
    remotetest::Client stopScript(QStringLiteral("stopScript"));
    remotetest::Client late(QStringLiteral("late"));
    // These two are let in before the run, as a lab's script is.
    for (remotetest::Client* one : {&second, &late})
        one->Get(QStringLiteral("TestState"));
    const testsupport::ClockInstead<SweepClock, LookingClock> onTheLookingClock(clock, looking);
    looking.unanswered = nullptr;
    const testsupport::LoggedMessages log;
    const auto stopLinesJudged = [&log] {
        return !log.Messages().filter(QStringLiteral("Stop lines: ")).isEmpty();
    };

    std::optional<QDBusPendingCall> stopCall;
    std::optional<QDBusPendingCall> quitCall;
    bool asked = false;
    const benchtest::OnShown inTheDelay([&](QObject* shown) {
        if (asked || CurrentRunPhase() != RunPhase::UnderWay || !qobject_cast<frmProgress*>(shown))
            return false;
        acSwitch.SetLinkDropped(true);
        asked = true;
        stopCall = stopper.AsyncCall(QStringLiteral("TestStop"));
        return true;
    });
    looking.holdEvents = [&] { return asked && !CurrentRunOutcome().stoppedBy; };

    // Told while the stop's lines wait for the switch.
    std::optional<HeardInTheWait> secondStop;
    std::optional<HeardInTheWait> scriptsStop;
    bool stopLinesOnceSecondAnswered = false;
    // Told while the close-down waits for the switch: by member.
    std::vector<std::pair<QString, HeardInTheWait>> afterTheQuit;
    looking.look = [&](bool events) {
        if (events || !CurrentRunOutcome().stoppedBy)
            return;
        if (!secondStop && !RemoteControlQuitCalled()) {
            secondStop = CallInTheWait(second, QStringLiteral("TestStop"));
            scriptsStop = CallInTheWait(stopScript, QStringLiteral("TestStop"));
            stopLinesOnceSecondAnswered = stopLinesJudged();
            // The Quit comes now: it is served once the stop's lines end.
            quitCall = quitter.AsyncCall(QStringLiteral("Quit"));
            return;
        }
        // The close-down the Quit made waits for the switch.
        if (!afterTheQuit.empty() || !RemoteControlQuitCalled() || !WorkTurn::ProgramCloses() || !quitCall)
            return;
        afterTheQuit.emplace_back(QStringLiteral("TestStop"), CallInTheWait(late, QStringLiteral("TestStop")));
        afterTheQuit.emplace_back(
            QStringLiteral("TestState"),
            CallInTheWait(late, QStringLiteral("Get"), {QStringLiteral("Vantor.Remotecontrol"), QStringLiteral("TestState")},
                          QStringLiteral("org.freedesktop.DBus.Properties")));
        afterTheQuit.emplace_back(QStringLiteral("TestRun"), CallInTheWait(late, QStringLiteral("TestRun")));
        afterTheQuit.emplace_back(QStringLiteral("TestLoadFile"),
                                  CallInTheWait(late, QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS.PLS")}));
        afterTheQuit.emplace_back(
            QStringLiteral("TestComment"),
            CallInTheWait(late, QStringLiteral("Set"),
                          {QStringLiteral("Vantor.Remotecontrol"), QStringLiteral("TestComment"),
                           QVariant::fromValue(QDBusVariant(QStringLiteral("Set in the close-down")))},
                          QStringLiteral("org.freedesktop.DBus.Properties")));
    };
    transcript->Clear();
    const QDBusPendingCall run = client.AsyncCall(QStringLiteral("TestRun"));
    remotetest::AnswerOnItsThread runAnswer(run);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runAnswer.WaitFor(0); }, 120000));
    ASSERT_TRUE(asked) << "the run never came to its delay";
    ASSERT_TRUE(quitCall.has_value()) << "the stop's lines never waited for the switch";
    ASSERT_TRUE(QTest::qWaitFor([&] { return quitCall->isFinished() && stopCall->isFinished(); }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 20000));
    looking.look = nullptr;
    const std::string logText = log.Messages().join('\n').toStdString();

    EXPECT_TRUE(AnswerOf(run).startsWith(QLatin1String("Error 5: The test was aborted: Stopped after step 1 of 2")))
        << AnswerOf(run).toStdString();
    EXPECT_EQ(AnswerOf(*stopCall).toStdString(), "success");
    EXPECT_EQ(AnswerOf(*quitCall).toStdString(), "success");
    // A stop of a run stopped already is told so at once.
    ASSERT_TRUE(secondStop.has_value());
    EXPECT_TRUE(secondStop->answered) << "the second TestStop was not answered while the stop's lines waited\n"
                                      << logText;
    EXPECT_EQ(secondStop->answer.toStdString(), secondStop->answered ? "success" : "");
    ASSERT_TRUE(scriptsStop.has_value());
    EXPECT_TRUE(scriptsStop->answered) << "a new client's TestStop was not answered while the stop's lines waited\n"
                                       << logText;
    EXPECT_EQ(scriptsStop->answer.toStdString(), scriptsStop->answered ? "success" : "");
    EXPECT_FALSE(stopLinesOnceSecondAnswered) << logText;
    // After the Quit, each call is told what the window tells it then.
    const std::map<QString, std::string> expected = {
        {QStringLiteral("TestStop"), "Error 91: The main window was unloaded by Quit"},
        {QStringLiteral("TestState"), "Error 91: The main window was unloaded by Quit"},
        {QStringLiteral("TestRun"), "Error 5: TestRun was not started: the program closes."},
        {QStringLiteral("TestLoadFile"), "Error 5: TestLoadFile was not started: the program closes."},
        {QStringLiteral("TestComment"), "Error 5: TestComment was not set: the program closes."},
    };
    ASSERT_EQ(afterTheQuit.size(), expected.size()) << "the close-down never waited for the switch\n" << logText;
    for (const auto& [member, heard] : afterTheQuit) {
        EXPECT_TRUE(heard.answered) << member.toStdString() << " was not answered while the close-down waited";
        EXPECT_EQ(heard.answer.toStdString(), heard.answered ? expected.at(member) : "") << member.toStdString();
    }
    // The stop that came first is the run's: its lines are owed once, and
    // neither the second stop nor the Quit, served while they went out,
    // sent them again.
    EXPECT_TRUE(log.Messages().contains(QStringLiteral("Stop lines: not confirmed by the AC switch, owed: StopTest(1)")))
        << logText;
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

// The same calls with a switch that only answers late: each stop line
// reaches it once, though the second stop, a pause and the Quit come while
// the first stop's lines go out, and every call is answered.
TEST_F(CallsBehindAStop, ASecondStopAPauseAndAQuitSendNoLineAgainToALateSwitch)
{
    ChooseTwoStepsWithADelay();
    if (HasFatalFailure())
        return;

    remotetest::Client client(QStringLiteral("client"));
    remotetest::Client stopper(QStringLiteral("stopper"));
    remotetest::Client second(QStringLiteral("second"));
    remotetest::Client pauser(QStringLiteral("pauser"));
    remotetest::Client quitter(QStringLiteral("quitter"));
    second.Get(QStringLiteral("TestState"));
    const testsupport::ClockInstead<SweepClock, LookingClock> onTheLookingClock(clock, looking);
    looking.unanswered = nullptr;
    const testsupport::LoggedMessages log;

    std::optional<QDBusPendingCall> stopCall;
    qsizetype switchFrom = -1;
    const benchtest::OnShown inTheDelay([&](QObject* shown) {
        if (switchFrom >= 0 || CurrentRunPhase() != RunPhase::UnderWay || !qobject_cast<frmProgress*>(shown))
            return false;
        switchFrom = acSwitch.Received().size();
        acSwitch.SetReplyDelay(600);
        stopCall = stopper.AsyncCall(QStringLiteral("TestStop"));
        return true;
    });
    looking.holdEvents = [&] { return switchFrom >= 0 && !CurrentRunOutcome().stoppedBy; };
    std::optional<QDBusPendingCall> pauseCall;
    std::optional<QDBusPendingCall> quitCall;
    std::optional<HeardInTheWait> secondStop;
    looking.look = [&](bool events) {
        if (events || secondStop || !StopLinesGoingOut())
            return;
        pauseCall = pauser.AsyncCall(QStringLiteral("TestPause"));
        quitCall = quitter.AsyncCall(QStringLiteral("Quit"));
        secondStop = CallInTheWait(second, QStringLiteral("TestStop"));
    };
    transcript->Clear();
    const QDBusPendingCall run = client.AsyncCall(QStringLiteral("TestRun"));
    remotetest::AnswerOnItsThread runAnswer(run);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runAnswer.WaitFor(0); }, 120000));
    ASSERT_GE(switchFrom, 0) << "the run never came to its delay";
    ASSERT_TRUE(secondStop.has_value()) << "the stop's lines never waited for the switch";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return quitCall->isFinished() && pauseCall->isFinished() && stopCall->isFinished(); }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 20000));
    looking.look = nullptr;
    EXPECT_TRUE(switchLink.WaitForInputTaken(10000));
    const std::string seen =
        TrafficText(TrafficOf(*transcript)) + "\n" + log.Messages().join('\n').toStdString();

    EXPECT_TRUE(AnswerOf(run).startsWith(QLatin1String("Error 5: The test was aborted: Stopped after step 1 of 2")))
        << AnswerOf(run).toStdString();
    EXPECT_EQ(AnswerOf(*stopCall).toStdString(), "success");
    EXPECT_TRUE(secondStop->answered) << "the second TestStop was not answered while the stop's lines waited";
    EXPECT_EQ(AnswerOf(*pauseCall).toStdString(), "success");
    EXPECT_EQ(AnswerOf(*quitCall).toStdString(), "success");
    // From the stop on, the switch got each line once: the stop's, then the
    // close-down's safe lines.
    const QList<QByteArray> got = acSwitch.Received().mid(switchFrom);
    EXPECT_TRUE(got.contains(":ABORT")) << seen;
    for (const QByteArray& line : got)
        if (!line.contains('?')) {
            EXPECT_EQ(got.count(line), 1) << "\"" << line.toStdString() << "\" went " << got.count(line) << " times\n"
                                          << seen;
        }
    for (const QString& line : log.Messages())
        for (const char* doubt : {"not confirmed", "owed", "not all sent", "Communications Error"})
            EXPECT_FALSE(line.contains(QLatin1String(doubt))) << line.toStdString() << "\n" << seen;
    EXPECT_FALSE(acSwitch.Busy());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

} // namespace
