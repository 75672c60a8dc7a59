#include "FaultedSweepBench.h"
#include "OnShown.h"
#include "SweepTraffic.h"
#include "tests/support/LoggedMessages.h"

#include "platform/ui/Dialogs.h"
#include "vantor/base/frmProgress.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"

#include <QTimer>
#include <QtTest/QTest>
#include <string>
#include <ostream>
#include <vector>

// An instrument lost in a run (it loses what it is sent until the test
// lets it go), at each moment of the run the freeze sweep knows, leaves the
// run's stop lines owed. A start while it is still
// lost is refused and sends the bench nothing of its test; once it answers
// again and its link is open, the next run's start sends what it owes
// before the run's first line, and that run's own stop, confirmed, is
// neither sent twice nor followed by a lost link. Lost again in the next
// run and back for the close, it gets what it owes from the close-down.
namespace {

using namespace sweeptest;

// More lines than a run and its stop send: the instrument stays lost until
// the test lets it go.
constexpr int kLostForAWhile = 100000;

// Where in the first run the instrument is lost: at its first question (the
// run's set-up), at the last question of its clean run (the step), in the
// delay between its two steps (the next step's lines meet the loss), or in
// that delay as the operator stops the run (its stop lines meet it).
enum class Moment { SetUp, Step, Delay, StopLines };

const char* MomentName(Moment moment)
{
    switch (moment) {
    case Moment::SetUp: return "SetUp";
    case Moment::Step: return "Step";
    case Moment::Delay: return "Delay";
    case Moment::StopLines: return "StopLines";
    }
    return "";
}

struct LossCase {
    const char* type;
    Moment moment;
};

void PrintTo(const LossCase& c, std::ostream* out)
{
    *out << c.type << ", lost at the " << MomentName(c.moment);
}

class LossBetweenRuns : public FaultedSweepBench, public ::testing::WithParamInterface<LossCase> {
protected:
    // A run in which the driving instrument is lost at the case's moment
    // and stays lost; `firstQuery` and `lastQuery` are the numbers of its
    // first and last question in a clean run.
    void LoseInARun(const LossCase& c, int firstQuery, int lastQuery)
    {
        const std::string where = testing::PrintToString(c);
        sim::SimInstrument& lost = Instrument(DrivingInstrument(QString::fromLatin1(c.type)));
        if (c.moment == Moment::SetUp || c.moment == Moment::Step)
            lost.LoseMessages(c.moment == Moment::SetUp ? firstQuery : lastQuery, kLostForAWhile);
        bool inTheDelay = false;
        const benchtest::OnShown lostInTheDelay([&](QObject* shown) {
            if (c.moment == Moment::SetUp || c.moment == Moment::Step || CurrentRunPhase() != RunPhase::UnderWay
                || !qobject_cast<frmProgress*>(shown))
                return false;
            inTheDelay = true;
            lost.LoseMessages(1, kLostForAWhile);
            if (c.moment == Moment::StopLines)
                QTimer::singleShot(0, [] { cmdStopButton_Click(); });
            return true;
        });
        Go();
        ASSERT_EQ(CurrentTest->Status().toStdString(), "ABORTED") << where;
        if (c.moment == Moment::Delay || c.moment == Moment::StopLines) {
            ASSERT_TRUE(inTheDelay) << where << ": the run never came to its delay";
        }
    }
};

QList<QByteArray> WithoutErrorQueries(const QList<QByteArray>& lines)
{
    QList<QByteArray> kept;
    for (const QByteArray& line : lines)
        if (!IsErrorQuery(line))
            kept << line;
    return kept;
}

TEST_P(LossBetweenRuns, TheOwedStopLinesGoFirstAtTheNextStartAndARefusedStartBetweenSendsNothing)
{
    const LossCase c = GetParam();
    const std::string where = testing::PrintToString(c);
    const QString type = QString::fromLatin1(c.type);
    const QString lost = DrivingInstrument(type);
    ChooseSmallTest(type);
    if (HasFatalFailure())
        return;
    HealBench();
    WaitOutReadsOfTheLostToo();
    TestTiming->SetTestDuration(2);
    TestTiming->SetStepDelayMode(0);
    TestTiming->SetStepDelay(600);
    TestChanged = false;
    // A power-magnetics run lost before it read the source's protection has
    // none to put back.
    QList<QByteArray> stopLines;
    QList<QByteArray> owedLines;
    for (const Sent& one : StopLinesOf(type))
        if (one.instrument == lost)
            stopLines << one.line;
    // The protection's read-back is no line owed: it follows the lines it
    // checks once they are paid.
    // Paid one by one, the off line is followed by its own read of the
    // output.
    for (const Sent& one : StopLinesOf(type, c.moment != Moment::SetUp))
        if (one.instrument == lost && !(PutsProtectionBack(one.line) && IsQuery(one.line)) && one.line != ":OUTP?") {
            owedLines << one.line;
            if (one.line == ":OUTP 0")
                owedLines << ":OUTP?";
        }
    const QList<QByteArray> clean = LinesOf(Go(), lost);
    ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS") << benchtest::RunEndReason().toStdString();
    int firstQuery = 1;
    while (firstQuery <= clean.size() && !IsQuery(clean.at(firstQuery - 1)))
        ++firstQuery;
    const int lastQuery = LastQueryLine(clean);
    ASSERT_GT(lastQuery, 0) << where << ": the " << lost.toStdString() << " is asked nothing in a run";

    // Run 1: the instrument is lost at the case's moment, and stays lost.
    LoseInARun(c, firstQuery, lastQuery);
    if (HasFatalFailure())
        return;

    // Still lost: the start is refused, and nothing of its test goes out.
    ui::TestResponder::Instance().Clear();
    const QList<Sent> between = Go();
    EXPECT_EQ(CurrentTest->Status().toStdString(), "ABORTED") << where << ": a start on a lost instrument";
    for (const Sent& one : between)
        EXPECT_TRUE(IsErrorQuery(one.line)) << where << ": the refused start sent \"" << one.line.toStdString()
                                            << "\" to the " << one.instrument.toStdString() << "\n"
                                            << TrafficText(between);

    // The instrument answers again; the operator opens its link.
    // While no run goes on, the program may ask it again for what it owes
    // before the next start does: the lines from its return on are judged.
    EXPECT_TRUE((lost == QLatin1String("AC source") ? sourceLink : switchLink).WaitForInputTaken(10000));
    transcript->Clear();
    Instrument(lost).LoseMessages(0, 0);
    OpenClosedLinks();

    // Run 2, stopped by the operator in the delay after its first step.
    ui::TestResponder::Instance().Clear();
    // The run's own questions are answered as Escape would: the EUT did
    // not fail.
    QStringList boxes;
    ui::TestResponder::Instance().SetUnexpectedHandler([&boxes](const ui::DialogRecord& box) {
        for (const char* asked :
             {"Switch Position", "Test stopped by User", "Has the EUT Failed?", "Do you wish to print"})
            if (box.prompt.startsWith(QLatin1String(asked)))
                return;
        boxes << box.title + QStringLiteral(": ") + box.prompt;
    });
    const benchtest::OnShown stoppedInTheDelay([](QObject* shown) {
        if (CurrentRunPhase() != RunPhase::UnderWay || !qobject_cast<frmProgress*>(shown))
            return false;
        QTimer::singleShot(0, [] { cmdStopButton_Click(); });
        return true;
    });
    testsupport::LoggedMessages log;
    const QList<QByteArray> beforeTheStart = WithoutErrorQueries(LinesOf(TrafficOf(*transcript), lost));
    const QList<Sent> second = Go();
    const std::string traffic = TrafficText(second);
    const QList<QByteArray> got = WithoutErrorQueries(LinesOf(second, lost));
    const bool paidBefore = StopAt(beforeTheStart, owedLines) >= 0;
    EXPECT_TRUE(paidBefore || StopAt(got, owedLines) == 0)
        << where << ": the owed stop lines did not go before the run's first line\n"
        << TrafficText(TrafficOf(*transcript));
    const QList<QByteArray> run = paidBefore ? got : got.mid(owedLines.size());
    const qsizetype stop = StopAt(run, stopLines);
    EXPECT_GT(stop, 0) << where << ": the stop's own lines\n" << traffic;
    // A power-magnetics run puts the protection back as it leaves its loop
    // too.
    for (const QByteArray& line : run.mid(stop + stopLines.size()))
        EXPECT_TRUE(PutsProtectionBack(line))
            << where << ": \"" << line.toStdString() << "\" after the stop's lines\n" << traffic;
    EXPECT_EQ(benchtest::RunEndReason().toStdString(), "Stopped after step 1 of 2 by the operator.") << where;
    EXPECT_TRUE(boxes.isEmpty()) << where << ": " << boxes.join('|').toStdString();
    const QStringList logged = log.Messages();
    const std::string logText = logged.join('\n').toStdString();
    EXPECT_TRUE(logged.filter(QStringLiteral("Communications Error")).isEmpty()) << where << "\n" << logText;
    EXPECT_TRUE(logged.contains(QStringLiteral("Stop lines: sent to the ") + lost)) << where << "\n" << logText;

    // A second loss at the same moment leaves the stop lines owed again.
    ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord&) {});
    LoseInARun(c, firstQuery, lastQuery);
    if (HasFatalFailure())
        return;

    // Back before the close, the instrument gets what it owes (from the
    // close-down, or asked again before it), then the safe lines go out on
    // open links.
    EXPECT_TRUE((lost == QLatin1String("AC source") ? sourceLink : switchLink).WaitForInputTaken(10000));
    log.Clear();
    transcript->Clear();
    Instrument(lost).LoseMessages(0, 0);
    Pulse1->close();
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return LinesOf(TrafficOf(*transcript), QStringLiteral("AC source")).contains(":SYST:LOC"); }, 10000))
        << where << "\n" << TrafficText(TrafficOf(*transcript));
    const QList<QByteArray> closeDown = WithoutErrorQueries(LinesOf(TrafficOf(*transcript), lost));
    EXPECT_TRUE(StopAt(closeDown, owedLines) == 0 || StopAt(closeDown, WithoutReadBack(owedLines)) == 0)
        << where << ": the owed stop lines did not go first\n" << TrafficText(TrafficOf(*transcript));
    for (const char* line : {"Close-down: safe line \":PHASE:ENABLE ALLPH\" sent to the AC switch",
                             "Close-down: safe line \":OUTPUT:POWER ACSOURCE\" sent to the AC switch",
                             "Close-down: safe line \":SYST:LOC\" sent to the AC source"})
        EXPECT_TRUE(log.Messages().contains(QLatin1String(line)))
            << where << ": not logged: " << line << "\n" << log.Messages().join('\n').toStdString();
}

std::vector<LossCase> LossCases()
{
    std::vector<LossCase> cases;
    for (const char* type : kShippedTypes)
        for (const Moment moment : {Moment::SetUp, Moment::Step, Moment::Delay, Moment::StopLines})
            cases.push_back({type, moment});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<LossCase>& info)
{
    return TypeTestName(info.param.type) + "_" + MomentName(info.param.moment);
}

INSTANTIATE_TEST_SUITE_P(ShippedTypes, LossBetweenRuns, ::testing::ValuesIn(LossCases()), CaseName);

} // namespace
