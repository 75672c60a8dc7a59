/*
 * Draws lines, boxes and text into a stored image and copies that image to the widget when Qt asks
 * for a paint. Drawing calls convert twips to pixels, open a painter through BeginPainting, move
 * the current point and ask for a repaint. The image is made when needed: EnsureImage compares its
 * size with the inner area and rebuilds it from background and picture, which drops earlier
 * drawing. Raster modes can clear the image's alpha bytes, so BeginPainting sets a flag and
 * Image() repairs them before the pixels are shown.
 */
#include "platform/ui/PictureBox.h"

#include "common/VbError.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <array>
#include <cmath>

namespace ui {

namespace {

constexpr double TwipsPerPixel = 15.0;
constexpr int BorderPixels = 2;

// A coordinate that no picture can hold is an overflow, as it is for the
// classic drawing calls.
int Pixel(double twips)
{
    // Rounds to the nearest pixel with halves going up: 7 twips give 0, 8 give 1 and -8 give -1.
    const double pixels = std::floor(twips / TwipsPerPixel + 0.5);
    // Written as a negated range test so that NaN, which fails both comparisons, throws too
    // instead of reaching the cast.
    if (!(pixels >= -1.0e6 && pixels <= 1.0e6))
        throw VbError(6);
    return static_cast<int>(pixels);
}

QPoint PixelPoint(double x, double y)
{
    return QPoint(Pixel(x), Pixel(y));
}

// The classic binary raster operations by draw-mode code (1 to 16).
QPainter::CompositionMode RasterOperation(int drawMode)
{
    static const std::array<QPainter::CompositionMode, 16> modes = {
        QPainter::RasterOp_ClearDestination,          // 1 blackness
        QPainter::RasterOp_NotSourceAndNotDestination, // 2 not merge pen
        QPainter::RasterOp_NotSourceAndDestination,   // 3 mask not pen
        QPainter::RasterOp_NotSource,                 // 4 not copy pen
        QPainter::RasterOp_SourceAndNotDestination,   // 5 mask pen not
        QPainter::RasterOp_NotDestination,            // 6 invert
        QPainter::RasterOp_SourceXorDestination,      // 7 xor pen
        QPainter::RasterOp_NotSourceOrNotDestination, // 8 not mask pen
        QPainter::RasterOp_SourceAndDestination,      // 9 mask pen
        QPainter::RasterOp_NotSourceXorDestination,   // 10 not xor pen
        QPainter::CompositionMode_Destination,        // 11 nop
        QPainter::RasterOp_NotSourceOrDestination,    // 12 merge not pen
        QPainter::CompositionMode_Source,             // 13 copy pen
        QPainter::RasterOp_SourceOrNotDestination,    // 14 merge pen not
        QPainter::RasterOp_SourceOrDestination,       // 15 merge pen
        QPainter::RasterOp_SetDestination,            // 16 whiteness
    };
    // There is no range check here: the index relies on SetDrawMode having kept the mode within 1
    // to 16.
    return modes[static_cast<std::size_t>(drawMode - 1)];
}

// Dash patterns of the styled one-pixel pens, in pixels.
QList<qreal> DashPattern(int style)
{
    switch (style) {
    case PictureBox::Dash:
        return {18, 6};
    case PictureBox::Dot:
        return {3, 3};
    case PictureBox::DashDot:
        return {9, 6, 3, 6};
    case PictureBox::DashDotDot:
        return {9, 3, 3, 3, 3, 3};
    // An empty list tells BeginPainting to leave the pen solid.
    default:
        return {};
    }
}

} // namespace

QRgb QBColor(int index)
{
    static const std::array<QRgb, 16> palette = {
        qRgb(0, 0, 0),       qRgb(0, 0, 128),     qRgb(0, 128, 0),     qRgb(0, 128, 128),
        qRgb(128, 0, 0),     qRgb(128, 0, 128),   qRgb(128, 128, 0),   qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(0, 0, 255),     qRgb(0, 255, 0),     qRgb(0, 255, 255),
        qRgb(255, 0, 0),     qRgb(255, 0, 255),   qRgb(255, 255, 0),   qRgb(255, 255, 255),
    };
    if (index < 0 || index > 15)
        throw VbError(5);
    return palette[static_cast<std::size_t>(index)];
}

PictureBox::PictureBox(QWidget* parent) : QFrame(parent)
{
    SetBorderStyle(1);
    font_.setFamily(QStringLiteral("MS Sans Serif"));
    SetFontSize(8.25);
}

void PictureBox::SetBorderStyle(int style)
{
    // Any value other than 0 counts as 1.
    borderStyle_ = style == 0 ? 0 : 1;
    if (borderStyle_ == 0) {
        setFrameStyle(QFrame::NoFrame);
    } else {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The frame takes two pixels from each side, so a box 100 pixels wide has an inner width
        // of 96; the image follows at the next EnsureImage.
        setLineWidth(BorderPixels);
    }
}

void PictureBox::PlaceChild(QWidget* child, int left, int top, int width, int height) const
{
    // Qt places children from the outer corner, so the border is added: with a border, a left of
    // 150 twips lands at 2 + 10 = 12 pixels.
    const QPoint origin = contentsRect().topLeft();
    child->setGeometry(origin.x() + Pixel(left), origin.y() + Pixel(top), Pixel(width), Pixel(height));
}

void PictureBox::SetSizeTwips(int width, int height)
{
    resize(Pixel(width), Pixel(height));
}

QSize PictureBox::InnerSize() const
{
    // At least one pixel each way, because a painter cannot begin on a null image. ScaleWidth and
    // ScaleHeight do not apply this minimum.
    return contentsRect().size().expandedTo(QSize(1, 1));
}

double PictureBox::ScaleWidth() const
{
    return contentsRect().width() * TwipsPerPixel;
}

double PictureBox::ScaleHeight() const
{
    return contentsRect().height() * TwipsPerPixel;
}

// Returns true only when the image was rebuilt, which resizeEvent uses to decide whether to emit
// Resized. A new box holds a null image of size 0 by 0, so the first call rebuilds.
bool PictureBox::EnsureImage() const
{
    if (image_.size() == InnerSize())
        return false;
    ResetImage();
    return true;
}

void PictureBox::ResetImage() const
{
    if (image_.size() != InnerSize())
        image_ = QImage(InnerSize(), QImage::Format_RGB32);
    image_.fill(backColor_);
    if (!picture_.isNull()) {
        QPainter painter(&image_);
        painter.drawPixmap(0, 0, picture_);
    }
}

const QImage& PictureBox::Image() const
{
    EnsureImage();
    // Raster operations work on the whole pixel, the unused alpha byte of
    // RGB32 included; painting would take a cleared byte for transparency.
    if (opacityLost_) {
        for (int y = 0; y < image_.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
            for (int x = 0; x < image_.width(); ++x)
                line[x] |= 0xff000000u;
        }
        // Later paints skip the pixel loop until BeginPainting sets the flag again.
        opacityLost_ = false;
    }
    return image_;
}

void PictureBox::Cls()
{
    ResetImage();
    printed_.clear();
    currentX_ = 0;
    currentY_ = 0;
    Drawn();
}

void PictureBox::SetBackColor(QRgb colour)
{
    // Forces full alpha, so a caller may pass a plain 0xRRGGBB value.
    backColor_ = colour | 0xff000000u;
    Cls();
}

void PictureBox::SetDrawWidth(int pixels)
{
    if (pixels < 1 || pixels > 32767)
        throw VbError(380, QStringLiteral("Invalid property value"));
    drawWidth_ = pixels;
}

void PictureBox::SetDrawStyle(int style)
{
    if (style < Solid || style > InsideSolid)
        throw VbError(380, QStringLiteral("Invalid property value"));
    drawStyle_ = style;
}

void PictureBox::SetDrawMode(int mode)
{
    if (mode < 1 || mode > 16)
        throw VbError(380, QStringLiteral("Invalid property value"));
    drawMode_ = mode;
}

void PictureBox::SetFontSize(double points)
{
    // The negated test also refuses NaN. 8.25 points become 8.25 * 96 / 72 = 11 pixels; 0.3 points
    // would round to 0, which Qt does not accept as a pixel size, hence the minimum of 1.
    // FontSize() still returns the points asked for.
    if (!(points > 0) || points > 2160)
        throw VbError(380, QStringLiteral("Invalid property value"));
    fontSize_ = points;
    // 96 pixels to the inch, as 15 twips to a pixel makes it.
    font_.setPixelSize(std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0))));
}

