#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

namespace testsupport {

// Turns the mouse wheel over the middle of `under` as the window system
// reports a real wheel: to the window, at the pointer, so the toolkit finds
// the control there, gives the focus as its policy says, and hands a wheel
// the control does not take on to its containers. Positive notches turn away
// from the operator (up), negative towards him (down).
inline void TurnWheelOver(QWidget* under, int notches)
{
    QWidget* window = under->window();
    const QPointF at = QPointF(under->mapTo(window, under->rect().center()));
    QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Sent as the window system's own: a sent event counts as the program's,
    // which the toolkit hands to the one control only.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(window->windowHandle(), &wheel);
    QApplication::processEvents();
}

} // namespace testsupport
