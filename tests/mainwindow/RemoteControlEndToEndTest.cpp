#include "OnTheBenchAtItsWaits.h"


#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "sim/PtyLink.h"
#include "sim/SimACSource.h"
#include "sim/SimACSwitch.h"
#include "tests/support/FastClock.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/automation/frmSequencer.h"
#include "vantor/automation/frmSequencerControl.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/model/CEngine.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/mainwindow/UserAccess.h"
#include "platform/automation/Automation.h"
#include "vantor/automation/RemotecontrolServer.h"
#include "vantor/base/Globals.h"
#include "vantor/shell/Main.h"
#include "tests/support/RunPhases.h"

#include <QDBusPendingCall>
#include <QDir>
#include <QPointer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTimer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// One gdbus call, as a lab's script makes it: a process of its own that
// connects, calls and leaves. It runs while the test serves the program's
// events.
class Gdbus {
public:
    explicit Gdbus(const QStringList& call, int timeoutSeconds = 30)
    {
        QStringList arguments{QStringLiteral("call"),         QStringLiteral("--session"),
                              QStringLiteral("--dest"),       RemoteControlServiceName,
                              QStringLiteral("--object-path"), RemoteControlObjectPath,
                              QStringLiteral("--timeout"),    QString::number(timeoutSeconds),
                              QStringLiteral("--method")};
        process_.start(QStringLiteral("gdbus"), arguments + call);
    }
    bool Finished() const { return process_.state() == QProcess::NotRunning; }
    // Waits (serving the window's events) and gives what gdbus printed.
    QString Output(int waitMs = 20000)
    {
        if (!QTest::qWaitFor([this] { return Finished(); }, waitMs))
            return QStringLiteral("(still running)");
        return QString::fromUtf8(process_.readAllStandardOutput()).trimmed()
            + QString::fromUtf8(process_.readAllStandardError()).trimmed();
    }
    int ExitCode() const { return process_.exitCode(); }

private:
    QProcess process_;
};

QString Member(const char* name)
{
    return QStringLiteral("Vantor.Remotecontrol.") + QLatin1String(name);
}

QString Property(const char* name)
{
    return Gdbus({QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("Vantor.Remotecontrol"),
                  QString::fromLatin1(name)})
        .Output();
}

// What a run panel of the window shows.
QString Shows(const char* control)
{
    QWidget* panel = Pulse1 ? Pulse1->findChild<QWidget*>(QLatin1String(control)) : nullptr;
    return panel ? panel->property("text").toString() : QString();
}

int FloodShown()
{
    auto* bar = Pulse1 ? Pulse1->findChild<QProgressBar*>(QStringLiteral("percentBar")) : nullptr;
    return bar ? bar->value() : -1;
}

bool NameOnBus()
{
    QProcess ask;
    ask.start(QStringLiteral("gdbus"), {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"),
                                        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
                                        QStringLiteral("org.freedesktop.DBus.NameHasOwner"), RemoteControlServiceName});
    if (!QTest::qWaitFor([&] { return ask.state() == QProcess::NotRunning; }, 10000))
        return true;
    return ask.readAllStandardOutput().contains("true");
}

// Quit enables every phase of the switch, gives the output back to the
// AC source and takes the program off the bus.
void QuitLeavesTheSwitchOnTheSourceAndTheBus(const sim::SimACSwitch& acSwitch)
{
    const qsizetype switchFrom = acSwitch.Received().size();
    EXPECT_EQ(Gdbus({Member("Quit")}).Output().toStdString(), "()");
    EXPECT_TRUE(QTest::qWaitFor([&acSwitch, switchFrom] { return acSwitch.Received().mid(switchFrom).contains(":OUTPUT:POWER ACSOURCE"); },
                                5000));
    const QList<QByteArray> lines = acSwitch.Received().mid(switchFrom);
    EXPECT_GE(lines.indexOf(":PHASE:ENABLE ALLPH"), 0);
    EXPECT_GT(lines.indexOf(":OUTPUT:POWER ACSOURCE"), lines.indexOf(":PHASE:ENABLE ALLPH"));
    EXPECT_TRUE(QTest::qWaitFor([] { return !NameOnBus(); }, 10000));
}

// The program on the simulated bench with a fresh settings directory, its
// automation server on a session bus of the test's own, and the outside
// client gdbus. A run takes as long as its traffic and what the test waits
// for at a point of it.
class RemoteControlEndToEnd : public remotetest::OnTheBenchAtItsWaits {
protected:
    // The points of a step a test acts at: its hold, once the switch has
    // started its event (one event a step), and the delay after it, once
    // its hold has ended.
    enum class Point { Hold, DelayAfter };

