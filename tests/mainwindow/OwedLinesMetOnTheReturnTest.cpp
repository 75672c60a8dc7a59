#include "FaultedSweepBench.h"
#include "OnShown.h"

#include "platform/clock/Clock.h"
#include "vantor/base/frmProgress.h"
#include "vantor/model/CTime.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtTest/QTest>
#include <ostream>
#include <string>
#include <vector>

// The operator stops a run in its delay while its driving instrument is
// lost both ways: its stop lines are owed. Once the run has ended, the
// program asks that instrument whether it is back within 2 s, and, once it
// answers again, sends it what it owes within 5 s of its return: whether it
// came back as one of those questions went out (the question itself lost)
// or between two of them.
namespace {

using namespace sweeptest;

// More lines than the run and the questions send: lost until let go.
constexpr int kLostForAWhile = 100000;
// How soon after the stop's end the owed lines are first asked for (2 s,
// and the few milliseconds the run takes to return after its stop lines),
// and how soon after the instrument's return they reach it.
constexpr qint64 kFirstQuestionWithinMs = 2100;
constexpr qint64 kMetWithinMs = 5000;
// The program's clock moves on by this much at a time while the test waits
// for the owed lines.
constexpr qint64 kStepMs = 100;

const char* const kTypesOfEachInstrument[] = {"AC VOLTAGE DIPS", "AC VOLTAGE VARIATIONS", "POWER MAGNETICS CONTINUOUS"};

enum class Back { AsAQuestionGoesOut, BetweenTwoQuestions };

struct ReturnCase {
    const char* type; // its driving instrument is the one lost
    Back back;
};

void PrintTo(const ReturnCase& c, std::ostream* out)
{
    *out << c.type << ", back "
         << (c.back == Back::AsAQuestionGoesOut ? "as a question goes out" : "between two questions");
}

// The stop lines of `type` to its driving instrument, as written down,
// without their questions: what that instrument owes once it lost them.
QList<QByteArray> OwedStopLinesOf(const QString& type)
{
    QList<QByteArray> lines;
    for (const Sent& one : StopLinesOf(type, false))
        if (one.instrument == DrivingInstrument(type) && !one.line.contains('?'))
            lines << one.line;
    return lines;
}

class OwedLinesMetOnTheReturn : public FaultedSweepBench, public ::testing::WithParamInterface<ReturnCase> {
protected:
    void TearDown() override
    {
        acSwitch.LoseMessages(0, 0);
        acSource.LoseMessages(0, 0);
        FaultedSweepBench::TearDown();
    }
};

TEST_P(OwedLinesMetOnTheReturn, TheFirstQuestionComesWithin2SecondsAndTheOwedLinesWithin5SecondsOfTheReturn)
{
    const ReturnCase c = GetParam();
    const std::string where = testing::PrintToString(c);
    const QString type = QString::fromLatin1(c.type);
    const QString lostName = DrivingInstrument(type);
    sim::SimInstrument& lost = Instrument(lostName);
    sim::PtyLink& lostLink = lostName == QLatin1String("AC switch") ? switchLink : sourceLink;
    ChooseSmallTest(type);
    if (HasFatalFailure())
        return;
    HealBench();
    const QList<QByteArray> stopLines = OwedStopLinesOf(type);
    ASSERT_FALSE(stopLines.isEmpty()) << where;
    TestTiming->SetTestDuration(2);
    TestTiming->SetStepDelayMode(0);
    TestTiming->SetStepDelay(600);
    TestChanged = false;

    // Once the run has ended: when the program first asked the lost
    // instrument, and when it came back.
    bool runEnded = false;
    qint64 firstQuestionAt = -1;
    qint64 backAt = -1;
    qsizetype backFrom = -1;
    const auto comeBack = [&] {
        EXPECT_TRUE(lostLink.WaitForInputTaken(10000)) << where;
        backFrom = lost.Received().size();
        backAt = platform::CurrentClock().NowMilliseconds();
        lost.LoseMessages(0, 0);
    };
    WaitOutReadsOf([&](const QString& instrument) {
        sim::SimInstrument& asked = Instrument(instrument);
        const bool unanswered = asked.FaultLeftUnanswered() || asked.LostAndSilent();
        if (runEnded && &asked == &lost && unanswered && backAt < 0) {
            if (firstQuestionAt < 0)
                firstQuestionAt = platform::CurrentClock().NowMilliseconds();
            // Back as the question goes out: the question itself is lost.
            if (c.back == Back::AsAQuestionGoesOut)
                comeBack();
        }
        return unanswered;
    });
    bool armed = false;
    const benchtest::OnShown inTheDelay([&](QObject* shown) {
        if (armed || CurrentRunPhase() != RunPhase::UnderWay || !qobject_cast<frmProgress*>(shown))
            return false;
        armed = true;
        lost.LoseMessages(1, kLostForAWhile);
        QTimer::singleShot(0, [] { cmdStopButton_Click(); });
        return true;
    });
    Go();
    ASSERT_TRUE(armed) << where << ": the run never came to its delay";
    ASSERT_TRUE(owedlines::AnyOwed()) << where << ": the stop lines were not owed";
    const qint64 stopEndedAt = platform::CurrentClock().NowMilliseconds();
    runEnded = true;

    // The program's clock moves on until the owed lines have reached the
    // instrument, back as the case says.
    qint64 metAt = -1;
    for (qint64 waited = 0; waited < 30000 && metAt < 0; waited += kStepMs) {
        if (c.back == Back::BetweenTwoQuestions && backAt < 0 && firstQuestionAt >= 0
            && platform::CurrentClock().NowMilliseconds() > firstQuestionAt)
            comeBack();
        clock.Skip(kStepMs);
        // The program's timers due by now tick.
        QCoreApplication::processEvents();
        const auto owedLinesThere = [&] {
            return lostLink.WaitForInputTaken(0) && StopAt(lost.Received().mid(backFrom), stopLines) >= 0;
        };
        if (backFrom >= 0 && QTest::qWaitFor(owedLinesThere, 50))
            metAt = platform::CurrentClock().NowMilliseconds();
    }
    const std::string seen = "\nreceived since the return:\n"
        + QList<QByteArray>(lost.Received().mid(qMax<qsizetype>(0, backFrom))).join('\n').toStdString();
    ASSERT_GE(firstQuestionAt, 0) << where << ": the program never asked the lost instrument after the stop";
    EXPECT_LE(firstQuestionAt - stopEndedAt, kFirstQuestionWithinMs)
        << where << ": first asked " << firstQuestionAt - stopEndedAt << " ms after the stop's end";
    ASSERT_GE(metAt, 0) << where << ": the owed lines never reached the instrument" << seen;
    EXPECT_LE(metAt - backAt, kMetWithinMs)
        << where << ": the owed lines came " << metAt - backAt << " ms after the return" << seen;
}

std::vector<ReturnCase> ReturnCases()
{
    std::vector<ReturnCase> cases;
    for (const char* type : kTypesOfEachInstrument)
        for (const Back back : {Back::AsAQuestionGoesOut, Back::BetweenTwoQuestions})
            cases.push_back({type, back});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachInstrument, OwedLinesMetOnTheReturn, ::testing::ValuesIn(ReturnCases()));

} // namespace
