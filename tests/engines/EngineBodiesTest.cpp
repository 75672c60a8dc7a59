/*
 * Exercises what CEngine itself provides for Run, Pause and ResumeTest, together with
 * CheckTestState, under a virtual clock. The run's phase, its times in TestRunTime and its status
 * in CurrentTest are shared globals, which SetUp creates afresh and TearDown clears. A test that
 * creates a RecordedWindow sees the window calls in order; without one, Run has to do the start of
 * the run by itself.
 */
#include "EngineTestSupport.h"

#include "vantor/model/CEngine.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/CheckTestState.h"
#include "vantor/model/TemporaryResultsLog.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/Globals.h"
#include "vantor/forms/Pictures.h"
#include "tests/support/RunPhases.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The shared bodies as an engine that adds nothing inherits them.
class PlainEngine : public CEngine {};

class EngineBodiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CurrentTest = std::make_shared<CTestInfo>();
        CurrentTest->Flush();
        TestRunTime = std::make_shared<CRunTime>();
        MarkRunStopped();
        RunMode = 1;
        TestFailed = false;
    }
    void TearDown() override
    {
        CurrentTest.reset();
        TestRunTime.reset();
        MarkRunStopped();
        RunMode = 0;
        TestFailed = false;
    }
    // Adding 0.5 rounds to the nearest millisecond, since a product such as 1100.3 x 1000 may fall
    // just short of the whole number and would be cut off.
    void At(double seconds) { clock_.clock().SetNow(static_cast<qint64>(seconds * 1000 + 0.5)); }

    // Holds the virtual time for the whole test; it is moved on with At().
    platform::ScopedVirtualClock clock_;
    PlainEngine engine_;
};

TEST_F(EngineBodiesTest, RunStartsTheRunDisplayUnlessTheRunHasStarted)
{
    enginetest::RecordedWindow window;
    CurrentTest->SetStatus("FAIL");
    TestFailed = true;
    engine_.Run();
    EXPECT_EQ(CurrentTest->Status(), "PASS");
    EXPECT_FALSE(TestFailed);
    // The old results go before the new run starts, and the list comparison fixes that order.
    EXPECT_EQ(window.calls, (QStringList{"KillTemporaryFile", "StartTest"}));

    window.calls.clear();
    // With the run already under way, Run still resets the status but neither deletes the results
    // nor starts the run again.
    MarkRunUnderWay();
    CurrentTest->SetStatus("FAIL");
    engine_.Run();
    EXPECT_EQ(CurrentTest->Status(), "PASS");
    EXPECT_TRUE(window.calls.isEmpty());
}

TEST_F(EngineBodiesTest, WithoutTheWindowRunDeletesTheResultsLogAndStartsTheClock)
{
    testsupport::WriteBytes(TemporaryResultsLogPath(), "old rows\r\n");
    At(1234.6);
    engine_.Run();
    EXPECT_FALSE(QFile::exists(TemporaryResultsLogPath()));
    EXPECT_EQ(CurrentRunPhase(), RunPhase::UnderWay);
    // The start time is a whole second, rounded and not cut: 1234.6 gives 1235.
    EXPECT_EQ(TestRunTime->StartTime(), 1235);
}

TEST_F(EngineBodiesTest, PauseDoesNothingWhenStoppedOrFinished)
{
    enginetest::RecordedWindow window;
    for (const RunPhase phase : {RunPhase::None, RunPhase::Ended}) {
        testsupport::MarkRun(phase);
        engine_.Pause();
        EXPECT_EQ(CurrentRunPhase(), phase);
    }
    EXPECT_TRUE(window.calls.isEmpty());
    EXPECT_EQ(TestRunTime->PauseTime(), 0);
}

