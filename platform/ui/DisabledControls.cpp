/*
 * Holds input back from disabled widgets and derives a control's enabled state from named gates.
 * One event filter on the application stops input events whose target widget is disabled. Each
 * closed gate is kept on the control itself as a dynamic property, and setting a gate enables the
 * control once no closed one is left.
 */
#include "platform/ui/DisabledControls.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace ui {
namespace {

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

class DisabledInputGuard : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType() || !IsInput(event->type()))
            return false;
        // False also when a parent is disabled, so a control inside a disabled container is
        // covered.
        if (static_cast<QWidget*>(watched)->isEnabled())
            return false;
        // Ignored, so the toolkit hands it on to an enabled container.
        event->ignore();
        return true;
    }
};

const char* const kGatePrefix = "_gate_";

QByteArray GateProperty(const char* gate) { return QByteArray(kGatePrefix) + gate; }

template <typename Control>
bool AnyGateClosed(const Control* control)
{
    for (const QByteArray& name : control->dynamicPropertyNames())
        if (name.startsWith(kGatePrefix) && control->property(name.constData()).toBool())
            return true;
    return false;
}

template <typename Control>
void SetControlGate(Control* control, const char* gate, bool open)
{
    if (!control)
        return;
    const QByteArray property = GateProperty(gate);
    // An invalid QVariant removes the dynamic property. With gates "a" and "b" closed, opening "b"
    // leaves _gate_a true, so the control stays disabled.
    control->setProperty(property.constData(), open ? QVariant() : QVariant(true));
    control->setEnabled(!AnyGateClosed(control));
}

} // namespace

void GuardDisabledControls()
{
    static QPointer<QObject> guard;
    // The application owns the guard; when both are gone the QPointer is null, so a later
    // application gets a new guard, while repeated calls add no second filter.
    if (guard || !QCoreApplication::instance())
        return;
    guard = new DisabledInputGuard;
    guard->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(guard);
}

void SetGate(QWidget* control, const char* gate, bool open) { SetControlGate(control, gate, open); }
void SetGate(QAction* entry, const char* gate, bool open) { SetControlGate(entry, gate, open); }

void CopyGates(const QWidget* from, QWidget* to)
{
    if (!from || !to)
        return;
    // Copies the marks only; the enabled state of the target is worked out at its next SetGate.
    for (const QByteArray& name : from->dynamicPropertyNames())
        if (name.startsWith(kGatePrefix))
            to->setProperty(name.constData(), from->property(name.constData()));
}

} // namespace ui

// Every program that makes an application gets the guard, whatever window
// it shows first.
static void InstallDisabledInputGuard() { ui::GuardDisabledControls(); }
Q_COREAPP_STARTUP_FUNCTION(InstallDisabledInputGuard)
