#include "OnShown.h"
#include "RemoteBenchFixture.h"
#include "ReportStatuses.h"

#include "platform/clock/Clock.h"
#include "platform/ui/NoOneToAnswer.h"
#include "tests/support/LoggedMessages.h"
#include "tests/support/UnexpectedBoxes.h"
#include "vantor/base/Texts.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/sequencebar/Comment.h"
#include "vantor/sequencebar/SequenceBar.h"
#include "vantor/shell/SystemSignals.h"

#include <QCoreApplication>
#include <QDBusPendingCall>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>
#include <ostream>

namespace {

using benchtest::StatusesIn;

// Where the signals find the program: a client's TestRun that saves its
// report, a run started with GO, the question "Stop it and exit?" of the
// window's close during a run, and the report question after "Stop it and
// exit".
enum class Where { ClientRun, GoRun, StopAndExitQuestion, ReportQuestion };

struct SignalCase {
    Where where;
    int gapMs;  // between the two signals, on the program's clock
    int second; // the second signal; 0: none
    const char* name;
};

void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.name << " (second signal " << c.second << ", " << c.gapMs << " ms after the first)";
}

const QString kStopAndExit = QStringLiteral("A test is running. Stop it and exit?");

// The program on the fast bench with a client's bus, whose end is recorded
// (with what it leaves) instead of done.
class EndRecordedOnTheBench : public remotetest::OnTheBench {
protected:
    EndRecordedOnTheBench()
        : OnTheBench(20)
    {
    }
    void SetUp() override
    {
        OnTheBench::SetUp();
        savedEnd_ = EndProgramHook;
        // What is left is read as the program ends: in this process the
        // stack beneath the close-down unwinds after it.
        EndProgramHook = [this](int code) {
            endedWith = code;
            AtTheEnd();
        };
        ProgramEnded = false;
    }
    void TearDown() override
    {
        // The signals taken are dropped: the window's close below is no
        // longer the close-down of one.
        CloseDownOnSystemSignals();
        EndProgramHook = savedEnd_;
        ProgramEnded = false;
        ClosingForTheSystem = false;
        ui::SetNoOneToAnswer(false);
        testsupport::FailOnUnexpectedBoxes();
        if (CurrentReport)
            CurrentReport->MarkSaved();
        TestChanged = false;
        OnTheBench::TearDown();
    }
    virtual void AtTheEnd() {}

    int endedWith = -1;

private:
    std::function<void(int)> savedEnd_;
};

// Two signals, however far apart, end the program with the bench put safe,
// and the run they cut short is recorded: in the client's report file, or
// in a recovered report where no file was asked for; the client's TestRun
// is told that the run was aborted.
class SignalsDuringARun : public EndRecordedOnTheBench, public ::testing::WithParamInterface<SignalCase> {
protected:
    void TearDown() override
    {
        acSwitch.SetLineLog(nullptr);
        EndRecordedOnTheBench::TearDown();
    }
    void AtTheEnd() override { ReadTheRecord(); }

    void ReadTheRecord()
    {
        if (GetParam().where == Where::ClientRun) {
            record = StatusesIn(HomeFile(QStringLiteral("client.rpf")));
            return;
        }
        const QStringList kept = QDir(home_.path()).entryList({QStringLiteral("Recovered report *.rpf")}, QDir::Files);
        recovered = kept.size();
        if (!kept.isEmpty())
            record = StatusesIn(HomeFile(kept.first()));
    }

    // The first signal, and the second after the gap, served as the
    // program serves its events.
    void SendTheSignals()
    {
        const SignalCase c = GetParam();
        signalled = true;
        switchFrom = acSwitch.Received().size();
        CloseDownOnSystemSignals();
        ::kill(::getpid(), SIGTERM);
        if (c.second != 0) {
            if (c.gapMs > 0)
                platform::SleepUntil(platform::CurrentClock().NowMilliseconds() + c.gapMs, platform::WakeOn::Events());
            ::kill(::getpid(), c.second);
        }
        // A question open meanwhile is still open when the program takes
        // the signals, as its own event loop would take them.
        EXPECT_TRUE(Until([] { return ClosingForTheSystem; }, 10000));
    }

    // Calls `then` from the run, at the first window event it serves once
    // the switch has taken the start of its first event.
    void OnceRunning(const std::function<void()>& then)
    {
        auto armed = std::make_shared<std::atomic<bool>>(true);
        acSwitch.SetLineLog([armed, then](bool sent, const QByteArray& line) {
            if (!sent && line.trimmed() == ":INIT" && armed->exchange(false))
                QMetaObject::invokeMethod(qApp, [then] { then(); }, Qt::QueuedConnection);
        });
    }

    QString record;
    int recovered = -1;
    bool signalled = false;
    qsizetype switchFrom = 0;
};

