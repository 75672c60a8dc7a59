/*
 * Splits a colour number, whose lowest byte is red, into a QColor, paints a widget's text roles
 * with it and keeps the number itself as a dynamic property for ForeColor to read.
 */
#include "platform/ui/VbColour.h"

#include <QPalette>
#include <QWidget>

namespace ui {

QColor VbColour(qint32 bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

void SetForeColor(QWidget* widget, qint32 bgr)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, VbColour(bgr));
    // WindowText, Text and ButtonText are set together.
    palette.setColor(QPalette::Text, VbColour(bgr));
    palette.setColor(QPalette::ButtonText, VbColour(bgr));
    widget->setPalette(palette);
    widget->setProperty("ForeColor", bgr);
}

qint32 ForeColor(const QWidget* widget)
{
    if (!widget)
        return 0;
    const QVariant value = widget->property("ForeColor");
    return value.isValid() ? value.toInt() : 0;
}

} // namespace ui
