/*
 * Checks the voltage grid and the pulse series drawn over it, flat and in perspective, by working
 * out the expected twips from the picture's scale and reading the pixels there. The formulas
 * include the rounding, so a change to the layout has to be made here too. The maximum voltage and
 * the panel tags reach the drawing through hooks, which must be set before it runs. Bars and grid
 * mix their colours instead of covering each other, so the expected values are often merged ones.
 */
#include "PreviewFixture.h"

#include "vantor/preview/VoltageGrid.h"

namespace previewtest {
namespace {

constexpr QRgb Cyan = 0x00ffff;

// Red is ignored, so cyan still counts where it is merged with silver: 0x00ffff OR 0xc0c0c0 gives
// 0xc0ffff.
bool Cyanish(QRgb pixel)
{
    return (pixel & 0x00ffffu) == 0x00ffffu;
}

class VoltageGridTest : public PreviewTest {
protected:
    // The grid's column width: (4995 - 400) / 11 rounds to 418 twips.
    double C() const { return std::nearbyint((picture->ScaleWidth() - 400) / 11); }

    // A pulse-series test: panel 1 the amplitude, 3 the pulse count, 4 the
    // period (also the bar width), 5 the duration.
    void SeriesTest(const QString& pulses, const QString& period = "0")
    {
        Type("LUMO PULSES");
        MaxVoltage("8000");
        AddNumeric("VOLTAGE", "5000", "8000", "V");
        AddNumeric("DURATION", "10", "1000", "ms");
        AddNumeric("PULSES", pulses, "1000", "");
        AddNumeric("PERIOD", period, "100000", "ms");
        Panels({{1, "VOLTAGE"}, {3, "PULSES"}, {4, "PERIOD"}, {5, "DURATION"}});
    }
    // The series geometry of the Part for an offset.
    struct Series {
        double x0, base, vs;
    };
    // For offset -200 in the 1770 twips high picture, h is 268, yb 1808 and yt 718, so the bars
    // stand on base 1628 from x0 518. With a maximum of 8000, vs is 1090 / 8000 + 0.048 = 0.18425
    // twips per volt, and 5000 V reach about 921 twips up. The cast rounds vs to single precision.
    Series SeriesAt(double offset, double maximum = 8000) const
    {
        const double h = std::nearbyint((picture->ScaleHeight() - 160) / 6);
        const double yb = std::nearbyint(h * 6 - offset);
        const double yt = std::nearbyint(h + 250 - offset);
        return {std::nearbyint(C() + 300 + offset), yb - 180, static_cast<float>((yb - yt) / maximum + 0.048)};
    }
};

TEST_F(VoltageGridTest, LabelsFollowTheMaximumVoltage)
{
    struct Case {
        const char* maximum;
        QStringList labels;
    };
    // 8000 is the last maximum with steps of 1000 V; one volt more doubles the step.
    const Case cases[] = {
        {"8000", {"  9000", "  8000", "  7000", "  6000", "  5000", "  4000", "  3000", "  2000", "  1000", "  0"}},
        {"8001",
         {"  18000", "  16000", "  14000", "  12000", "  10000", "  8000", "  6000", "  4000", "  2000", "  0"}},
        {"500", {"  1000", "  0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum);
        Type("SURGE");
        MaxVoltage(c.maximum);
        Draw();
        EXPECT_EQ(Printed(), c.labels);
        const double rows = c.labels.size();
        const double h = std::nearbyint((picture->ScaleHeight() - 140) / rows);
        const QImage image = picture->Image();
        for (int i = 1; i <= rows; ++i) {
            EXPECT_EQ(At(image, C() + 100 + C() / 2, h * i), Silver) << i;
            EXPECT_EQ(picture->PrintedTexts()[i - 1].x, C() - 400);
            EXPECT_EQ(picture->PrintedTexts()[i - 1].y, h * i - 75);
        }
        // Read half-way between the first two rows, where no horizontal line can stand in for a
        // missing vertical.
        for (int i = 1; i <= 11; ++i)
            EXPECT_EQ(At(image, C() * i + 100, h * 1.5), Silver) << i;
    }
    SavePng("outline");
}

TEST_F(VoltageGridTest, NegativePolarityPrintsNegativeLabels)
{
    Type("SURGE");
    MaxVoltage("8000");
    AddNumeric("VOLTAGE", "500", "8000", "V");
    AddStates("POLARITY", {"POSITIVE", "NEGATIVE"}, 2);
    Panels({{1, "VOLTAGE"}, {10, "POLARITY"}});
    Draw(true);
    EXPECT_EQ(Printed(), (QStringList{"- 9000", "- 8000", "- 7000", "- 6000", "- 5000", "- 4000", "- 3000", "- 2000",
                                      "- 1000", " "}));
    // Edited values carry no polarity.
    Draw(false);
    EXPECT_EQ(Printed().first(), "  9000");
}

TEST_F(VoltageGridTest, WithoutAMaximumVoltageNothingIsDrawn)
{
    // The series is set up in full, so the missing maximum alone keeps the picture black.
    SeriesTest("8");
    PreviewHooks().SelectedTypeMaxVoltage = nullptr;
    const QImage image = Draw();
    EXPECT_EQ(CountColour(image, Black), image.width() * image.height());
    Type("SURGE");
    EXPECT_EQ(CountColour(Draw(), Black), image.width() * image.height());
}

// The pen writes NOT (pen OR picture): silver on black gives NOT 0xc0c0c0 = 0x3f3f3f. Where two
// lines cross, NOT (0xc0 OR 0x3f) is 0, black again, so the points read here lie away from the
// crossings.
TEST_F(VoltageGridTest, PerspectiveGridUsesTheNotMergePen)
{
    picture->optThreeD->setChecked(true);
    Type("SURGE");
    const QImage image = Draw();
    const double h = std::nearbyint((picture->ScaleHeight() - 100) / 6);
    const double top = h + 250;
    // A back-wall horizontal between two verticals, and a floor horizontal.
    EXPECT_EQ(At(image, C() * 1.5 + 560, top - 450), 0x3f3f3fu);
    EXPECT_EQ(At(image, C() * 5.5 + 560, top - 450 + h), 0x3f3f3fu);
    EXPECT_EQ(At(image, C() * 4, h * 6 - 650 + 110 * 3), 0x3f3f3fu);
    EXPECT_EQ(picture->DrawMode(), ui::PictureBox::NotMergePen);
    EXPECT_EQ(CountColour(image, Silver), 0);
}

TEST_F(VoltageGridTest, SeriesMergesItsBarsWithTheGrid)
{
    SeriesTest("7");
    const QImage image = Draw();
    SavePng("series-2d");
    const Series s = SeriesAt(-200);
    // The first bar's left edge lies on the grid's first vertical: cyan
    // merged with silver.
    EXPECT_EQ(s.x0, C() + 100);
    EXPECT_EQ(At(image, s.x0, s.base - 5000 * s.vs / 2 + 40), 0xc0ffffu);
    // Seven pulses: no dotted gap after the six bars.
    const int gapRow = Px(s.base - 5000 * s.vs / 2);
    // Six bars 35 twips apart end by x0 + 210; the scan runs from there to just before the grid's
    // next vertical.
    for (int x = Px(s.x0 + 6 * 35) + 1; x < Px(C() * 2 + 100) - 1; ++x)
        EXPECT_FALSE(Cyanish(image.pixel(x, gapRow))) << x;
}

TEST_F(VoltageGridTest, MoreThanSevenPulsesShowADottedGap)
{
    SeriesTest("8");
    const QImage image = Draw();
    const Series s = SeriesAt(-200);
    const int gapRow = Px(s.base - 5000 * s.vs / 2);
    // Both counts must be above zero: a solid line would leave none unlit, a missing one none lit.
    int lit = 0;
    int unlit = 0;
    for (int x = Px(s.x0 + 6 * 35) + 1; x < Px(C() * 2 + 100) - 1; ++x)
        (Cyanish(image.pixel(x, gapRow)) ? lit : unlit) += 1;
    EXPECT_GT(lit, 0);
    EXPECT_GT(unlit, 0);
}

TEST_F(VoltageGridTest, ContinuationBarsStopPastFourThousandTwips)
{
    // Bars 5 + 5000 x 0.09 = 455 twips wide, 485 apart: six bars, the gap,
    // then one more bar ends past x = 4000.
    SeriesTest("8", "5000");
    const QImage image = Draw();
    const Series s = SeriesAt(-200);
    const double firstMore = s.x0 + 6 * 485 + 300;
    EXPECT_GT(CountColour(image, Cyan, Px(firstMore), Px(firstMore)), 0);
    const double secondMore = firstMore + 485;
    // firstMore is 518 + 2910 + 300 = 3728 and its bar ends at 4183, so the next one, due at 4213,
    // is left out.
    ASSERT_GT(secondMore, 4000);
    EXPECT_EQ(CountColour(image, Cyan, Px(secondMore) - 1, Px(secondMore) + 3), 0);
}

TEST_F(VoltageGridTest, ThreeDimensionalSeriesCarryTheirDimensionLabels)
{
    SeriesTest("8", "2");
    picture->optThreeD->setChecked(true);
    TestTiming->SetTestDurationMode(0);
    const QImage image = Draw(false, 2);
    SavePng("series-3d");
    const QStringList printed = Printed();
    EXPECT_EQ(printed, (QStringList{"+5000V", "#8", "10ms", ".004000ms"}));
    // Another duration mode with events: P = 0, S = -500, so the current
    // series stands at -500 x 2 - 200 = -1200.
    const double x0 = C() + 300 - 1200;
    // x0 is 418 + 300 - 1200 = -482, which puts the label at -1092: texts are recorded even when
    // they start left of the picture.
    EXPECT_EQ(picture->PrintedTexts()[0].x, x0 - 100 - 85 * 6);
    // The reference series: magenta (initial) and dark yellow (final),
    // merged with the grid.
    EXPECT_GT(CountColour(image, 0x800080) + CountColour(image, 0xbf3fbf), 0);
    // Merged with the grid's 0x3f3f3f, 0x808000 becomes 0xbfbf3f, so both values count.
    EXPECT_GT(CountColour(image, 0x808000) + CountColour(image, 0xbfbf3f), 0);
}

TEST_F(VoltageGridTest, CurrentSeriesMovesWithThePosition)
{
    SeriesTest("8", "2");
    picture->optThreeD->setChecked(true);
    TestTiming->SetTestDurationMode(3);
    TestTiming->SetTestDuration(1);
    const double events = CurrentTest->lTotalNumberofEvents();
    ASSERT_GE(events, 1);
    const double P = events * 1;
    // With P = 1 the divisor P - 1 would be 0, so the step is 500 / P = 500; with P = 3 it is 500
    // / 2 = 250.
    const double S = static_cast<float>(P - 1 == 0 ? 500 / P : 500 / (P - 1));
    for (int position : {0, 1}) {
        SCOPED_TRACE(position);
        picture->Cls(); // the 3D drawing draws over what is there
        Draw(true, position);
        // Position 0 has its own formula, taken from the events; when P equals lNumberofEvents it
        // comes to -200.
        const double X = position == 0 ? static_cast<float>(S * (P - 1 * CurrentTest->lNumberofEvents()) - 200)
                                       : static_cast<float>(S * position - 200);
        ASSERT_FALSE(picture->PrintedTexts().isEmpty());
        EXPECT_EQ(picture->PrintedTexts()[0].x, std::nearbyint(C() + 300 + X) - 100 - 85 * 6);
    }
}

TEST_F(VoltageGridTest, BarWidthByKind)
{
    SeriesTest("7", "1000");
    MaxVoltage("8000");
    CurrentTest->Item("PERIOD")->Item(1)->SetRunValue("1000");
    struct Case {
        const char* kind;
        double width;
    };
    // The period of 1000 widens the CURRENT and final bars by 1000 x 0.09 = 90 twips, while OTHER
    // keeps the bare 5.
    for (const Case& c : {Case{"CURRENT", 5 + 90}, Case{"final", 5 + 90}, Case{"OTHER", 5}}) {
        SCOPED_TRACE(c.kind);
        picture->Cls();
        picture->SetForeColor(White);
        picture->SetCurrentX(600);
        picture->SetCurrentY(1500);
        DrawPulseBar(c.kind, 0, 0, 1000, 1, 0, true);
        // The current point is left at the bar's right edge and top, 1500 - 1000 = 500.
        EXPECT_EQ(picture->CurrentX(), 600 + c.width);
        EXPECT_EQ(picture->CurrentY(), 500);
        EXPECT_EQ(At(picture->Image(), 600 + c.width / 2, 1000), White);
    }
}

} // namespace
} // namespace previewtest
