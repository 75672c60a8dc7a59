#include "PreviewFixture.h"

#include "vantor/preview/DipsGraph.h"

namespace previewtest {
namespace {

class DipsGraphTest : public PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        l = ExpectedLayout(*picture);
    }
    Layout l{};
};

// Segments: the first section runs from 0 to 720 + 90 degrees (82 segments),
// the dip from 90 to 450 (37), the interval after it another 37.
TEST_F(DipsGraphTest, DipAtFortyPercentStartsAtThePeakAndLastsOnePeriod)
{
    DipsTest("40", "90", "1", "1");
    const QImage image = Draw();
    SavePng("dips");

    EXPECT_EQ(GraphLayout.PlotLeft, l.plotLeft);
    EXPECT_EQ(GraphLayout.MidLevelY, l.mid);
    // The silver axis and zero line (past the end of the sine).
    EXPECT_EQ(At(image, l.plotLeft, l.plotTop + 60), Silver);
    EXPECT_EQ(At(image, l.plotLeft, l.plotBottom - 60), Silver);
    EXPECT_EQ(At(image, l.plotRight - 100, l.mid), Silver);
    // The white sine at its positive peak at 90 degrees (segment 10).
    EXPECT_EQ(At(image, l.After(10), l.Level(100)), White);
    // The yellow dip: down from the peak where two cycles and 90 degrees
    // end, at level 40, its negative peak at 270 degrees.
    EXPECT_EQ(At(image, l.After(83), l.Level(40)), Yellow);
    EXPECT_EQ(At(image, l.After(82 + 19), l.Level(-40)), Yellow);
    const QList<int> yellow = YellowColumns(image);
    ASSERT_FALSE(yellow.isEmpty());
    EXPECT_NEAR(yellow.first(), Px(l.After(82)), 1);
    EXPECT_NEAR(yellow.last(), Px(l.After(82 + 37)), 1);
    // Within the dip nothing goes beyond 40 % below the zero line.
    for (int x = yellow.first(); x <= yellow.last(); ++x)
        for (int y : RowsOf(image, Yellow, x))
            EXPECT_LE(y, Px(l.Level(-40)) + 1);
    // White again after the dip, for one period, reaching its peak.
    EXPECT_EQ(At(image, l.After(82 + 37 + 19), l.Level(-100)), White);
    EXPECT_EQ(CountColour(image, White, Px(l.After(82 + 37 + 1)), Px(l.After(82 + 37 + 37))) > 0, true);
    EXPECT_EQ(CountColour(image, White, Px(l.After(82 + 37 + 37)) + 2, image.width() - 1), 0);
}

TEST_F(DipsGraphTest, EventAndIntervalLongerThanTwoPeriodsAreDrawnTwoPeriodsLong)
{
    struct Case {
        const char* event;
        const char* interval;
        int dipSegments;
        int afterSegments;
    };
    for (const Case& c : {Case{"3", "1", 73, 37}, Case{"2", "5", 73, 73}, Case{"0.5", "0.25", 19, 10}}) {
        SCOPED_TRACE(c.event);
        CurrentTest = std::make_shared<CTestInfo>();
        DipsTest("40", "90", c.event, c.interval);
        const QImage image = Draw();
        const QList<int> yellow = YellowColumns(image);
        ASSERT_FALSE(yellow.isEmpty());
        EXPECT_NEAR(yellow.last(), Px(l.After(82 + c.dipSegments)), 1);
        const int end = Px(l.After(82 + c.dipSegments + c.afterSegments));
        EXPECT_GT(CountColour(image, White, end - 2, end), 0);
        EXPECT_EQ(CountColour(image, White, end + 2, image.width() - 1), 0);
    }
}

