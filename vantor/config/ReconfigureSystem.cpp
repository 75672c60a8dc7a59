#include "vantor/config/ReconfigureSystem.h"

#include "common/VbError.h"
#include "platform/ui/Dialogs.h"
#include "vantor/config/CTavoSYSTEM.h"
#include "vantor/config/AutoConfigRask.h"
#include "vantor/config/configureTavo.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/links/LinkHooks.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <exception>

std::function<void()> ConfigureSystemHook = [] { ConfigureSystem(); };

namespace {

// The links reach the configuration through their hook.
const bool linkHooksSet = [] {
    LinkHooks().ReconfigureSystem = [] { return ReconfigureSystem(); };
    return true;
}();

void ReportFailure(const QString& cause)
{
    ui::MsgBox(QStringLiteral("The system could not be configured again.\r\r") + cause +
                   QStringLiteral("\r\rThe program goes on with the configuration it had."),
               ui::vbOKOnly + ui::vbExclamation, QStringLiteral("System Configuration"));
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
    ConfiguredSystem = std::make_shared<CTavoSYSTEM>();
    QString cause;
    try {
        return RefreshMainWindow();
    } catch (const VbError& error) {
        cause = QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
    } catch (const std::exception& error) {
        cause = QString::fromLocal8Bit(error.what());
    }
    RestoreConfiguration(before, selected);
    ReportFailure(cause);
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
