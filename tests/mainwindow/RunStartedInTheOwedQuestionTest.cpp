#include "ClientOnTheSweepBench.h"

#include "platform/clock/Clock.h"
#include "tests/support/LoggedMessages.h"
#include "vantor/links/OwedLines.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QtTest/QTest>
#include <atomic>
#include <optional>
#include <ostream>
#include <string>

// A client's run of AC dips loses the switch at its first query: the run's
// error leaves the switch's stop line owed and its link closed, and the
// program asks the switch for that line at an interval while no run goes
// on. A client starts a run while the second of those questions waits;
// the switch comes back some time after the call, or never. The run starts
// once the question has returned and asks the switch as a plain run's first
// query asks: each send waits the switch's own read timeout, 3 s, not the
// short read of a lost link. Back within those sends, the switch gets its
// owed line once and the run passes; never back, the run is refused naming
// the line still owed.
namespace {

using namespace sweeptest;

// The switch's own read timeout, as its driver sets it.
constexpr qint64 kSwitchReadMs = 3000;
constexpr int kNever = -1;
// The question of the interval the run is started in.
constexpr int kQuestionOfTheCall = 2;

struct BackCase {
    // When the switch answers again, after the call; kNever: lost for good.
    int backAfterMs;
};

void PrintTo(const BackCase& c, std::ostream* out)
{
    if (c.backAfterMs == kNever)
        *out << "never back";
    else
        *out << "back " << c.backAfterMs << " ms after the call";
}

class RunStartedInTheOwedQuestion : public ClientOnTheSweepBench, public ::testing::WithParamInterface<BackCase> {
protected:
    void SetUp() override
    {
        ClientOnTheSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QFile::copy(QStringLiteral(VANTOR_TEST_FIXTURES "/fixtures/remote/ACDIPS_REMOTE.PLS"),
                                HomeFile(QStringLiteral("ACDIPS_REMOTE.PLS"))));
    }
    void TearDown() override
    {
        looking.look = nullptr;
        acSwitch.SetLineLog({});
        acSwitch.SetSilent(false);
        ClientOnTheSweepBench::TearDown();
    }
};

