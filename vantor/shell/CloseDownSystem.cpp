#include "vantor/shell/CloseDownSystem.h"

#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "platform/ui/CloseAsCancel.h"
#include "vantor/automation/RemotecontrolServer.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/engines/EngineDrivers.h"
#include "vantor/model/CCoils.h"
#include "vantor/model/CEngine.h"
#include "vantor/model/CRunTime.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/InstrumentLinks.h"
#include "vantor/links/LinksLostInRun.h"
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

#include <functional>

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

// One safe line (`send` sends it), and the log says whether it went out.
void SendSafeLine(QObject* driver, const char* instrument, const char* line, const std::function<void()>& send)
{
    const bool open = lostlinks::LinkOpen(driver);
    int failure = -1;
    SkipOnError([&] {
        send();
        failure = automation::CallByName(driver, QStringLiteral("VisaError"), CallType::Get).toInt();
    });
    if (open && failure == 0)
        qWarning("Close-down: safe line \"%s\" sent to the %s", line, instrument);
    else if (!open)
        qWarning("Close-down: safe line \"%s\" not sent: the %s's link is closed", line, instrument);
    else
        qWarning("Close-down: safe line \"%s\" not sent to the %s (link error %d)", line, instrument, failure);
}

void SendSwitchSafeLine(QObject* acSwitch, const QString& member, const QString& value, const char* line)
{
    SendSafeLine(acSwitch, "AC switch", line,
                 [&] { automation::CallByName(acSwitch, member, CallType::Method, {1, value}); });
}

// The last run's stop lines that did not reach an instrument (its output
// may still be on, its events still run) go again before the safe lines.
void SendOwedStopLines()
{
    const std::shared_ptr<CEngine> engine = ActiveEngine;
    if (!engine || !enginedrivers::StopLinesOwed())
        return;
    qWarning("Close-down: the last run's stop lines sent again");
    SkipOnError([&] { engine->StopTest(); });
}

} // namespace

void PutBenchSafe()
{
    const auto acSwitch = AcSwitch();
    // The safe lines pass the gate of a run stopped by the close.
    const runstopgate::StopLinesPass safeLines;
    const ErrorQueriesOff noReplyAwaited;
    lostlinks::ReopenLinkLostInRun(acSwitch.get(), "AC switch", "Close-down", "safe lines");
    const std::shared_ptr<QObject> source = Communications ? Communications->mACSource() : nullptr;
    if (source)
        lostlinks::ReopenLinkLostInRun(source.get(), "AC source", "Close-down", "safe lines");
    SendOwedStopLines();
    SendSwitchSafeLine(acSwitch.get(), QStringLiteral("SelectPhaseToEnable"), QStringLiteral("ALL"),
                       ":PHASE:ENABLE ALLPH");
    SendSwitchSafeLine(acSwitch.get(), QStringLiteral("SetOutputConds"), QStringLiteral("ACSOURCE"),
                       ":OUTPUT:POWER ACSOURCE");
    // The source's link closes with its return to the front panel.
    if (source)
        SendSafeLine(source.get(), "AC source", ":SYST:LOC",
                     [] { CloseSourceCommunications(QStringLiteral("AC SOURCE")); });
    else
        CloseSourceCommunications(QStringLiteral("AC SOURCE"));
    CloseSourceCommunications(QStringLiteral("AC SWITCH"));
}

void CloseDownSystem()
{
    // A window closed before any configuration made the drivers has no
    // bench to put safe.
    if (Communications && Communications->mAcSwitch()) {
        // The run has ended and been recorded: its client hears how before
        // an instrument that does not answer can hold the close-down.
        AnswerEndedStartCalls();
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
