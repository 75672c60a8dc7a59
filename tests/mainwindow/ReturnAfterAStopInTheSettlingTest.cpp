#include "ClientOnTheSweepBench.h"

#include "platform/clock/Clock.h"
#include "tests/support/LoggedMessages.h"
#include "tests/support/UnexpectedBoxes.h"
#include "vantor/links/OwedLines.h"
#include "vantor/model/CTime.h"

#include <QCoreApplication>
#include <QDBusPendingCall>
#include <QtTest/QTest>
#include <atomic>
#include <optional>
#include <string>

// A run of a type the switch drives changes the source's range as it
// starts, and the source settles for seconds after it. A client's TestStop
// comes in that settling while the switch is lost for 2 s: the stop's line
// to the switch is owed. Once the run has ended, the program asks the
// switch for it within 2 s, and the switch, back by then, gets it within
// 5 s of its return.
namespace {

using namespace sweeptest;

// How soon after the run's end the owed line is first asked for (2 s, and
// the few milliseconds the program's timer takes to tick on a clock moved
// on in steps), and how soon after the switch's return it reaches it.
constexpr qint64 kFirstQuestionWithinMs = 2100;
constexpr qint64 kMetWithinMs = 5000;
// How long the switch is lost, from the stop on.
constexpr qint64 kLostForMs = 2000;
// The program's clock moves on by this much at a time while the test waits
// for the owed line.
constexpr qint64 kStepMs = 100;

class ReturnAfterAStopInTheSettling : public ClientOnTheSweepBench, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        ClientOnTheSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        // What the stopped run shows is answered as Escape would.
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord&) {});
    }
    void TearDown() override
    {
        looking.look = nullptr;
        acSwitch.SetLineLog({});
        acSwitch.SetSilent(false);
        testsupport::FailOnUnexpectedBoxes();
        ClientOnTheSweepBench::TearDown();
    }

    // Whether the source got a range after its first `from` lines: the
    // settling has begun.
    bool RangeSet(qsizetype from) const
    {
        for (const QByteArray& line : acSource.Received().mid(from))
            if (line.startsWith("VOLT:RANG ") && !line.contains('?'))
                return true;
        return false;
    }
};

TEST_P(ReturnAfterAStopInTheSettling, TheOwedLineIsAskedForWithin2SecondsAndReachesTheSwitchWithin5SecondsOfItsReturn)
{
    const QString type = QString::fromLatin1(GetParam());
    const std::string where = type.toStdString();
    ChooseSmallTest(type);
    if (HasFatalFailure())
        return;
    TestTiming->SetTestDuration(2);
    TestTiming->SetStepDelayMode(0);
    TestTiming->SetStepDelay(600);
    TestChanged = false;
    // The run finds the source in another range, as after the start-up.
    acSource.Feed("VOLT:RANG:PAIR 150/300\n");
    acSource.Feed("VOLT:RANG 300\n");
    ASSERT_TRUE(sourceLink.WaitForInputTaken(10000));
    const qsizetype sourceFrom = acSource.Received().size();
    remotetest::Client stopper(QStringLiteral("stopper"));
    ASSERT_TRUE(stopper.Connected());
    const testsupport::ClockInstead<SweepClock, LookingClock> onTheLookingClock(clock, looking);
    platform::Clock& programClock = platform::CurrentClock();

    // Lost from the stop on, until the first line it takes `kLostForMs`
    // after the stop or later.
    std::atomic<bool> lost{false};
    std::atomic<qint64> backAt{-1};
    acSwitch.SetLineLog([&](bool sent, const QByteArray&) {
        if (!sent && lost && programClock.NowMilliseconds() >= backAt) {
            lost = false;
            acSwitch.SetSilent(false);
        }
    });
    WaitOutReadsOf([&](const QString& instrument) { return instrument == QLatin1String("AC switch") && lost; },
                   looking);
    std::optional<QDBusPendingCall> stop;
    const testsupport::LoggedMessages log;
    looking.look = [&](bool) {
        if (stop)
            return;
        EXPECT_TRUE(sourceLink.WaitForInputTaken(10000));
        if (!RangeSet(sourceFrom))
            return;
        ASSERT_TRUE(switchLink.WaitForInputTaken(10000));
        backAt = programClock.NowMilliseconds() + kLostForMs;
        acSwitch.SetSilent(true);
        lost = true;
        stop = stopper.AsyncCall(QStringLiteral("TestStop"));
        // The stop is served in the settling's wait, here.
        EXPECT_TRUE(QTest::qWaitFor([&] { return stop->isFinished(); }, 60000)) << "the stop was never answered";
    };
    cmdGOButton_Click();
    looking.look = nullptr;
    ASSERT_TRUE(stop.has_value()) << where << ": the source's range never changed in the run";
    EXPECT_FALSE(stop->isError()) << where << ": " << stop->error().message().toStdString();
    ASSERT_TRUE(owedlines::AnyOwed()) << where << ": the stop line was not owed";
    const qint64 runEndedAt = programClock.NowMilliseconds();
    ASSERT_TRUE(switchLink.WaitForInputTaken(10000));
    const qsizetype switchFrom = acSwitch.Received().size();

    // The program's clock moves on until the owed line has reached the
    // switch.
    qint64 metAt = -1;
    for (qint64 waited = 0; waited < 30000 && metAt < 0; waited += kStepMs) {
        looking.Skip(kStepMs);
        // The program's timers due by now tick.
        QCoreApplication::processEvents();
        ASSERT_TRUE(switchLink.WaitForInputTaken(10000));
        for (const auto& one : acSwitch.TimedReceived().mid(switchFrom))
            if (one.line == ":ABORT")
                metAt = one.at;
    }
    const QList<sim::SimInstrument::Stamped> timed = acSwitch.TimedReceived().mid(switchFrom);
    std::string seen = "\nthe switch got after the run's end:";
    for (const auto& one : timed)
        seen += "\n" + std::to_string(one.at - runEndedAt) + " ms: " + one.line.toStdString();
    seen += "\n" + log.Messages().join('\n').toStdString();
    ASSERT_FALSE(timed.isEmpty()) << where << ": the program never asked the switch after the run's end" << seen;
    EXPECT_LE(timed.constFirst().at - runEndedAt, kFirstQuestionWithinMs)
        << where << ": first asked " << timed.constFirst().at - runEndedAt << " ms after the run's end" << seen;
    ASSERT_GE(metAt, 0) << where << ": the owed line never reached the switch" << seen;
    EXPECT_LE(metAt - backAt, kMetWithinMs)
        << where << ": the owed line came " << metAt - backAt << " ms after the return" << seen;
    EXPECT_EQ(QList<QByteArray>(acSwitch.Received().mid(switchFrom)).count(":ABORT"), 1) << where << seen;
}

INSTANTIATE_TEST_SUITE_P(SwitchTypes, ReturnAfterAStopInTheSettling,
                         ::testing::Values("AC VOLTAGE DIPS", "AC VOLTAGE DIPS (PHASE TO PHASE)"));

} // namespace
