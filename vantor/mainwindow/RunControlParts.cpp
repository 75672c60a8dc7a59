#include "vantor/mainwindow/RunControlParts.h"

#include "common/VbError.h"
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
#include <QProgressBar>

namespace runpanel {

QWidget* Control(const QString& name)
{
    return Pulse1 ? Pulse1->findChild<QWidget*>(name) : nullptr;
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
    // A menu goes through its entry, whatever widget shows it.
    if (QAction* entry = ui::MenuEntry(Pulse1, name)) {
        entry->setEnabled(enabled);
        return;
    }
    if (QWidget* control = Control(name)) {
        control->setEnabled(enabled);
        return;
    }
    if (ui::WindowTimer* timer = Timer(name))
        timer->SetEnabled(enabled);
}

void SetCaption(const QString& name, const QString& caption)
{
    QWidget* control = Control(name);
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(caption);
    else if (auto* box = qobject_cast<QLineEdit*>(control))
        box->setText(caption);
    else if (auto* frame = qobject_cast<QGroupBox*>(control))
        frame->setTitle(caption);
    else if (control)
        control->setProperty("Caption", caption);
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
