#pragma once

#include <QList>
#include <QColor>
#include <QtGlobal>

class QPainter;
class QWidget;

// The nesting lines on the drawing area Lines: a spine down the middle and
// one bracket per steppable varied parameter, drawn in a scale of 1000 by
// 1000 units over the inside of Lines (the scale of the sequence frames'
// Left, Top, Width and Height).

// One line as it was drawn: from (x1, y1) to (x2, y2) in the 1000-unit
// scale, with the pen width and the pen colour (0xRRGGBB) of the moment.
struct SequenceLine {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    int width = 1;
    QRgb colour = 0;
};

// The paint of Lines: clears the drawing and draws the spine and the
// brackets for CurrentTest. With a painter the lines are also drawn on
// `lines`; without one they are only recorded.
void Lines_Paint(QWidget* lines, QPainter* painter);

// The bracket of the varied parameter at position i, with the pen as the
// drawing left it; the pen colour then becomes palette colour i.
void DrawSequenceLine(int index);

// The lines of the last paint of Lines, in drawing order.
const QList<SequenceLine>& DrawnSequenceLines();

// Paints the nesting lines under the frames whenever Lines is painted.
void PaintNestingLinesOn(QWidget* lines);
