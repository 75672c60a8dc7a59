/*
 * Hooks extra drawing onto a widget through an event filter that takes over its paint events and
 * lets other events pass.
 */
#include "vantor/sequencebar/SequenceBarPaint.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace {

class OverPainter : public QObject {
public:
    OverPainter(QWidget* widget, std::function<void(QWidget&, QPainter&)> paint)
        : QObject(widget), paint_(std::move(paint))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        // Calling event() directly bypasses the event filters, so this one is not entered again.
        auto* widget = static_cast<QWidget*>(watched);
        // The widget's own paint, then ours over it, in the same paint.
        static_cast<QObject*>(widget)->event(event);
        QPainter painter(widget);
        paint_(*widget, painter);
        // The widget has already handled this event; returning false would make it paint again.
        return true;
    }

private:
    std::function<void(QWidget&, QPainter&)> paint_;
};

} // namespace

void PaintOver(QWidget* widget, std::function<void(QWidget&, QPainter&)> paint)
{
    if (widget)
        new OverPainter(widget, std::move(paint));
}
