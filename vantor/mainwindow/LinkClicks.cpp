/*
 * Turns clicks on the link menu, the status bar's link panels and the EUT pictures into calls on
 * the AC source and AC switch drivers. BuildLinkControls connects the controls, and their handlers
 * run through RaiseHandler. Menu and panels meet in ToggleLink, while the pictures switch the
 * source's output and swap themselves through ShowSupply. Drivers are fetched afresh from
 * Communications on each click and called by member name, so no link state is stored here.
 */
#include "vantor/mainwindow/LinkClicks.h"

#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/InstrumentErrors.h"
#include "vantor/links/InstrumentLinks.h"
#include "vantor/config/ReconfigureSystem.h"
#include "vantor/links/SourceOutput.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/sequencebar/SequenceBarRaise.h"
#include "vantor/forms/StatusBarPanel.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/Texts.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

constexpr int kSourceLink = 1;

// Any number other than kSourceLink selects the switch. A missing Communications object or driver
// throws, so callers use the result without a null check.
std::shared_ptr<QObject> LinkDriver(int link)
{
    if (!Communications)
        throw VbError(91);
    std::shared_ptr<QObject> driver = link == kSourceLink ? Communications->mACSource() : Communications->mAcSwitch();
    if (!driver)
        throw VbError(91);
    return driver;
}

// The caller's shared pointer keeps the driver alive while the raw pointer is in use.
QVariant Call(const std::shared_ptr<QObject>& driver, const char* member, const QVariantList& args)
{
    return automation::CallByName(driver.get(), QString::fromLatin1(member), automation::CallType::Method, args);
}

QString ConfiguredSystemType()
{
    if (!ConfiguredSystem)
        throw VbError(91);
    return automation::CallByName(ConfiguredSystem.get(), QStringLiteral("SystemType"), automation::CallType::Get)
        .toString();
}

// Closes an open link, opens a closed one (or configures the whole system
// when only the other instrument was live), or refuses in non-live mode.
// True when the link was closed.
bool ToggleLink(int link)
{
    // False covers each other outcome alike: link opened, system reconfigured or request refused.
    const bool source = link == kSourceLink;
    const QString device = source ? QStringLiteral("AC SOURCE") : QStringLiteral("AC SWITCH");
    const std::shared_ptr<QObject> driver = LinkDriver(link);
    if (automation::CallByName(driver.get(), QStringLiteral("InstrumentFound"), automation::CallType::Get).toBool()) {
        CloseSourceCommunications(device);
        return true;
    }
    if (source ? IsAcSourceMode() : IsAcSwitchMode()) {
        // For example, a click on the source while the system type is "AC SWITCH LIVE"
        // reconfigures the whole system; with another type only the source link is opened.
        const QString otherLive = source ? QStringLiteral("AC SWITCH LIVE") : QStringLiteral("AC SOURCE LIVE");
        if (ConfiguredSystemType().toUpper() == otherLive)
            ReconfigureSystem();
        else
            OpenSourceCommunications(device);
    } else {
        ShowCommsMessage(6, QString());
    }
    return false;
}

// Mains synchronisation for the dip and interruption types, a fixed
// frequency for the others.
void SetSourceMainSync()
{
    // Without a window or list the type is empty, which matches nothing and sends MainSync false.
    // Upper-casing makes the match ignore case.
    const QString type = Pulse1 && Pulse1->cmbPulseList ? Pulse1->cmbPulseList->currentText().toUpper() : QString();
    const bool synchronised = type.contains(QLatin1String("AC VOLTAGE DIPS")) ||
                              type.contains(QLatin1String("AC VOLTAGE SHORT INTERRUPTIONS")) ||
                              type.contains(QLatin1String("VOLTAGE DIPS"));
    Call(LinkDriver(kSourceLink), "MainSync", {synchronised});
}

// Callers must have checked Pulse1, and both pictures must exist. Exactly one stays visible, so
// the next click can only ask for the opposite state.
void ShowSupply(bool on)
{
    Pulse1->imgEutStatus[on ? 1 : 0]->show();
    Pulse1->imgEutStatus[on ? 0 : 1]->hide();
    Pulse1->lblEUTStatus->setText(LoadResString(on ? 350 : 349));
}

// A left click on a picture (press and release on it).
class PictureClicks : public QObject {
public:
    // The picture is the parent and deletes this filter with itself.
    PictureClicks(QWidget* picture, int index) : QObject(picture), index_(index) { picture->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            pressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A release counts only after a left press and inside the picture, so dragging off it
            // cancels the click.
            const bool click = pressed_ && static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint());
            pressed_ = false;
            if (click) {
                // The lambda takes a copy of the index and so does not depend on this filter's
                // lifetime.
                const int index = index_;
                RaiseHandler([index] { imgEutStatus_Click(index); });
            }
            return true;
        }
        return false;
    }

private:
    int index_;
    bool pressed_ = false;
};

} // namespace

// Unlike a click on the source's panel, this sends no MainSync after opening the source.
void mnuCCommopenclose_Click(int index)
{
    ToggleLink(index);
}

void sbStatusBar_PanelClick(const QString& key)
{
    // Panels with other keys, or with an empty one, fall through and do nothing.
    const QString panel = key.toUpper();
    if (panel == QLatin1String("ACSWITCHCOMMS")) {
        ToggleLink(2);
    } else if (panel == QLatin1String("ACSOURCECOMMS")) {
        if (!ToggleLink(kSourceLink))
            SetSourceMainSync();
    }
}

void imgEutStatus_Click(int index)
{
    if (!Pulse1)
        return;
    if (index == 1) {
        ShowSupply(false);
        Call(LinkDriver(kSourceLink), "Off", {1, 1});
    } else if (index == 0) {
        ShowSupply(true);
        // A nominal output that cannot be set (its values missing or not
        // numbers, already reported) leaves the supply off.
        if (!SetSourceNominalOutput()) {
            ShowSupply(false);
            return;
        }
        // Sent only after the nominal output has been set, so the source is not switched on with
        // values that failed to load.
        Call(LinkDriver(kSourceLink), "ON_", {1, 1});
    }
}

void ShowEUTPowerStatus() {}

// Walks the controls that exist now, so menus, tool bar and status bar must be built first. With
// the form as context, the menu and panel connections end when it is destroyed.
void BuildLinkControls(Pulse1Form* form)
{
    if (!form)
        return;
    for (auto item = form->mnuCCommopenclose.cbegin(); item != form->mnuCCommopenclose.cend(); ++item) {
        const int index = item.key();
        QObject::connect(item.value(), &QAction::triggered, form,
                         [index] { RaiseHandler([index] { mnuCCommopenclose_Click(index); }); });
    }
    for (StatusBarPanel* panel : form->sbPanels)
        QObject::connect(panel, &StatusBarPanel::Clicked, form,
                         [](const QString& key) { RaiseHandler([key] { sbStatusBar_PanelClick(key); }); });
    for (auto picture = form->imgEutStatus.cbegin(); picture != form->imgEutStatus.cend(); ++picture)
        new PictureClicks(picture.value(), picture.key());
}
