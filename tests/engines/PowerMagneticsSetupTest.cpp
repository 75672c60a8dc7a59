#include "PowerMagneticsBench.h"

#include "vantor/model/PulseEdFunctions.h"
#include "tests/support/RunPhases.h"

namespace {

using enginetest::PowerMagneticsBench;

class PowerMagneticsSetupTest : public PowerMagneticsBench {};

TEST_F(PowerMagneticsSetupTest, RegressionVectors)
{
    // 0.5 A at 1 V and 1.0 A at 2 V: 3 A needs 6 V.
    coil->ScriptReadings({0.5, 1.0});
    EXPECT_DOUBLE_EQ(engine.PerformRegressionTest(3), 6);
    // The second output query is the EUT display's, after the output event.
    EXPECT_EQ(Lines(), (QStringList{":SOUR:VOLT 0.0", ":OUTP 1;*WAI", ":OUTP?", ":OUTP?", ":SOUR:VOLT 1.0", ":MODE?",
                                    ":MEAS:CURR?;*WAI", ":SOUR:VOLT 2.0", ":MODE?", ":MEAS:CURR?;*WAI"}));
    EXPECT_TRUE(source.OutputOn());
    EXPECT_TRUE(Shown().isEmpty());

    // 10 A uses 2 V and 4 V; 9.99 A uses 1 V and 2 V.
    coil->ScriptReadings({1.0, 2.0});
    EXPECT_DOUBLE_EQ(engine.PerformRegressionTest(10), 20);
    EXPECT_TRUE(Lines().contains(":SOUR:VOLT 4.0"));
    coil->ScriptReadings({1.0, 2.0});
    engine.PerformRegressionTest(9.99);
    const QStringList small = Lines();
    EXPECT_TRUE(small.contains(":SOUR:VOLT 1.0"));
    EXPECT_FALSE(small.contains(":SOUR:VOLT 4.0"));
}

TEST_F(PowerMagneticsSetupTest, AReversedRegressionGivesError4AndZero)
{
    coil->ScriptReadings({1.0, 0.5});
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_EQ(engine.PerformRegressionTest(3), 0);
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().first().title, "Power Magnetics Error");
    EXPECT_TRUE(Shown().first().prompt.startsWith("Incorrect Voltage Calculation"));
    EXPECT_EQ(CurrentTest->Status(), "ABORTED");
    EXPECT_TRUE(RunMarkedStopped());
    EXPECT_FALSE(source.OutputOn());
}

TEST_F(PowerMagneticsSetupTest, EqualRegressionCurrentsAreError1OnlyWithALink)
{
    coil->SetOpen(true);
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_EQ(engine.PerformRegressionTest(3), 0);
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown().first().prompt.startsWith("No Current Reading"));
    EXPECT_EQ(CurrentTest->Status(), "ABORTED");

    ui::TestResponder::Instance().Clear();
    MarkRunUnderWay();
    CommunicationsOpen = false;
    EXPECT_EQ(engine.PerformRegressionTest(3), 0);
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(CurrentRunPhase(), RunPhase::UnderWay);
    // A reading of exactly 0 is taken a second time at once.
    const int readings = coil->Readings();
    EXPECT_EQ(readings % 2, 0);
    EXPECT_EQ(readings, 8);
}

TEST_F(PowerMagneticsSetupTest, RangeChoiceOnARatingOf5)
{
    struct Case {
        double current;
        int range;        // the source's range afterwards
        const char* error; // the second line of the error box, if any
    };
    const Case cases[] = {
        {10, 300, nullptr}, {16, 300, nullptr}, {17, 270, nullptr}, {20, 150, nullptr},
        {33, 150, nullptr}, {35, 300, "Your hardware configuration is incapable"},
    };
    for (const Case& c : cases) {
        ui::TestResponder::Instance().Clear();
        source.SetModel({"PM SOURCE 5", 1, 5.0, true});
        source.SetCoil(coil);
        if (c.error)
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        const bool set = engine.SetVoltageRangetoCurrent(c.current, 100);
        EXPECT_EQ(set, c.error == nullptr) << c.current;
        EXPECT_EQ(source.Range(), c.range) << c.current;
        if (c.error) {
            ASSERT_EQ(Shown().size(), 1) << c.current;
            EXPECT_TRUE(Shown().first().prompt.contains(QString::fromLatin1(c.error)));
        }
    }
}

TEST_F(PowerMagneticsSetupTest, ACurrentAboveEveryRangeNamesThe135Range)
{
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_FALSE(engine.SetVoltageRangetoCurrent(40, 100));
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().first().prompt,
              "Hardware not capable of producing desired Current\r\rYour hardware configuration is incapable\r"
              "of producing the desired current.\rThe current you require is 40\r"
              "The software calculates that the Voltage must be approx100\r"
              "The max current available in the 135 range is 37\r");
    EXPECT_FALSE(source.OutputOn());
    EXPECT_EQ(CurrentTest->Status(), "ABORTED");
}

