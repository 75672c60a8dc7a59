#pragma once

#include <functional>

class QPainter;
class QWidget;

// Draws over a widget each time it paints: the widget paints itself first,
// then `paint` draws on it.
void PaintOver(QWidget* widget, std::function<void(QWidget& widget, QPainter& painter)> paint);
