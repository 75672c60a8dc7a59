#include "FaultedSweepBench.h"
#include "OnShown.h"
#include "SweepTraffic.h"
#include "tests/support/LoggedMessages.h"

#include "platform/ui/Dialogs.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/base/frmProgress.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTestInfo.h"

#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <atomic>
#include <ostream>
#include <string>

// A power-magnetics run puts the source's current protection back as it
// found it, then asks the source for it. A source whose front end hangs
// loses what it is sent and answers the next question as if nothing
// happened: the lines that put the protection back count only once the
// source reads back what they set.
namespace {

using namespace sweeptest;

// How the run comes to its end: its steps run out, a client's TestStop in
// the delay, or the window's close in the delay (its stop lines await no
// reply; the close-down asks).
enum class End { RunsOut, Stop, Close };

const char* EndName(End end)
{
    switch (end) {
    case End::RunsOut: return "RunsOut";
    case End::Stop: return "TestStop";
    case End::Close: return "Close";
    }
    return "";
}

// Which lines the source loses of each of the first `times` put-backs: the
// state line, or both (the close writes them one after the other, awaiting
// no reply).
enum class Lost { StateLine, BothLines };

const char* LostName(Lost lost)
{
    switch (lost) {
    case Lost::StateLine: return "TheStateLine";
    case Lost::BothLines: return "BothLines";
    }
    return "";
}

struct ReadBackCase {
    End end;
    Lost lost;
    int times;
    // What the log says of the read.
    const char* logged;
    // What the run's record, as the client's start call is answered, says
    // of it (empty: nothing; the close's record is written before the
    // close-down asks).
    const char* recorded;
};

void PrintTo(const ReadBackCase& c, std::ostream* out)
{
    *out << "ended by " << EndName(c.end) << ", the source losing " << LostName(c.lost) << " of "
         << c.times << " put-back(s)";
}

class ProtectionReadBack : public FaultedSweepBench, public ::testing::WithParamInterface<ReadBackCase> {
protected:
    void TearDown() override
    {
        acSource.SetLineLog({});
        ResetRemoteControlQuit();
        RemoteControlActive = false;
        FaultedSweepBench::TearDown();
    }
};

TEST_P(ProtectionReadBack, TheSourceEndsWithTheProtectionAsFound)
{
    const ReadBackCase c = GetParam();
    const std::string where = testing::PrintToString(c);
    ChooseSmallTest(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    if (HasFatalFailure())
        return;
    if (c.end != End::RunsOut) {
        TestTiming->SetTestDuration(2);
        TestTiming->SetStepDelayMode(0);
        TestTiming->SetStepDelay(600);
    }
    TestChanged = false;
    HealBench();
    acSource.Feed("CURR:PROT:STAT OFF\n");
    acSource.Feed("CURR:PROT:DELAY 1.5\n");
    transcript->Clear();

    // The protection is put back after the output's off line, its delay
    // first (the run's own set-up sets 0.2). The driver asks for its errors
    // after each line at the run's end and as a read-back sends the lines
    // again; a stop writes all its lines first, and so does the close.
    std::atomic<int> lossesLeft{c.times};
    std::atomic<bool> ended{c.end == End::RunsOut};
    std::atomic<bool> firstPutBack{true};
    acSource.SetLineLog([&](bool sent, const QByteArray& line) {
        if (sent || !ended || lossesLeft == 0)
            return;
        if (c.lost == Lost::StateLine && line == "CURR:PROT:DELAY  1.5") {
            const bool errorQueries = c.end == End::RunsOut || !firstPutBack;
            firstPutBack = false;
            --lossesLeft;
            acSource.LoseMessages(errorQueries ? 2 : 1, 1);
        }
        if (c.lost == Lost::BothLines && line == ":OUTP 0") {
            acSource.LoseMessages(1, 2 * lossesLeft);
            lossesLeft = 0;
        }
    });

    Remotecontrol client;
    const testsupport::LoggedMessages log;
    const benchtest::OnShown inTheDelay([&](QObject* shown) {
        if (c.end == End::RunsOut || !RunGoingOn() || !qobject_cast<frmProgress*>(shown))
            return false;
        ended = true;
        QTimer::singleShot(0, [&] {
            if (c.end == End::Stop)
                client.TestStop();
            else
                Pulse1->close();
        });
        return true;
    });
    QString answer = QStringLiteral("success");
    try {
        client.TestRun();
    } catch (const VbError& error) {
        answer = QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
    }
    if (c.end == End::Close) {
        EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 20000)) << where;
    }
    EXPECT_EQ(lossesLeft, 0) << where << ": the source did not lose the put-back lines it was set to";
    // Lines still owed go out once the source answers again.
    const bool putBack = QTest::qWaitFor([this] { return !acSource.ProtectionOn(); }, 10000);
    EXPECT_TRUE(sourceLink.WaitForInputTaken(10000)) << where;
    const std::string traffic = TrafficText(TrafficOf(*transcript));
    const QStringList logged = log.Messages();
    const std::string logText = logged.join('\n').toStdString();
    EXPECT_TRUE(putBack) << where << ": the protection was not put back\n" << logText << "\n" << traffic;
    EXPECT_DOUBLE_EQ(acSource.ProtectionDelay(), 1.5) << where << "\n" << traffic;
    EXPECT_TRUE(logged.contains(QString::fromLatin1(c.logged))) << where << "\n" << logText << "\n" << traffic;
    if (*c.recorded) {
        EXPECT_TRUE(answer.contains(QString::fromLatin1(c.recorded))) << where << ": " << answer.toStdString();
    }
}

const ReadBackCase kCases[] = {
    {End::RunsOut, Lost::StateLine, 1,
     "Run's end: the AC source's current protection read back as found (ON, 1.5 s; then OFF, 1.5 s)", ""},
    {End::RunsOut, Lost::StateLine, 2,
     "Run's end: The AC source's current protection read back ON, 1.5 s; then ON, 1.5 s after it was put back to "
     "OFF, 1.5 s; the lines that put it back go out again once it answers.",
     ""},
    {End::Stop, Lost::StateLine, 2,
     "Stop lines: The AC source's current protection read back ON, 1.5 s; then ON, 1.5 s after it was put back to "
     "OFF, 1.5 s; the lines that put it back go out again once it answers.",
     "The AC source's current protection read back ON, 1.5 s; then ON, 1.5 s after it was put back to OFF, 1.5 s; "
     "the lines that put it back go out again once it answers."},
    // A close puts the protection back once, with its stop lines; the
    // close-down reads it back.
    {End::Close, Lost::StateLine, 1,
     "Close-down: the AC source's current protection read back as found (ON, 1.5 s; then OFF, 1.5 s)", ""},
    {End::Close, Lost::BothLines, 1,
     "Close-down: the AC source's current protection read back as found (ON, 0.2 s; then OFF, 1.5 s)", ""},
};

std::string CaseName(const ::testing::TestParamInfo<ReadBackCase>& info)
{
    return std::string(EndName(info.param.end)) + "_Losing" + LostName(info.param.lost) + "Of"
        + std::to_string(info.param.times) + "PutBacks";
}

INSTANTIATE_TEST_SUITE_P(Ends, ProtectionReadBack, ::testing::ValuesIn(kCases), CaseName);

} // namespace
