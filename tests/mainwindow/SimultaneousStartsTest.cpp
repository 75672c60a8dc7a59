#include "RemoteSessionBus.h"
#include "RunTestSupport.h"

#include "vantor/automation/Remotecontrol.h"
#include "vantor/automation/RemotecontrolServer.h"
#include "vantor/model/CGenParam.h"
#include "vantor/reports/ReportFile.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QFile>
#include <QMutex>
#include <QtTest/QTest>
#include <atomic>
#include <barrier>
#include <memory>
#include <thread>
#include <vector>

using namespace runtest;

namespace {

const char* const kStarts[] = {"TestRun", "TestSingle", "TestStepByStep"};

// Clients of the program, each a bus connection of its own, whose start
// calls are made from threads released together by a barrier: the calls
// reach the program at the same instant, as two lab scripts started
// together make them.
class SimultaneousStarts : public RunFixture {
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        ASSERT_TRUE(remotetest::UsePrivateSessionBus());
        // The step time a single step reads.
        CurrentTest->AddGenParam(QStringLiteral("TINTERVAL"), QStringLiteral("s"));
        CurrentTest->GenParamItem(QStringLiteral("TINTERVAL"))->SetValue(QStringLiteral("1 s"));
        // One step: a step-by-step run has no step to wait for a press
        // after, so every start is a whole run.
        engine_->steps = 1;
        // The run that won lasts until every other caller has its answer:
        // a start let through later would find no run under way and win too.
        const auto holdTheRun = [this] {
            EXPECT_TRUE(QTest::qWaitFor([this] { return answered_.load() >= expectedOthers_; }, 10000))
                << "a start made with the run's own went on unanswered";
        };
        engine_->duringStep = [holdTheRun](int) { holdTheRun(); };
        engine_->duringSingleStep = holdTheRun;
        // The program has started: its server serves every call.
        ApplicationLoaded = true;
        ASSERT_TRUE(RegisterRemoteControlServer());
    }
    void TearDown() override
    {
        UnregisterRemoteControlServer();
        ApplicationLoaded = false;
        for (int i = 0; i < connections_; ++i)
            QDBusConnection::disconnectFromBus(ConnectionName(i));
        RemoteControlActive = false;
        RunFixture::TearDown();
    }

    static QString ConnectionName(int i) { return QStringLiteral("simultaneous-%1").arg(i); }

    // The report each client asks its runs to be saved as.
    static QString ReportOf(int i) { return ReportFilePath(QStringLiteral("client-%1.rpf").arg(i)); }

