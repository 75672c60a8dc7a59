/*
 * Checks a picture box that draws in twips, 15 to the pixel, into an image that can be read back.
 * Each test gets a new black box with 100 x 60 pixels inside its border, draws with the current
 * colour, mode, style and width, and looks at single pixels of Image(). Drawing starts from or
 * moves a current point, so the order of calls matters. Expected pixel positions are the twips
 * divided by 15.
 */
#include "platform/ui/PictureBox.h"

#include "common/VbError.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// Drops the alpha byte, so that results compare with plain 0xRRGGBB values.
QRgb Rgb(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xffffffu;
}

class PictureBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.resize(104, 64); // 100 x 60 pixels inside the border
        box.SetBackColor(ui::QBColor(0));
    }
    ui::PictureBox box;
};

// The scale covers only the area inside the border: 104 - 2 x 2 = 100 pixels, or 1500 twips.
// Without a border it is 104 x 15 = 1560. SetSizeTwips sets the outer size instead, so 3000 gives
// 200 pixels.
TEST_F(PictureBoxTest, ScaleIsTheInnerAreaInTwips)
{
    EXPECT_EQ(box.ScaleWidth(), 1500);
    EXPECT_EQ(box.ScaleHeight(), 900);
    EXPECT_EQ(box.Image().size(), QSize(100, 60));
    EXPECT_EQ(box.Image().format(), QImage::Format_RGB32);
    box.SetBorderStyle(0);
    EXPECT_EQ(box.ScaleWidth(), 1560);
    EXPECT_EQ(box.Image().size(), QSize(104, 64));
    box.SetSizeTwips(3000, 1500);
    EXPECT_EQ(box.size(), QSize(200, 100));
}

TEST_F(PictureBoxTest, PaletteHasTheSixteenClassicColours)
{
    EXPECT_EQ(ui::QBColor(0), qRgb(0, 0, 0));
    EXPECT_EQ(ui::QBColor(5), qRgb(128, 0, 128));
    EXPECT_EQ(ui::QBColor(6), qRgb(128, 128, 0));
    EXPECT_EQ(ui::QBColor(7), qRgb(192, 192, 192));
    EXPECT_EQ(ui::QBColor(11), qRgb(0, 255, 255));
    EXPECT_EQ(ui::QBColor(14), qRgb(255, 255, 0));
    EXPECT_EQ(ui::QBColor(15), qRgb(255, 255, 255));
    // The values just outside 0 to 15 must raise error 5 rather than return a colour.
    for (int bad : {-1, 16}) {
        try {
            ui::QBColor(bad);
            ADD_FAILURE() << bad;
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number(), 5);
        }
    }
}

TEST_F(PictureBoxTest, DrawModesCombineThePenWithWhatIsThere)
{
    struct Case {
        int mode;
        QRgb pen;
        QRgb under; // what the line crosses
        QRgb result;
    };
    const QRgb silver = qRgb(192, 192, 192);
    // The modes work bit by bit on each channel. MergePen is pen or under: 0 | 192 = 192.
    // NotMergePen inverts that: 255 - (192 | 0) = 63, and over 63 it gives 255 - (192 | 63) = 0.
    // Mode 7 is exclusive or: 255 ^ 192 = 63.
    const Case cases[] = {
        {ui::PictureBox::CopyPen, qRgb(0, 255, 255), silver, qRgb(0, 255, 255)},
        {ui::PictureBox::MergePen, qRgb(0, 255, 255), silver, qRgb(192, 255, 255)},
        {ui::PictureBox::MergePen, qRgb(0, 255, 255), qRgb(0, 0, 0), qRgb(0, 255, 255)},
        {ui::PictureBox::NotMergePen, silver, qRgb(0, 0, 0), qRgb(63, 63, 63)},
        {ui::PictureBox::NotMergePen, silver, qRgb(63, 63, 63), qRgb(0, 0, 0)},
        {7, qRgb(255, 0, 0), silver, qRgb(63, 192, 192)}, // xor pen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Back to CopyPen first, so that the mode left by the previous case has no part in laying
        // the background.
        box.SetDrawMode(ui::PictureBox::CopyPen);
        box.SetBackColor(c.under);
        box.SetDrawMode(c.mode);
        box.SetForeColor(c.pen);
        box.Line(150, 300, 1200, 300);
        // The line runs along pixel row 300 / 15 = 20; row 30 shows that the background elsewhere
        // is untouched.
        EXPECT_EQ(Rgb(box.Image(), 40, 20), c.result & 0xffffffu);
        EXPECT_EQ(Rgb(box.Image(), 40, 30), c.under & 0xffffffu);
    }
}

