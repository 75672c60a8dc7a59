/*
 * Draws a round dial with a scale, a coloured band and three pointers. The setters store their
 * values and ask for a repaint, and paintEvent works out the whole picture from what is stored,
 * with AngleOf turning values into angles for band and pointers alike. SetPointerValue also emits
 * PointerValueChanged, through which a listener can answer with a new colour.
 */
#include "vantor/sequencebar/SequenceBarKnob.h"

#include "common/NumberText.h"

#include <QPainter>
#include <QtMath>

namespace {

// The scale runs clockwise over 270 degrees, from the lower left.
constexpr double kStartAngle = 225;
constexpr double kSweep = 270;

} // namespace

CoilCurrentKnob::CoilCurrentKnob(QWidget* parent) : QWidget(parent)
{
    colours_[0] = QColor(0, 255, 0);
    colours_[1] = QColor(255, 255, 0);
    colours_[2] = QColor(255, 255, 0);
    setMinimumSize(40, 40);
}

double CoilCurrentKnob::PointerValue(int pointer) const
{
    // Pointers count from 1 while the array counts from 0. A number outside 1 to 3 reads as 0, and
    // the setters ignore it.
    return pointer >= 1 && pointer <= 3 ? pointers_[pointer - 1] : 0;
}

void CoilCurrentKnob::SetPointerValue(int pointer, double value)
{
    if (pointer < 1 || pointer > 3)
        return;
    pointers_[pointer - 1] = value;
    update();
    // Emitted after the value is stored, so a listener reading PointerValue gets the new one. It
    // is emitted even when the value has not changed.
    emit PointerValueChanged(pointer, value);
}

QColor CoilCurrentKnob::PointerColor(int pointer) const
{
    return pointer >= 1 && pointer <= 3 ? colours_[pointer - 1] : QColor();
}

void CoilCurrentKnob::SetPointerColor(int pointer, const QColor& colour)
{
    if (pointer < 1 || pointer > 3)
        return;
    colours_[pointer - 1] = colour;
    update();
}

void CoilCurrentKnob::SetRange(double minimum, double maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
    update();
}

void CoilCurrentKnob::SetValuePair(int pair, double value)
{
    if (pair == 1)
        pair1_ = value;
    else if (pair == 2)
        pair2_ = value;
    update();
}

// On a range of 0 to 100 the value 25 gives 225 - 0.25 * 270 = 157.5 degrees. Values beyond the
// range stop at its ends, and an empty or reversed range puts everything at the start.
double CoilCurrentKnob::AngleOf(double value) const
{
    const double span = maximum_ - minimum_;
    double share = span > 0 ? (value - minimum_) / span : 0;
    share = qBound(0.0, share, 1.0);
    return kStartAngle - share * kSweep;
}

void CoilCurrentKnob::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = qMin(width(), height()) - 8;
    if (side <= 0)
        return;
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double radius = side / 2;
    const QRectF dial(centre.x() - radius, centre.y() - radius, side, side);

    painter.setPen(QPen(QColor(40, 40, 40), 2));
    painter.setBrush(QColor(70, 70, 70));
    painter.drawEllipse(dial);

    // Scale with ticks, and the band between the two value marks.
    painter.setPen(QPen(Qt::white, 1));
    const QRectF scale = dial.adjusted(radius * 0.12, radius * 0.12, -radius * 0.12, -radius * 0.12);
    // Qt takes arc angles in sixteenths of a degree, and a negative sweep runs clockwise.
    painter.drawArc(scale, int(kStartAngle * 16), int(-kSweep * 16));
    const double low = qMin(pair1_, pair2_);
    const double high = qMax(pair1_, pair2_);
    if (high > low) {
        painter.setPen(QPen(QColor(0, 170, 0), 4));
        // The higher value has the smaller angle, so the sweep comes out negative and follows the
        // scale.
        painter.drawArc(scale, int(AngleOf(low) * 16), int((AngleOf(high) - AngleOf(low)) * 16));
    }
    painter.setPen(QPen(Qt::white, 1));
    for (int tick = 0; tick <= 10; ++tick) {
        // Eleven ticks lie 27 degrees apart. The sine is subtracted below because y grows
        // downwards on the screen.
        const double angle = qDegreesToRadians(kStartAngle - tick * kSweep / 10);
        const QPointF outer(centre.x() + radius * 0.88 * qCos(angle), centre.y() - radius * 0.88 * qSin(angle));
        const QPointF inner(centre.x() + radius * 0.76 * qCos(angle), centre.y() - radius * 0.76 * qSin(angle));
        painter.drawLine(inner, outer);
    }
    QFont font = painter.font();
    font.setPointSizeF(7);
    painter.setFont(font);
    for (int end = 0; end <= 1; ++end) {
        const double value = end == 0 ? minimum_ : maximum_;
        const double angle = qDegreesToRadians(kStartAngle - end * kSweep);
        const QPointF at(centre.x() + radius * 0.55 * qCos(angle), centre.y() - radius * 0.55 * qSin(angle));
        painter.drawText(QRectF(at.x() - 30, at.y() - 8, 60, 16), Qt::AlignCenter,
                         numtext::Format(value, QStringLiteral("##0.0#")));
    }

    // Band pointers first, the value pointer on top.
    for (int pointer : {2, 3, 1}) {
        // Pointers go through AngleOf, so one beyond the range rests at the end of the scale.
        const double angle = qDegreesToRadians(AngleOf(pointers_[pointer - 1]));
        const double length = radius * (pointer == 1 ? 0.8 : 0.9);
        painter.setPen(QPen(colours_[pointer - 1], pointer == 1 ? 3 : 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre, QPointF(centre.x() + length * qCos(angle), centre.y() - length * qSin(angle)));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(160, 160, 160));
    painter.drawEllipse(centre, radius * 0.08, radius * 0.08);
}
