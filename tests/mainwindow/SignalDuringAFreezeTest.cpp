#include "ClientOnTheSweepBench.h"
#include "ReportStatuses.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/NoOneToAnswer.h"
#include "vantor/shell/SystemSignals.h"

#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QtTest/QTest>
#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <unistd.h>

namespace {

using namespace sweeptest;

const QByteArray kFirstSafeLine(":PHASE:ENABLE ALLPH");

// One signal: the run returns to its press, stopped, before the close-down
// runs. Two at once (as a second signal, or the close-down's time limit,
// while the run still waits): the close-down cuts the run short, from
// within it.
struct SignalCase {
    int count;
    const char* name;
};

void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.name;
}

// The program on the simulated bench with a client on its bus. The switch
// freezes in a client's run (it takes lines and answers nothing), and the
// system's SIGTERM comes while the program waits for the frozen switch's
// answer. The switch stays frozen through the whole close-down.
class SignalDuringAFreeze : public ClientOnTheSweepBench, public ::testing::WithParamInterface<SignalCase> {
protected:
    void SetUp() override
    {
        ClientOnTheSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        const dev_t switchDevice = DeviceOf(switchLink.SlavePath());
        const auto frozen = frozen_;
        looking.unanswered = [frozen, switchDevice](int fd) { return *frozen && DeviceOf(fd) == switchDevice; };
        ui::TestResponder::Instance().SetUnexpectedHandler([this](const ui::DialogRecord& box) {
            boxes << box.title + QStringLiteral(": ") + box.prompt.left(60);
        });
    }
    void TearDown() override
    {
        acSwitch.SetLineLog({});
        acSwitch.SetSilent(false);
        *frozen_ = false;
        // The signal taken is dropped: the window's close below is no
        // longer the close-down of one.
        CloseDownOnSystemSignals();
        ClosingForTheSystem = false;
        ui::SetNoOneToAnswer(false);
        FailOnUnexpectedBoxes();
        ClientOnTheSweepBench::TearDown();
    }

    // The switch freezes at its `line`-th line from now on.
    void FreezeSwitchAt(int line)
    {
        const auto frozen = frozen_;
        const auto count = std::make_shared<int>(0);
        acSwitch.SetLineLog([this, frozen, count, line](bool sent, const QByteArray&) {
            if (sent || ++*count != line)
                return;
            acSwitch.SetSilent(true);
            *frozen = true;
        });
    }

    std::shared_ptr<std::atomic<bool>> frozen_ = std::make_shared<std::atomic<bool>>(false);
    QStringList boxes;
};

// The client that started the run has its answer (error 5, the run
// aborted, and why) and the run's entry is in the client's report by the
// time the close-down's first safe line reaches the frozen switch; the
// program stands still there until the test has looked, so an answer sent
// only once the close-down is over cannot have come.
TEST_P(SignalDuringAFreeze, TheStartIsAnsweredAndTheRunRecordedBeforeTheCloseDownWaitsOnTheSwitch)
{
    const SignalCase c = GetParam();
    ChooseSmallTest(QStringLiteral("AC VOLTAGE DIPS"));
    if (HasFatalFailure())
        return;
    TestChanged = false;
    // The clean run: the switch freezes at the last question of its step.
    transcript->Clear();
    cmdGOButton_Click();
    ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS");
    const QList<QByteArray> clean = LinesOf(TrafficOf(*transcript), QStringLiteral("AC switch"));
    int lastQuery = 0;
    for (qsizetype i = 0; i < clean.size(); ++i)
        if (IsQuery(clean.at(i)))
            lastQuery = int(i) + 1;
    ASSERT_GT(lastQuery, 0) << "the switch is asked nothing in a run";
    if (CurrentReport)
        CurrentReport->MarkSaved();
    ui::TestResponder::Instance().Clear();

    const QString reportFile = HomeFile(QStringLiteral("client.rpf"));
    remotetest::Client client(QStringLiteral("client"));
    ASSERT_EQ(client.Set(QStringLiteral("ReportSaveAfterTest"), true).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(client.Set(QStringLiteral("ReportName"), reportFile).type(), QDBusMessage::ReplyMessage);

    const testsupport::ClockInstead<SweepClock, LookingClock> onTheLookingClock(clock, looking);
    std::optional<QDBusPendingCall> run;
    bool signalled = false;
    bool looked = false;
    QString answerAtTheSafeLine = QStringLiteral("(no answer)");
    QString recordAtTheSafeLine;
    qsizetype switchFrom = 0;
    looking.look = [&](bool) {
        if (!*frozen_ || looked)
            return;
        if (!signalled) {
            // The program waits for the frozen switch's answer. A signal
            // sent to the process is taken by this thread before the call
            // returns: the program serves them together at its next event.
            signalled = true;
            switchFrom = acSwitch.Received().size();
            CloseDownOnSystemSignals();
            for (int i = 0; i < c.count; ++i)
                ::kill(::getpid(), SIGTERM);
            return;
        }
        EXPECT_TRUE(switchLink.WaitForInputTaken(5000));
        if (!acSwitch.Received().mid(switchFrom).contains(kFirstSafeLine))
            return;
        looked = true;
        // The answer crosses the bus on the client's own thread, while the
        // program stands still here.
        const QDeadlineTimer deadline(10000);
        while (!run->isFinished() && !deadline.hasExpired())
            QThread::msleep(5);
        if (run->isFinished())
            answerAtTheSafeLine = run->isError() ? run->error().message() : QStringLiteral("success");
        recordAtTheSafeLine = benchtest::StatusesIn(reportFile);
    };
    transcript->Clear();
    FreezeSwitchAt(lastQuery);
    run = client.AsyncCall(QStringLiteral("TestRun"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return endedWith >= 0; }, 30000)) << boxes.join('|').toStdString();
    looking.look = nullptr;
    EXPECT_TRUE(signalled) << "the switch never froze";
    EXPECT_EQ(endedWith, 128 + SIGTERM);
    ASSERT_TRUE(looked) << "the close-down's first safe line never reached the switch\n"
                        << TrafficText(TrafficOf(*transcript));
    EXPECT_TRUE(answerAtTheSafeLine.startsWith(QLatin1String("Error 5: The test was aborted: ")))
        << answerAtTheSafeLine.toStdString();
    EXPECT_EQ(recordAtTheSafeLine.toStdString(), "ABORTED");
    // The one answer the client got is the one it had at the safe line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->isFinished(); }, 10000));
    EXPECT_EQ(run->error().message(), answerAtTheSafeLine);
    // The close-down's lines reached the frozen switch, in order (here the
    // program goes on past its end, and its window's close sends them again).
    EXPECT_TRUE(switchLink.WaitForInputTaken(5000));
    QList<QByteArray> safeLines;
    for (const QByteArray& line : acSwitch.Received().mid(switchFrom))
        if (line == kFirstSafeLine || line == ":OUTPUT:POWER ACSOURCE")
            safeLines << line;
    EXPECT_EQ(safeLines.mid(0, 2), (QList<QByteArray>{kFirstSafeLine, ":OUTPUT:POWER ACSOURCE"}));
}

const SignalCase kSignalCases[] = {{1, "OneSignal"}, {2, "TwoSignals"}};

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringAFreeze, ::testing::ValuesIn(kSignalCases),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

} // namespace
