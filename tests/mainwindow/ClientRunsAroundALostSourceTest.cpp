#include "FaultedSweepBench.h"
#include "OnShown.h"
#include "SweepTraffic.h"
#include "tests/support/LoggedMessages.h"

#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Dialogs.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/base/frmProgress.h"
#include "vantor/links/CCommunications.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"

#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <string>

// A client runs power magnetics while the source is lost for a while: the
// run that meets the loss leaves its stop lines owed, a start while the
// source is still lost is refused, and the start once it answers again
// pays what is owed first. That run, stopped by the client and its stop
// lines answered, ends as stopped: no communications error, the source's
// link stays open, and the close-down's last line reaches the source.
namespace {

using namespace sweeptest;

// More lines than the runs send: the source stays lost until the test lets
// it go.
constexpr int kLostForAWhile = 100000;

// Where the client's TestStop meets the run after the source's return: in
// the delay after its first step, or while the source's answer to a
// question of the run is awaited.
enum class StopAt { Delay, SourceQuestion };

class ClientRunsAroundALostSource : public FaultedSweepBench, public ::testing::WithParamInterface<StopAt> {
protected:
    void SetUp() override
    {
        FaultedSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        WaitOutReadsOf([this](const QString& instrument) {
            return Instrument(instrument).FaultLeftUnanswered() || Instrument(instrument).LostAndSilent();
        });
    }
    void TearDown() override
    {
        acSource.SetLineLog({});
        acSource.LoseMessages(0, 0);
        ResetRemoteControlQuit();
        RemoteControlActive = false;
        FaultedSweepBench::TearDown();
    }

    // The client's TestRun: "success", or the error it answered.
    static QString Run(Remotecontrol& client)
    {
        try {
            client.TestRun();
        } catch (const VbError& error) {
            return QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
        }
        return QStringLiteral("success");
    }

    bool SourceLinkOpen() const
    {
        return automation::CallByName(Communications->mACSource().get(), QStringLiteral("InstrumentFound"),
                                      automation::CallType::Get)
            .toBool();
    }
};

TEST_P(ClientRunsAroundALostSource, TheStoppedRunAfterItsReturnEndsAsStoppedOnAnOpenLink)
{
    const StopAt stopAt = GetParam();
    const QString type = QStringLiteral("POWER MAGNETICS CONTINUOUS");
    ChooseSmallTest(type);
    if (HasFatalFailure())
        return;
    HealBench();
    TestTiming->SetTestDuration(2);
    TestTiming->SetStepDelayMode(0);
    TestTiming->SetStepDelay(600);
    TestChanged = false;
    Remotecontrol client;
    testsupport::LoggedMessages log;

    // Run 1: the source is lost in the delay after its first step.
    {
        bool lost = false;
        const benchtest::OnShown lostInTheDelay([&](QObject* shown) {
            if (lost || CurrentRunPhase() != RunPhase::UnderWay || !qobject_cast<frmProgress*>(shown))
                return false;
            lost = true;
            acSource.LoseMessages(1, kLostForAWhile);
            return true;
        });
        const QString first = Run(client);
        ASSERT_TRUE(lost) << "the first run never came to its delay: " << first.toStdString();
        EXPECT_NE(first, QStringLiteral("success"));
    }

    // Run 2, the source still lost: refused, nothing of its test sent.
    transcript->Clear();
    const QString refused = Run(client);
    EXPECT_NE(refused, QStringLiteral("success"));
    for (const Sent& one : TrafficOf(*transcript))
        EXPECT_TRUE(IsErrorQuery(one.line)) << "the refused start sent \"" << one.line.toStdString() << "\" to the "
                                            << one.instrument.toStdString();

    // The source answers again. The program sends it what it owes; the
    // client's TestRun comes while the answer to the first owed line is
    // awaited, which is late. The client stops that run.
    EXPECT_TRUE(sourceLink.WaitForInputTaken(10000));
    log.Clear();
    transcript->Clear();
    acSource.SetNextReplyDelays({0, 400});
    bool stopped = false;
    const auto stop = [&] {
        if (stopped)
            return;
        stopped = true;
        client.TestStop();
    };
    bool started = false;
    bool answered = false;
    QString third;
    int questionsInTheRun = 0;
    acSource.SetLineLog([&](bool sent, const QByteArray& line) {
        if (sent)
            return;
        if (!started && line == ":SOUR:VOLT 0.0") {
            started = true;
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    third = Run(client);
                    answered = true;
                },
                Qt::QueuedConnection);
            return;
        }
        // The run's second question to the source after the lines it owed.
        if (stopAt == StopAt::SourceQuestion && !stopped && IsQuery(line) && CurrentRunPhase() == RunPhase::UnderWay
            && ++questionsInTheRun == 2)
            QMetaObject::invokeMethod(qApp, stop, Qt::QueuedConnection);
    });
    const benchtest::OnShown stopInTheDelay([&](QObject* shown) {
        if (stopAt != StopAt::Delay || CurrentRunPhase() != RunPhase::UnderWay || !qobject_cast<frmProgress*>(shown))
            return false;
        QTimer::singleShot(0, stop);
        return true;
    });
    acSource.LoseMessages(0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 60000))
        << "the third run was never answered\n" << log.Messages().join('\n').toStdString();
    acSource.SetLineLog({});
    const std::string traffic = TrafficText(TrafficOf(*transcript));
    const std::string logText = log.Messages().join('\n').toStdString();
    ASSERT_TRUE(stopped) << "the third run was never stopped: " << third.toStdString() << "\n" << traffic << "\n"
                         << logText;

    // Every stop line answered: the run ends as stopped.
    EXPECT_TRUE(third.startsWith(QLatin1String("Error 5: The test was aborted: "))) << third.toStdString();
    EXPECT_FALSE(third.contains(QLatin1String("Communications Error"))) << third.toStdString();
    EXPECT_TRUE(log.Messages().contains(QStringLiteral("Stop lines: sent to the AC source"))) << logText;
    for (const QString& line : log.Messages()) {
        EXPECT_FALSE(line.contains(QLatin1String("Communications Error"))) << line.toStdString() << "\n" << logText;
        EXPECT_FALSE(line.contains(QLatin1String("link was closed"))) << line.toStdString() << "\n" << logText;
    }
    EXPECT_TRUE(SourceLinkOpen());
    EXPECT_FALSE(acSource.OutputOn()) << traffic;

    // The close-down's last line reaches the source.
    log.Clear();
    transcript->Clear();
    Pulse1->close();
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return LinesOf(TrafficOf(*transcript), QStringLiteral("AC source")).contains(":SYST:LOC"); }, 10000))
        << TrafficText(TrafficOf(*transcript)) << "\n" << log.Messages().join('\n').toStdString();
    EXPECT_TRUE(log.Messages().contains(QStringLiteral("Close-down: safe line \":SYST:LOC\" sent to the AC source")))
        << log.Messages().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(StopPoints, ClientRunsAroundALostSource,
                         ::testing::Values(StopAt::Delay, StopAt::SourceQuestion),
                         [](const ::testing::TestParamInfo<StopAt>& info) {
                             return std::string(info.param == StopAt::Delay ? "InTheDelay" : "InASourceQuestion");
                         });

} // namespace
