#include "vantor/shell/Main.h"

#include "common/VbError.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/config/CTavoSYSTEM.h"
#include "vantor/config/ReconfigureSystem.h"
#include "vantor/config/configureTavo.h"
#include "vantor/model/CRunTime.h"
#include "vantor/engines/CTavo_Dash11_Engine.h"
#include "vantor/engines/CreateEngineForPulse.h"
#include "vantor/links/InstrumentErrors.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/automation/RemotecontrolServer.h"
#include "vantor/forms/StatusBarPanel.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/reports/InitReportInfo.h"
#include "vantor/base/Globals.h"
#include "vantor/base/OptionRules.h"
#include "vantor/reports/OptionsSettings.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/mainwindow/UserAccess.h"
#include "vantor/shell/ProgramState.h"
#include "vantor/shell/SystemSignals.h"
#include "vantor/shell/frmSplash.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

bool ProgramEnded = false;
std::function<void(int)> EndProgramHook = [](int exitCode) {
    std::fflush(nullptr);
    std::_Exit(exitCode);
};

namespace {

std::unique_ptr<QLockFile> instanceLock;

// The user rights end the program through the main window's hooks.
const bool applicationHooksSet = [] {
    ApplicationHooks().EndProgram = [](int exitCode) { EndProgram(exitCode); };
    ApplicationHooks().ProgramEnded = [] { return ProgramEnded; };
    return true;
}();

enum class InstanceLock { Taken, HeldByAnother, Failed };

// Takes the lock of the one running instance; `problem` says why it could
// not be made when that was not another instance.
InstanceLock TakeInstanceLock(QString& problem)
{
    const QString path = QDir(platform::profile::SettingsDirectory()).filePath(QStringLiteral(".vantor.lock"));
    auto lock = std::make_unique<QLockFile>(path);
    // Only a lock whose process has gone is stale, however old it is.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        instanceLock = std::move(lock);
        return InstanceLock::Taken;
    }
    if (lock->error() == QLockFile::LockFailedError)
        return InstanceLock::HeldByAnother;
    problem = QStringLiteral("The lock file %1 cannot be made in the settings folder.")
                  .arg(QDir::toNativeSeparators(path));
    return InstanceLock::Failed;
}

// The hourglass from step 12 on; the normal pointer comes back however
// start-up ends.
class Hourglass {
public:
    void Show()
    {
        if (!shown_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        shown_ = true;
    }
    void Restore()
    {
        if (shown_)
            QApplication::restoreOverrideCursor();
        shown_ = false;
    }
    ~Hourglass() { Restore(); }

private:
    bool shown_ = false;
};

QString InstrumentLanguageCode(int number)
{
    switch (number) {
    case 1: return QStringLiteral("ENGL");
    case 2: return QStringLiteral("FREN");
    case 3: return QStringLiteral("GERM");
    case 4: return QStringLiteral("ITAL");
    default: return QString();
    }
}

// Steps 2 to 19 of the start-up.
void StartUp(Hourglass& hourglass)
{
    InitialiseApplicationConstants();
    ForgetTestFileFolder();

    std::unique_ptr<frmSplash> splash(new frmSplash);
    CentreForm(splash.get());
    splash->repaint();
    splash->show();
    splash->repaint();

    LoadSoftwareLanguage();

    SetupParameters = std::make_shared<CSetupParameters>();
    TestRunTime = std::make_shared<CRunTime>();
    ActiveEngine = std::make_shared<CTavo_Dash11_Engine>();

    LoadOptionsSettings();
    InitialiseUserAccessManager();
    if (ProgramEnded)
        return;

    Pulse1Form* form = TouchPulse1();
    CentreForm(form);
    form->repaint();
    form->Panel(2)->SetText(VersionText);
    form->setWindowTitle(QStringLiteral("Pelmar"));
    // The report and its default headers; the results log of the last run
    // goes. Its errors are skipped inside.
    InitReportInfo();

    form->hide();
    hourglass.Show();
    RefreshMainWindow();

    splash->hide();
    splash.reset();
    form->show();
    form->ShowTestEditorView();
    hourglass.Restore();
    ApplicationLoaded = true;
    // Other programs may drive the window from now on (under "/DDE" the
    // server is on the bus already and serves the window now).
    if (RemoteControlServerRegistered())
        ServeTheLoadedWindow();
    else
        RegisterRemoteControlServer();
}

// Started by another program, the program is on the bus before any box of
// its start-up can wait: a client's call made meanwhile is answered, and
// told what the start-up waits for.
void RegisterForTheCallingProgram()
{
    if (CommandLine.toUpper().contains(QLatin1String("/DDE")))
        RegisterRemoteControlServer();
}

} // namespace

int Main()
{
    ResetProgramState();
    // A folder the program cannot write would only show later, as lost
    // settings or as another instance that is not there.
    QString problem;
    platform::profile::AnchorSettingsDirectory();
    if (!platform::profile::CheckSettingsDirectory(&problem)) {
        ui::MsgBox(problem, ui::vbOKOnly | ui::vbCritical, ProductName);
        return 1;
    }
    switch (TakeInstanceLock(problem)) {
    case InstanceLock::Taken:
        break;
    case InstanceLock::HeldByAnother:
        ui::MsgBox(QStringLiteral("Vantor is already running"), ui::vbOKOnly);
        return 0;
    case InstanceLock::Failed:
        ui::MsgBox(problem, ui::vbOKOnly | ui::vbCritical, ProductName);
        return 1;
    }
    platform::profile::InstallDefaultFiles();
    RegisterForTheCallingProgram();

    Hourglass hourglass;
    try {
        StartUp(hourglass);
    } catch (const VbError& error) {
        hourglass.Restore();
        ShowRunTimeError(error);
        ReleaseInstanceLock();
        return 1;
    } catch (const std::exception& error) {
        hourglass.Restore();
        ShowRunTimeError(QString::fromLocal8Bit(error.what()));
        ReleaseInstanceLock();
        return 1;
    }
    return 0;
}

void InitialiseApplicationConstants()
{
    VersionNumber = QStringLiteral("6.00");
    ConfiguredSystem = std::make_shared<CTavoSYSTEM>();
    // The configuration offers only the test types an engine of the program
    // runs.
    TestTypeIdKnown() = [](qint16 id) { return !EngineClassForPulseId(id).isEmpty(); };
}

void LoadSoftwareLanguage()
{
    LanguageOffset = 16;
}

void SetInstrumentLanguage()
{
    const QString code = InstrumentLanguageCode(LanguageNumber(OptionValue(QStringLiteral("INSTRUMENT_LANGUAGE"))));
    const QString reply = QueryInstrument(QStringLiteral(":SYST:LANG ") + code, 0, false);
    // The error check judges the query's reply; the query reaches no
    // instrument, so there is never one to judge.
    if (!reply.isEmpty())
        CheckInstrumentError(false);
}

void EndProgram(int exitCode)
{
    ProgramEnded = true;
    ReleaseInstanceLock();
    // A client told how its call ended (a TestRun whose run the close
    // stopped) hears it before the program is gone.
    DeliverRemoteControlAnswers();
    if (EndProgramHook)
        EndProgramHook(exitCode);
}

void ReleaseInstanceLock()
{
    instanceLock.reset();
}
