#include "ClientOnTheSweepBench.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/NoOneToAnswer.h"
#include "tests/support/UnexpectedBoxes.h"
#include "vantor/shell/SystemSignals.h"

#include <QDBusPendingCall>
#include <QtTest/QTest>
#include <atomic>
#include <csignal>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

using namespace sweeptest;

// Where the switch is in its exchange of the query that meets the fault.
enum class Stage { Before, Lost, Resent };

// The program on the sweeps' bench with a client on its bus. In a client's
// run, the switch loses a query and answers its resend at once: the reply
// the lost send was owed never comes. The system's SIGTERM comes as the
// resend waits for its answer.
class SignalDuringTheWaitForOwedReplies : public ClientOnTheSweepBench {
protected:
    void SetUp() override
    {
        ClientOnTheSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        ui::TestResponder::Instance().SetUnexpectedHandler([this](const ui::DialogRecord& box) {
            boxes << box.title + QStringLiteral(": ") + box.prompt.left(60);
        });
    }
    void TearDown() override
    {
        acSwitch.SetLineLog({});
        acSwitch.SetSilent(false);
        // The signal taken is dropped: the window's close below is no
        // longer the close-down of one.
        CloseDownOnSystemSignals();
        ClosingForTheSystem = false;
        ui::SetNoOneToAnswer(false);
        testsupport::FailOnUnexpectedBoxes();
        ClientOnTheSweepBench::TearDown();
    }

    // The switch loses its `line`-th line from now on, a query, and answers
    // the resend of it.
    void LoseAt(int line)
    {
        const auto stage = stage_;
        const auto count = std::make_shared<int>(0);
        sim::SimInstrument* instrument = &acSwitch;
        instrument->SetLineLog([instrument, stage, count, line](bool sent, const QByteArray&) {
            if (sent)
                return;
            ++*count;
            if (*count == line) {
                instrument->SetSilent(true);
                *stage = Stage::Lost;
            } else if (*count == line + 1 && *stage == Stage::Lost) {
                instrument->SetSilent(false);
                *stage = Stage::Resent;
            }
        });
    }

    std::shared_ptr<std::atomic<Stage>> stage_ = std::make_shared<std::atomic<Stage>>(Stage::Before);
    QStringList boxes;
};

// The close-down begins as soon as the program takes the signal, not once
// the transport has waited for the reply the lost send was owed: on the
// program's clock, that wait would take a read timeout and more. The close
// goes on as on any signal: the client that started the run is answered
// that it was aborted, the switch gets its safe lines, and the program ends
// with the signal's status.
TEST_F(SignalDuringTheWaitForOwedReplies, TheCloseDownBeginsAtOnceAndTheStartIsAnswered)
{
    // The clean run: the switch loses the last question of its step.
    const int lastQuery = LastQueryOfACleanRun(QStringLiteral("AC VOLTAGE DIPS"), QStringLiteral("AC switch"));
    if (lastQuery == 0)
        return;

    remotetest::Client client(QStringLiteral("client"));
    const testsupport::ClockInstead<SweepClock, LookingClock> onTheLookingClock(clock, looking);
    const dev_t switchDevice = DeviceOf(switchLink.SlavePath());
    bool signalled = false;
    qint64 signalledAt = -1;
    qint64 closingAt = -1;
    qsizetype switchFrom = 0;
    const auto stage = stage_;
    looking.unanswered = [&, stage, switchDevice](int fd) {
        if (DeviceOf(fd) != switchDevice || *stage == Stage::Before)
            return false;
        // The lost query's read: nothing comes.
        if (*stage == Stage::Lost)
            return true;
        // The resend waits for its answer, which the switch gives at once.
        if (!signalled) {
            signalled = true;
            signalledAt = looking.NowMilliseconds();
            switchFrom = acSwitch.Received().size();
            CloseDownOnSystemSignals();
            ::kill(::getpid(), SIGTERM);
        }
        return false;
    };
    looking.look = [&](bool) {
        if (ClosingForTheSystem && closingAt < 0)
            closingAt = looking.NowMilliseconds();
    };
    transcript->Clear();
    LoseAt(lastQuery);
    const QDBusPendingCall run = client.AsyncCall(QStringLiteral("TestRun"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return endedWith >= 0; }, 30000)) << boxes.join('|').toStdString();
    looking.look = nullptr;
    looking.unanswered = nullptr;
    ASSERT_TRUE(signalled) << "the switch never got the resend\n" << TrafficText(TrafficOf(*transcript));
    const QList<QByteArray> lines = LinesOf(TrafficOf(*transcript), QStringLiteral("AC switch"));
    ASSERT_GT(lines.size(), lastQuery);
    EXPECT_EQ(lines.at(lastQuery), lines.at(lastQuery - 1)) << "the lost query was sent again";
    ASSERT_GE(closingAt, 0) << "the close-down never began";
    EXPECT_LT(closingAt - signalledAt, 1000) << "the close-down began only once the wait for the owed reply ended";
    EXPECT_EQ(endedWith, 128 + SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.isFinished(); }, 10000));
    EXPECT_TRUE(run.isError());
    EXPECT_TRUE(run.error().message().startsWith(QLatin1String("Error 5: The test was aborted: ")))
        << run.error().message().toStdString();
    EXPECT_TRUE(switchLink.WaitForInputTaken(5000));
    EXPECT_TRUE(acSwitch.Received().mid(switchFrom).contains(":OUTPUT:POWER ACSOURCE"))
        << "the close-down's safe lines did not reach the switch";
}

} // namespace