TEST_F(PowerMagneticsSetupTest, CapacityChecksAcceptACurrentEqualToTheCapacity)
{
    EXPECT_TRUE(engine.DetermineHardwareCanGiveCurrent(33, 150));
    EXPECT_TRUE(engine.DetermineHardwareCanGiveCurrent(16, 300));
    EXPECT_TRUE(engine.DetermineHardwareCanGiveCurrent_DC(25, 200));
    EXPECT_EQ(SelectMagneticsVoltageRange(150), 150);
    EXPECT_EQ(SelectMagneticsVoltageRange(150.01f), 300);
    EXPECT_EQ(SelectMagneticsVoltageRange(0), 150);
    EXPECT_EQ(SelectMagneticsVoltageRangeDC(400), 400);
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_EQ(SelectMagneticsVoltageRange(300.5f), -1);
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown().first().prompt.contains("The Voltage the test requires is 300.5"));
}

TEST_F(PowerMagneticsSetupTest, CurrentLimits)
{
    struct Case {
        double current;
        bool result;
        const char* sent; // the limit line, or nothing
        const char* note;
    };
    // The source in its 300 V range: capacity 16 A. The driver writes the
    // limit as a signed number text (a blank before it).
    const Case cases[] = {
        {5, true, "SOUR:CURR  7", ""},
        {5.2, true, "SOUR:CURR  6", ""},
        {10, true, "SOUR:CURR  13", ""},
        {15, true, "SOUR:CURR  16", "Operating close to the maximum current limit for that range"},
        {16, false, nullptr, "Cannot achieve the desired current"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine.SetCurrentlimit(c.current), c.result) << c.current;
        const QStringList lines = Lines();
        EXPECT_EQ(lines.first(), "VOLT:RANG?");
        if (c.sent)
            EXPECT_EQ(lines.value(1), QString::fromLatin1(c.sent)) << c.current;
        else
            EXPECT_EQ(lines.size(), 1) << c.current;
        EXPECT_EQ(window.caption.value("lblInfo_4"), QString::fromLatin1(c.note)) << c.current;
    }
}

TEST_F(PowerMagneticsSetupTest, ARangeOf0SendsNoLimit)
{
    source.replaced["VOLT:RANG?"] = "0";
    window.caption["lblInfo_4"] = "before";
    EXPECT_FALSE(engine.SetCurrentlimit(10));
    CommunicationsOpen = false;
    EXPECT_TRUE(engine.SetCurrentlimit(10));
    EXPECT_EQ(Lines(), (QStringList{"VOLT:RANG?", "VOLT:RANG?"}));
    EXPECT_EQ(window.caption.value("lblInfo_4"), "before");
}

TEST_F(PowerMagneticsSetupTest, TheModeReplyIsComparedWithoutItsLineEnd)
{
    source.replaced[":MODE?"] = "DC\r";
    source.SetModel({"PM SOURCE 5", 1, 5.0, true});
    source.SetCoil(coil);
    EXPECT_TRUE(engine.SetVoltageRangetoCurrent(10, 100));
    const QStringList lines = Lines();
    EXPECT_TRUE(lines.contains("VOLT:RANG:PAIR 200/400")) << lines.join(" | ").toStdString();
    EXPECT_EQ(source.Range(), 400);
}

TEST_F(PowerMagneticsSetupTest, TheKnobShowsTheToleranceBand)
{
    MakeTest("20");
    CurrentTest->GenParamItem("TOLERANCE")->SetValue("10");
    ShowTargetCoilCurrent("CURR");
    ASSERT_EQ(window.knobScales.size(), 1);
    const KnobScale k = window.knobScales.first();
    EXPECT_DOUBLE_EQ(k.value, 20);
    EXPECT_DOUBLE_EQ(k.valuePair1, 22);
    EXPECT_DOUBLE_EQ(k.pointer3, 22);
    EXPECT_DOUBLE_EQ(k.valuePair2, 18);
    EXPECT_DOUBLE_EQ(k.pointer2, 18);
    EXPECT_DOUBLE_EQ(k.minimum, 17.82);
    EXPECT_DOUBLE_EQ(k.maximum, 22.22);
    EXPECT_EQ(window.caption.value("lblInfo_0"), "Target Coil Current :  ");
    EXPECT_EQ(window.caption.value("lblInfo_1"), "20.");
    MakeTest("12.5");
    ShowTargetCoilCurrent("RUN");
    EXPECT_EQ(window.caption.value("lblInfo_1"), "12.5");
    // Without a coil nothing fails.
    CurrentTest->SpecialObject.reset();
    EXPECT_NO_THROW(ShowTargetCoilCurrent("RUN"));
}

} // namespace
