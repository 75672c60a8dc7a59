#include "FaultedSweepBench.h"
#include "OnShown.h"
#include "SweepTraffic.h"
#include "tests/support/LoggedMessages.h"

#include "vantor/automation/Remotecontrol.h"
#include "vantor/base/frmProgress.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/reports/CReportInfo.h"

#include <QCoreApplication>
#include <QTimer>
#include <ostream>
#include <string>
#include <vector>

// A client stops a run in its delay, and the instrument that runs the test
// loses what follows the stop's lines: the reply the stop waits for, so
// that its link is closed and its stop lines owed, or everything from then
// on. Once the program, asking again while no run goes on, gets the lines
// confirmed, the run's record (its reason, and the report entry it made)
// says of each line what the log says: confirmed once sent again. One that
// never answers again leaves them not confirmed there.
namespace {

using namespace sweeptest;

// More lines than the program's questions send in the test's time.
constexpr int kLostForGood = 100000;
// How long the program's clock moves on after the run, a step at a time.
constexpr qint64 kIdleMs = 20000;
constexpr qint64 kStepMs = 100;

struct SettledCase {
    const char* type;
    // Whether the instrument answers again after the one reply it lost.
    bool comesBack;
    // What the record says of the driving instrument's stop lines once the
    // program has asked again.
    const char* recordSays;
    // The log's line once the lines went again and were confirmed; none
    // when they never were.
    const char* logSays;
};

void PrintTo(const SettledCase& c, std::ostream* out)
{
    *out << c.type << ", the driving instrument " << (c.comesBack ? "losing the stop's reply" : "lost for good");
}

class StopLinesSettledLater : public FaultedSweepBench, public ::testing::WithParamInterface<SettledCase> {
protected:
    void SetUp() override
    {
        FaultedSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        WaitOutReadsOfTheLostToo();
    }
    void TearDown() override
    {
        for (const char* name : {"AC switch", "AC source"}) {
            Instrument(QString::fromLatin1(name)).LoseMessagesStartingWith(QByteArray(), 0);
            Instrument(QString::fromLatin1(name)).LoseMessages(0, 0);
        }
        ResetRemoteControlQuit();
        RemoteControlActive = false;
        FaultedSweepBench::TearDown();
    }
};

TEST_P(StopLinesSettledLater, TheRecordSaysWhatTheLogSaysOfEachLineAsItEnds)
{
    const SettledCase c = GetParam();
    const std::string where = testing::PrintToString(c);
    const QString type = QString::fromLatin1(c.type);
    sim::SimInstrument& driving = Instrument(DrivingInstrument(type));
    ChooseSmallTest(type);
    if (HasFatalFailure())
        return;
    HealBench();
    TestTiming->SetTestDuration(2);
    TestTiming->SetStepDelayMode(0);
    TestTiming->SetStepDelay(600);
    TestChanged = false;
    acSource.Feed("CURR:PROT:STAT OFF\n");
    acSource.Feed("CURR:PROT:DELAY 1.5\n");
    transcript->Clear();

    Remotecontrol client;
    const testsupport::LoggedMessages log;
    const int entriesBefore = CurrentReport ? CurrentReport->Count() : 0;
    const benchtest::OnShown inTheDelay([&](QObject* shown) {
        if (!RunGoingOn() || !qobject_cast<frmProgress*>(shown))
            return false;
        // The stop's lines go out before any question: the first error
        // query from here on is the one after them.
        if (c.comesBack)
            driving.LoseMessagesStartingWith(":SYST:ERR?", 1);
        else
            driving.LoseMessages(1, kLostForGood);
        QTimer::singleShot(0, [&] { client.TestStop(); });
        return true;
    });
    QString answer;
    try {
        client.TestRun();
    } catch (const VbError& error) {
        answer = error.Description();
    }
    // As the stop ended, the lines were not confirmed.
    EXPECT_TRUE(answer.contains(QStringLiteral("The %1 did not get all its stop lines.").arg(DrivingInstrument(type))))
        << where << ": " << answer.toStdString();

    // The program asks again while no run goes on.
    for (qint64 waited = 0; waited < kIdleMs; waited += kStepMs) {
        clock.Skip(kStepMs);
        QCoreApplication::processEvents();
    }
    const QStringList logged = log.Messages();
    const std::string seen = "\nlog:\n" + logged.join('\n').toStdString();
    const QString confirmed = QString::fromLatin1(c.logSays);
    EXPECT_EQ(logged.contains(confirmed), !confirmed.isEmpty()) << where << seen;

    const QString recordSays = QString::fromLatin1(c.recordSays);
    const QString reason = CurrentRunOutcome().reason;
    EXPECT_TRUE(reason.contains(recordSays)) << where << ": the record says \"" << reason.toStdString() << "\""
                                             << seen;
    EXPECT_EQ(reason.contains(QLatin1String("did not get all its stop lines")), confirmed.isEmpty())
        << where << ": the record says \"" << reason.toStdString() << "\"" << seen;
    // The report entry the run made says the same, as a report written now
    // would.
    ASSERT_TRUE(CurrentReport) << where;
    ASSERT_EQ(CurrentReport->Count(), entriesBefore + 1) << where;
    const auto entry = CurrentReport->TestSeq().Item(CurrentReport->Count());
    const QString entryText = entry->Description() + QLatin1Char('\n') + entry->COMMENTS();
    EXPECT_TRUE(entryText.contains(recordSays)) << where << ": the report entry says \"" << entryText.toStdString()
                                                << "\"";
    EXPECT_EQ(entryText.contains(QLatin1String("did not get all its stop lines")), confirmed.isEmpty())
        << where << ": the report entry says \"" << entryText.toStdString() << "\"";
}

const SettledCase kSettledCases[] = {
    {"AC VOLTAGE DIPS", true, "Stop lines to the AC switch: :ABORT confirmed once sent again.",
     "Owed lines: the lines the AC switch owed sent again, confirmed"},
    {"AC VOLTAGE DIPS", false, "Stop lines to the AC switch: :ABORT not confirmed.", ""},
    {"AC VOLTAGE VARIATIONS", true,
     "Stop lines to the AC source: ABORT confirmed once sent again, :OUTP 0 confirmed once sent again.",
     "Owed lines: the lines the AC source owed sent again, confirmed"},
    {"AC VOLTAGE VARIATIONS", false, "Stop lines to the AC source: ABORT not confirmed, :OUTP 0 not confirmed.", ""},
};

std::string SettledCaseName(const ::testing::TestParamInfo<SettledCase>& info)
{
    return TypeTestName(info.param.type) + (info.param.comesBack ? "_LosesTheStopsReply" : "_LostForGood");
}

INSTANTIATE_TEST_SUITE_P(Stops, StopLinesSettledLater, ::testing::ValuesIn(kSettledCases), SettledCaseName);

} // namespace
