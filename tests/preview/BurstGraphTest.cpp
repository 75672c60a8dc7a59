#include "PreviewFixture.h"

#include "common/NumberText.h"
#include "vantor/preview/BurstGraph.h"

namespace previewtest {
namespace {

// The rows (pixels) a colour spans within a column range; {-1, -1} when absent.
QPair<int, int> Span(const QImage& image, QRgb colour, int fromX, int toX)
{
    int top = -1;
    int bottom = -1;
    for (int x = fromX; x <= toX; ++x)
        for (int y : RowsOf(image, colour, x)) {
            top = top < 0 ? y : std::min(top, y);
            bottom = std::max(bottom, y);
        }
    return {top, bottom};
}

class BurstGraphTest : public PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        picture->SetSizeTwips(5055, 2940); // the run size: 2880 twips inside
    }
    double C() const { return std::nearbyint((picture->ScaleWidth() - 400) / 11); }
    // One burst from (x, y) in twips.
    QImage Burst(qint32 amplitude, double x, double y, float scale)
    {
        picture->SetForeColor(Yellow);
        picture->SetCurrentX(x);
        picture->SetCurrentY(y);
        DrawDampedBurst(amplitude, scale);
        return picture->Image().copy();
    }
};

TEST_F(BurstGraphTest, SmallAmplitudesDoNotDecay)
{
    // 16 x 0.97 = 15.52 rounds back to 16; 100 decays until it reaches 16.
    const QImage image = Burst(16, 150, 1440, 8);
    const int cycle = Px(2000.0 / 12);
    const auto first16 = Span(image, Yellow, Px(150), Px(150) + cycle);
    const auto last16 = Span(image, Yellow, Px(2150) - cycle, Px(2150));
    EXPECT_EQ(first16, last16);
    EXPECT_GT(first16.second - first16.first, 12);

    const QImage decayed = Burst(100, 2500, 1440, 8);
    const auto first100 = Span(decayed, Yellow, Px(2500) + 1, Px(2500) + cycle);
    const auto last100 = Span(decayed, Yellow, Px(4500) - cycle, Px(4500));
    EXPECT_GT(first100.second - first100.first, 2 * (first16.second - first16.first));
    EXPECT_EQ(last100.second - last100.first, last16.second - last16.first);
    EXPECT_NEAR(picture->CurrentX(), 4500, 0.01);
    EXPECT_NEAR(picture->CurrentY(), 1440 + 16 * 8 * 0.99 * std::sin(26 * 3.1415927 / 13 + 3.14), 0.01);
}

TEST_F(BurstGraphTest, ZeroLevelIsAFlatLine)
{
    const QImage image = Burst(0, 150, 1440, 8);
    EXPECT_EQ(Span(image, Yellow, 0, image.width() - 1), qMakePair(Px(1440), Px(1440)));
    EXPECT_EQ(CountColour(image, Yellow), Px(2150) - Px(150) + 1);
}

TEST_F(BurstGraphTest, SecondBurstOnlyWhenPanelOneRamps)
{
    Type("CIRD 100 KHZ");
    AddNumeric("VOLTAGE", "2000", "4000", "V", "4000", 1);
    Panels({{1, "VOLTAGE"}});
    RampSelector(0);
    QImage image = Draw();
    EXPECT_GT(CountColour(image, Yellow), 0);
    EXPECT_EQ(CountColour(image, Green), 0);
    EXPECT_TRUE(Printed().isEmpty()); // the level axis has no labels here

    RampSelector(1);
    image = Draw();
    SavePng("bursts");
    EXPECT_GT(CountColour(image, Green), 0);
    // The second burst starts at C x 7 + 100 and is twice as high (4000).
    const int start = Px(C() * 7 + 100);
    const auto green = Span(image, Green, start, start + 11);
    const auto yellow = Span(image, Yellow, Px(C() + 100), Px(C() + 100) + 11);
    EXPECT_GT(green.second - green.first, yellow.second - yellow.first);
    EXPECT_EQ(CountColour(image, Green, 0, start - 1), 0);

    // Unset, the selector shows the ramp mode of panel 1's variation.
    PreviewHooks().VoltAngleListIndex = nullptr;
    EXPECT_GT(CountColour(Draw(), Green), 0);
    CurrentTest->Item("VOLTAGE")->Item(1)->SetMode(0);
    EXPECT_EQ(CountColour(Draw(), Green), 0);
}

TEST_F(BurstGraphTest, RunLevelOfAStateListUsesItsOwnRunIndex)
{
    Type("HUPA");
    AddNumeric("TEVENT", "1", "1000", "Periods");
    auto voltage = AddStates("VOLTAGE", {"0", "3000"}, 1);
    Panels({{1, "VOLTAGE"}});
    RampSelector(0);
    CurrentTest->ResetRunValues();
    CurrentTest->PulseIncrement();
    ASSERT_EQ(voltage->RunStateIndex(), 2);
    ASSERT_EQ(CurrentTest->Item(1)->RunStateIndex(), 1);
    const QImage image = Draw(true);
    const auto span = Span(image, Yellow, Px(C() + 100), Px(C() + 100) + 11);
    EXPECT_GT(span.second - span.first, 6);
}

class PulseOutlineTest : public BurstGraphTest {
protected:
    // The outline geometry for M = 8000: 10 rows.
    double H() const { return std::nearbyint((picture->ScaleHeight() - 100) / 10); }
    double B() const { return 10 * H(); }
    float Scale() const { return static_cast<float>((B() - H()) / (10 * 950.0)); }
    void OutlineTest(const QString& current, const QString& top)
    {
        Type("SURGE");
        MaxVoltage("8000");
        AddNumeric("VOLTAGE", current, top, "V", top, 1);
        Panels({{1, "VOLTAGE"}, {10, "POLARITY"}});
    }
};

