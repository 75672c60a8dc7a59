#include "InstrumentFreeze.h"
#include "SweepTraffic.h"
#include "tests/support/LoggedMessages.h"
#include "tests/support/UnexpectedBoxes.h"

#include "platform/clock/Clock.h"
#include "platform/ui/Dialogs.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTestInfo.h"

#include <QtTest/QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>

// The switch hangs on the error query after its ":INIT": it takes every
// line and answers none. A stop that comes while the run waits for that
// answer is answered, and its stop line leaves, at once: the stop line's
// own question could not be told from the hung query's late answer, so the
// line is owed, and goes out again once the switch answers.
namespace {

using namespace sweeptest;

enum class StopBy { Operator, Client };

struct HungCase {
    const char* type;
    StopBy by;
    // The read of the hung query the stop comes in: 1 its first send's,
    // 2 its resend's (the first send's answer is then due as well).
    int read;
};

void PrintTo(const HungCase& c, std::ostream* out)
{
    *out << c.type << ", stopped by " << (c.by == StopBy::Operator ? "the operator's Stop" : "TestStop")
         << " in read " << c.read << " of the hung error query";
}

// The switch's read timeout, on the program's clock.
constexpr qint64 kReadTimeoutMs = 3000;

class StopInAHungRead : public SweepBench, public ::testing::WithParamInterface<HungCase> {
protected:
    void SetUp() override
    {
        SweepBench::SetUp();
        if (HasFatalFailure())
            return;
        WaitOutReadsOf([this](const QString& instrument) {
            if (!freeze_.Frozen(Instrument(instrument)))
                return false;
            if (atStop_ && SendsOfTheHungQuery() == stopInRead_)
                std::exchange(atStop_, nullptr)();
            return true;
        });
    }
    void TearDown() override
    {
        clock.unanswered = nullptr;
        freeze_.Release();
        testsupport::FailOnUnexpectedBoxes();
        RemoteControlActive = false;
        SweepBench::TearDown();
    }

    // The switch hangs as it receives the error query that follows its
    // ":INIT".
    void HangAtTheErrorQueryAfterInit()
    {
        auto previous = std::make_shared<QByteArray>();
        freeze_.When(acSwitch, [previous](const QByteArray& line) {
            const bool strikes = IsErrorQuery(line) && previous->trimmed() == ":INIT";
            *previous = line;
            return strikes;
        });
    }

    // How often the error query after the switch's last ":INIT" reached it.
    int SendsOfTheHungQuery() const
    {
        const QList<QByteArray> lines = LinesOf(TrafficOf(*transcript), QStringLiteral("AC switch"));
        const qsizetype init = lines.lastIndexOf(QByteArray(":INIT"));
        return init < 0 ? 0 : int(std::count_if(lines.cbegin() + init, lines.cend(), IsErrorQuery));
    }