    // Has `act` run once, at the first of the run's waits that serve the
    // window's events (where an operator's click or a client's call is
    // served) at `point` of the run's step `step`. The run goes on once
    // `act` returns.
    void OnceAt(Point point, int step, std::function<void()> act)
    {
        const int startsBefore = acSwitch.Starts();
        clock.look = [this, point, startsBefore, step, act = std::move(act)] {
            if (CurrentRunPhase() != RunPhase::UnderWay || acSwitch.Starts() - startsBefore < step)
                return;
            if (point == Point::DelayAfter && !(TestRunTime && TestRunTime->StepsDone() >= step))
                return;
            clock.look = nullptr;
            act();
        };
    }

    // A run of the client stopped by the operator at the window in the hold
    // of its first step, who says the EUT failed.
    void RunStoppedAsFailed(remotetest::Client& client)
    {
        bool stopped = false;
        OnceAt(Point::Hold, 1, [&] {
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);  // "Test stopped by User"
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbYes); // "Has the EUT Failed?"
            cmdStopButton_Click();
            stopped = true;
        });
        QDBusPendingCall run = client.AsyncCall(QStringLiteral("TestRun"));
        ASSERT_TRUE(Until([&] { return run.isFinished(); }, 120000));
        EXPECT_TRUE(stopped);
        EXPECT_FALSE(run.isError()) << run.error().message().toStdString();
        EXPECT_EQ(client.Get(QStringLiteral("TestStatus")).toString(), "FAIL");
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
    }
};

TEST_F(RemoteControlEndToEnd, AClientLoadsRunsAndQuitsTheProgram)
{
    // A name without a folder lies in the settings directory.
    EXPECT_EQ(Gdbus({Member("TestLoadFile"), QStringLiteral("DIPS_REMOTE.PLS")}).Output().toStdString(), "(true,)");
    EXPECT_EQ(Property("TestState").toStdString(), "(<'0'>,)");

    // TestRun returns once the run it started has ended; the run goes by
    // while other calls are served.
    const qsizetype sourceLines = acSource.Received().size();
    Gdbus run({Member("TestRun")}, 600);
    EXPECT_EQ(run.Output(120000).toStdString(), "()");
    EXPECT_EQ(run.ExitCode(), 0);
    EXPECT_GT(acSource.Received().size(), sourceLines);
    EXPECT_EQ(Property("TestState").toStdString(), "(<'3'>,)");
    EXPECT_EQ(Property("TestStatus").toStdString(), "(<'PASS'>,)");

    QuitLeavesTheSwitchOnTheSourceAndTheBus(acSwitch);
    EXPECT_FALSE(Pulse1 && Pulse1->isVisible());
}

// The outside client of a running test. TestRun holds the program's thread
// until the run ends, so the client works from the events the run serves:
// it polls TestState with one gdbus call after another, watches the run
// displays, and once the run is seen running over three polls and its
// displays have moved on, sends TestStop.
class RunningTestClient : public QObject {
public:
    RunningTestClient()
    {
        connect(&tick_, &QTimer::timeout, this, [this] { Tick(); });
        tick_.start(20);
    }
    ~RunningTestClient() override
    {
        tick_.stop();
        for (const auto* call : {poll_.get(), stop_.get()}) {
            if (call) {
                EXPECT_TRUE(QTest::qWaitFor([call] { return call->Finished(); }, 10000));
            }
        }
    }

    // The program has answered the TestStop.
    bool StopAnswered() const { return stop_ && stop_->Finished(); }

    bool sawRunning = false;
    int polls = 0;
    int pulsesSeen = 0;
    int floodSeen = 0;
    QSet<QString> timesSeen;
    int startsWhenStopped = -1;
    bool stopSent = false;
    std::function<int()> switchStarts;

private:
    void Tick()
    {
        if (!RunMarkedStopped()) {
            pulsesSeen = std::max(pulsesSeen, Shows("pnlPulsesExecuted").toInt());
            floodSeen = std::max(floodSeen, FloodShown());
            timesSeen.insert(Shows("TimeGone"));
        }
        if (!poll_ || poll_->Finished()) {
            if (poll_) {
                ++polls;
                sawRunning = sawRunning || poll_->Output(0) == QLatin1String("(<'1'>,)");
            }
            poll_ = std::make_unique<Gdbus>(QStringList{QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                                        QStringLiteral("Vantor.Remotecontrol"),
                                                        QStringLiteral("TestState")});
        }
        if (!stopSent && sawRunning && polls >= 3 && pulsesSeen >= 2 && floodSeen > 0 && timesSeen.size() >= 2) {
            stopSent = true;
            startsWhenStopped = switchStarts();
            stop_ = std::make_unique<Gdbus>(QStringList{Member("TestStop")});
        }
    }