void PictureBox::SetPicture(const QPixmap& picture)
{
    picture_ = picture;
    ResetImage();
    Drawn();
}

void PictureBox::BeginPainting(QPainter& painter, bool forText) const
{
    // Must come before begin: the image may be replaced here, which must not happen under an
    // active painter. The caller owns the painter, and its destructor ends the painting.
    EnsureImage();
    painter.begin(&image_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(RasterOperation(drawMode_));
    if (drawMode_ != CopyPen)
        opacityLost_ = true;
    // Text takes the draw mode but not the pen settings; Print sets its own pen, so a Transparent
    // draw style does not hide text.
    if (forText)
        return;
    QPen pen(QColor::fromRgb(foreColor_));
    // Width 0 is Qt's cosmetic pen, one pixel wide, and its dash lengths therefore count in
    // pixels.
    pen.setWidth(drawWidth_ == 1 ? 0 : drawWidth_);
    pen.setCapStyle(Qt::FlatCap);
    // Styles apply to one-pixel pens only; a wider pen is always solid.
    if (drawStyle_ == Transparent)
        pen.setStyle(Qt::NoPen);
    else if (drawWidth_ == 1 && !DashPattern(drawStyle_).isEmpty())
        pen.setDashPattern(DashPattern(drawStyle_));
    painter.setPen(pen);
}

void PictureBox::Line(double x1, double y1, double x2, double y2)
{
    {
        QPainter painter;
        BeginPainting(painter);
        painter.drawLine(PixelPoint(x1, y1), PixelPoint(x2, y2));
    }
    // Reached only after the drawing succeeded: a coordinate that Pixel refuses throws first and
    // leaves the current point where it was.
    currentX_ = x2;
    currentY_ = y2;
    Drawn();
}

void PictureBox::LineTo(double x, double y)
{
    Line(currentX_, currentY_, x, y);
}

void PictureBox::LineStep(double dx, double dy)
{
    Line(currentX_, currentY_, currentX_ + dx, currentY_ + dy);
}

void PictureBox::Box(double x1, double y1, double x2, double y2, bool filled)
{
    {
        QPainter painter;
        BeginPainting(painter);
        const QRect rect = QRect(PixelPoint(x1, y1), PixelPoint(x2, y2)).normalized();
        // A filled box ignores DrawWidth and DrawStyle. For an outline, drawRect reaches one pixel
        // beyond the rectangle's width and height, so both are cut by one: corners at pixels 10
        // and 20 make a QRect 11 wide, and the outline of width 10 ends on pixel 20.
        if (filled)
            painter.fillRect(rect, QColor::fromRgb(foreColor_));
        else
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    currentX_ = x2;
    currentY_ = y2;
    Drawn();
}

void PictureBox::Print(const QString& text)
{
    const QFontMetricsF metrics(font_);
    {
        QPainter painter;
        BeginPainting(painter, true);
        painter.setPen(QColor::fromRgb(foreColor_));
        painter.setFont(font_);
        // The current point is the top of the text while drawText wants the baseline, so the
        // ascent is added.
        painter.drawText(QPointF(Pixel(currentX_), Pixel(currentY_) + metrics.ascent()), text);
    }
    printed_.append(PrintedText{text, currentX_, currentY_});
    currentX_ = 0;
    // Whole pixels keep lines evenly spaced: a height of 12.3 pixels rounds up to 13 and moves the
    // point down 195 twips.
    currentY_ += std::ceil(metrics.height()) * TwipsPerPixel;
    Drawn();
}

void PictureBox::Refresh()
{
    EnsureImage();
    // Paints at once, whereas the update() in Drawn waits for the event loop and merges several
    // requests into one paint.
    repaint();
}

void PictureBox::Drawn()
{
    update();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), Image());
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // A hidden picture gets its resize event only when it is shown or
    // grabbed; an image already rebuilt for the new size (and drawn into
    // since) is not a change.
    if (EnsureImage())
        emit Resized();
}

} // namespace ui