TEST_F(PictureBoxTest, LinesMoveTheCurrentPoint)
{
    box.SetForeColor(qRgb(255, 255, 255));
    box.Line(150, 150, 600, 150);
    EXPECT_EQ(box.CurrentX(), 600);
    EXPECT_EQ(box.CurrentY(), 150);
    // LineTo starts at the current point and takes an absolute end, while LineStep takes an
    // offset: 600 - 300 = 300. Together the lines form three sides of a rectangle, and pixel (25,
    // 20) lies in its open middle.
    box.LineTo(600, 450);
    box.LineStep(-300, 0);
    EXPECT_EQ(box.CurrentX(), 300);
    EXPECT_EQ(box.CurrentY(), 450);
    const QImage image = box.Image();
    EXPECT_EQ(Rgb(image, 25, 10), 0xffffffu);
    EXPECT_EQ(Rgb(image, 40, 20), 0xffffffu);
    EXPECT_EQ(Rgb(image, 30, 30), 0xffffffu);
    EXPECT_EQ(Rgb(image, 25, 20), 0u);
}

TEST_F(PictureBoxTest, BoxesAreFilledOrOutlinedAndEndAtTheFarCorner)
{
    box.SetForeColor(qRgb(255, 255, 0));
    // The corners may come in any vertical order: here y runs from 600 up to 300. The current
    // point ends at the second corner given, not at the lower right one.
    box.Box(150, 600, 450, 300, true);
    EXPECT_EQ(box.CurrentX(), 450);
    EXPECT_EQ(box.CurrentY(), 300);
    box.Box(900, 600, 1200, 300, false);
    const QImage image = box.Image();
    EXPECT_EQ(Rgb(image, 20, 30), 0xffff00u); // inside the filled box
    EXPECT_EQ(Rgb(image, 60, 30), 0xffff00u); // edge of the outline
    EXPECT_EQ(Rgb(image, 70, 30), 0u);        // inside the outline
}

TEST_F(PictureBoxTest, DottedAndTransparentStyles)
{
    box.SetForeColor(qRgb(255, 255, 255));
    box.SetDrawStyle(ui::PictureBox::Dot);
    box.Line(0, 150, 1485, 150);
    int lit = 0;
    for (int x = 0; x < 100; ++x)
        lit += Rgb(box.Image(), x, 10) != 0;
    // Wide limits around half of the 100 columns, so that the exact dot pattern does not matter.
    EXPECT_GT(lit, 30);
    EXPECT_LT(lit, 70);
    box.SetDrawStyle(ui::PictureBox::Transparent);
    box.Line(0, 300, 1485, 300);
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(Rgb(box.Image(), x, 20), 0u);
    // A wide pen is always solid.
    box.SetDrawStyle(ui::PictureBox::Dot);
    box.SetDrawWidth(3);
    box.Line(0, 600, 1485, 600);
    for (int x = 2; x < 98; ++x)
        EXPECT_EQ(Rgb(box.Image(), x, 40), 0xffffffu) << x;
}

TEST_F(PictureBoxTest, PrintListsTheTextsUntilCls)
{
    box.SetForeColor(qRgb(255, 255, 255));
    box.SetCurrentX(150);
    box.SetCurrentY(75);
    box.Print("  230");
    // Print returns to the left edge and moves down a line, so the next text starts at x = 0 and
    // not below the 150 of the first.
    EXPECT_EQ(box.CurrentX(), 0);
    EXPECT_GT(box.CurrentY(), 75);
    box.Print("V");
    ASSERT_EQ(box.PrintedTexts().size(), 2);
    EXPECT_EQ(box.PrintedTexts()[0].text, "  230");
    EXPECT_EQ(box.PrintedTexts()[0].x, 150);
    EXPECT_EQ(box.PrintedTexts()[0].y, 75);
    EXPECT_EQ(box.PrintedTexts()[1].x, 0);
    int lit = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 10; x < 60; ++x)
            lit += Rgb(box.Image(), x, y) != 0;
    // Asks only for some lit pixels, as the glyph shapes depend on the font.
    EXPECT_GT(lit, 0);
    box.Cls();
    EXPECT_TRUE(box.PrintedTexts().isEmpty());
    EXPECT_EQ(box.CurrentX(), 0);
    EXPECT_EQ(box.CurrentY(), 0);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(Rgb(box.Image(), x, y), 0u);
}