    // Each new client connects and asks for its own report after its runs.
    void Connect(int count)
    {
        for (; connections_ < count; ++connections_) {
            QDBusConnection connection = QDBusConnection::connectToBus(
                QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")), ConnectionName(connections_));
            ASSERT_TRUE(connection.isConnected());
            const std::pair<QString, QVariant> settings[] = {
                {QStringLiteral("ReportSaveAfterTest"), true},
                {QStringLiteral("ReportName"), QStringLiteral("client-%1.rpf").arg(connections_)}};
            for (const auto& [name, value] : settings) {
                QDBusMessage set = QDBusMessage::createMethodCall(RemoteControlServiceName, RemoteControlObjectPath,
                                                                  QStringLiteral("org.freedesktop.DBus.Properties"),
                                                                  QStringLiteral("Set"));
                set.setArguments({QStringLiteral("Vantor.Remotecontrol"), name, QVariant::fromValue(QDBusVariant(value))});
                const QDBusPendingCall pending = connection.asyncCall(set);
                ASSERT_TRUE(QTest::qWaitFor([&pending] { return pending.isFinished(); }, 10000));
                ASSERT_FALSE(pending.isError()) << pending.error().message().toStdString();
            }
        }
    }

    struct Answer {
        QString member;
        QString error; // empty: the call succeeded
    };

    // Each client calls its member at the same instant; the answers, once
    // every call has one.
    std::vector<Answer> StartTogether(const std::vector<QString>& members)
    {
        const int count = int(members.size());
        Connect(count);
        expectedOthers_ = count - 1;
        answered_ = 0;
        std::vector<Answer> answers(members.size());
        std::atomic<int> finished{0};
        std::barrier release(count);
        std::vector<std::thread> clients;
        for (int i = 0; i < count; ++i) {
            clients.emplace_back([&, i] {
                QDBusConnection connection(ConnectionName(i));
                QDBusMessage call = QDBusMessage::createMethodCall(RemoteControlServiceName, RemoteControlObjectPath,
                                                                   QStringLiteral("Vantor.Remotecontrol"), members[i]);
                release.arrive_and_wait();
                const QDBusMessage reply = connection.call(call, QDBus::Block, 30000);
                answers[i].member = members[i];
                if (reply.type() != QDBusMessage::ReplyMessage)
                    answers[i].error = reply.errorMessage().isEmpty() ? QStringLiteral("(no answer)") : reply.errorMessage();
                ++answered_;
                ++finished;
            });
        }
        const bool allAnswered = QTest::qWaitFor([&] { return finished.load() == count; }, 40000);
        for (std::thread& client : clients)
            client.join();
        EXPECT_TRUE(allAnswered);
        // A start kept for later would run at the start timer's next tick.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] {
                ui::WindowTimer* timer = Timer("tmrOleServer");
                return (!timer || !timer->Enabled()) && CurrentRunPhase() == RunPhase::Ended;
            },
            10000));
        QCoreApplication::processEvents();
        return answers;
    }

    // Runs the engine began: each start runs one.
    int RunsBegun() const
    {
        return int(engine_->calls.count(QStringLiteral("Run")) +
                   engine_->calls.filter(QStringLiteral("ExecuteSingleStep")).size());
    }

    // The member whose run the engine ran: GO checks the test with the
    // engine first, the first step-by-step press does not, and a single
    // step runs no whole test.
    QString StartThatRan() const
    {
        if (engine_->calls == QStringList{QStringLiteral("Validate"), QStringLiteral("Run")})
            return QStringLiteral("TestRun");
        if (engine_->calls == QStringList{QStringLiteral("Run")})
            return QStringLiteral("TestStepByStep");
        if (engine_->calls.size() == 1 && engine_->calls[0].startsWith(QStringLiteral("ExecuteSingleStep")))
            return QStringLiteral("TestSingle");
        return engine_->calls.join(QStringLiteral(", "));
    }

    std::atomic<int> answered_{0};
    int expectedOthers_ = 0;
    int connections_ = 0;
};

// Two and then ten clients start runs at the same instant, TestRun,
// TestSingle and TestStepByStep mixed, many times over: each time exactly
// one start runs, once, and its caller is told it ran; every other caller
// is refused at once (while the run that won goes on) with error 5 and the
// reason, and nothing is kept to run after the run that won. The run's
// report is saved as the client that won asked, and no other client's.
TEST_F(SimultaneousStarts, ExactlyOneStartWinsAndTheOthersAreRefusedAtOnce)
{
    const QString refusal = QStringLiteral("Error 5: The test was not started: a test is running.");
    const struct {
        int clients;
        int rounds;
    } sizes[] = {{2, 30}, {10, 30}};
    for (const auto& size : sizes) {
        for (int round = 0; round < size.rounds; ++round) {
            std::vector<QString> members;
            for (int i = 0; i < size.clients; ++i)
                members.push_back(QString::fromLatin1(kStarts[(round + i + round / 3) % 3]));
            SCOPED_TRACE(QStringLiteral("%1 clients, round %2: %3")
                             .arg(size.clients)
                             .arg(round + 1)
                             .arg(QStringList(members.begin(), members.end()).join(QStringLiteral(", ")))
                             .toStdString());
            engine_->calls.clear();
            for (int i = 0; i < size.clients; ++i)
                QFile::remove(ReportOf(i));
            const std::vector<Answer> answers = StartTogether(members);
            int won = 0;
            for (size_t i = 0; i < answers.size(); ++i) {
                const Answer& answer = answers[i];
                if (answer.error.isEmpty()) {
                    ++won;
                    EXPECT_EQ(StartThatRan(), answer.member);
                } else {
                    EXPECT_EQ(answer.error, refusal) << answer.member.toStdString();
                }
                EXPECT_EQ(QFile::exists(ReportOf(int(i))), answer.error.isEmpty()) << ReportOf(int(i)).toStdString();
            }
            EXPECT_EQ(won, 1);
            EXPECT_EQ(RunsBegun(), 1) << engine_->calls.join(QStringLiteral(", ")).toStdString();
            EXPECT_EQ(CurrentTest->Status(), QStringLiteral("PASS"));
            EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
            if (HasFailure())
                return;
        }
    }
    EXPECT_TRUE(Shown().isEmpty());
}