TEST_F(PulseOutlineTest, ReducedTopAboveThreeThousand)
{
    // From (L, B - 50): four rising steps (120 twips right, 125 up). Up to
    // 3000 one step rises to the level (100 right) and a flat step follows;
    // above it the step rises to the level less 1000 and four more steps
    // (200 right) climb 250 further. Then a flat and a closing step (25
    // down), and the tail to C x 5 + 100, Current / 10 lower.
    const double start = B() - 50;
    const double left = C() + 100;
    const double top3000 = start - 125 - 3000 * Scale();
    const double top3001 = start - 125 - 2001 * Scale() - 250;
    struct Case {
        const char* amplitude;
        double peakX, peakY;   // the highest point
        double end;            // where the tail starts
        bool flatTopAt3000;    // the outline at the 3000 level at L + 245
    };
    const Case cases[] = {
        {"3000", left + 245, top3000, top3000 + 25, true},
        {"3001", left + 420, top3001, top3001 + 25, false},
    };
    OutlineTest("3000", "8000");
    RampSelector(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amplitude);
        CurrentTest->Item("VOLTAGE")->Item(1)->SetCurrValue(c.amplitude);
        ASSERT_EQ(CurrentTest->Item("VOLTAGE")->Item(1)->CurrValue(), c.amplitude);
        const QImage image = Draw();
        EXPECT_EQ(At(image, c.peakX, c.peakY), Yellow);
        EXPECT_EQ(At(image, left + 245, top3000) == Yellow, c.flatTopAt3000);
        EXPECT_NEAR(Span(image, Yellow, Px(left) + 1, Px(left + 520)).first, Px(c.peakY), 1);
        EXPECT_EQ(picture->CurrentX(), C() * 5 + 100);
        EXPECT_NEAR(picture->CurrentY(), c.end + 2 * (numtext::Val(c.amplitude) / 20), 0.5);
    }
}

TEST_F(PulseOutlineTest, TailsOfSmallLevelsFallFurther)
{
    // The second outline's tail ends at the right edge, 2 x (Top / 20 + O)
    // below the end of the outline; O is D x 150 once a level was below 100.
    const double right = C() * 11 + 100;
    const double outlineEnd = B() - 125 - 2000 * Scale() + 25;
    struct Case {
        const char* current;
        double offset;
    };
    for (const Case& c : {Case{"50", 150}, Case{"200", 0}}) {
        SCOPED_TRACE(c.current);
        CurrentTest = std::make_shared<CTestInfo>();
        OutlineTest(c.current, "2000");
        RampSelector(1);
        const QImage image = Draw();
        const auto tail = Span(image, Green, Px(right) - 1, Px(right) - 1);
        EXPECT_NEAR(tail.second, Px(outlineEnd + 2 * (100 + c.offset)), 1);
    }
}

TEST_F(PulseOutlineTest, StartPointsFollowThePolarity)
{
    const double left = C() + 100;
    const double second = C() * 7 + 100;
    OutlineTest("500", "1000");
    RampSelector(1);
    AddStates("POLARITY", {"POSITIVE", "NEGATIVE"}, 1);
    QImage image = Draw(true);
    EXPECT_EQ(At(image, left, B() - 50), Yellow);
    EXPECT_EQ(At(image, second, B()), Green);

    CurrentTest->Item("POLARITY")->SetCurrentStateIndex(2);
    image = Draw(true);
    EXPECT_EQ(At(image, left, H() - 100), Yellow);
    EXPECT_EQ(At(image, second, H() - 50), Green);
}

TEST_F(PulseOutlineTest, InterruptionLevelsAreOneAndTheNominalVoltage)
{
    // Current 1 and top UNOM, edited or run: the second outline rises to
    // the UNOM level; a UNOM that is no number leaves the top at 0.
    Type("DC SHORT INTERRUPTIONS");
    MaxVoltage("8000");
    CurrentTest->AddGenParam("UNOM", "V");
    RampSelector(1);
    const double second = C() * 7 + 100;
    const double peak = B() - 125 - 2000 * Scale();
    for (bool run : {false, true}) {
        SCOPED_TRACE(run);
        CurrentTest->GenParamItem("UNOM")->SetValue("2000");
        QImage image = Draw(run);
        EXPECT_NEAR(Span(image, Green, Px(second) + 1, Px(second + 300)).first, Px(peak), 1);
        // The first outline is one volt high: almost flat.
        EXPECT_NEAR(Span(image, Yellow, Px(C() + 100) + 1, Px(C() + 400)).first, Px(B() - 50 - 125), 1);

        CurrentTest->GenParamItem("UNOM")->SetValue("230 V");
        image = Draw(run);
        EXPECT_NEAR(Span(image, Green, Px(second) + 1, Px(second + 300)).first, Px(B() - 125), 1);
    }
}

TEST_F(PulseOutlineTest, NothingWithoutAMaximumVoltage)
{
    OutlineTest("500", "1000");
    RampSelector(1);
    PreviewHooks().SelectedTypeMaxVoltage = nullptr;
    const QImage image = Draw();
    EXPECT_EQ(CountColour(image, Yellow) + CountColour(image, Green), 0);
}

} // namespace
} // namespace previewtest
