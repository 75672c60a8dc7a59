#include "vantor/config/ReconfigureSystem.h"

#include "common/VbError.h"
#include "platform/ui/Dialogs.h"
#include "vantor/config/CTavoSYSTEM.h"
#include "vantor/config/AutoConfigRask.h"
#include "vantor/config/MembersByName.h"
#include "vantor/config/configureTavo.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/InstrumentLinks.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/links/LinkHooks.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QStringList>
#include <exception>

std::function<void()> ConfigureSystemHook = [] { ConfigureSystem(); };

namespace {

// The links reach the configuration through their hook.
const bool linkHooksSet = [] {
    LinkHooks().ReconfigureSystem = [] { return ReconfigureSystem(); };
    return true;
}();

void ReportFailure(const QString& cause, const QStringList& lostLinks)
{
    QString text = QStringLiteral("The system could not be configured again.\r\r") + cause +
                   QStringLiteral("\r\rThe program goes on with the configuration it had.");
    for (const QString& device : lostLinks)
        text += QStringLiteral("\rThe link to the ") + device +
                QStringLiteral(" could not be opened again: it stays closed until you open it.");
    ui::MsgBox(text, ui::vbOKOnly + ui::vbExclamation, QStringLiteral("System Configuration"));
}

// The two links in the order the configuration handles them.
const char* const kLinkDevices[] = {"AC SWITCH", "AC SOURCE"};

// A link counts as open when its driver found and identified its instrument
// (a driver that never opened starts out "found" but knows no model).
bool LinkIsOpen(const QString& device)
{
    const std::shared_ptr<CCommunications> holder = Communications;
    if (!holder)
        return false;
    const std::shared_ptr<QObject> driver =
        device == QLatin1String("AC SWITCH") ? holder->mAcSwitch() : holder->mACSource();
    return driver && GetMember(driver.get(), QStringLiteral("InstrumentFound")).toBool() &&
           !GetMember(driver.get(), QStringLiteral("Instrumentname")).toString().isEmpty();
}

// Opens or closes each link as it was before a failed attempt, on the
// drivers the attempt left in place. A link that was open and does not open
// again is closed, so its panel and menu say so; its name is returned.
QStringList RestoreLinks(const QList<bool>& wasOpen)
{
    QStringList lost;
    for (int i = 0; i < 2; ++i) {
        const QString device = QString::fromLatin1(kLinkDevices[i]);
        if (LinkIsOpen(device) == wasOpen.at(i))
            continue;
        if (wasOpen.at(i)) {
            SkipOnError([&] { OpenSourceCommunications(device); });
            if (LinkIsOpen(device))
                continue;
            lost << device;
        }
        SkipOnError([&] { CloseSourceCommunications(device); });
    }
    return lost;
}

// Puts back the system a failed attempt replaced and refills the test-type
// list, the New menu and the panels from it. No entry is chosen again, so the
// test being edited stays as it was.
void RestoreConfiguration(const std::shared_ptr<QObject>& system, int selected)
{
    ConfiguredSystem = system;
    Pulse1Form* form = Pulse1;
    if (!form)
        return;
    const QSignalBlocker quiet(form->cmbPulseList);
    form->cmbPulseList->clear();
    FillPulseListAndMenu();
    form->cmbPulseList->setCurrentIndex(selected);
}

} // namespace

bool ReconfigureSystem()
{
    if (!ApplicationLoaded)
        return RefreshMainWindow();
    // The attempt loads into a system of its own, so a failure part-way
    // leaves the one in use whole.
    const std::shared_ptr<QObject> before = ConfiguredSystem;
    const int selected = Pulse1 ? Pulse1->cmbPulseList->currentIndex() : -1;
    QList<bool> linksOpen;
    for (const char* device : kLinkDevices)
        linksOpen << LinkIsOpen(QString::fromLatin1(device));
    ConfiguredSystem = std::make_shared<CTavoSYSTEM>();
    QString cause;
    try {
        return RefreshMainWindow();
    } catch (const VbError& error) {
        cause = QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
    } catch (const std::exception& error) {
        cause = QString::fromLocal8Bit(error.what());
    }
    const QStringList lostLinks = RestoreLinks(linksOpen);
    RestoreConfiguration(before, selected);
    ReportFailure(cause, lostLinks);
    return false;
}

bool RefreshMainWindow()
{
    ui::DoEvents();
    if (ConfigureSystemHook)
        ConfigureSystemHook();
    if (Pulse1)
        Pulse1->repaint();
    return true;
}
