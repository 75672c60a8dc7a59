/*
 * Runs the graph drawing for different test types and checks what is left in the picture: a stored
 * bitmap, a dips plot, captions, nothing, or the former contents when redraw is off. A case sets
 * the type and any hooks first, then draws, then reads pixels, printed texts or child widgets.
 * Some draw a dips graph beforehand, because on a picture that starts black a missing clear would
 * pass unnoticed. Option clicks and a resize must redraw without a call of Draw.
 */
#include "PreviewFixture.h"

#include "vantor/preview/DipsGraph.h"
#include "vantor/forms/Pictures.h"

#include <QLabel>
#include <QRadioButton>
#include <QTest>

namespace previewtest {
namespace {

// Compares only the part that fits: the 296 x 158 picture is cut to the 118 rows of the 333 x 118
// image. The stored picture becomes RGB32 first, since QImage takes images of different formats as
// unequal. A picture that failed to load counts as not shown.
bool ShowsPicture(const QImage& image, int number)
{
    const QImage stored = LoadResPicture(number).toImage().convertToFormat(QImage::Format_RGB32);
    const QRect visible = QRect(QPoint(0, 0), stored.size()).intersected(image.rect());
    return !stored.isNull() && image.copy(visible) == stored.copy(visible);
}

bool AllBlack(const QImage& image)
{
    return CountColour(image, Black) == image.width() * image.height();
}

class PulseGraphTest : public PreviewTest {};

TEST_F(PulseGraphTest, PictureStandsAloneWithItsChildrenAtTheirPlaces)
{
    EXPECT_EQ(picture->objectName(), "PicPulseGraph");
    EXPECT_EQ(picture->BackColor() & 0xffffffu, Black);
    EXPECT_EQ(picture->FontName(), "MS Sans Serif");
    EXPECT_EQ(picture->FontSize(), 8.25);
    auto* oneD = picture->findChild<QRadioButton*>("optOneD");
    auto* threeD = picture->findChild<QRadioButton*>("optThreeD");
    ASSERT_TRUE(oneD && threeD);
    EXPECT_EQ(oneD->text(), "2D");
    EXPECT_EQ(threeD->text(), "3D");
    EXPECT_TRUE(oneD->isHidden());
    EXPECT_TRUE(threeD->isHidden());
    EXPECT_FALSE(oneD->isChecked() || threeD->isChecked());

    // Child positions count from the widget's outer corner, so the frame's offset is added to each
    // expected place.
    const QPoint inner = picture->contentsRect().topLeft();
    auto* split = picture->findChild<QLabel*>("imgSplitBitmap");
    auto* initial = picture->findChild<QLabel*>("lblInitialSurge");
    auto* final_ = picture->findChild<QLabel*>("lblFinalSurge");
    ASSERT_TRUE(split && initial && final_);
    EXPECT_EQ(split->geometry(), QRect(inner + QPoint(162, -1), QSize(15, 185)));
    EXPECT_FALSE(split->pixmap().isNull());
    EXPECT_EQ(initial->geometry(), QRect(inner, QSize(162, 13)));
    EXPECT_EQ(final_->geometry(), QRect(inner + QPoint(207, -1), QSize(126, 13)));
    EXPECT_EQ(initial->text(), "###");
    EXPECT_EQ(initial->alignment(), Qt::AlignCenter);
    EXPECT_EQ(initial->palette().color(QPalette::WindowText), QColor(255, 255, 0));
    EXPECT_EQ(final_->palette().color(QPalette::WindowText), QColor(0, 255, 0));
}

TEST_F(PulseGraphTest, PowerTypesAndADisabledRedrawLeaveThePictureAsItWas)
{
    DipsTest();
    // This drawing is not black, so a clear by one of the calls below would show as a difference.
    const QImage before = Draw();
    ASSERT_FALSE(AllBlack(before));

    Type("POWER MAGNETICS");
    EXPECT_EQ(Draw(false), before);
    EXPECT_EQ(Draw(true, 3), before);

    PreviewRedrawEnabled = false;
    for (const char* type : {"AC VOLTAGE DIPS", "AC VOLTAGE VARIATIONS", "CIRD 1", "LUMO 2", "DC VOLTAGE VARIATIONS"}) {
        SCOPED_TRACE(type);
        Type(type);
        // A variable is needed here, because Draw passes a literal and would hide whether the call
        // sets the flag.
        bool fullRedraw = false;
        DrawPulseGraph(true, true, 5, fullRedraw);
        EXPECT_FALSE(fullRedraw);
        EXPECT_EQ(picture->Image(), before);
    }
}

TEST_F(PulseGraphTest, PhaseToPhaseShowsItsPictureEvenWithRedrawDisabled)
{
    PreviewRedrawEnabled = false;
    Type("AC Voltage Dips (Phase to Phase)");
    const QImage image = Draw();
    SavePng("phase-to-phase");
    EXPECT_TRUE(picture->HasPicture());
    EXPECT_TRUE(ShowsPicture(image, 2231));
    EXPECT_EQ(LoadResPicture(2231).size(), QSize(300, 100));
}

TEST_F(PulseGraphTest, StoredPicturesOfTheVariationAndStandardStepTypes)
{
    struct Case {
        const char* type;
        int number;
        QSize size;
    };
    for (const Case& c : {Case{"AC VOLTAGE VARIATIONS", 1222, {319, 118}},
                          Case{"AC VOLTAGE TRANSITION", 1222, {319, 118}},
                          Case{"VOLTAGE DIPS (STANDARD STEP)", 2230, {296, 158}}}) {
        SCOPED_TRACE(c.type);
        Type(c.type);
        bool fullRedraw = false;
        DrawPulseGraph(true, false, 0, fullRedraw);
        EXPECT_TRUE(fullRedraw);
        EXPECT_TRUE(ShowsPicture(picture->Image(), c.number));
        EXPECT_EQ(LoadResPicture(c.number).size(), c.size);
        SavePng(c.number == 1222 ? "variations" : "standard-step");
    }
    // The next drawing of another type removes the stored picture.
    DipsTest();
    const QImage image = Draw();
    EXPECT_FALSE(picture->HasPicture());
    EXPECT_FALSE(ShowsPicture(image, 2230));
}

TEST_F(PulseGraphTest, TypeWithoutADrawingOfItsOwnShowsAnEmptyPicture)
{
    DipsTest();
    ASSERT_FALSE(AllBlack(Draw()));
    Type("DC VOLTAGE VARIATIONS");
    const QImage image = Draw();
    EXPECT_TRUE(AllBlack(image));
    EXPECT_TRUE(picture->PrintedTexts().isEmpty());
}

TEST_F(PulseGraphTest, BurstCaptionsShowPerFamily)
{
    struct Case {
        const char* type;
        bool shown;
    };
    // One picture goes through the cases in this order: LUMO BURST has to hide the captions that
    // HUPA left on, and SURGE has to bring them back.
    for (const Case& c : {Case{"CIRD 100 KHZ", true}, Case{"HUPA", true}, Case{"LUMO BURST", false},
                          Case{"AC VOLTAGE DIPS", false}, Case{"MESK", false}, Case{"SURGE", true}}) {
        SCOPED_TRACE(c.type);
        Type(c.type);
        Draw();
        // isHidden reads the child's own state; isVisible would also need the picture itself to be
        // on screen.
        EXPECT_EQ(!picture->lblInitialSurge->isHidden(), c.shown);
        EXPECT_EQ(!picture->lblFinalSurge->isHidden(), c.shown);
        EXPECT_EQ(!picture->imgSplitBitmap->isHidden(), c.shown);
    }
}

TEST_F(PulseGraphTest, DipsFamilyTurnsTheBackgroundBlack)
{
    picture->SetBackColor(qRgb(0, 0, 128));
    DipsTest();
    const QImage image = Draw();
    EXPECT_EQ(picture->BackColor() & 0xffffffu, Black);
    // 50 twips is pixel 3, left of the plot, where the blue set above would still show if the
    // background were kept.
    EXPECT_EQ(At(image, 50, 50), Black);
}

TEST_F(PulseGraphTest, OptionClicksRedrawAndAPictureClickDoesNothing)
{
    Type("SURGE");
    picture->Cls();
    picture->SetForeColor(White);
    // A white mark for a clear to wipe out; 300 twips are 20 pixels, so the click at (50, 50)
    // lands beside it.
    picture->Box(0, 0, 300, 300, true);
    const QImage drawn = picture->Image().copy();

    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(picture->Image(), drawn);

    // 3D: the perspective grid, with the not-merge pen on black.
    picture->optThreeD->click();
    const QImage threeD = picture->Image().copy();
    EXPECT_GT(CountColour(threeD, 0x3f3f3f), 0);
    SavePng("grid-3d");
    EXPECT_EQ(picture->Image(), threeD);

    // 2D: without a maximum voltage the grid only clears the picture.
    picture->optOneD->click();
    EXPECT_TRUE(AllBlack(picture->Image()));
}

TEST_F(PulseGraphTest, ResizingThePictureRedrawsFromTheEditedValues)
{
    DipsTest();
    // Qt holds back the resize event of a hidden widget until it is shown, so without this the
    // resize below would draw nothing. The clear after it makes sure the yellow and white come
    // from that redraw.
    picture->show();
    picture->Cls();
    picture->resize(picture->width() + 60, picture->height() + 30);
    const QImage image = picture->Image();
    EXPECT_EQ(image.size(), picture->contentsRect().size());
    EXPECT_GT(CountColour(image, Yellow), 0);
    EXPECT_GT(CountColour(image, White), 0);
    picture->hide();
}

TEST_F(PulseGraphTest, ErrorsInOneStepLeaveTheOthersToRun)
{
    // No test at all, and a test without parameters: nothing breaks, and
    // the dips drawing still shows its axis.
    CurrentTest.reset();
    // This must only return without a crash; the image is not checked.
    Draw();
    CurrentTest = std::make_shared<CTestInfo>();
    Type("AC VOLTAGE DIPS");
    // With no tags, each question for a panel throws VbError 340, and the axis must still be
    // drawn.
    Panels({});
    const QImage image = Draw(true, 4);
    EXPECT_EQ(At(image, GraphLayout.PlotLeft, GraphLayout.PlotTop + 60), Silver);
}

} // namespace
} // namespace previewtest
