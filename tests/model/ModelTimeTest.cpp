/*
 * Checks the time settings, the time modes and the estimates of how long a test runs. CTime and
 * CTimeModes are tested on objects of their own. The estimates are free functions that read the
 * current test, its timing, the run-time object and the mains frequency from globals, which the
 * fixture sets up before a test and clears afterwards. They build on one another: parameter values
 * give step times, the settings and the number of combinations give repetitions, and both lead to
 * the total time.
 */
#include "vantor/model/CRunTime.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CTimeModes.h"
#include "vantor/model/MainWindowHooks.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/base/Globals.h"

#include <gtest/gtest.h>

TEST(CTimeTest, FlushDefaultsAndStepDurationTime)
{
    CTime t;
    // Flush leaves the warmup as it was, so the 7 is still there below while the other values
    // checked return to their defaults.
    t.SetInitialWarmup(7);
    t.Flush();
    EXPECT_EQ(t.TestDuration(), 1);
    EXPECT_EQ(t.TestDurationMode(), 3);
    EXPECT_EQ(t.StepDuration(), 1);
    EXPECT_EQ(t.StepDurationMode(), 0);
    EXPECT_EQ(t.StepDelay(), 0);
    EXPECT_EQ(t.PulseTime(), 1);
    EXPECT_EQ(t.InitialWarmup(), 7);
    EXPECT_EQ(t.StepDurationTime(), 1.0);

    struct Case {
        int mode, duration;
        std::optional<double> seconds;
    };
    // Mode 1 counts minutes, 2 x 60 = 120, and mode 2 hours. Mode 3 gives the number as it is,
    // mode 4 gives -1 because it has no end, and an unknown mode gives no value.
    const Case cases[] = {{1, 2, 120.0}, {2, 1, 3600.0}, {3, 5, 5.0}, {4, 9, -1.0}, {7, 9, std::nullopt}};
    for (const Case& c : cases) {
        t.SetStepDurationMode(c.mode);
        t.SetStepDuration(c.duration);
        EXPECT_EQ(t.StepDurationTime(), c.seconds) << c.mode;
    }
}

TEST(CTimeTest, WritesRoundHalfEvenAndKeepTheOldValueOnError)
{
    CTime t;
    // A half goes to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4.
    t.SetStepDuration(2.5);
    EXPECT_EQ(t.StepDuration(), 2);
    t.SetStepDuration(3.5);
    EXPECT_EQ(t.StepDuration(), 4);
    t.SetStepDuration(QStringLiteral("12"));
    EXPECT_EQ(t.StepDuration(), 12);
    // Text that is no number, like a mode beyond 16 bits below, throws and leaves the stored value
    // alone.
    EXPECT_THROW(t.SetStepDuration(QStringLiteral("abc")), VbError);
    EXPECT_EQ(t.StepDuration(), 12);
    EXPECT_THROW(t.SetStepDelayMode(40000), VbError);
    EXPECT_EQ(t.StepDelayMode(), 0);
}

TEST(CTimeTest, ConversionsOverflowAtThe32BitLimit)
{
    // 596523 x 3600 = 2147482800 is the last whole hour below the limit of 2147483647; one hour
    // more would be 2147486400.
    EXPECT_EQ(CTime::HoursToSeconds(596523), 596523 * 3600);
    EXPECT_THROW(CTime::HoursToSeconds(596524), VbError);
    EXPECT_EQ(CTime::MinutesToSeconds(2), 120);
    EXPECT_EQ(CTime::TimeModeName(4), "Continuous");
    EXPECT_EQ(CTime::TimeModeName(5), "");
}

