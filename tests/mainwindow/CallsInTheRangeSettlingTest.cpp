#include "OnTheBenchAtItsWaits.h"
#include "tests/support/LoggedMessages.h"

#include "platform/clock/Clock.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/reports/CReportInfo.h"

#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <optional>

namespace {

using remotetest::Client;

// The source settles for seconds after its range changes at the start of an
// AC dips run. A client's call that comes meanwhile is answered at once, and
// a stop's lines reach the switch at once: the settling holds no one.
class CallsInTheRangeSettling : public remotetest::OnTheBenchAtItsWaits {
protected:
    // When the instrument received `line` after its first `from` lines; -1
    // if it did not.
    static qint64 ReceivedAt(const sim::SimInstrument& instrument, qsizetype from, const QByteArray& line)
    {
        for (const auto& one : instrument.TimedReceived().mid(from))
            if (one.line == line)
                return one.at;
        return -1;
    }
    // When the source was asked for its range before it got `VOLT:RANG 135`
    // (after its first `from` lines), on the program's clock: the moment
    // the settling began, but for the two lines written after its answer.
    // -1 before the range is set.
    qint64 SettlingBeganAt(qsizetype from) const
    {
        qint64 asked = -1;
        for (const auto& one : acSource.TimedReceived().mid(from)) {
            if (one.line == "VOLT:RANG?")
                asked = one.at;
            if (one.line == "VOLT:RANG 135")
                return asked;
        }
        return -1;
    }
};

TEST_F(CallsInTheRangeSettling, ACallIsAnsweredAndAStopsLinesLeaveBeforeTheSettlingEnds)
{
    // The source's range settling is 4 s; an answer or a stop line well
    // inside it did not wait for it. The run's end, and the Quit's answer
    // after it, come once the run has left the settling and ended, before
    // the settling would have.
    constexpr qint64 kWellInside = 2000;
    constexpr qint64 kSettling = 4000;
    // A switch that loses what it is sent leaves the stop's question after
    // `:ABORT` unanswered: the stop is answered once that question's read
    // has run out, the instruments' normal 3 s, not the longer time the
    // step gives the switch while the source settles.
    constexpr qint64 kOneRead = 3000;
    const struct {
        const char* member;
        bool stops;
        bool answeredAtTheEnd;
        bool switchLost;
    } cases[] = {
        {"TestStop", true, false, false},
        {"IsLoaded", false, false, false},
        {"TestStop", true, false, true},
        {"Quit", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + (c.switchLost ? ", the switch lost" : ""));
        Client runner(QStringLiteral("runner"));
        // A client that has called nothing before.
        Client caller(QStringLiteral("caller"));
        ASSERT_TRUE(runner.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
        // The run finds the source in another range, as after the start-up.
        acSource.Feed("VOLT:RANG:PAIR 150/300\n");
        acSource.Feed("VOLT:RANG 300\n");
        const qsizetype sourceFrom = acSource.TimedReceived().size();
        const qsizetype switchFrom = acSwitch.TimedReceived().size();
        qint64 rangeAt = -1;
        qint64 calledAt = -1;
        qint64 answeredAt = -1;
        // When the stop's lines were judged, on the program's clock: the
        // stop's caller is answered right after, whatever the program does
        // before the answer has crossed the bus.
        qint64 stopJudgedAt = -1;
        testsupport::LoggedMessages log;
        log.SetOnMessage([&](const QString& message) {
            if (stopJudgedAt < 0 && message.startsWith(QLatin1String("Stop lines: not confirmed by the AC switch")))
                stopJudgedAt = clock.NowMilliseconds();
        });
        std::optional<QDBusPendingCallWatcher> call;
        clock.look = [&] {
            if (call)
                return;
            // A line the instrument got stands in its log once the link
            // has handed it over; the time it stands there with is the
            // clock's when that happened.
            EXPECT_TRUE(sourceLink.WaitForInputTaken(10000));
            rangeAt = SettlingBeganAt(sourceFrom);
            if (rangeAt < 0)
                return;
            if (c.switchLost)
                acSwitch.LoseMessages(1, 100000);
            calledAt = clock.NowMilliseconds();
            call.emplace(caller.AsyncCall(QString::fromLatin1(c.member)));
            QObject::connect(&*call, &QDBusPendingCallWatcher::finished,
                             [&] { answeredAt = clock.NowMilliseconds(); });
            // The call crosses the bus in real time: the settling is held
            // here until the program has answered it, or, for a Quit, which
            // is answered once the program has ended, until its stop line
            // has reached the switch. The program's time stands still
            // meanwhile, however long the machine takes: a stop line the
            // settling held back never comes here.
            EXPECT_TRUE(Until([&] {
                return answeredAt >= 0
                    || (c.answeredAtTheEnd && switchLink.WaitForInputTaken(0)
                        && ReceivedAt(acSwitch, switchFrom, ":ABORT") >= 0)
                    || (c.switchLost && switchLink.WaitForInputTaken(0) && acSwitch.LostAndSilent());
            })) << "the program never had the call";
        };
        QDBusPendingCallWatcher run(runner.AsyncCall(QStringLiteral("TestRun")));
        qint64 runAnsweredAt = -1;
        QObject::connect(&run, &QDBusPendingCallWatcher::finished, [&] { runAnsweredAt = clock.NowMilliseconds(); });
        ASSERT_TRUE(Until([&] { return runAnsweredAt >= 0; }, 120000)) << "the run's start call was never answered";
        clock.look = nullptr;
        ASSERT_GE(rangeAt, 0) << "the source's range never changed in the run after it was asked for";
        ASSERT_TRUE(call.has_value()) << "no call was served while the run went on after the range changed";
        ASSERT_TRUE(Until([&] { return answeredAt >= 0; })) << "the call was never answered";
        EXPECT_FALSE(call->isError()) << call->error().message().toStdString();
        if (c.switchLost) {
            ASSERT_GE(stopJudgedAt, 0) << log.Messages().join('\n').toStdString();
            EXPECT_LE(stopJudgedAt - calledAt, kOneRead + 100)
                << "the stop's lines were judged " << stopJudgedAt - calledAt << " ms after the call";
            // Back, the switch gets the stop line it lost.
            acSwitch.LoseMessages(0, 0);
            EXPECT_TRUE(Until([&] { return ReceivedAt(acSwitch, switchFrom, ":ABORT") >= 0; }, 60000))
                << "the switch never got its stop line once back";
            EXPECT_TRUE(run.isError());
            continue;
        }
        EXPECT_LT(answeredAt - rangeAt, c.answeredAtTheEnd ? kSettling : kWellInside)
            << "answered " << answeredAt - rangeAt << " ms into the settling";
        if (c.stops) {
            const qint64 abortAt = ReceivedAt(acSwitch, switchFrom, ":ABORT");
            ASSERT_GE(abortAt, 0) << "the switch never got its stop line";
            EXPECT_LT(abortAt - rangeAt, kWellInside) << ":ABORT came " << abortAt - rangeAt << " ms into the settling";
            EXPECT_LT(runAnsweredAt - rangeAt, kSettling)
                << "the run ended " << runAnsweredAt - rangeAt << " ms into the settling";
            ASSERT_TRUE(run.isError());
            EXPECT_TRUE(run.error().message().startsWith(QLatin1String("Error 5: The test was aborted: Stopped after step 0")))
                << run.error().message().toStdString();
        } else {
            EXPECT_FALSE(run.isError()) << run.error().message().toStdString();
        }
        EXPECT_TRUE(Shown().isEmpty()) << Shown().value(0).prompt.toStdString();
        if (CurrentReport)
            CurrentReport->MarkSaved();
    }
    EXPECT_TRUE(!Pulse1 || !Pulse1->isVisible());
}

} // namespace
