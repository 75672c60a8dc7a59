#include "platform/ui/WheelOnFocus.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

namespace ui {
namespace {

// The widget that holds the focus the operator gave; empty when the focus
// came from the program or from the window's activation.
QPointer<QWidget>& OperatorsFocus()
{
    static QPointer<QWidget> focus;
    return focus;
}

bool ValueOnTheWheel(const QObject* control)
{
    if (qobject_cast<const QComboBox*>(control) || qobject_cast<const QAbstractSpinBox*>(control))
        return true;
    return qobject_cast<const QAbstractSlider*>(control) && !qobject_cast<const QScrollBar*>(control);
}

void NoteFocus(QWidget* widget, Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        OperatorsFocus() = widget;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        // The focus comes back where it was: it stays the operator's when
        // he had put it there.
        if (OperatorsFocus() != widget)
            OperatorsFocus() = nullptr;
        break;
    default:
        OperatorsFocus() = nullptr;
        break;
    }
}

class WheelRule : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Polish:
            // The toolkit gives a control of wheel-focus policy the focus
            // when the wheel turns over it, as if the operator had clicked.
            if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            break;
        case QEvent::FocusIn:
            NoteFocus(widget, static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::Wheel:
            if (ValueOnTheWheel(widget) && widget->window()->windowType() != Qt::Popup &&
                !HasTheOperatorsFocus(widget)) {
                // Ignored, so the toolkit hands the wheel on to the
                // container, whose scroll area scrolls.
                event->ignore();
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

void KeepTheWheelForFocusedFields()
{
    static QPointer<QObject> rule;
    if (rule || !QCoreApplication::instance())
        return;
    rule = new WheelRule;
    rule->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(rule);
}

bool HasTheOperatorsFocus(const QWidget* field)
{
    return field && field->hasFocus() && OperatorsFocus() && OperatorsFocus() == QApplication::focusWidget();
}

} // namespace ui

// Every program that makes an application gets the rule, whatever window it
// shows first.
static void InstallWheelRule() { ui::KeepTheWheelForFocusedFields(); }
Q_COREAPP_STARTUP_FUNCTION(InstallWheelRule)