TEST(CTimeTest, SecondsToTimeTable)
{
    // Fractions are cut, not rounded: 3725.8 is 1 h, 2 min and 5 s. Hours have at least four
    // digits and grow beyond that, and 2147483648, one above the 32-bit limit, gives an empty text
    // instead of an error.
    const std::pair<double, const char*> table[] = {
        {0, "0000:00:00"},       {59.6, "0000:00:59"},         {60, "0000:01:00"},
        {3599.9, "0000:59:59"},  {86399, "0023:59:59"},        {3725.8, "0001:02:05"},
        {36000000, "10000:00:00"}, {2147483648.0, ""},
    };
    for (auto [seconds, text] : table)
        EXPECT_EQ(CTime::SecondsToTime(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(CTimeModesTest, AddItemAndConversions)
{
    CTimeModes modes;
    EXPECT_EQ(modes.Count(), 0);
    ASSERT_TRUE(modes.Add("Seconds", 0, 1, "1", "3600", "1", "10", "s"));
    // Names are unique without regard to case; a duplicate returns null and is not added, so the
    // count is 2 after the next mode.
    EXPECT_EQ(modes.Add("SECONDS", 1, 2, "", "", "", "", ""), nullptr);
    ASSERT_TRUE(modes.Add("Count", 3, "x", "1", "100", "1", "5", ""));
    EXPECT_EQ(modes.Count(), 2);
    EXPECT_EQ(modes.Item(""), nullptr);
    EXPECT_EQ(modes.Item("seconds"), modes.Item(1));
    EXPECT_THROW(modes.Item("Hours"), VbError);
    EXPECT_EQ(modes.Item("Count")->Order().toInt(), 0); // the bad order was skipped

    modes.SetDefaultOrder(2.5);
    EXPECT_EQ(modes.DefaultOrder().toInt(), 2);
    modes.SetDefaultOrder(3.5);
    EXPECT_EQ(modes.DefaultOrder().toInt(), 4);
    auto mode = modes.Item(1);
    mode->SetModeID(3);
    EXPECT_THROW(mode->SetModeID(QStringLiteral("x")), VbError);
    EXPECT_EQ(mode->ModeID().toInt(), 3);
    mode->SetMinValue(0.5);
    EXPECT_EQ(mode->MinValue().toString(), "0.5");
}

namespace {

// A test of the given type with the time settings and run-time object in
// the globals, as the main window holds them.
class TimeComputationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CurrentTest = std::make_shared<CTestInfo>();
        CurrentTest->Flush();
        TestTiming = std::make_shared<CTime>();
        TestTiming->Flush();
        TestRunTime = std::make_shared<CRunTime>();
        // As long as this is null the warmup does not count in the total time; a test that wants
        // it creates the object.
        InitialWarmupModes.reset();
        MainsFrequency = 0;
    }
    void TearDown() override
    {
        CurrentTest.reset();
        TestTiming.reset();
        TestRunTime.reset();
        InitialWarmupModes.reset();
        // A hook may refer to local variables of the test that set it, so it must not outlive that
        // test.
        ModelHooks() = MainWindowHooks();
        MainsFrequency = 0;
    }
    void Ramp(const QString& id, int mode, const QString& initial, const QString& final_, const QString& step,
              const QString& current, const QString& units = QString())
    {
        CurrentTest->AddMultiParam(id, "NUMERIC", id, mode, "", "100000", initial, final_, step, "", current, units);
    }
    void States(const QString& id, int count)
    {
        CurrentTest->AddMultiParam(id, "STATE", "S1", 0, "", "", "", "", "", "", "", "");
        for (int i = 2; i <= count; ++i)
            CurrentTest->Item(id)->Add(QStringLiteral("S%1").arg(i), 0, "", "", "", "", "", "", "", "", false);
        CurrentTest->Item(id)->SetCurrentStateIndex(1);
    }
};

} // namespace

TEST_F(TimeComputationTest, MainsPeriodAndConversions)
{
    EXPECT_DOUBLE_EQ(MainsPeriod(), 0.02);
    Ramp("TEVENT", 1, "0", "20", "1", "0", "Periods");
    Ramp("TINTERVAL", 1, "0", "20", "1", "0", "ms");
    EXPECT_DOUBLE_EQ(ConvertPeriodsToTime("TEVENT", "10"), 0.2);
    // The 10 is taken as seconds although the unit is ms, so it gives 10 / 0.02 = 500. For TEVENT,
    // already in periods, the number is returned as it is.
    EXPECT_DOUBLE_EQ(ConvertTimeToPeriods("TINTERVAL", "10"), 500);
    EXPECT_DOUBLE_EQ(ConvertTimeToPeriods("TEVENT", "10"), 10);
    MainsFrequency = 60;
    EXPECT_DOUBLE_EQ(MainsPeriod(), 1.0 / 60);
    // Positions count from 1 and case is ignored. A missing name gives no value here but an error
    // in the conversion below.
    EXPECT_EQ(FindVariationIndex("tinterval"), 2);
    EXPECT_EQ(FindVariationIndex("NOPE"), std::nullopt);
    EXPECT_THROW(ConvertPeriodsToTime("NOPE", "1"), VbError);
}

TEST_F(TimeComputationTest, SumVariationStepsInBothDirections)
{
    Ramp("DOWN", 1, "100", "60", "10", "100");
    Ramp("UP", 1, "60", "100", "10", "60");
    // Both ramps visit 60, 70, 80, 90 and 100, which add up to 400.
    EXPECT_DOUBLE_EQ(SumVariationSteps("DOWN"), 400);
    EXPECT_DOUBLE_EQ(SumVariationSteps("UP"), 400);
}

// The editor sums the steps on every refresh, whatever their count: the
// largest count gives the sum of its steps exactly, where adding them one by
// one in single precision was off by hundreds of millions (and took a minute).
TEST_F(TimeComputationTest, SumVariationStepsOfTheLargestCountIsExact)
{
    Ramp("UP", 1, "0", "100", "1", "0");
    // The current value is 0, not the initial 100, and the sum starts from it: 100 for each of the
    // 2147483647 steps would add about 2.1E11, far beyond the tolerance.
    Ramp("DOWN", 1, "100", "0", "0.5", "0");
    for (const char* id : {"UP", "DOWN"})
        CurrentTest->Item(id)->Item(1)->SetNumSteps(QStringLiteral("2147483647"));
    // 0 + 1 + ... + (2^31 - 2), and half of it taken away.
    EXPECT_NEAR(SumVariationSteps("UP"), 2305843005992468481.0, 1e6);
    // Doubles near these two sums lie 128 to 256 apart, so the tolerance cannot be down to the
    // last digit.
    EXPECT_NEAR(SumVariationSteps("DOWN"), -1152921502996234240.5, 1e6);
}

TEST_F(TimeComputationTest, TestRepetitionsExamples)
{
    States("S", 12);
    TestTiming->SetTestDuration(2);
    TestTiming->SetTestDurationMode(3);
    TestTiming->SetStepDuration(1);
    TestTiming->SetStepDurationMode(0);
    // Two runs of 12 states make 24; with three counted steps it is 2 x 3 x 12 = 72.
    EXPECT_EQ(CalculateTestRepetitions(), 24);
    TestTiming->SetStepDuration(3);
    TestTiming->SetStepDurationMode(3);
    EXPECT_EQ(CalculateTestRepetitions(), 72);

    // Ten minutes, delay 30 (counted as 30 whatever its mode), steps of 2 s.
    TestTiming->SetTestDuration(10);
    TestTiming->SetTestDurationMode(1);
    TestTiming->SetStepDelay(30);
    TestTiming->SetStepDelayMode(1);
    TestTiming->SetStepDurationMode(0);
    TestTiming->SetStepDuration(2);
    // 600 s less the delay of 30 leaves 570, and 570 / 2 = 285. With steps of 7 s the result 81.4
    // is cut to 81.
    EXPECT_EQ(CalculateTestRepetitions(), 285);
    TestTiming->SetStepDuration(7);
    EXPECT_EQ(CalculateTestRepetitions(), 81);
    TestTiming->SetStepDuration(0);
    EXPECT_THROW(CalculateTestRepetitions(), VbError);

    TestTiming->SetTestDurationMode(4);
    // A continuous test gives -1 without using the step duration, which is still 0 here and threw
    // above.
    EXPECT_EQ(CalculateTestRepetitions(), -1);
}

TEST_F(TimeComputationTest, TotalTimeWithAndWithoutWarmup)
{
    TestTiming->SetTestDuration(30);
    TestTiming->SetTestDurationMode(0);
    TestTiming->SetInitialWarmup(2);
    TestTiming->SetInitialWarmupMode(1);
    EXPECT_DOUBLE_EQ(TotalTestTime(0), 30);
    InitialWarmupModes = std::make_shared<CTimeModes>();
    TestRunTime->SetSetupTime(1.5);
    // The presence of the modes object is enough to add the warmup, 30 + 2 x 60 = 150. The setup
    // time of 1.5 does not show here but in SpeedTotaltestTime.
    EXPECT_DOUBLE_EQ(TotalTestTime(0), 150);
    EXPECT_DOUBLE_EQ(TestRunTime->SpeedTotaltestTime(), 151.5);

    QString shownTime, shownGone;
    ModelHooks().ShowTestTimes = [&](const QString& a, const QString& b) {
        shownTime = a;
        shownGone = b;
    };
    EXPECT_EQ(CalcTime(), "0000:02:30");
    EXPECT_EQ(shownTime, "0000:02:30");
    EXPECT_EQ(shownGone, "0000:00:00");
    TestTiming->SetTestDurationMode(4);
    EXPECT_EQ(CalcTime(), "----:--:--");
    EXPECT_EQ(shownTime, "----:--:--");
}

TEST_F(TimeComputationTest, DipsTestWithoutTeventEstimatesTheWarmupOnly)
{
    CurrentTest->SetPulseType("AC VOLTAGE DIPS");
    InitialWarmupModes = std::make_shared<CTimeModes>();
    TestTiming->SetInitialWarmup(45);
    TestTiming->SetInitialWarmupMode(0);
    TestTiming->SetTestDurationMode(3);
    TestTiming->SetStepDurationMode(3);
    // The interval alone gives no step time, so the estimate comes down to the 45 s of warmup.
    Ramp("TINTERVAL", 0, "1", "1", "", "1");
    EXPECT_DOUBLE_EQ(TotalTestTime(0), 45);
}

TEST_F(TimeComputationTest, CountedDipsTestTotalTime)
{
    // Two event durations (10 and 20 periods) times two intervals (1, 2 s),
    // each combination once; SpecialTimeDelay added once.
    CurrentTest->SetPulseType("AC VOLTAGE DIPS");
    // Periods are turned into seconds at 50 Hz, as no frequency is measured: 10 and 20 become 0.2
    // and 0.4.
    Ramp("TEVENT", 1, "10", "20", "10", "10", "Periods");
    Ramp("TINTERVAL", 1, "1", "2", "1", "1", "s");
    Ramp("Number of Events", 0, "3", "3", "", "3");
    TestRunTime->SetSpecialTimeDelay(2);
    TestTiming->SetTestDuration(1);
    TestTiming->SetTestDurationMode(3);
    TestTiming->SetStepDuration(1);
    TestTiming->SetStepDurationMode(3);
    // S = V(TEVENT)*n(I) + V(I)*n(TEVENT) = (0.2+0.4)*2 + (1+2)*2 = 7.2
    ASSERT_TRUE(GetStepTime().has_value());
    EXPECT_NEAR(*GetStepTime(), 7.2, 1e-5);
    // R = 1 * 1 * N(=4) = 4; T = R/(2*2*1) * P * S * sigma(3) + d = 21.6 + 2
    EXPECT_NEAR(TotalTestTime(0), 23.6, 1e-4);
}

TEST_F(TimeComputationTest, OtherFamilyUsesOneWhenTheIntervalIsAGeneralParameter)
{
    CurrentTest->SetPulseType("SURGE");
    CurrentTest->AddGenParam("MODE", "");
    CurrentTest->AddGenParam("TINTERVAL", "s");
    // TINTERVAL is the second general parameter and no variation has that name, so its value 4
    // serves as the step time and the count of intervals is 1.
    CurrentTest->GenParamItem(2)->SetValue("4");
    States("S", 3);
    TestTiming->SetTestDuration(2);
    TestTiming->SetTestDurationMode(3);
    TestTiming->SetStepDuration(1);
    TestTiming->SetStepDurationMode(3);
    EXPECT_DOUBLE_EQ(*GetStepTime(), 4);
    // R = 2*1*3 = 6; T = 6/1 * 1 * 4 = 24
    EXPECT_DOUBLE_EQ(TotalTestTime(0), 24);
}

TEST_F(TimeComputationTest, VariationsFamilyStepTimesAndCountedDelay)
{
    // Three static times and an interval ramp of two values (10 s, 20 s).
    CurrentTest->SetPulseType("AC VOLTAGE VARIATIONS");
    Ramp("T1", 0, "1", "1", "", "1", "s");
    Ramp("T2", 0, "2", "2", "", "2", "s");
    Ramp("T3", 0, "3", "3", "", "3", "s");
    Ramp("TINTERVAL", 1, "10", "20", "10", "10", "s");
    Ramp("Number of Events", 0, "3", "3", "", "3");
    EXPECT_EQ(IntervalVariationId(), "TINTERVAL");
    TestTiming->SetStepDurationMode(3);
    // The whole grid: 1*1*1*2 + 2*1*1*2 + 3*1*1*2 + (10+20)*1*1*1 = 42.
    ASSERT_TRUE(GetStepTime().has_value());
    EXPECT_NEAR(*GetStepTime(), 42, 1e-5);
    // The step about to run: (1 + 2 + 3 + 10) x 3 events = 48.
    ASSERT_TRUE(GetStepDuration().has_value());
    EXPECT_NEAR(*GetStepDuration(), 48, 1e-9);
    // One step of the grid: 42 / n(TINTERVAL) = 21.
    EXPECT_NEAR(StepDurationSeconds(), 21, 1e-5);
    // A counted delay: N (2) x StepDuration (2) x TestDuration (3) = 12.
    TestTiming->SetStepDuration(2);
    TestTiming->SetTestDuration(3);
    TestTiming->SetStepDelayMode(3);
    EXPECT_EQ(StepDelaySeconds(), 12);
    // An unknown delay mode counts as no delay.
    TestTiming->SetStepDelayMode(7);
    EXPECT_EQ(StepDelaySeconds(), 0);

    // An interval in milliseconds is turned into seconds, and only the
    // interval: the other times stay in seconds, (1 + 2 + 3 + 0.01) x 3.
    CurrentTest->Item("TINTERVAL")->Item(1)->SetUnits("ms");
    // One interval of 10 ms is 0.01 s, multiplied by the 3 events.
    EXPECT_NEAR(VariationTimeSeconds("TINTERVAL"), 0.03, 1e-12);
    EXPECT_NEAR(*GetStepDuration(), 18.03, 1e-9);
}
