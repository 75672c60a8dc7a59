/*
 * An event filter installed on a control turns Qt's mouse, key and focus events into signals with
 * classic button, shift and key codes. The signals go out before the control handles the event,
 * which then passes on to it unless a KeyDown handler consumed the key. The translation helpers
 * keep no state, so the values come from the event at hand alone.
 */
#include "platform/ui/ButtonEvents.h"

#include "platform/ui/DisabledControls.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace ui {
namespace {

// A twip is 1/1440 inch, so at 96 pixels per inch a pixel is 15 twips: x = 10 pixels is reported
// as 150.
constexpr int kTwipsPerPixel = 15;

int ClassicButtons(Qt::MouseButtons buttons)
{
    int result = 0;
    if (buttons & Qt::LeftButton)
        result |= 1;
    if (buttons & Qt::RightButton)
        result |= 2;
    if (buttons & Qt::MiddleButton)
        result |= 4;
    return result;
}

int ClassicShift(Qt::KeyboardModifiers modifiers)
{
    int result = 0;
    if (modifiers & Qt::ShiftModifier)
        result |= 1;
    if (modifiers & Qt::ControlModifier)
        result |= 2;
    if (modifiers & Qt::AltModifier)
        result |= 4;
    return result;
}

} // namespace

ButtonEvents::ButtonEvents(QWidget* control) : QObject(control)
{
    setObjectName(QStringLiteral("ButtonEvents"));
    control->setMouseTracking(true);
    control->installEventFilter(this);
}

ButtonEvents* ButtonEvents::On(QWidget* control)
{
    if (!control)
        return nullptr;
    GuardDisabledControls();
    // Found by the object name the constructor sets, among direct children only, so a control gets
    // one filter and its events are not signalled twice.
    if (auto* existing = control->findChild<ButtonEvents*>(QStringLiteral("ButtonEvents"), Qt::FindDirectChildrenOnly))
        return existing;
    return new ButtonEvents(control);
}

bool ButtonEvents::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double-click event in place of the second press, so without this case that press
    // would raise no MouseDown.
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF at = mouse->position() * kTwipsPerPixel;
        emit MouseDown(ClassicButtons(mouse->button()), ClassicShift(mouse->modifiers()), float(at.x()),
                       float(at.y()));
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF at = mouse->position() * kTwipsPerPixel;
        // A move has no button of its own, so the mask of those held is sent: left and right
        // together give 3, none gives 0.
        emit MouseMove(ClassicButtons(mouse->buttons()), ClassicShift(mouse->modifiers()), float(at.x()),
                       float(at.y()));
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        int code = ClassicKeyCode(key->key());
        if (code == 0)
            break;
        // The handler changes `code` through the reference, so it must be connected directly to
        // run before the test below.
        emit KeyDown(code, ClassicShift(key->modifiers()));
        if (code == 0) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::FocusOut:
        emit LostFocus();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

int ClassicKeyCode(int qtKey)
{
    // Qt's values for these keys equal their ASCII codes, so Key_A is already 65.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) ||
        qtKey == Qt::Key_Space)
        return qtKey;
    // Both ranges run without gaps, so an offset is enough: F5 gives 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F16)
        return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        return 0;
    }
}

} // namespace ui