TEST_F(EngineBodiesTest, PauseAndResumeShowTheirLooksAndShiftTheClock)
{
    enginetest::RecordedWindow window;
    // A visible pause button and RunMode 2 are what sets this test apart from the next one, where
    // neither the button's picture nor cmdStepPulse is touched.
    window.visible["cmdPauseButton"] = true;
    MarkRunUnderWay();
    RunMode = 2;
    TestRunTime->SetStartTime(1000);
    TestRunTime->SetNewPulseStartTime(1050.25);
    TestRunTime->SetStartSetupTime(1060.5);
    At(1100.3);
    engine_.Pause();
    EXPECT_EQ(CurrentRunPhase(), RunPhase::Paused);
    EXPECT_EQ(TestRunTime->PauseTime(), 1100);
    EXPECT_EQ(window.calls, (QStringList{"interval tmrPauseButton 700", "enabled tmrPauseButton 1", "status timer 0",
                                         "picture cmdGOButton 1110", "picture cmdPauseButton 1117",
                                         "picture picStatus 5", "enabled cmdGOButton 1", "enabled P1Comment 1",
                                         "enabled cmdStepPulse 1"}));

    window.calls.clear();
    At(1190.7);
    // The shift is the time now less the stored whole second of the pause: 1190.7 - 1100 = 90.7.
    // The start time is rounded again, 1000 + 90.7 to 1091, while the other two times keep their
    // fractions.
    engine_.ResumeTest();
    EXPECT_EQ(CurrentRunPhase(), RunPhase::UnderWay);
    EXPECT_EQ(TestRunTime->StartTime(), 1091);
    EXPECT_NEAR(TestRunTime->NewPulseStartTime(), 1050.25 + 90.7, 1e-9);
    EXPECT_NEAR(TestRunTime->StartSetupTime(), 1060.5 + 90.7, 1e-9);
    EXPECT_EQ(TestRunTime->PauseTime(), 0);
    EXPECT_EQ(window.calls, (QStringList{"enabled tmrPauseButton 0", "status timer 1", "picture cmdGOButton 1111",
                                         "picture cmdPauseButton 1116", "picture picStatus 4",
                                         "enabled cmdGOButton 0", "enabled P1Comment 0", "enabled cmdStepPulse 0",
                                         "caption lblWarning  "}));
    // The resume served window events for 100 ms.
    EXPECT_GE(clock_.clock().NowMilliseconds(), 1190800);
}

TEST_F(EngineBodiesTest, AHiddenPauseButtonKeepsItsPictureAndASecondPauseTakesTheLaterStart)
{
    enginetest::RecordedWindow window;
    MarkRunUnderWay();
    TestRunTime->SetStartTime(100);
    At(100.4);
    engine_.Pause();
    At(110);
    engine_.Pause();
    // The second pause overwrites the 100 stored by the first. At 130 the shift is therefore 20,
    // and the ten seconds between the two pauses count as run time.
    EXPECT_EQ(TestRunTime->PauseTime(), 110);
    At(130);
    engine_.ResumeTest();
    EXPECT_EQ(TestRunTime->StartTime(), 120); // shifted by the second pause only
    EXPECT_TRUE(window.CallsStartingWith("picture cmdPauseButton").isEmpty());
    EXPECT_TRUE(window.CallsStartingWith("enabled cmdStepPulse").isEmpty());
}

TEST_F(EngineBodiesTest, CheckTestStateByTheRunsPhase)
{
    // The paused phase is missing here because CheckTestState waits in it; the next test covers
    // that with a queued stop.
    const std::pair<RunPhase, int> table[] = {
        {RunPhase::None, 0}, {RunPhase::UnderWay, 1}, {RunPhase::InItsQuestions, 0}, {RunPhase::Ended, 3}};
    for (auto [phase, result] : table) {
        const testsupport::RunInPhase inPhase(phase);
        EXPECT_EQ(CheckTestState(), result) << testing::PrintToString(phase);
        // Asking for the state must not change the phase.
        EXPECT_EQ(CurrentRunPhase(), phase);
    }
}

TEST_F(EngineBodiesTest, StopWhilePausedIsSeenAtTheNextPoll)
{
    MarkRunPaused();
    // The Stop handling runs inside the pause: stopped, then finished.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            MarkRunStopped();
            MarkRunFinished();
        },
        Qt::QueuedConnection);
    // The poll that was waiting still answers 1 although the run has ended meanwhile; only the
    // next one reports 3.
    EXPECT_EQ(CheckTestState(), 1);
    EXPECT_EQ(CheckTestState(), 3);
}

} // namespace

namespace {

// The numbers are those Pause and ResumeTest hand to the window: the four large ones for the two
// buttons, 4 and 5 for picStatus. The window tests record numbers only and would not notice a
// missing resource.
TEST(EnginePictures, TheRunButtonPicturesAndStatusIconsExist)
{
    for (int number : {1110, 1111, 1116, 1117})
        EXPECT_FALSE(LoadResPicture(number).isNull()) << number;
    for (int number : {4, 5})
        EXPECT_FALSE(LoadResIcon(number).isNull()) << number;
}

} // namespace
