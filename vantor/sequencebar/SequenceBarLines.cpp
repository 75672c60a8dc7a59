/*
 * Draws lines in scale units through one shared pen and keeps a record of them. A paint resets the
 * pen and empties the record, then draws the spine and walks the parameters of CurrentTest by
 * position. Each bracket is placed from the frame at the same position, so the frames must be
 * loaded first. Line leaves its end point in the pen, where LineTo picks it up.
 */
#include "vantor/sequencebar/SequenceBarLines.h"

#include "common/VbError.h"
#include "platform/ui/PictureBox.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/sequencebar/SequenceBarPaint.h"
#include "vantor/sequencebar/SequenceBarSteps.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/Globals.h"

#include <QPainter>
#include <QWidget>

namespace {

constexpr double kScale = 1000;

// The pen and the surface of the paint in progress.
struct LinesPen {
    QWidget* lines = nullptr;
    QPainter* painter = nullptr;
    int width = 1;
    QRgb colour = 0;
    double x = 0;
    double y = 0;
};

LinesPen& Pen()
{
    static LinesPen pen;
    return pen;
}

QList<SequenceLine>& Drawn()
{
    static QList<SequenceLine> lines;
    return lines;
}

QPointF ToPixels(double x, double y)
{
    // On a surface 400 pixels wide, x = 500 lands at pixel 200.
    const QWidget* lines = Pen().lines;
    return QPointF(x * lines->width() / kScale, y * lines->height() / kScale);
}

void Line(double x1, double y1, double x2, double y2)
{
    LinesPen& pen = Pen();
    // Recorded in scale units before the painter is checked, so a paint without one still fills
    // the list.
    Drawn().append({x1, y1, x2, y2, pen.width, pen.colour});
    if (pen.painter && pen.lines) {
        pen.painter->setPen(QPen(QColor::fromRgb(pen.colour), pen.width, Qt::SolidLine, Qt::FlatCap));
        pen.painter->drawLine(ToPixels(x1, y1), ToPixels(x2, y2));
    }
    pen.x = x2;
    pen.y = y2;
}

// A line continued from the end of the last one.
void LineTo(double x, double y)
{
    Line(Pen().x, Pen().y, x, y);
}

} // namespace

void Lines_Paint(QWidget* lines, QPainter* painter)
{
    LinesPen& pen = Pen();
    pen = LinesPen{lines, painter, 1, 0, 0, 0};
    Drawn().clear();
    // Runs on an exception too, so the shared pen does not keep the painter past this call.
    struct Done {
        ~Done() { Pen().painter = nullptr; }
    } done;
    Line(500, 0, 500, 1000);
    if (!CurrentTest)
        return;
    for (int i = 1; i <= CurrentTest->Count(); ++i)
        if (SteppableParameter(*CurrentTest->Item(i)).value_or(false))
            DrawSequenceLine(i);
}

void DrawSequenceLine(int index)
{
    QWidget* frame = ControlElement(Pulse1, QStringLiteral("SeqFrame"), index);
    if (!frame)
        throw VbError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(index));
    const double w = frame->property("Width").toDouble();
    const double b = frame->property("Top").toDouble() - 15;
    // Width 200 at position 2 gives c = 300: the vertical side shifts by 50 units per position.
    const double c = w + qint16(50 * index);
    // The colour changes only at the end, so a bracket shows the colour set by the one drawn
    // before it; the first is black like the spine.
    LinesPen& pen = Pen();
    pen.width = 1;
    Line(500, b, c, b);
    LineTo(c, 990);
    LineTo(500, 990);
    pen.width = 2;
    Line(770, b - 10, 750, b);
    LineTo(770, b + 10);
    pen.width = 2;
    Line(750, 980, 770, 1000);
    LineTo(750, 1000);
    // The palette has 16 colours; later positions take them round again.
    pen.colour = ui::QBColor(index % 16) & 0xFFFFFFu;
}

const QList<SequenceLine>& DrawnSequenceLines()
{
    return Drawn();
}

void PaintNestingLinesOn(QWidget* lines)
{
    // The property marks a widget already hooked; a second filter would run the whole paint twice.
    if (!lines || lines->property("NestingLinesShown").toBool())
        return;
    lines->setProperty("NestingLinesShown", true);
    // A paint that fails (frames not loaded yet) leaves what it drew.
    PaintOver(lines, [](QWidget& surface, QPainter& painter) {
        SkipOnError([&] { Lines_Paint(&surface, &painter); });
    });
}
