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

} // namespace

void PutBenchSafe()
{
    const auto acSwitch = AcSwitch();
    NoErrorQueries();
    automation::CallByName(acSwitch.get(), QStringLiteral("SelectPhaseToEnable"), CallType::Method,
                           {1, QStringLiteral("ALL")});
    automation::CallByName(acSwitch.get(), QStringLiteral("SetOutputConds"), CallType::Method,
                           {1, QStringLiteral("ACSOURCE")});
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
