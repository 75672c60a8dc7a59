#pragma once

#include <QColor>
#include <QtGlobal>

class QWidget;

// Classic colour numbers (&HBBGGRR: &HFF red, &H8000 green) on widgets.
namespace ui {

QColor VbColour(qint32 bgr);

// Sets a widget's text colour and remembers the number it was given, so the
// number can be read back as the classic ForeColor property.
void SetForeColor(QWidget* widget, qint32 bgr);
// The number last set with SetForeColor; 0 (black) when none was set.
qint32 ForeColor(const QWidget* widget);

} // namespace ui