TEST_F(DipsGraphTest, EventInSecondsIsConvertedWithTheMainsPeriod)
{
    MainsFrequency = 50;
    Type("AC VOLTAGE DIPS");
    AddNumeric("VOLTAGE", "40", "100", "%");
    AddNumeric("ANGLE", "0", "359", "Degrees");
    AddNumeric("TEVENT", "0.01", "1000", "Seconds"); // half a period at 50 Hz
    AddNumeric("TINTERVAL", "1", "1000", "Periods");
    const QImage image = Draw();
    const QList<int> yellow = YellowColumns(image);
    ASSERT_FALSE(yellow.isEmpty());
    EXPECT_NEAR(yellow.first(), Px(l.After(72)), 1);
    EXPECT_NEAR(yellow.last(), Px(l.After(72 + 19)), 1);
}

TEST_F(DipsGraphTest, InterruptionIsAFlatYellowLineOnTheZeroLevel)
{
    Type("AC VOLTAGE SHORT INTERRUPTIONS");
    AddNumeric("ANGLE", "90", "359", "Degrees");
    AddNumeric("TEVENT", "1", "1000", "Periods");
    AddNumeric("TINTERVAL", "1", "1000", "Periods");
    CurrentTest->AddGenParam("UNOM", "V");
    CurrentTest->GenParamItem("UNOM")->SetValue("230");
    const QImage image = Draw();
    SavePng("interruption");
    const QList<int> yellow = YellowColumns(image);
    ASSERT_FALSE(yellow.isEmpty());
    // The first segment falls from the peak; every later one lies on zero.
    for (int x = Px(l.After(84)); x <= yellow.last(); ++x)
        EXPECT_EQ(RowsOf(image, Yellow, x), QList<int>{Px(l.mid)}) << x;
    EXPECT_NEAR(yellow.last(), Px(l.After(82 + 37)), 1);
    EXPECT_EQ(Printed(), (QStringList{"  120", "  70", "  40", "  0", "  -40", "  -70", "  -120", " %"}));
}

TEST_F(DipsGraphTest, RunValuesDrawTheLevelOfTheStepBeingRun)
{
    Type("AC VOLTAGE DIPS");
    AddNumeric("VOLTAGE", "40", "100", "%", "70", 1);
    AddNumeric("ANGLE", "90", "359", "Degrees");
    AddNumeric("TEVENT", "1", "1000", "Periods", "2", 1);
    AddNumeric("TINTERVAL", "1", "1000", "Periods");
    CurrentTest->Item("VOLTAGE")->Item(1)->SetRunValue("70");
    CurrentTest->Item("TEVENT")->Item(1)->SetRunValue("2");
    ASSERT_EQ(CurrentTest->Item("VOLTAGE")->Item(1)->RunValue(), "70");

    const QImage edited = Draw(false);
    EXPECT_EQ(At(edited, l.After(83), l.Level(40)), Yellow);

    const QImage run = Draw(true);
    EXPECT_EQ(At(run, l.After(83), l.Level(70)), Yellow);
    EXPECT_NE(At(run, l.After(83), l.Level(40)), Yellow);
    EXPECT_NEAR(YellowColumns(run).last(), Px(l.After(82 + 73)), 1);
}

TEST_F(DipsGraphTest, StateVoltageUsesItsOwnRunIndex)
{
    Type("AC VOLTAGE DIPS");
    AddNumeric("TEVENT", "1", "1000", "Periods");
    AddNumeric("ANGLE", "90", "359", "Degrees");
    AddNumeric("TINTERVAL", "1", "1000", "Periods");
    auto voltage = AddStates("VOLTAGE", {"0", "40", "70"}, 3);
    Panels({{1, "VOLTAGE"}});

    // Edited: the state chosen in the editor.
    EXPECT_EQ(At(Draw(false), l.After(83), l.Level(70)), Yellow);
    // Run: the run index of VOLTAGE itself (2), not that of the first
    // parameter (1).
    voltage->SetCurrentStateIndex(1);
    CurrentTest->ResetRunValues();
    CurrentTest->PulseIncrement();
    ASSERT_EQ(voltage->RunStateIndex(), 2);
    ASSERT_EQ(CurrentTest->Item(1)->RunStateIndex(), 1);
    EXPECT_EQ(At(Draw(true), l.After(83), l.Level(40)), Yellow);
}

