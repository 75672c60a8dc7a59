/*
 * Loads a test from a file, steps its run values and checks the dip graph drawn at each step.
 * SetUp puts what was read into the shared CurrentTest and TestTiming; AfterStep then redraws and
 * returns a copy of the picture, and PulseIncrement moves on to the next values. The other test
 * sets Pulse1 and checks that drawing goes to that window's picture and leaves the fixture's
 * alone.
 */
#include "vantor/forms/Pulse1.h"
#include "PreviewFixture.h"

#include "vantor/model/TestFile.h"

#include <QFrame>

namespace previewtest {
namespace {

QString Fixture(const QString& name)
{
    return QStringLiteral(VANTOR_TEST_FIXTURES "/preview/fixtures/") + name;
}

class EndToEndTest : public PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        auto test = std::make_shared<CTestInfo>();
        auto timing = std::make_shared<CTime>();
        QString error;
        // If reading fails, SetUp ends here, before CurrentTest is replaced, and Google Test skips
        // the test body.
        ASSERT_TRUE(ReadTestFile(Fixture("DIPS40.PLS"), *test, *timing, &error)) << error.toStdString();
        CurrentTest = test;
        TestTiming = timing;
        CurrentTest->ResetRunValues();
    }
    // What an engine does after each step.
    QImage AfterStep(qint32 step)
    {
        DrawPulseGraph(true, true, 0, false);
        DrawPulseGraph(true, true, step, false);
        return PulseGraphPicture()->Image().copy();
    }
};

// The file ramps VOLTAGE 40 -> 70 % (fastest) and TEVENT 1 -> 3 periods, at
// 90 degrees with an interval of one period.
TEST_F(EndToEndTest, TheDipFollowsTheRunValuesStepByStep)
{
    const Layout l = ExpectedLayout(*picture);
    struct Step {
        double level;
        int dipSegments;
    };
    // A segment is 10 degrees, so one period takes 360 / 10 + 1 = 37 segments and two take 73.
    // Longer events are drawn as two periods, so 3 would also give 73.
    const Step steps[] = {{40, 37}, {70, 37}, {40, 73}, {70, 73}};
    qint32 number = 1;
    for (const Step& s : steps) {
        SCOPED_TRACE(number);
        const QImage image = AfterStep(number);
        EXPECT_EQ(At(image, l.After(83), l.Level(s.level)), Yellow);
        EXPECT_EQ(At(image, l.After(82 + 19), l.Level(-s.level)), Yellow);
        EXPECT_NEAR(YellowColumns(image).last(), Px(l.After(82 + s.dipSegments)), 1);
        EXPECT_EQ(Printed().last(), "%");
        if (number == 4)
            SavePng("dips-run");
        CurrentTest->PulseIncrement();
        ++number;
    }
    // The edited values are still those of the file.
    EXPECT_EQ(At(Draw(false), l.After(83), l.Level(40)), Yellow);
}

TEST_F(EndToEndTest, MainWindowPictureIsTheOneDrawnInto)
{
    // The window holds its graph picture in its preview panel.
    Pulse1Form window;
    auto* held = window.findChild<PicPulseGraph*>(QStringLiteral("PicPulseGraph"));
    ASSERT_NE(held, nullptr);
    ASSERT_NE(window.findChild<QFrame*>(QStringLiteral("pnlPictureHolder")), nullptr);
    EXPECT_EQ(held->parentWidget()->objectName(), QStringLiteral("pnlPictureHolder"));
    held->SetSizeTwips(PictureWidthTwips, 2940);
    // Set only after the ASSERT checks: a failing one returns at once and would leave Pulse1
    // pointing at a destroyed local window.
    Pulse1 = &window;
    const QImage standAlone = picture->Image().copy();

    EXPECT_EQ(PulseGraphPicture(), held);
    const QImage image = AfterStep(1);
    Pulse1 = nullptr;
    // 2940 twips are 196 pixels; the border takes two at the top and two at the bottom, leaving
    // 192.
    EXPECT_EQ(image.height(), 2880 / 15);
    EXPECT_GT(CountColour(image, Yellow), 0);
    EXPECT_EQ(picture->Image(), standAlone);
    EXPECT_EQ(PulseGraphPicture(), picture);
}

} // namespace
} // namespace previewtest