    QTimer tick_;
    std::unique_ptr<Gdbus> poll_;
    std::unique_ptr<Gdbus> stop_;
};

// A dips test through the AC switch: the client watches it run, stops it
// part way and the operator keeps no results. A run cut short is no pass:
// TestRun answers that it was aborted, and by whom.
TEST_F(RemoteControlEndToEnd, AClientStopsADipsTestRunningThroughTheSwitch)
{
    EXPECT_EQ(Gdbus({Member("TestLoadFile"), QStringLiteral("ACDIPS_REMOTE.PLS")}).Output().toStdString(), "(true,)");
    const int startsBefore = acSwitch.Starts();
    {
        RunningTestClient client;
        client.switchStarts = [&] { return acSwitch.Starts(); };
        // Once the second step has started the switch's events, the run
        // goes on only after the client, watching it, has stopped it.
        clock.look = [&] {
            if (acSwitch.Starts() - startsBefore < 2)
                return;
            clock.look = nullptr;
            EXPECT_TRUE(QTest::qWaitFor([&] { return client.StopAnswered(); }, 60000));
        };
        Gdbus run({Member("TestRun")}, 600);
        const QString answer = run.Output(120000);
        EXPECT_TRUE(answer.startsWith(
            QStringLiteral("Error: GDBus.Error:Vantor.Remotecontrol.Error: Error 5: The test was aborted: Stopped after step ")))
            << answer.toStdString();
        EXPECT_TRUE(answer.endsWith(QStringLiteral(" of 12 by the automation client."))) << answer.toStdString();
        EXPECT_TRUE(client.sawRunning);
        EXPECT_GE(client.polls, 3);
        EXPECT_TRUE(client.stopSent);
        // The displays moved on while the test ran: events counted, the
        // bar filled, the elapsed time went by.
        EXPECT_GE(client.pulsesSeen, 2);
        EXPECT_GT(client.floodSeen, 0);
        EXPECT_LT(client.floodSeen, 100);
        EXPECT_GE(client.timesSeen.size(), 2);
        // The switch ran its events, and ran no more of them after the stop
        // than the step under way.
        EXPECT_GE(client.startsWhenStopped - startsBefore, 1);
        EXPECT_LE(acSwitch.Starts(), client.startsWhenStopped + 1);
        EXPECT_LT(acSwitch.Starts() - startsBefore, 12);
        clock.look = nullptr;
    }
    EXPECT_EQ(Property("TestState").toStdString(), "(<'3'>,)");
    EXPECT_EQ(Property("TestStatus").toStdString(), "(<'ABORTED'>,)");
    // No one sits at the window of a client's run: its stop asks nothing.
    EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty());

    QuitLeavesTheSwitchOnTheSourceAndTheBus(acSwitch);
}

QStringList StateQuery()
{
    return {QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("Vantor.Remotecontrol"),
            QStringLiteral("TestState")};
}