TEST_F(DipsGraphTest, VoltsAreScaledToTheMaximum)
{
    Type("AC VOLTAGE DIPS");
    AddNumeric("VOLTAGE", "115", "230", "V");
    AddNumeric("ANGLE", "90", "359", "Degrees");
    AddNumeric("TEVENT", "1", "1000", "Periods");
    AddNumeric("TINTERVAL", "1", "1000", "Periods");
    const QImage image = Draw();
    // 115 of 230 V is 60 on the 120 scale.
    EXPECT_EQ(At(image, l.After(83), l.Level(60)), Yellow);
    EXPECT_EQ(Printed(), (QStringList{"  230", "  153", "  77", "  0", "  -77", "  -153", "  -230", "V"}));
}

TEST_F(DipsGraphTest, LevelLabelsFollowTheTestType)
{
    struct Case {
        const char* type;
        QStringList labels;
    };
    const QStringList percent100{"  100", "  70", "  40", "  0", "  -40", "  -70", "  -100"};
    const QStringList percent120{"  120", "  70", "  40", "  0", "  -40", "  -70", "  -120"};
    for (const Case& c : {Case{"AC VOLTAGE DIPS", percent120}, Case{"DC VOLTAGE DIPS", percent100},
                          Case{"MESK DIPS", percent100}, Case{"AC VOLTAGE SHORT INTERRUPTIONS", percent120}}) {
        SCOPED_TRACE(c.type);
        CurrentTest = std::make_shared<CTestInfo>();
        Type(c.type);
        AddNumeric("VOLTAGE", "40", "100", "%");
        Draw();
        EXPECT_EQ(Printed().mid(0, 7), c.labels);
        EXPECT_EQ(Printed().value(7), "%");
    }
}

TEST_F(DipsGraphTest, WithoutVoltageTheUnitIsPercent)
{
    Type("AC VOLTAGE DIPS");
    AddNumeric("ANGLE", "90", "359", "Degrees");
    Draw();
    EXPECT_EQ(Printed().last(), " %");
    EXPECT_EQ(picture->PrintedTexts().last().x, GraphLayout.PlotLeft - 240);
    EXPECT_EQ(picture->PrintedTexts().last().y, GraphLayout.PlotTop - 100);
}

TEST_F(DipsGraphTest, PhaseAngleAboveFourteenHundredDegreesShowsADottedMiddle)
{
    DipsTest("100", "0", "1", "1");
    picture->Cls();
    SetupGraphLayout(7);
    picture->SetForeColor(ui::QBColor(15));
    picture->SetCurrentX(GraphLayout.PlotLeft);
    picture->SetCurrentY(GraphLayout.MidLevelY);
    DrawSineSection(0, 2520, 100, 10);
    const QImage image = picture->Image();
    // Solid first cycle: every column holds the curve.
    for (int x = Px(l.After(2)); x < Px(l.After(35)); ++x)
        EXPECT_GT(CountColour(image, White, x, x), 0) << x;
    // The dotted part has gaps.
    int empty = 0;
    for (int x = Px(l.After(40)); x < Px(l.After(70)); ++x)
        empty += CountColour(image, White, x, x) == 0;
    EXPECT_GT(empty, 0);
    EXPECT_EQ(picture->DrawStyle(), ui::PictureBox::Solid);
}

TEST_F(DipsGraphTest, MissingTimesStillDrawTheSine)
{
    // No TEVENT: the dip section ends before it draws, and the sine after
    // it starts again from angle 0.
    Type("AC VOLTAGE DIPS");
    AddNumeric("VOLTAGE", "40", "100", "%");
    const QImage image = Draw();
    EXPECT_EQ(CountColour(image, Yellow), 0);
    EXPECT_GT(CountColour(image, White, Px(l.After(1)), Px(l.After(72))), 0);
}

} // namespace
} // namespace previewtest
