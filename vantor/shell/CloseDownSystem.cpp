#include "vantor/shell/CloseDownSystem.h"

#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "platform/ui/CloseAsCancel.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/model/CCoils.h"
#include "vantor/model/CEngine.h"
#include "vantor/model/CRunTime.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/InstrumentLinks.h"
#include "vantor/links/RunStopGate.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CTimeModes.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/base/Globals.h"
#include "vantor/shell/Main.h"
#include "vantor/shell/SystemSignals.h"

#include <QApplication>

namespace {

// The main window closes down, and the user rights put the bench safe,
// through its hooks.
const bool applicationHooksSet = [] {
    ApplicationHooks().CloseDownSystem = [] { CloseDownSystem(); };
    ApplicationHooks().PutBenchSafe = [] { PutBenchSafe(); };
    return true;
}();

using automation::CallType;

// The switch driver held by Communications, kept alive for the call.
std::shared_ptr<QObject> AcSwitch()
{
    if (!Communications)
        throw VbError(91);
    auto driver = Communications->mAcSwitch();
    if (!driver)
        throw VbError(91);
    return driver;
}

void UnloadOtherWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == Pulse1.data() || window->objectName() == QLatin1String("Pulse1"))
            continue;
        SkipOnError([window] {
            ui::CloseByProgram(window);
            window->deleteLater();
        });
    }
}

// On every close the safe lines go out before any reply is awaited: an
// instrument that does not answer must not hold back the next line (its
// error query would close the link first), and the links close right after,
// so an error it reported could change nothing.
void NoErrorQueries()
{
    if (!Communications)
        return;
    for (const auto& driver : {Communications->mAcSwitch(), Communications->mACSource()})
        if (driver)
            SkipOnError([&driver] {
                automation::CallByName(driver.get(), QStringLiteral("AutoCheckForErrors"), CallType::Let, {false});
            });
}

bool LinkOpen(QObject* driver)
{
    return automation::CallByName(driver, QStringLiteral("InstrumentFound"), CallType::Get).toBool();
}

// A link the run's error handling closed (the switch stopped answering, a
// cable came loose) is opened again for the safe lines: the common cause
// is a glitch that is over by now. Opening the switch's link sends nothing.
void ReopenClosedLink(QObject* acSwitch)
{
    if (LinkOpen(acSwitch) || !Communications || !Communications->SwitchLinkLostInRun())
        return;
    SkipOnError([acSwitch] { automation::CallByName(acSwitch, QStringLiteral("Initialise"), CallType::Method); });
    qWarning("Close-down: the AC switch's link was closed; opened again for the safe lines: %s",
             LinkOpen(acSwitch) ? "open" : "it did not open");
}

// One safe line to the switch, and the log says whether it went out.
void SendSafeLine(QObject* acSwitch, const QString& member, const QString& value, const char* line)
{
    const bool open = LinkOpen(acSwitch);
    int failure = -1;
    SkipOnError([&] {
        automation::CallByName(acSwitch, member, CallType::Method, {1, value});
        failure = automation::CallByName(acSwitch, QStringLiteral("VisaError"), CallType::Get).toInt();
    });
    if (open && failure == 0)
        qWarning("Close-down: safe line \"%s\" sent to the AC switch", line);
    else if (!open)
        qWarning("Close-down: safe line \"%s\" not sent: the AC switch's link is closed", line);
    else
        qWarning("Close-down: safe line \"%s\" not sent to the AC switch (link error %d)", line, failure);
}

} // namespace

void PutBenchSafe()
{
    const auto acSwitch = AcSwitch();
    // The safe lines pass the gate of a run stopped by the close.
    const runstopgate::StopLinesPass safeLines;
    NoErrorQueries();
    ReopenClosedLink(acSwitch.get());
    SendSafeLine(acSwitch.get(), QStringLiteral("SelectPhaseToEnable"), QStringLiteral("ALL"), ":PHASE:ENABLE ALLPH");
    SendSafeLine(acSwitch.get(), QStringLiteral("SetOutputConds"), QStringLiteral("ACSOURCE"), ":OUTPUT:POWER ACSOURCE");
    CloseSourceCommunications(QStringLiteral("AC SOURCE"));
    CloseSourceCommunications(QStringLiteral("AC SWITCH"));
}

void CloseDownSystem()
{
    // A window closed before any configuration made the drivers has no
    // bench to put safe.
    if (Communications && Communications->mAcSwitch()) {
        PutBenchSafe();
        automation::CallByName(AcSwitch().get(), QStringLiteral("CloseTXRXLOG"), CallType::Method);
    }
    if (Pulse1)
        Pulse1->UnloadTheControls();

    CurrentTest.reset();
    CurrentReport.reset();
    TestTiming.reset();
    SetupParameters.reset();
    TestDurationModes.reset();
    StepDurationModes.reset();
    StepDelayModes.reset();
    InitialWarmupModes.reset();
    CoilList.reset();
    ActiveEngine.reset();
    TestRunTime.reset();
    if (Communications) {
        Communications->setmACSource(nullptr);
        Communications->setmAcSwitch(nullptr);
    }
    Communications.reset();
    CDNCoupler.reset();

    UnloadOtherWindows();
    ReleaseInstanceLock();
    // Closing on a signal, the program ends here: what waits below on the
    // stack (a dialog, a nested loop) must not go on with the objects
    // released.
    EndAfterSignalCloseDown();
}