// Two clients of one run: the first starts it, the second pauses it (no
// event starts while it is paused) and resumes it, and the run goes on to
// its end, where the first client's TestRun returns.
TEST_F(RemoteControlEndToEnd, ASecondClientPausesAndResumesTheRunOfTheFirst)
{
    remotetest::Client first(QStringLiteral("first"));
    EXPECT_TRUE(first.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    QString statePaused;
    QString stateResumed;
    int startsPaused = -1;
    int startsLater = -1;
    RunPhase phasePaused = RunPhase::None;
    // The second client pauses the run in the delay after its first step,
    // a second before the next event. The run then waits in its pause loop,
    // the program's clock moving on a second a wait; twelve seconds on, the
    // client resumes it.
    OnceAt(Point::DelayAfter, 1, [&] {
        EXPECT_EQ(Gdbus({Member("TestPause")}).Output().toStdString(), "()");
        statePaused = Property("TestState");
        startsPaused = acSwitch.Starts();
        const qint64 pausedAt = clock.NowMilliseconds();
        clock.look = [&, pausedAt] {
            if (clock.NowMilliseconds() - pausedAt < 12000)
                return;
            clock.look = nullptr;
            startsLater = acSwitch.Starts();
            phasePaused = CurrentRunPhase();
            EXPECT_EQ(Gdbus({Member("TestPause")}).Output().toStdString(), "()");
            stateResumed = Property("TestState");
        };
    });
    QDBusPendingCall run = first.AsyncCall(QStringLiteral("TestRun"));
    ASSERT_TRUE(Until([&] { return run.isFinished(); }, 120000));
    EXPECT_FALSE(run.isError()) << run.error().message().toStdString();
    EXPECT_EQ(statePaused.toStdString(), "(<'4'>,)");
    EXPECT_EQ(phasePaused, RunPhase::Paused);
    EXPECT_EQ(startsLater, startsPaused);
    EXPECT_EQ(stateResumed.toStdString(), "(<'1'>,)");
    EXPECT_GT(acSwitch.Starts(), startsLater);
    EXPECT_EQ(first.Get(QStringLiteral("TestState")).toString(), "3");
    EXPECT_EQ(first.Get(QStringLiteral("TestStatus")).toString(), "PASS");
    EXPECT_TRUE(Shown().isEmpty());
}

// One-shot clients that poll TestState during a run and leave the bus do
// not take over the end of the test: the report is saved as the client that
// started the run asked.
TEST_F(RemoteControlEndToEnd, OneShotPollsDuringARunLeaveTheReportToTheClientThatAsked)
{
    remotetest::Client first(QStringLiteral("first"));
    EXPECT_EQ(first.Set(QStringLiteral("ReportSaveAfterTest"), true).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(first.Set(QStringLiteral("ReportName"), QStringLiteral("asked.rpf")).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(first.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    QStringList polled;
    bool runningWhenGone = false;
    // In the hold of the first step three pollers ask, one after another,
    // and leave; each poller's object goes with its connection.
    OnceAt(Point::Hold, 1, [&] {
        for (int poll = 0; poll < 3; ++poll)
            polled << Gdbus(StateQuery()).Output();
        EXPECT_TRUE(Until([] {
            return RemoteControlObject() && RemoteControlObject()->ReportName() == QLatin1String("asked.rpf");
        }));
        runningWhenGone = CurrentRunPhase() == RunPhase::UnderWay;
    });
    QDBusPendingCall run = first.AsyncCall(QStringLiteral("TestRun"));
    ASSERT_TRUE(Until([&] { return run.isFinished(); }, 120000));
    EXPECT_FALSE(run.isError()) << run.error().message().toStdString();
    EXPECT_EQ(polled, QStringList(3, QStringLiteral("(<'1'>,)")));
    EXPECT_TRUE(runningWhenGone);
    EXPECT_TRUE(QFile::exists(HomeFile(QStringLiteral("asked.rpf"))));
    EXPECT_TRUE(Shown().isEmpty());
}

// The sequencer window runs a valid file twice without its report flag:
// no question is asked and the report holds both tests.
TEST_F(RemoteControlEndToEnd, ASequencerRunOfAValidFileAccumulatesItsReport)
{
    const QByteArray savedPath = qgetenv("VANTOR_SERVER_PATH");
    qputenv("VANTOR_SERVER_PATH", QByteArray(VANTOR_SEQUENCER_SERVER_DIR) + ':' + savedPath);
    QPointer<frmSequencer> sequencer = LoadSequencer();
    QObject* control = sequencer->TestSequencer1() ? sequencer->TestSequencer1()->Object() : nullptr;
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(CurrentReport);
    const qint32 before = CurrentReport->Count();
    const qsizetype sourceLines = acSource.Received().size();
    for (int run = 1; run <= 2; ++run) {
        automation::CallByName(control, QStringLiteral("PlayFile"), automation::CallType::Method,
                               {HomeFile(QStringLiteral("DIPS_REMOTE.PLS"))});
        EXPECT_FALSE(SequencerTestRunning);
        EXPECT_EQ(CurrentReport->Count(), before + run);
        EXPECT_EQ(CurrentReport->TestSeq().Item(CurrentReport->Count())->Status(), "PASS");
    }
    EXPECT_GT(acSource.Received().size(), sourceLines);
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(Property("TestState").toStdString(), "(<'3'>,)");
    delete sequencer.data();
    qputenv("VANTOR_SERVER_PATH", savedPath);
}

// A TestRun that runs the loaded test's twelve events and ends PASS,
// without a word to the operator.
void WholeRunPasses(remotetest::Client& client, const sim::SimACSwitch& acSwitch)
{
    ui::TestResponder::Instance().Clear();
    const int startsBefore = acSwitch.Starts();
    const QDBusMessage reply = client.Call(QStringLiteral("TestRun"), {}, QStringLiteral("Vantor.Remotecontrol"), 120000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(acSwitch.Starts() - startsBefore, 12);
    EXPECT_EQ(client.Get(QStringLiteral("TestStatus")).toString(), "PASS");
    EXPECT_EQ(client.Get(QStringLiteral("TestState")).toString(), "3");
    EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty());
}

// After a run that failed, a start the program refuses is told to the client
// as the error of its TestRun, with the reason; neither the status nor the
// state of the failed run reads as its outcome, and the instruments receive
// nothing. Once the cause is gone the next TestRun runs the whole test.
TEST_F(RemoteControlEndToEnd, ARefusedStartIsToldToTheClientAndLeavesNoOldResult)
{
    remotetest::Client client(QStringLiteral("client"));
    EXPECT_TRUE(client.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    RunStoppedAsFailed(client);

    const QByteArray savedPath = qgetenv("VANTOR_SERVER_PATH");
    const QString settings = platform::profile::ResolvePath(SettingsFileName);
    const QByteArray savedSettings = [&] {
        QFile file(settings);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const std::shared_ptr<CEngine> engine = ActiveEngine;
    const qint32 duration = TestTiming->TestDuration();
    const struct {
        const char* cause;
        std::function<void()> make;
        std::function<void()> undo;
        const char* message; // the operator's message of the refusal, which the answer carries (nullptr: none)
        const char* reason;
    } cases[] = {
        {"a test duration of 0", [] { TestTiming->SetTestDuration(0); },
         [duration] { TestTiming->SetTestDuration(duration); }, "Test Sequnce Error: Message 3 : Zero Step Setup",
         "its settings did not pass the validation."},
        {"a user without the run right",
         [&] {
             ASSERT_TRUE(platform::profile::ReplaceFileAtomically(settings, savedSettings + "\r\n[GENERAL]\r\nUAM=TRUE\r\n"));
             qputenv("VANTOR_SERVER_PATH", QByteArray(VANTOR_UAM_SERVER_DIR) + ':' + savedPath);
             qputenv("VANTOR_TEST_UAM_RIGHTS", "3"); // edit and save only
             UserAccessServer = automation::CreateObject(QStringLiteral("Dorvam32.uamserver"));
             ASSERT_TRUE(UserAccessServer);
         },
         [&] {
             UserAccessServer.reset();
             qunsetenv("VANTOR_TEST_UAM_RIGHTS");
             qputenv("VANTOR_SERVER_PATH", savedPath);
             ASSERT_TRUE(platform::profile::ReplaceFileAtomically(settings, savedSettings));
             ApplyUserRights();
         },
         nullptr, "the user logged on has no right to run tests."},
        {"no engine for the test type", [] { ActiveEngine.reset(); }, [&] { ActiveEngine = engine; }, nullptr,
         "the selected test type has no engine."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        c.make();
        ui::TestResponder::Instance().Clear();
        const qsizetype switchFrom = acSwitch.Received().size();
        const qsizetype sourceFrom = acSource.Received().size();
        const QDBusMessage reply = client.Call(QStringLiteral("TestRun"));
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), "Vantor.Remotecontrol.Error");
        const QString refused = QStringLiteral("Error 5: The test was not started: ") + QLatin1String(c.reason);
        if (c.message)
            EXPECT_TRUE(reply.errorMessage().startsWith(refused + QLatin1Char('\n') + QLatin1String(c.message)))
                << reply.errorMessage().toStdString();
        else
            EXPECT_EQ(reply.errorMessage(), refused);
        EXPECT_TRUE(Shown().isEmpty());
        // The status gives the refusal, not a status of a test never run.
        EXPECT_EQ(client.Get(QStringLiteral("TestStatus")).toString(),
                  QStringLiteral("The test was not started: ") + QLatin1String(c.reason));
        EXPECT_EQ(CurrentTest->Status().toStdString(), "Test Status");
        EXPECT_EQ(client.Get(QStringLiteral("TestState")).toString(), "0");
        EXPECT_EQ(acSwitch.Received().mid(switchFrom), QList<QByteArray>());
        EXPECT_EQ(acSource.Received().mid(sourceFrom), QList<QByteArray>());
        c.undo();
    }

    WholeRunPasses(client, acSwitch);
}

// A TestRun that comes while another client's run is under way cannot start
// a run inside that one: it is refused at once, and the run under way goes
// on to its end, where the first client's TestRun returns.
TEST_F(RemoteControlEndToEnd, ATestRunDuringARunIsRefusedAndTheRunGoesOn)
{
    remotetest::Client first(QStringLiteral("first"));
    remotetest::Client second(QStringLiteral("second"));
    EXPECT_TRUE(first.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    const int startsBefore = acSwitch.Starts();
    std::optional<QDBusPendingCall> refused;
    RunPhase phaseAfterRefusal = RunPhase::None;
    QString statusAfterRefusal;
    // The second client asks for a run in the hold of the first step.
    OnceAt(Point::Hold, 1, [&] {
        refused = second.AsyncCall(QStringLiteral("TestRun"));
        EXPECT_TRUE(Until([&] { return refused->isFinished(); }));
        phaseAfterRefusal = CurrentRunPhase();
        statusAfterRefusal = CurrentTest->Status();
    });
    QDBusPendingCall run = first.AsyncCall(QStringLiteral("TestRun"));
    ASSERT_TRUE(Until([&] { return run.isFinished(); }, 120000));
    EXPECT_FALSE(run.isError()) << run.error().message().toStdString();
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->isError());
    EXPECT_EQ(refused->error().message(), "Error 5: The test was not started: a test is running.");
    EXPECT_EQ(phaseAfterRefusal, RunPhase::UnderWay);
    EXPECT_EQ(statusAfterRefusal, "PASS");
    EXPECT_EQ(acSwitch.Starts() - startsBefore, 12);
    EXPECT_EQ(first.Get(QStringLiteral("TestStatus")).toString(), "PASS");
    EXPECT_EQ(first.Get(QStringLiteral("TestState")).toString(), "3");
    EXPECT_TRUE(Shown().isEmpty());
}

// After a run stopped as failed, the next TestRun runs the whole test again
// and ends PASS.
TEST_F(RemoteControlEndToEnd, ATestRunAfterAStoppedRunRunsTheWholeTest)
{
    remotetest::Client client(QStringLiteral("client"));
    EXPECT_TRUE(client.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    RunStoppedAsFailed(client);
    WholeRunPasses(client, acSwitch);
}

// A TestRun that comes while the operator is still answering the messages
// of a stop is refused too: the stopped run's end is handled, and nothing
// more reaches the switch.
TEST_F(RemoteControlEndToEnd, ATestRunWhileAStopIsAnsweredIsRefused)
{
    remotetest::Client first(QStringLiteral("first"));
    remotetest::Client second(QStringLiteral("second"));
    EXPECT_TRUE(first.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    auto& responder = ui::TestResponder::Instance();
    QDBusMessage refusal;
    int startsAtTheStop = -1;
    // The operator takes his time over "Test stopped by User": meanwhile the
    // second client asks for a run.
    const auto unexpected = [](const ui::DialogRecord& box) {
        ADD_FAILURE() << "Unexpected box \"" << box.prompt.toStdString() << "\"";
    };
    responder.SetUnexpectedHandler([&](const ui::DialogRecord& box) {
        if (box.prompt != QLatin1String("Test stopped by User"))
            return unexpected(box);
        startsAtTheStop = acSwitch.Starts();
        QDBusPendingCall run = second.AsyncCall(QStringLiteral("TestRun"));
        ASSERT_TRUE(Until([&] { return run.isFinished(); }, 60000));
        refusal = run.reply();
        responder.QueueMsgBoxResult(ui::vbYes); // "Has the EUT Failed?"
    });
    bool stopped = false;
    OnceAt(Point::Hold, 1, [&] {
        cmdStopButton_Click();
        stopped = true;
    });
    QDBusPendingCall run = first.AsyncCall(QStringLiteral("TestRun"));
    ASSERT_TRUE(Until([&] { return run.isFinished(); }, 120000));
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(run.isError()) << run.error().message().toStdString();
    EXPECT_EQ(refusal.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(refusal.errorMessage(), "Error 5: The test was not started: a test is running.");
    EXPECT_EQ(acSwitch.Starts(), startsAtTheStop);
    EXPECT_EQ(first.Get(QStringLiteral("TestStatus")).toString(), "FAIL");
    EXPECT_EQ(first.Get(QStringLiteral("TestState")).toString(), "3");
    ASSERT_EQ(Shown().size(), 2);
    EXPECT_EQ(Shown()[1].prompt, "Has the EUT Failed?");
    responder.SetUnexpectedHandler(unexpected);
}

} // namespace