// A client stops the run it started itself, single step, step by step or
// whole: its TestStop is served while its own start call still waits for
// the run (the run goes on until the stop has its answer), the engine is
// told to stop, and the start call is answered with the stop.
TEST_F(SimultaneousStarts, AClientStopsTheRunItsOwnStartCallWaitsFor)
{
    Connect(1);
    for (const char* start : kStarts) {
        SCOPED_TRACE(start);
        engine_->calls.clear();
        std::atomic<bool> inStep{false};
        std::atomic<bool> stopAnswered{false};
        const auto holdUntilStopped = [&inStep, &stopAnswered] {
            inStep = true;
            EXPECT_TRUE(QTest::qWaitFor([&stopAnswered] { return stopAnswered.load(); }, 10000))
                << "the client's TestStop was not answered while its run went on";
        };
        engine_->duringStep = [holdUntilStopped](int) { holdUntilStopped(); };
        engine_->duringSingleStep = holdUntilStopped;
        QString startError = QStringLiteral("(no answer)");
        QString stopError = QStringLiteral("(no answer)");
        std::atomic<bool> done{false};
        std::thread client([&] {
            QDBusConnection connection(ConnectionName(0));
            const auto call = [&connection](const char* member) {
                return QDBusMessage::createMethodCall(RemoteControlServiceName, RemoteControlObjectPath,
                                                      QStringLiteral("Vantor.Remotecontrol"),
                                                      QString::fromLatin1(member));
            };
            QDBusPendingCall started = connection.asyncCall(call(start), 30000);
            // The stop goes once the run is in its step.
            while (!inStep.load() && !started.isFinished())
                std::this_thread::yield();
            const QDBusMessage stopped = connection.call(call("TestStop"), QDBus::Block, 30000);
            stopError = stopped.type() == QDBusMessage::ReplyMessage ? QString() : stopped.errorMessage();
            stopAnswered = true;
            started.waitForFinished();
            startError = started.isError() ? started.error().message() : QString();
            done = true;
        });
        const bool finished = QTest::qWaitFor([&done] { return done.load(); }, 40000);
        client.join();
        ASSERT_TRUE(finished);
        EXPECT_EQ(stopError, QString());
        EXPECT_TRUE(engine_->calls.contains(QStringLiteral("StopTest"))) << engine_->calls.join(", ").toStdString();
        // Stopped in its first step, before any step was done.
        EXPECT_TRUE(startError.startsWith(QStringLiteral("Error 5: The test was aborted: Stopped after step 0")))
            << startError.toStdString();
        EXPECT_TRUE(startError.endsWith(QStringLiteral(" by the automation client."))) << startError.toStdString();
        EXPECT_EQ(CurrentTest->Status(), QStringLiteral("ABORTED"));
        EXPECT_TRUE(QTest::qWaitFor([] { return CurrentRunPhase() == RunPhase::Ended || RunMarkedStopped(); }, 10000));
    }
    EXPECT_TRUE(Shown().isEmpty());
}

} // namespace