    InstrumentFreeze freeze_{*this};
    int stopInRead_ = 1;
    std::function<void()> atStop_;
};

TEST_P(StopInAHungRead, TheStopIsAnsweredAtOnceAndItsLineGoesAgainOnceTheSwitchAnswers)
{
    const HungCase c = GetParam();
    const std::string where = testing::PrintToString(c);
    ChooseSmallTest(QString::fromLatin1(c.type));
    if (HasFatalFailure())
        return;
    TestChanged = false;
    transcript->Clear();

    Remotecontrol client;
    const testsupport::LoggedMessages log;
    platform::Clock& programClock = platform::CurrentClock();
    qint64 stoppedAt = -1;
    qint64 answeredAt = -1;
    qint64 stopShownAt = -1;
    QStringList boxes;
    auto& responder = ui::TestResponder::Instance();
    responder.Clear();
    responder.SetUnexpectedHandler([&](const ui::DialogRecord& box) {
        if (box.prompt == QLatin1String("Test stopped by User")) {
            if (stopShownAt < 0)
                stopShownAt = programClock.NowMilliseconds();
        } else if (box.prompt != QLatin1String("Has the EUT Failed?")) {
            boxes << box.title + QStringLiteral(": ") + box.prompt.left(60);
        }
    });
    stopInRead_ = c.read;
    // Half a second into the read, as the run's wait serves the stop.
    atStop_ = [&] {
        clock.Skip(500);
        stoppedAt = programClock.NowMilliseconds();
        if (c.by == StopBy::Operator)
            cmdStopButton_Click();
        else
            client.TestStop();
        answeredAt = programClock.NowMilliseconds();
    };
    HangAtTheErrorQueryAfterInit();
    QString answer = QStringLiteral("success");
    if (c.by == StopBy::Operator) {
        cmdGOButton_Click();
    } else {
        try {
            client.TestRun();
        } catch (const VbError& error) {
            answer = QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
        }
    }
    ASSERT_GE(stoppedAt, 0) << where << ": the run never waited on the hung switch\n"
                            << TrafficText(TrafficOf(*transcript));
    const QList<Sent> atTheAnswer = TrafficOf(*transcript);

    // The caller is answered, and the stop line has left, within one read
    // timeout of the stop.
    if (c.by == StopBy::Operator) {
        ASSERT_GE(stopShownAt, 0) << where << ": the stop's questions never showed";
        EXPECT_LE(stopShownAt - stoppedAt, kReadTimeoutMs) << where << ": the stop's questions waited on the switch";
    } else {
        EXPECT_LE(answeredAt - stoppedAt, kReadTimeoutMs) << where << ": TestStop waited on the switch";
        EXPECT_TRUE(answer.startsWith(QLatin1String("Error 5: The test was aborted: "))) << where << ": "
                                                                                         << answer.toStdString();
        EXPECT_TRUE(answer.contains(QLatin1String("The AC switch did not get all its stop lines. Not confirmed")))
            << where << ": " << answer.toStdString();
    }
    qint64 abortAt = -1;
    for (const sim::SimTranscript::Line& line : transcript->Lines())
        if (line.instrument == QLatin1String("AC switch") && line.line == ":ABORT" && line.at >= stoppedAt) {
            abortAt = line.at;
            break;
        }
    ASSERT_GE(abortAt, 0) << where << ": no \":ABORT\" after the stop\n" << TrafficText(atTheAnswer);
    EXPECT_LE(abortAt - stoppedAt, kReadTimeoutMs) << where << ": the stop line left late";
    EXPECT_TRUE(boxes.isEmpty()) << where << ": " << boxes.join('|').toStdString();

    // Once the switch answers again, the stop line goes out again and is
    // confirmed by the answer after it.
    freeze_.Release();
    const qsizetype linesAtTheRelease = LinesOf(TrafficOf(*transcript), QStringLiteral("AC switch")).size();
    const QString confirmed = QStringLiteral("Owed lines: the lines the AC switch owed sent again, confirmed");
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.Messages().contains(confirmed); }, 20000))
        << where << "\n"
        << log.Messages().join('\n').toStdString();
    const QList<QByteArray> again = LinesOf(TrafficOf(*transcript), QStringLiteral("AC switch")).mid(linesAtTheRelease);
    const QList<QByteArray> expected{":SYST:ERR?", ":ABORT", ":SYST:ERR?"};
    EXPECT_EQ(again, expected) << where << "\n" << TrafficText(TrafficOf(*transcript));
    EXPECT_FALSE(acSwitch.Busy()) << where << ": the switch still runs its events";
}

INSTANTIATE_TEST_SUITE_P(
    HungSwitch, StopInAHungRead,
    ::testing::Values(HungCase{"AC VOLTAGE DIPS", StopBy::Client, 1},
                      HungCase{"AC VOLTAGE DIPS (PHASE TO PHASE)", StopBy::Client, 2},
                      HungCase{"AC VOLTAGE DIPS", StopBy::Operator, 1},
                      HungCase{"AC VOLTAGE DIPS (PHASE TO PHASE)", StopBy::Operator, 2}),
    [](const ::testing::TestParamInfo<HungCase>& info) {
        return TypeTestName(info.param.type) + (info.param.by == StopBy::Operator ? "_Operator" : "_TestStop")
            + "_InRead" + std::to_string(info.param.read);
    });

} // namespace