TEST_P(RunStartedInTheOwedQuestion, AsksTheSwitchAsAPlainRunsFirstQueryAndPaysTheOwedLineOnce)
{
    const BackCase c = GetParam();
    const std::string where = testing::PrintToString(c);
    remotetest::Client client(QStringLiteral("runner"));
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    const testsupport::ClockInstead<SweepClock, LookingClock> onTheLookingClock(clock, looking);
    platform::Clock& programClock = platform::CurrentClock();

    // The switch is lost from the run's first query on, until the first line
    // it takes at `backAt` or later on the program's clock.
    std::atomic<bool> armed{true};
    std::atomic<bool> lost{false};
    std::atomic<qint64> backAt{-1};
    acSwitch.SetLineLog([&](bool sent, const QByteArray& line) {
        if (sent)
            return;
        if (armed && IsQuery(line)) {
            armed = false;
            lost = true;
            acSwitch.SetSilent(true);
        }
        const qint64 back = backAt;
        if (lost && back >= 0 && programClock.NowMilliseconds() >= back) {
            lost = false;
            acSwitch.SetSilent(false);
        }
    });
    WaitOutReadsOf([&](const QString& instrument) { return instrument == QLatin1String("AC switch") && lost; },
                   looking);
    const QDBusMessage failed = client.Call(QStringLiteral("TestRun"));
    ASSERT_EQ(failed.type(), QDBusMessage::ErrorMessage) << where;
    ASSERT_TRUE(lost) << where;
    ASSERT_TRUE(owedlines::AnyOwed()) << where << ": the switch owes nothing after the run's error";
    ASSERT_TRUE(switchLink.WaitForInputTaken(10000));
    const qsizetype idleFrom = acSwitch.Received().size();

    // In the question, the client's run: the call is handed to the window
    // (the ping on the caller's connection comes back after it) and served.
    std::optional<QDBusPendingCall> run;
    qsizetype switchFrom = -1;
    qint64 calledAt = -1;
    const testsupport::LoggedMessages log;
    looking.look = [&](bool) {
        if (run)
            return;
        EXPECT_TRUE(switchLink.WaitForInputTaken(10000));
        if (acSwitch.Received().mid(idleFrom).count(":SYST:ERR?") < kQuestionOfTheCall)
            return;
        switchFrom = acSwitch.Received().size();
        calledAt = programClock.NowMilliseconds();
        run = client.AsyncCall(QStringLiteral("TestRun"));
        QDBusConnection connection(QStringLiteral("runner"));
        connection.call(QDBusMessage::createMethodCall(RemoteControlServiceName, RemoteControlObjectPath,
                                                       QStringLiteral("org.freedesktop.DBus.Peer"),
                                                       QStringLiteral("Ping")),
                        QDBus::Block, 10000);
        QCoreApplication::processEvents();
        if (c.backAfterMs != kNever)
            backAt = calledAt + c.backAfterMs;
    };
    // The program's clock moves on until the interval's questions have
    // reached the one the run is started in.
    for (int step = 0; step < 200 && !run; ++step) {
        looking.Skip(100);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(run.has_value()) << where << ": no question for the owed line came";
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->isFinished(); }, 120000)) << where << ": the run was never answered";
    const QString answer = run->isError() ? run->error().message() : QStringLiteral("success");
    looking.look = nullptr;

    ASSERT_TRUE(switchLink.WaitForInputTaken(10000));
    const QList<sim::SimInstrument::Stamped> timed = acSwitch.TimedReceived().mid(switchFrom);
    QList<QByteArray> lines;
    std::string seen = "\nthe switch got from the call on:";
    for (const auto& one : timed) {
        lines << one.line;
        seen += "\n" + std::to_string(one.at - calledAt) + " ms: " + one.line.toStdString();
    }
    seen += "\n" + log.Messages().join('\n').toStdString();
    // The start's questions that went before the return are unanswered,
    // the first after it is answered: the start sends three at most, and
    // never back, the switch gets those three.
    qsizetype unanswered = 0;
    while (unanswered < timed.size() && timed.at(unanswered).at < backAt && lines.at(unanswered) == ":SYST:ERR?")
        ++unanswered;
    const qsizetype asked = c.backAfterMs == kNever ? 3 : unanswered + 1;
    ASSERT_LE(asked, 3) << where << seen;
    // Each waits the switch's own read timeout before the next goes.
    for (qsizetype i = 1; i < qMin<qsizetype>(asked, timed.size()); ++i)
        EXPECT_GE(timed.at(i).at - timed.at(i - 1).at, kSwitchReadMs)
            << where << ": question " << i + 1 << " came " << timed.at(i).at - timed.at(i - 1).at
            << " ms after the one before" << seen;
    const QList<QByteArray> questions(asked, QByteArray(":SYST:ERR?"));
    if (c.backAfterMs == kNever) {
        EXPECT_TRUE(answer.endsWith(QStringLiteral(
            "The test cannot run: the AC switch link is closed. The AC switch did not answer when the lines that "
            "stop its last run (:ABORT) were sent again before the run started.")))
            << where << ": " << answer.toStdString();
        EXPECT_EQ(lines, questions) << where << seen;
        return;
    }
    EXPECT_EQ(answer.toStdString(), "success") << where << seen;
    EXPECT_EQ(client.Get(QStringLiteral("TestStatus")).toString().toStdString(), "PASS") << where;
    // The owed line follows the answered question, once.
    const QList<QByteArray> paid = questions + QList<QByteArray>{":ABORT", ":SYST:ERR?"};
    EXPECT_EQ(lines.mid(0, asked + 2), paid) << where << seen;
    EXPECT_EQ(lines.count(":ABORT"), 1) << where << seen;
}

// The start's first question goes once the question the call came in has
// read its short time out and the client's start has been taken, half a
// second to a second and a half after the call: back at 0.2 s, the switch
// answers it; back later, the next (3 s after it) or the one after that.
INSTANTIATE_TEST_SUITE_P(SwitchBack, RunStartedInTheOwedQuestion,
                         ::testing::Values(BackCase{200}, BackCase{2400}, BackCase{3400}, BackCase{4200},
                                           BackCase{kNever}));

} // namespace
