#include "vantor/mainwindow/RunControlParts.h"

#include "common/VbError.h"
#include "platform/ui/DisabledControls.h"
#include "platform/ui/MenuEntries.h"
#include "platform/ui/Twips.h"
#include "platform/ui/WindowTimer.h"
#include "vantor/base/CSetupParameter.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/base/Globals.h"
#include "vantor/base/OptionRules.h"
#include "vantor/forms/Pictures.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QHash>
#include <QPointer>
#include <QProgressBar>

namespace runpanel {

namespace {

// The controls found so far, by name, for the current main window. Each is
// looked for once: the status tick reaches its controls twenty times a
// second and the pause loop the Go button at every wake, and a search walks
// every widget of the window. One that was destroyed, renamed or moved out
// of the window counts as not found.
class KnownControls {
public:
    QWidget* Find(const QString& name)
    {
        if (window_ != Pulse1) {
            found_.clear();
            window_ = Pulse1;
        }
        const auto known = found_.constFind(name);
        if (known == found_.constEnd())
            return nullptr;
        QWidget* control = *known;
        if (!control || control->objectName() != name || !Within(control))
            return nullptr;
        return control;
    }
    void Add(const QString& name, QWidget* control) { found_.insert(name, control); }

private:
    bool Within(const QWidget* control) const
    {
        for (const QObject* parent = control->parent(); parent; parent = parent->parent())
            if (parent == window_)
                return true;
        return false;
    }

    QPointer<QWidget> window_;
    QHash<QString, QPointer<QWidget>> found_;
};

KnownControls& Known()
{
    static KnownControls known;
    return known;
}

} // namespace

QWidget* Control(const QString& name)
{
    if (!Pulse1)
        return nullptr;
    if (QWidget* control = Known().Find(name))
        return control;
    QWidget* control = Pulse1->findChild<QWidget*>(name);
    if (control)
        Known().Add(name, control);
    return control;
}

ui::WindowTimer* Timer(const QString& name)
{
    return Pulse1 ? Pulse1->findChild<ui::WindowTimer*>(name) : nullptr;
}

void SetTimerEnabled(const QString& name, bool enabled)
{
    if (ui::WindowTimer* timer = Timer(name))
        timer->SetEnabled(enabled);
}

bool IsVisible(const QString& name)
{
    QWidget* control = Control(name);
    return control && !control->isHidden();
}

void SetEnabled(const QString& name, bool enabled)
{
    // A control met before is reached without a search; a menu goes
    // through its entry, whatever widget shows it.
    if (!Pulse1)
        return;
    if (QWidget* known = Known().Find(name); known && !qobject_cast<QMenu*>(known)) {
        ui::SetGate(known, kRunGate, enabled);
        return;
    }
    if (QAction* entry = ui::MenuEntry(Pulse1, name)) {
        ui::SetGate(entry, kRunGate, enabled);
        return;
    }
    if (QWidget* control = Control(name)) {
        ui::SetGate(control, kRunGate, enabled);
        return;
    }
    if (ui::WindowTimer* timer = Timer(name))
        timer->SetEnabled(enabled);
}

void SetCaption(const QString& name, const QString& caption)
{
    // A caption is written only when it changes: each write lays out and
    // repaints the control.
    QWidget* control = Control(name);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        if (label->text() != caption)
            label->setText(caption);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        if (button->text() != caption)
            button->setText(caption);
    } else if (auto* box = qobject_cast<QLineEdit*>(control)) {
        // A box is written whatever it holds: a write also puts the cursor
        // at the end and clears the selection and the undo steps.
        box->setText(caption);
    } else if (auto* frame = qobject_cast<QGroupBox*>(control)) {
        if (frame->title() != caption)
            frame->setTitle(caption);
    } else if (control) {
        control->setProperty("Caption", caption);
    }
}

void SetPicture(QWidget* control, int number)
{
    if (!control)
        return;
    control->setProperty("Picture", number);
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setIcon(LoadResIcon(number));
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setPixmap(LoadResPicture(number));
}

void SetPicture(const QString& name, int number)
{
    SetPicture(Control(name), number);
}

void SetPictureWhenVisible(const QString& name, int number)
{
    if (IsVisible(name))
        SetPicture(name, number);
}

// Any progress bar serves as the flood bar.
int FloodPercent()
{
    auto* bar = qobject_cast<QProgressBar*>(Control(QStringLiteral("percentBar")));
    return bar ? bar->value() : 0;
}

void SetFloodPercent(int percent)
{
    if (auto* bar = qobject_cast<QProgressBar*>(Control(QStringLiteral("percentBar"))))
        bar->setValue(qBound(bar->minimum(), percent, bar->maximum()));
}

void PlaceVertically(const QString& name, int topTwips, int heightTwips)
{
    if (QWidget* control = Control(name))
        control->setGeometry(control->x(), TwipsToPixels(topTwips), control->width(), TwipsToPixels(heightTwips));
}

bool OptionHoldsYes(const QString& name, bool unreadable)
{
    if (!SetupParameters)
        return unreadable;
    try {
        const auto option = SetupParameters->Item(name);
        return option ? IsOptionSet(option->Value()) : unreadable;
    } catch (const VbError&) {
        return unreadable;
    }
}

} // namespace runpanel
