#pragma once

#include <QFont>
#include <QFrame>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QtGlobal>

class QPainter;

namespace ui {

// The 16 colours of the classic palette (0 black ... 7 silver, 8 grey ...
// 15 bright white); an index outside 0..15 raises error 5.
QRgb QBColor(int index);

// One text printed on a picture, with the point it was printed at (twips).
struct PrintedText {
    QString text;
    double x = 0;
    double y = 0;
};

// A picture box with persistent drawing: everything is drawn into an image
// of the inner area (RGB32), and painting only copies that image to the
// screen. Coordinates are twips of the inner area, 15 twips to a pixel.
//
// Lines and boxes use the pen (ForeColor, DrawWidth, DrawStyle) and combine
// with what is there by the classic draw modes: 13 copy pen, 15 merge pen
// (pen OR destination), 2 not-merge pen (NOT (pen OR destination)), and the
// other codes from 1 to 16. A line leaves the current point at its end;
// Print writes at the current point and moves it to the start of the next
// line. The texts printed since the last Cls are listed, so callers can
// read labels without comparing glyphs.
//
// A stored picture (Picture) lies under the drawing, at the top left; Cls
// and a new background colour bring back the background and the picture.
class PictureBox : public QFrame {
    Q_OBJECT

public:
    enum DrawModes { CopyPen = 13, MergePen = 15, NotMergePen = 2 };
    enum DrawStyles { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Transparent = 5, InsideSolid = 6 };

    explicit PictureBox(QWidget* parent = nullptr);

    // 0 none, 1 a sunken border of two pixels (the inner area shrinks).
    int BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(int style);

    // Places a child in twips of the inner area.
    void PlaceChild(QWidget* child, int left, int top, int width, int height) const;
    // Sets the outer size in twips.
    void SetSizeTwips(int width, int height);

    // The inner area in twips.
    double ScaleWidth() const;
    double ScaleHeight() const;

    void Cls();
    void Line(double x1, double y1, double x2, double y2);
    void LineTo(double x, double y);       // from the current point
    void LineStep(double dx, double dy);   // relative to the current point
    void Box(double x1, double y1, double x2, double y2, bool filled);
    void Print(const QString& text);

    double CurrentX() const { return currentX_; }
    void SetCurrentX(double twips) { currentX_ = twips; }
    double CurrentY() const { return currentY_; }
    void SetCurrentY(double twips) { currentY_ = twips; }

    QRgb ForeColor() const { return foreColor_; }
    void SetForeColor(QRgb colour) { foreColor_ = colour | 0xff000000u; }
    QRgb BackColor() const { return backColor_; }
    // A new colour clears the drawing, as Cls does.
    void SetBackColor(QRgb colour);
    int DrawWidth() const { return drawWidth_; }
    void SetDrawWidth(int pixels);
    int DrawStyle() const { return drawStyle_; }
    void SetDrawStyle(int style);
    int DrawMode() const { return drawMode_; }
    void SetDrawMode(int mode);

    QString FontName() const { return font_.family(); }
    void SetFontName(const QString& name) { font_.setFamily(name); }
    double FontSize() const { return fontSize_; }
    void SetFontSize(double points);
    bool FontBold() const { return font_.bold(); }
    void SetFontBold(bool bold) { font_.setBold(bold); }

    // The stored picture; an empty pixmap is the empty picture. Setting it
    // clears the drawing.
    const QPixmap& Picture() const { return picture_; }
    void SetPicture(const QPixmap& picture);
    bool HasPicture() const { return !picture_.isNull(); }

    // Shows what was drawn now.
    void Refresh();

    // The persistent drawing, as it will be shown.
    const QImage& Image() const;
    const QList<PrintedText>& PrintedTexts() const { return printed_; }

signals:
    // The inner area changed size; the image was rebuilt empty.
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize InnerSize() const;
    // Rebuilds the image when the inner area has another size.
    bool EnsureImage() const;
    void ResetImage() const;
    void BeginPainting(QPainter& painter, bool forText = false) const;
    void Drawn();

    int borderStyle_ = 1;
    mutable QImage image_;
    mutable bool opacityLost_ = false;
    QPixmap picture_;
    QList<PrintedText> printed_;
    double currentX_ = 0;
    double currentY_ = 0;
    QRgb foreColor_ = 0xff000000u;
    QRgb backColor_ = 0xffc0c0c0u;
    int drawWidth_ = 1;
    int drawStyle_ = Solid;
    int drawMode_ = CopyPen;
    QFont font_;
    double fontSize_ = 8.25;
};

} // namespace ui