TEST_F(PictureBoxTest, StoredPictureLiesUnderTheDrawing)
{
    QPixmap stored(20, 10);
    stored.fill(QColor(0, 0, 255));
    EXPECT_FALSE(box.HasPicture());
    box.SetPicture(stored);
    EXPECT_TRUE(box.HasPicture());
    EXPECT_EQ(Rgb(box.Image(), 5, 5), 0x0000ffu);
    // The stored picture is 20 pixels wide and is not stretched, so column 25 still shows the back
    // colour.
    EXPECT_EQ(Rgb(box.Image(), 25, 5), 0u);
    box.SetForeColor(qRgb(255, 0, 0));
    box.SetDrawMode(ui::PictureBox::MergePen);
    box.Line(0, 75, 600, 75);
    // Red merged with the blue below gives magenta, which proves that draw modes combine with the
    // stored picture and not with the back colour.
    EXPECT_EQ(Rgb(box.Image(), 5, 5), 0xff00ffu);
    // Cls keeps the picture; the empty picture removes it.
    box.Cls();
    EXPECT_EQ(Rgb(box.Image(), 5, 5), 0x0000ffu);
    box.SetPicture(QPixmap());
    EXPECT_FALSE(box.HasPicture());
    EXPECT_EQ(Rgb(box.Image(), 5, 5), 0u);
}

TEST_F(PictureBoxTest, NewBackColourClears)
{
    box.SetForeColor(qRgb(255, 255, 255));
    box.Line(0, 150, 1485, 150);
    // Setting the colour wipes the line drawn before, so a back colour has to be set ahead of any
    // drawing that should stay.
    box.SetBackColor(qRgb(0, 0, 128));
    EXPECT_EQ(Rgb(box.Image(), 50, 10), 0x000080u);
    EXPECT_EQ(box.BackColor() & 0xffffffu, 0x000080u);
}

TEST_F(PictureBoxTest, PaintingCopiesTheImage)
{
    box.SetForeColor(qRgb(255, 255, 0));
    box.Box(150, 150, 750, 600, true);
    // Raster operations too: the inverse of silver on black is dark grey.
    box.SetDrawMode(ui::PictureBox::NotMergePen);
    box.SetForeColor(qRgb(192, 192, 192));
    box.Line(0, 750, 1485, 750);
    const QImage shown = box.grab().toImage();
    const QRect inner = box.contentsRect();
    // QImage compares unequal when the formats differ, so the grabbed copy is converted to the
    // RGB32 of Image(). Cutting it to the contents rectangle leaves out the border.
    EXPECT_EQ(shown.copy(inner).convertToFormat(QImage::Format_RGB32), box.Image());
    EXPECT_EQ(shown.pixel(inner.left() + 50, inner.top() + 50) & 0xffffffu, 0x3f3f3fu);
}

TEST_F(PictureBoxTest, ResizingAShownPictureRebuildsItsImage)
{
    // Qt holds back resize events of a hidden widget, so the box must be shown for the signal to
    // come at once. The spy is made afterwards and counts only the resize below.
    box.show();
    QSignalSpy resized(&box, &ui::PictureBox::Resized);
    box.SetForeColor(qRgb(255, 255, 255));
    box.Line(0, 150, 1485, 150);
    box.resize(154, 84);
    EXPECT_EQ(resized.count(), 1);
    EXPECT_EQ(box.Image().size(), QSize(150, 80));
    // The rebuilt image starts empty: the line at row 10 is not carried over, so whoever draws
    // must draw again after Resized.
    EXPECT_EQ(Rgb(box.Image(), 50, 10), 0u);
    box.hide();
}

TEST_F(PictureBoxTest, CoordinatesNoPictureCanHoldAreAnOverflow)
{
    try {
        // 1e12 / 15 is about 6.7e10 pixels, far beyond a 32-bit integer; this must raise error 6
        // instead of wrapping round.
        box.Line(0, 0, 1e12, 0);
        ADD_FAILURE();
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number(), 6);
    }
    try {
        box.SetDrawMode(17);
        ADD_FAILURE();
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number(), 380);
    }
}

} // namespace
