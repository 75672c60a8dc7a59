#include "FaultedSweepBench.h"
#include "OnShown.h"
#include "tests/support/LoggedMessages.h"

#include "vantor/base/frmProgress.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"

#include <QTimer>
#include <QtTest/QTest>

// A switch lost in a run leaves the operator's stop line owed. The
// operator's questions after the stop do not hold it: the switch, back while
// they wait, gets its owed line then.
namespace {

using namespace sweeptest;

// More lines than the run and its stop send: the switch stays lost until
// the test lets it go.
constexpr int kLostForAWhile = 100000;

class OwedLinesUnderABox : public FaultedSweepBench {};

TEST_F(OwedLinesUnderABox, TheSwitchBackWhileTheStopsQuestionWaitsGetsItsAbort)
{
    ChooseSmallTest(QStringLiteral("AC VOLTAGE DIPS"));
    if (HasFatalFailure())
        return;
    HealBench();
    WaitOutReadsOf([this](const QString& instrument) {
        return Instrument(instrument).FaultLeftUnanswered() || Instrument(instrument).LostAndSilent();
    });
    TestTiming->SetTestDuration(2);
    TestTiming->SetStepDelayMode(0);
    TestTiming->SetStepDelay(600);
    TestChanged = false;

    bool lostInTheDelay = false;
    const benchtest::OnShown inTheDelay([&](QObject* shown) {
        if (CurrentRunPhase() != RunPhase::UnderWay || !qobject_cast<frmProgress*>(shown))
            return false;
        lostInTheDelay = true;
        acSwitch.LoseMessages(1, kLostForAWhile);
        QTimer::singleShot(0, [] { cmdStopButton_Click(); });
        return true;
    });
    // The stop's first question stays open, as an operator away from the
    // bench leaves it, while the switch answers again.
    qsizetype linesAtReturn = -1;
    bool abortWhileOpen = false;
    ui::TestResponder::Instance().SetUnexpectedHandler([&](const ui::DialogRecord& box) {
        if (box.prompt != QLatin1String("Test stopped by User") || linesAtReturn >= 0)
            return;
        EXPECT_TRUE(switchLink.WaitForInputTaken(10000)) << "the switch never got the lines written to it";
        linesAtReturn = acSwitch.Received().size();
        acSwitch.LoseMessages(0, 0);
        abortWhileOpen = QTest::qWaitFor([&] { return acSwitch.Received().mid(linesAtReturn).contains(":ABORT"); },
                                         10000);
    });
    const testsupport::LoggedMessages log;
    Go();
    ASSERT_TRUE(lostInTheDelay) << "the run never came to its delay";
    ASSERT_GE(linesAtReturn, 0) << "the stop asked the operator nothing";
    EXPECT_TRUE(abortWhileOpen) << "the switch got nothing while the stop's question was open:\n"
                                << QList<QByteArray>(acSwitch.Received().mid(linesAtReturn)).join('\n').toStdString();
    EXPECT_TRUE(log.Messages().contains(QStringLiteral("Owed lines: the lines the AC switch owed sent again, confirmed")))
        << log.Messages().join('\n').toStdString();
    EXPECT_FALSE(owedlines::AnyOwed());
}

} // namespace
