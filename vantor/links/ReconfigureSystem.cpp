/*
 * Runs RefreshMainWindow again and turns an exception from it into a message box and a false
 * result, so that callers need no handler of their own once the application has loaded.
 */
#include "vantor/links/ReconfigureSystem.h"

#include "common/VbError.h"
#include "platform/ui/Dialogs.h"
#include "vantor/shell/Globals.h"
#include "vantor/shell/ShellRoutines.h"

#include <exception>

namespace {

void ReportFailure(const QString& cause)
{
    ui::MsgBox(QStringLiteral("The system could not be configured again.\r\r") + cause +
                   QStringLiteral("\r\rThe program goes on with the configuration it had."),
               ui::vbOKOnly + ui::vbExclamation, QStringLiteral("System Configuration"));
}

} // namespace

bool ReconfigureSystem()
{
    // Until the application has loaded, nothing is caught here: an exception passes on to the
    // caller.
    if (!ApplicationLoaded)
        return RefreshMainWindow();
    try {
        return RefreshMainWindow();
    } catch (const VbError& error) {
        ReportFailure(QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description()));
    } catch (const std::exception& error) {
        ReportFailure(QString::fromLocal8Bit(error.what()));
    }
    return false;
}
