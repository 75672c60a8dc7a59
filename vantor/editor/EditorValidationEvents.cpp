/*
 * Turns the Qt events of the routed fields into calls of their FieldEvents handlers. One shared
 * router is the event filter of these controls and keeps a table from control to handlers. An
 * event is looked up there, its handler runs through RunHandler, and the event then goes on to the
 * control unless a KeyPress handler dropped it.
 */
#include "vantor/editor/EditorValidationEvents.h"

#include "common/VbError.h"
#include "vantor/base/ShellRoutines.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace {

class FieldEventRouter : public QObject {
public:
    void Route(QWidget* control, FieldEvents handlers)
    {
        // Done at the first routing only, or a repeated one would connect the destroyed signal
        // again; the insert below replaces the handlers.
        if (!routes_.contains(control)) {
            control->installEventFilter(this);
            // The pointer serves only as a key here. A stale entry could otherwise be taken for a
            // new control at the same address.
            connect(control, &QObject::destroyed, this, [this](QObject* gone) { routes_.remove(gone); });
        }
        routes_.insert(control, std::move(handlers));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto route = routes_.constFind(watched);
        if (route == routes_.constEnd())
            return false;
        // A copy: a handler may route the control anew.
        const FieldEvents handlers = *route;
        switch (event->type()) {
        case QEvent::FocusIn:
            if (!FromOutside(event))
                Run(handlers.GotFocus);
            break;
        case QEvent::FocusOut:
            if (!FromOutside(event))
                Run(handlers.LostFocus);
            break;
        case QEvent::KeyPress: {
            int keyAscii = KeyAscii(static_cast<QKeyEvent*>(event));
            if (keyAscii == 0 || !handlers.KeyPress)
                break;
            RunHandler([&] { handlers.KeyPress(keyAscii); });
            // Returning true stops the event before the control sees it. Any other code the
            // handler writes has no effect on the key.
            if (keyAscii == 0)
                return true;
            break;
        }
        case QEvent::KeyRelease:
            // A held key sends repeated releases; just the real one counts.
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
                Run(handlers.KeyUp);
            break;
        case QEvent::MouseButtonRelease:
            Run(handlers.Click);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Another window, or a field's own drop-down list, taking or giving
    // back the focus is no move of the focus within the window.
    static bool FromOutside(QEvent* event)
    {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    }
    static void Run(const std::function<void()>& handler)
    {
        if (handler)
            RunHandler(handler);
    }

    QHash<QObject*, FieldEvents> routes_;
};

FieldEventRouter& Router()
{
    // Never deleted, so it outlasts the controls it filters.
    static FieldEventRouter* router = new FieldEventRouter();
    return *router;
}

} // namespace

void RouteFieldEvents(QWidget* control, FieldEvents handlers)
{
    if (control)
        Router().Route(control, std::move(handlers));
}

void RunHandler(const std::function<void()>& handler)
{
    SkipOnError(handler);
}
