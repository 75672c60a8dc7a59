#include "EngineTestSupport.h"

#include "vantor/model/CRunTime.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/base/Globals.h"

#include <gtest/gtest.h>

namespace {

// A counted test of 40 steps (40 passes over a test without variations) on
// the virtual clock, 1000 s after the clock's start.
class CRunTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CurrentTest = std::make_shared<CTestInfo>();
        CurrentTest->Flush();
        TestTiming = std::make_shared<CTime>();
        TestTiming->Flush();
        TestTiming->SetTestDurationMode(3);
        TestTiming->SetTestDuration(40);
        TestTiming->SetStepDurationMode(0);
        TestRunTime = std::make_shared<CRunTime>();
        clock_.clock().SetNow(1000 * 1000);
    }
    void TearDown() override
    {
        CurrentTest.reset();
        TestTiming.reset();
        TestRunTime.reset();
    }
    void At(double seconds) { clock_.clock().SetNow(static_cast<qint64>(seconds * 1000)); }

    platform::ScopedVirtualClock clock_;
    enginetest::RecordedWindow window_;
};

TEST_F(CRunTimeTest, ANewRunTimeHoldsZeroEverywhere)
{
    const CRunTime r;
    EXPECT_EQ(r.StartTime(), 0);
    EXPECT_EQ(r.PauseTime(), 0);
    EXPECT_EQ(r.NewPulseStartTime(), 0);
    EXPECT_EQ(r.StartSetupTime(), 0);
    EXPECT_EQ(r.UnexecutedPulses(), 0);
    EXPECT_EQ(r.CurrentRunPulseNumber(), 0);
    EXPECT_EQ(r.PulseSetupTime(), 0);
    EXPECT_EQ(r.SinglePulseTime(), 0);
    EXPECT_EQ(r.SpecialTimeDelay(), 0);
    EXPECT_EQ(r.SpeedTotaltestTime(), 0);
    EXPECT_EQ(r.SetupTime(), 0);
}

TEST_F(CRunTimeTest, CalcTimePercentByTable)
{
    struct Case {
        double estimate;
        int stepMode;
        double singlePulse;
        double now;
        double percent;
    };
    // Start at 1000 s.
    const Case cases[] = {
        {0, 0, 0, 1050, 0},       // no estimate yet
        {200, 0, 0, 1050, 25},    // a quarter of the estimate
        {200, 3, 5, 1100, 50},    // counted steps use the estimate too
        {200, 0, 0, 1500, 100},   // longer than the estimate: never above 100
        {200, 4, 5, 1050, 0},     // continuous steps at least as long as a step: no basis
    };
    for (const Case& c : cases) {
        TestTiming->SetStepDurationMode(c.stepMode);
        TestRunTime->SetStartTime(1000);
        TestRunTime->SetSpeedTotaltestTime(c.estimate);
        TestRunTime->SetSinglePulseTime(c.singlePulse);
        At(c.now);
        EXPECT_DOUBLE_EQ(TestRunTime->CalcTimePercent(), c.percent) << c.estimate << " " << c.stepMode;
    }
}

TEST_F(CRunTimeTest, CalcSinglePulsePercentIsZeroBeforeAStepWasMeasuredAndNotCapped)
{
    TestRunTime->SetNewPulseStartTime(1000);
    At(1003);
    EXPECT_EQ(TestRunTime->CalcSinglePulsePercent(), 0);
    TestRunTime->SetSinglePulseTime(2);
    EXPECT_DOUBLE_EQ(TestRunTime->CalcSinglePulsePercent(), 150);
}

TEST_F(CRunTimeTest, CalcRunTimeAfterTheTenthOfFortySteps)
{
    ASSERT_EQ(CalculateTestRepetitions(), 40);
    TestRunTime->SetStartTime(1000);
    TestRunTime->SetCurrentRunPulseNumber(10);
    At(1200);
    TestRunTime->CalcRunTime();
    EXPECT_DOUBLE_EQ(TestRunTime->SpeedTotaltestTime(), 800);
    EXPECT_EQ(window_.caption.value("TestTime"), "0000:13:20");
}

TEST_F(CRunTimeTest, CalcRunTimeOfAContinuousTestKeepsThePlannedEstimate)
{
    TestTiming->SetTestDurationMode(4);
    TestRunTime->SetStartTime(1000);
    TestRunTime->SetCurrentRunPulseNumber(10);
    TestRunTime->SetSetupTime(7);
    At(1200);
    TestRunTime->CalcRunTime();
    EXPECT_DOUBLE_EQ(TestRunTime->SpeedTotaltestTime(), 7); // the planned total: set-up time only
    EXPECT_FALSE(window_.caption.contains("TestTime"));
}

TEST_F(CRunTimeTest, CalcRunTimeBeforeTheFirstStepKeepsThePlannedEstimate)
{
    TestRunTime->SetStartTime(1000);
    TestRunTime->SetSetupTime(1.5);
    At(1200);
    EXPECT_NO_THROW(TestRunTime->CalcRunTime());
    // The planned estimate: 40 steps of 1 s, plus the set-up time.
    EXPECT_DOUBLE_EQ(TestRunTime->SpeedTotaltestTime(), 41.5);
    EXPECT_FALSE(window_.caption.contains("TestTime"));
}

TEST_F(CRunTimeTest, CalcPulseTimePercent)
{
    EXPECT_FALSE(TestRunTime->CalcPulseTimePercent().has_value());
    TestRunTime->SetCurrentRunPulseNumber(10);
    EXPECT_DOUBLE_EQ(TestRunTime->CalcPulseTimePercent().value(), 25);
    // A test of no steps: the error is ignored and there is no value.
    TestTiming->SetTestDuration(0);
    EXPECT_FALSE(TestRunTime->CalcPulseTimePercent().has_value());
}

} // namespace