TEST_P(SignalsDuringARun, TheRunIsRecordedAndItsClientAnswered)
{
    const SignalCase c = GetParam();
    auto& responder = ui::TestResponder::Instance();
    std::unique_ptr<remotetest::Client> client;
    std::optional<QDBusPendingCall> run;
    QStringList asked;
    // A question open when the signals come: they come while it waits.
    responder.SetUnexpectedHandler([&](const ui::DialogRecord& shown) {
        asked << shown.prompt;
        if (!signalled && shown.prompt == (c.where == Where::ReportQuestion ? LoadResString(461) : kStopAndExit))
            SendTheSignals();
    });

    if (c.where == Where::ClientRun) {
        client = std::make_unique<remotetest::Client>(QStringLiteral("client"));
        ASSERT_EQ(client->Set(QStringLiteral("ReportSaveAfterTest"), true).type(), QDBusMessage::ReplyMessage);
        ASSERT_EQ(client->Set(QStringLiteral("ReportName"), QStringLiteral("client.rpf")).type(),
                  QDBusMessage::ReplyMessage);
        ASSERT_TRUE(client->Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
        OnceRunning([this] { SendTheSignals(); });
        run = client->AsyncCall(QStringLiteral("TestRun"));
    } else {
        QString name = HomeFile(QStringLiteral("ACDIPS_REMOTE.PLS"));
        ASSERT_TRUE(LoadFile(name));
        if (c.where == Where::GoRun)
            OnceRunning([this] { SendTheSignals(); });
        else
            OnceRunning([&responder, c] {
                // "Stop it and exit": the report question follows once the
                // stopped run has returned.
                if (c.where == Where::ReportQuestion)
                    responder.QueueMsgBoxResult(ui::vbYes);
                Pulse1->close();
            });
        QTimer::singleShot(0, [] { cmdGOButton_Click(); });
    }

    ASSERT_TRUE(Until([&] { return endedWith >= 0 && (!run || run->isFinished()); }, 60000))
        << "ended with " << endedWith << ", asked: " << asked.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(endedWith, 128 + SIGTERM);
    EXPECT_TRUE(Until([&] { return acSwitch.Received().mid(switchFrom).contains(":OUTPUT:POWER ACSOURCE"); }, 5000));
    // One entry, of a run that did not pass.
    EXPECT_TRUE(record.startsWith(QLatin1String("ABORTED")) && !record.contains(QLatin1Char('|')))
        << record.toStdString();
    if (c.where == Where::ClientRun) {
        ASSERT_TRUE(run->isError());
        EXPECT_TRUE(run->error().message().startsWith(QLatin1String("Error 5: The test was aborted: Stopped after step")))
            << run->error().message().toStdString();
    } else {
        EXPECT_EQ(recovered, 1);
    }
}

const SignalCase kSignalCases[] = {
    {Where::ClientRun, 0, SIGTERM, "ClientRun0"},
    {Where::ClientRun, 10, SIGTERM, "ClientRun10"},
    {Where::ClientRun, 50, SIGTERM, "ClientRun50"},
    {Where::ClientRun, 100, SIGTERM, "ClientRun100"},
    {Where::ClientRun, 250, SIGTERM, "ClientRun250"},
    {Where::ClientRun, 10, SIGINT, "ClientRunThenSigint"},
    {Where::GoRun, 0, SIGTERM, "GoRun0"},
    {Where::GoRun, 10, SIGTERM, "GoRun10"},
    {Where::GoRun, 50, SIGTERM, "GoRun50"},
    {Where::GoRun, 100, SIGTERM, "GoRun100"},
    {Where::GoRun, 250, SIGTERM, "GoRun250"},
    {Where::GoRun, 10, SIGINT, "GoRunThenSigint"},
    {Where::StopAndExitQuestion, 0, SIGTERM, "StopAndExit0"},
    {Where::StopAndExitQuestion, 10, SIGTERM, "StopAndExit10"},
    {Where::StopAndExitQuestion, 50, SIGTERM, "StopAndExit50"},
    {Where::StopAndExitQuestion, 100, SIGTERM, "StopAndExit100"},
    {Where::StopAndExitQuestion, 250, SIGTERM, "StopAndExit250"},
    {Where::ReportQuestion, 0, 0, "ReportQuestionOneSignal"},
    {Where::ReportQuestion, 0, SIGTERM, "ReportQuestion0"},
    {Where::ReportQuestion, 10, SIGTERM, "ReportQuestion10"},
    {Where::ReportQuestion, 50, SIGTERM, "ReportQuestion50"},
    {Where::ReportQuestion, 100, SIGTERM, "ReportQuestion100"},
    {Where::ReportQuestion, 250, SIGTERM, "ReportQuestion250"},
};

INSTANTIATE_TEST_SUITE_P(Signals, SignalsDuringARun, ::testing::ValuesIn(kSignalCases),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// A client's load that its file refused shows its message; a signal that
// comes while it is open ends the program, and the load is answered.
class SignalDuringAClientsLoad : public EndRecordedOnTheBench {};

TEST_F(SignalDuringAClientsLoad, TheLoadIsAnswered)
{
    remotetest::Client client(QStringLiteral("client"));
    bool boxShown = false;
    ui::TestResponder::Instance().SetUnexpectedHandler([&](const ui::DialogRecord&) {
        boxShown = true;
        CloseDownOnSystemSignals();
        ::kill(::getpid(), SIGTERM);
        EXPECT_TRUE(Until([this] { return endedWith >= 0; }, 20000));
    });
    QDBusPendingCall load = client.AsyncCall(QStringLiteral("TestLoadFile"), {QStringLiteral("FOREIGN.PLS")});
    ASSERT_TRUE(Until([&] { return load.isFinished(); }, 30000));
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(endedWith, 128 + SIGTERM);
    ASSERT_TRUE(load.isError());
    EXPECT_EQ(load.error().message().toStdString(), "Error 5: The program was closed before TestLoadFile ended.");
}

// A client's run, paused by another client, in which the operator opened the
// Comment window and typed: the system's signal takes the window down as
// its Cancel would, and the close-down ends the program within its limit,
// not by it (no "Closing down now"); the run's client is told that the run
// was aborted, and the log keeps the typed text. A window still open seconds
// after the signal is closed by the test, and counted.
class SignalWhileAWindowWaits : public EndRecordedOnTheBench {};

TEST_F(SignalWhileAWindowWaits, TheWindowGoesDownAndTheCloseDownEndsInItsTime)
{
    remotetest::Client runner(QStringLiteral("runner"));
    remotetest::Client other(QStringLiteral("other"));
    ASSERT_TRUE(runner.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    bool windowShown = false;
    int closedByTheTest = 0;
    const testsupport::LoggedMessages log;
    const benchtest::OnShown onWindow([&](QObject* shown) {
        auto* window = qobject_cast<Comment*>(shown);
        if (!window)
            return false;
        windowShown = true;
        QMetaObject::invokeMethod(
            window,
            [window] {
                window->TxtComment->setPlainText(QStringLiteral("Typed before the signal"));
                CloseDownOnSystemSignals();
                ::kill(::getpid(), SIGTERM);
            },
            Qt::QueuedConnection);
        benchtest::CloseIfStillOpen(window, closedByTheTest);
        return true;
    });
    // Acts once the run is in `phase`, as the window's events are served;
    // a run that ended first is noted instead.
    QStringList missed;
    std::function<void(RunPhase, std::function<void()>)> inPhase = [&](RunPhase phase, std::function<void()> act) {
        if (CurrentRunPhase() == phase) {
            act();
            return;
        }
        if (CurrentRunPhase() == RunPhase::Ended) {
            missed << QStringLiteral("the run ended before phase %1").arg(static_cast<int>(phase));
            return;
        }
        QMetaObject::invokeMethod(qApp, [&, phase, act] { inPhase(phase, act); }, Qt::QueuedConnection);
    };
    QString pauseAnswer;
    auto armed = std::make_shared<std::atomic<bool>>(true);
    acSwitch.SetLineLog([armed, &inPhase, &other, &pauseAnswer](bool sent, const QByteArray& line) {
        if (sent || line.trimmed() != ":INIT" || !armed->exchange(false))
            return;
        QMetaObject::invokeMethod(
            qApp,
            [&inPhase, &other, &pauseAnswer] {
                inPhase(RunPhase::UnderWay, [&] {
                    const QDBusMessage reply = other.Call(QStringLiteral("TestPause"));
                    pauseAnswer =
                        reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QStringLiteral("success");
                    inPhase(RunPhase::Paused, [] { P1Comment_Click(); });
                });
            },
            Qt::QueuedConnection);
    });
    QDBusPendingCall run = runner.AsyncCall(QStringLiteral("TestRun"));
    ASSERT_TRUE(Until([&] { return (endedWith >= 0 && run.isFinished()) || !missed.isEmpty(); }, 60000));
    ASSERT_TRUE(missed.isEmpty()) << missed.join(QLatin1Char('|')).toStdString();
    acSwitch.SetLineLog(nullptr);
    EXPECT_EQ(pauseAnswer, "success");
    EXPECT_TRUE(windowShown);
    EXPECT_EQ(closedByTheTest, 0);
    EXPECT_EQ(endedWith, 128 + SIGTERM);
    EXPECT_FALSE(log.Messages().contains(QStringLiteral("Closing down now: the bench is put safe")));
    EXPECT_EQ(log.Messages().filter(QStringLiteral("The Test Comment window was taken down before its OK: the text "
                                                   "typed in it was not saved as the comment: \"Typed before the "
                                                   "signal\""))
                  .size(),
              1)
        << log.Messages().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(run.isError());
    EXPECT_TRUE(run.error().message().startsWith(QLatin1String("Error 5: The test was aborted: Stopped after step")))
        << run.error().message().toStdString();
}

} // namespace
