/*
 * Keeps a percentage as a property on an ordinary panel and paints it as a blue bar with the
 * number across it. SetFloodPercent stores the value and asks for a repaint, and PaintFlood reads
 * it back through FloodPercent, so the panel itself carries the state. ShowFloodOn has to prepare
 * a panel before its percentage can be seen.
 */
#include "vantor/sequencebar/SequenceBarFlood.h"

#include "vantor/sequencebar/SequenceBarPaint.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QPainter>
#include <QWidget>

namespace {

constexpr const char* kPercent = "FloodPercent";

// The panel's font, made smaller where the percentage would not fit whole
// into the inside of the panel (never below 6 pixels).
QFont PercentFont(const QWidget& panel, const QRect& inside, const QString& text)
{
    QFont font = panel.font();
    // An inside 16 pixels high starts at 14 at most, then goes down a pixel at a time until the
    // text fits.
    int size = qMin(QFontInfo(font).pixelSize(), inside.height() - 2);
    for (; size > 6; --size) {
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(text) <= inside.width() - 2 && metrics.height() <= inside.height())
            break;
    }
    // An inside 5 pixels high starts at 3, skips the loop and ends at 6 here.
    font.setPixelSize(qMax(6, size));
    return font;
}

// The flood over the inside of the panel, and the percentage in the middle.
void PaintFlood(QWidget& panel, QPainter& painter)
{
    QRect inside = panel.rect();
    if (auto* frame = qobject_cast<QFrame*>(&panel))
        inside = frame->contentsRect();
    const int percent = FloodPercent(&panel);
    // Whole-number division rounds down: 33 % of 50 pixels is 16.
    const QRect flood(inside.left(), inside.top(), inside.width() * percent / 100, inside.height());
    painter.fillRect(flood, QColor(0, 0, 255));
    const QString text = QStringLiteral("%1%").arg(percent);
    painter.setFont(PercentFont(panel, inside, text));
    // The text reads white over the flood and black beside it.
    painter.setClipRect(flood);
    painter.setPen(Qt::white);
    painter.drawText(inside, Qt::AlignCenter, text);
    // The same text is drawn twice under clips that meet at the flood's edge, so a digit lying
    // across it changes colour midway.
    painter.setClipRect(inside.adjusted(flood.width(), 0, 0, 0));
    painter.setPen(Qt::black);
    painter.drawText(inside, Qt::AlignCenter, text);
}

} // namespace

void SetFloodPercent(QWidget* panel, int percent)
{
    if (!panel)
        return;
    panel->setProperty(kPercent, qBound(0, percent, 100));
    panel->update();
}

int FloodPercent(const QWidget* panel)
{
    return panel ? panel->property(kPercent).toInt() : 0;
}

void PlaceFloodBar(QWidget* panel)
{
    const QWidget* frame = panel ? panel->parentWidget() : nullptr;
    if (!frame)
        return;
    const int width = frame->width();
    // A frame 200 pixels wide gives a left edge of 136 and a width of 64 - 22 = 42.
    const QRect place(width * 68 / 100, panel->y(), qMax(4, width * 32 / 100 - 22), panel->height());
    if (panel->geometry() != place)
        panel->setGeometry(place);
}

void ShowFloodOn(QWidget* panel)
{
    // The mark keeps PaintFlood from being attached twice.
    if (!panel || panel->property("FloodShown").toBool())
        return;
    panel->setProperty("FloodShown", true);
    // A percentage set earlier is kept.
    if (!panel->property(kPercent).isValid())
        panel->setProperty(kPercent, 0);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    panel->setPalette(palette);
    PaintOver(panel, PaintFlood);
}
