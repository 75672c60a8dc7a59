#include "vantor/automation/Remotecontrol.h"

#include "vantor/forms/Pulse1.h"
#include "vantor/editor/RefreshNewFileInformation.h"
#include "vantor/mainwindow/RecoveryFiles.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/mainwindow/WindowViews.h"

#include "common/RegularFile.h"
#include "common/VbError.h"
#include "platform/clock/Clock.h"
#include "platform/profile/Profile.h"
#include "platform/ui/NoOneToAnswer.h"
#include "platform/ui/ShownName.h"
#include "platform/ui/WindowTimer.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/TestHeldByAWindow.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/Pulse1ReportView.h"
#include "vantor/reports/PrintTestDocument.h"
#include "vantor/reports/ReportFile.h"
#include "vantor/reports/ReportView.h"
#include "vantor/base/Globals.h"
#include "vantor/base/Texts.h"

#include <QFile>
#include <QMap>
#include <QPointer>
#include <QScopeGuard>
#include <algorithm>
#include <optional>
#include <limits>
#include <vector>

namespace {

// The objects in the order they were made.
std::vector<Remotecontrol*>& LiveObjects()
{
    static std::vector<Remotecontrol*> objects;
    return objects;
}

bool quitCalled = false;

// The run start a TestRun asked for and a tick of tmrOleServer has not yet
// served: there is at most one. It holds the run until its press, so that
// every other start is refused as during a run, the operator's included:
// two starts made at the same instant must not both be told they ran, nor
// one be kept to run after the other.
struct PendingStart {
    QPointer<Remotecontrol> requester;
    bool served = false;
    std::optional<VbError> error;
    RunClaim hold;
};
std::shared_ptr<PendingStart> pendingStart;
// Ticks of tmrOleServer under way: the timer does not tick again while its
// handler runs.
int startTicksUnderWay = 0;

// A start the GO press refused is reported to the client as the error of its
// TestRun, with the reason.
constexpr int kStartRefused = 5;

// True while the report view is shown for a client's load or printout of a
// report file: the save and the export a client asks for after a test are
// the end of a run's, never a file's showing, so such a call writes no
// report file, another client's least of all.
bool showingForAFile = false;

void ShowReportViewForAFile()
{
    showingForAFile = true;
    const auto shown = qScopeGuard([] { showingForAFile = false; });
    ShowReportView();
}

void CheckNotQuit()
{
    if (quitCalled)
        throw VbError(91, QStringLiteral("The main window was unloaded by Quit"));
}

Pulse1Form& Window()
{
    CheckNotQuit();
    if (!Pulse1)
        throw VbError(91);
    return *Pulse1;
}

CTestInfo& Test()
{
    CheckNotQuit();
    if (!CurrentTest)
        throw VbError(91);
    return *CurrentTest;
}

CReportInfo& TheReport()
{
    CheckNotQuit();
    if (!CurrentReport)
        throw VbError(91);
    return *CurrentReport;
}

// A name a client gives stands for a file in the settings directory unless
// it is an absolute path (the rule of report names).
QString ClientFilePath(const QString& fileName)
{
    return ReportFilePath(fileName);
}

// The longest path the system opens, in bytes with its terminating zero.
constexpr qsizetype kLongestPath = 4096;

// A file a client names for a load or a printout. A name that no path can
// be is refused at once with the reason: the load's message box would wait
// for someone to close it, and no one sits at the window for a client.
QString ClientFileToRead(const QString& fileName)
{
    const QString path = ClientFilePath(fileName);
    if (QFile::encodeName(path).size() >= kLongestPath)
        throw VbError(kStartRefused, QStringLiteral("The file name %1 is %2 characters long: no path has more than %3 bytes.")
                                         .arg(ui::ShownName(fileName))
                                         .arg(fileName.size())
                                         .arg(kLongestPath - 1));
    return path;
}

// Whether the file a client names is there to be loaded (as the profile
// reader finds it: a bare name without regard to case). A file that is not
// there is no load the program refuses: no message of the load is shown for
// it, and the call answers with the reason.
bool ClientFileThere(const QString& path)
{
    return regularfile::CheckFile(platform::profile::ResolvePath(path), platform::profile::ProfileDocument::kMaxFileBytes)
           != regularfile::Check::Missing;
}

// A load of a file that is there and that the program refused (false)
// tells its reason in the window, as the operator's load does: the call
// answers false once the message is closed. The boxes of a load that went
// on (an instrument's error as the test's type is chosen) are the call's
// answer.
bool WithRefusalShown(bool loaded)
{
    if (!loaded)
        if (ui::CallWithoutOperator* call = ui::CallWithoutOperator::Innermost())
            call->ShowNotShownToTheOperator();
    return loaded;
}

// The parameter at a position (1 up), or null outside the list.
std::shared_ptr<CGenParam> ParamAt(const CReportInfo::Params& params, qint16 index)
{
    if (index < 1 || index > params.Count())
        return nullptr;
    return params.Item(index);
}

qint16 ParamCount(const CReportInfo::Params& params)
{
    if (params.Count() > std::numeric_limits<qint16>::max())
        throw VbError(6);
    return static_cast<qint16>(params.Count());
}

// The test named by a client, loaded as the automation loads do: the name
// set first, no save question, and the name before put back when the load
// fails.
bool LoadClientTestFile(const QString& fileName)
{
    CTestInfo& test = Test();
    const QString path = ClientFileToRead(fileName);
    if (!ClientFileThere(path))
        throw VbError(53, QStringLiteral("The test file %1 was not found.").arg(ui::ShownName(fileName)));
    const QString previous = test.TestName();
    test.SetTestName(path);
    QString name = test.TestName();
    // A Cancel in an earlier save question must not refuse this load.
    SavePromptCancelled = false;
    const bool loaded = LoadFile(name, LoadFor::Client);
    if (loaded) {
        RefreshNewFileInformation();
        // The test is the file's, as the Open command leaves it.
        TestChanged = false;
    } else if (CurrentTest)
        CurrentTest->SetTestName(previous);
    return loaded;
}

// The report settings of the client that started the run under way; none
// while no client started it (the newest client's then count).
std::optional<ReportAutomationRequest> runOwnerRequest;

// The run control asks through its hook whether a client's start is under way.
const bool clientRunHookSet = [] {
    ApplicationHooks().ClientRunUnderWay = [] { return runOwnerRequest.has_value(); };
    return true;
}();

ReportAutomationRequest RequestOf(const Remotecontrol& object)
{
    ReportAutomationRequest request;
    request.ReportSaveAfterTest = object.ReportSaveAfterTest();
    request.ReportPrintAfterTest = object.ReportPrintAfterTest();
    request.ReportName = ClientFilePath(object.ReportName());
    return request;
}

// How a client's run ended, as its start call answers: why it was aborted
// and why the report the client asked for was not saved, each that
// happened, one to a line; empty for a run that ended as it should.
QString EndOfClientRun()
{
    const QString aborted = AbortedRunReason();
    if (ReportAutomationSaveFailed.isEmpty())
        return aborted;
    if (aborted.isEmpty())
        return QStringLiteral("The test ran, but its report could not be saved as %1.").arg(ReportAutomationSaveFailed);
    return aborted + QStringLiteral("\nIts report could not be saved as %1.").arg(ReportAutomationSaveFailed);
}

// A start a client asked for: the press it makes, with the report settings
// of that client for the run it starts. Why the press started nothing, why
// its run was aborted, or why the report it asked for was not saved; empty
// when the run ended otherwise.
template <typename Press>
QString ClientStart(const Remotecontrol* client, Press&& press)
{
    // A start during a run changes nothing of it, its report settings
    // included.
    if (const QString refusal = RunStartRefusal(); !refusal.isEmpty())
        return refusal;
    if (client)
        runOwnerRequest = RequestOf(*client);
    const auto owned = qScopeGuard([] { runOwnerRequest.reset(); });
    ReportAutomationSaveFailed.clear();
    const QString refusal = press();
    if (!refusal.isEmpty()) {
        if (!RunUnderWay())
            RecordRefusedStart(refusal);
        return refusal;
    }
    return EndOfClientRun();
}

// The GO press a TestRun asks for, for the client that asked first.
QString ServeStart(const Remotecontrol* client)
{
    return ClientStart(client, [] { return GoPress(); });
}

// What a client may not do while a run is under way, refused with what it
// can do once the run has ended (`what`, "the file X can be loaded").
void RefuseDuringRun(const QString& what)
{
    if (RunUnderWay())
        throw VbError(kStartRefused, QStringLiteral("A test is running: %1 when the test has ended.").arg(what));
}

QString FileCanBeLoaded(const QString& fileName)
{
    return QStringLiteral("the file %1 can be loaded").arg(fileName.left(260));
}

// A printout loads its file first; the refusal names what was asked.
QString FileCanBePrinted(const QString& fileName)
{
    return QStringLiteral("the file %1 can be printed").arg(fileName.left(260));
}

// A change of the test a client asks for (`what` it can do later, "the
// comment can be set"): refused during a run, and while a window of the
// program edits the test, whose OK would write into the client's test.
void RefuseChangeOfTheTest(const QString& what)
{
    RefuseDuringRun(what);
    if (TestHeldByAWindow::Held())
        throw VbError(kStartRefused,
                      QStringLiteral("A window of the program edits the test: %1 when it has closed.").arg(what));
}

} // namespace

ui::WindowTimer* LoadOleServerTimer()
{
    Pulse1Form& window = Window();
    if (auto* timer = window.findChild<ui::WindowTimer*>(QStringLiteral("tmrOleServer")))
        return timer;
    auto* timer = new ui::WindowTimer(&window, 0, false);
    timer->setObjectName(QStringLiteral("tmrOleServer"));
    QObject::connect(timer, &ui::WindowTimer::Timer, timer, [] { tmrOleServer_Timer(); });
    return timer;
}

namespace {

// What the report view does after a test: save under a name (a relative
// name in the settings directory) and export, as the client that started
// the run asked, else as the newest client asks.
std::optional<ReportAutomationRequest> AutomationRequest()
{
    if (showingForAFile)
        return std::nullopt;
    if (runOwnerRequest)
        return runOwnerRequest;
    const Remotecontrol* object = RemoteControlObject();
    if (!object)
        return std::nullopt;
    return RequestOf(*object);
}

} // namespace

Remotecontrol::Remotecontrol()
{
    LiveObjects().push_back(this);
    RemoteControlActive = true;
    ReportAutomationObject = AutomationRequest;
}

Remotecontrol::~Remotecontrol()
{
    ForgetRemoteControlObject(this);
}

void ForgetRemoteControlObject(const Remotecontrol* object)
{
    auto& objects = LiveObjects();
    const auto found = std::find(objects.begin(), objects.end(), object);
    if (found == objects.end())
        return;
    objects.erase(found);
    RemoteControlActive = !objects.empty();
}

Remotecontrol* RemoteControlObject()
{
    if (quitCalled || LiveObjects().empty())
        return nullptr;
    return LiveObjects().back();
}

bool RemoteControlQuitCalled()
{
    return quitCalled;
}

void ResetRemoteControlQuit()
{
    quitCalled = false;
}

void Remotecontrol::start()
{
    Window().show();
}

void Remotecontrol::Quit()
{
    Pulse1Form& window = Window();
    quitCalled = true;
    RecordCloseOrigin(RunStopOrigin::Quit);
    // The close runs the close-down without questions: a client is present.
    window.close();
    if (CloseUnderWay())
        return;
    if (const std::optional<VbError> failure = QuitFailure())
        throw *failure;
}

std::optional<EndedStart> EndedClientStart()
{
    // A TestRun whose tick has served its start returns with what the press
    // left.
    if (pendingStart && pendingStart->served)
        return EndedStart{pendingStart->error};
    // A client's press still under way: its run has ended once its record
    // says it was aborted.
    if (runOwnerRequest && !AbortedRunReason().isEmpty())
        return EndedStart{VbError(kStartRefused, EndOfClientRun())};
    return std::nullopt;
}

bool QuitWaitsForTheRun()
{
    return quitCalled && CloseWaitsForTheRun();
}

std::optional<VbError> QuitFailure()
{
    if (!Pulse1 || !Pulse1->isVisible())
        return std::nullopt;
    // A close that could not keep what no file holds leaves the program
    // open with it, and the client is told why.
    quitCalled = false;
    QString failure = RecoveryFailure();
    if (failure.isEmpty())
        return VbError(kStartRefused, QStringLiteral("The program was not closed: the window stayed open."));
    // The client's own report file is where it looks first: it is named too.
    if (!ReportAutomationSaveFailed.isEmpty())
        failure += QStringLiteral(". Nor could the report be saved as %1").arg(ReportAutomationSaveFailed);
    return VbError(kStartRefused, QStringLiteral("The program was not closed: %1").arg(failure));
}

QVariant Remotecontrol::TestLoadFile(const QString& sFileName)
{
    CheckNotQuit();
    RefuseChangeOfTheTest(FileCanBeLoaded(sFileName));
    return WithRefusalShown(LoadClientTestFile(sFileName));
}

QVariant Remotecontrol::TestRun()
{
    QPointer<ui::WindowTimer> timer = LoadOleServerTimer();
    if (startTicksUnderWay > 0) {
        // A start served by the timer is under way beneath this call, so the
        // timer cannot tick for this one: it is served (and refused) here.
        const QString refusal = ServeStart(this);
        if (!refusal.isEmpty())
            throw VbError(kStartRefused, refusal);
        return QVariant();
    }
    // A start that cannot win is refused at once, not kept for later.
    if (const QString refusal = RunStartRefusal(); !refusal.isEmpty())
        throw VbError(kStartRefused, refusal);
    const auto start = std::make_shared<PendingStart>();
    start->requester = this;
    start->hold = HoldRunForStart();
    pendingStart = start;
    timer->SetInterval(1);
    timer->SetEnabled(true);
    // The tick comes while this loop serves the window's events, and the GO
    // press runs the whole test inside it. A window destroyed meanwhile
    // takes its timer along: nothing is left to wait for.
    platform::WaitUntil(
        std::numeric_limits<qint64>::max(), [start, timer] { return start->served || !timer; },
        platform::WakeOn::Events());
    if (pendingStart == start)
        pendingStart.reset();
    if (!start->served)
        throw VbError(91, QStringLiteral("The main window was unloaded before the test started"));
    if (start->error)
        throw *start->error;
    return QVariant();
}

void tmrOleServer_Timer()
{
    if (Pulse1)
        if (auto* timer = Pulse1->findChild<ui::WindowTimer*>(QStringLiteral("tmrOleServer")))
            timer->SetEnabled(false);
    const std::shared_ptr<PendingStart> start = pendingStart;
    if (!start || start->served)
        return;
    // The start counts as pending until its press has returned: no other
    // start slips in between the tick and the run's own guard.
    const auto served = qScopeGuard([start] { start->served = true; });
    if (!Pulse1 || quitCalled) {
        start->error = VbError(91, QStringLiteral("The main window was unloaded by Quit"));
        return;
    }
    ++startTicksUnderWay;
    const auto tickEnded = qScopeGuard([] { --startTicksUnderWay; });
    // The press takes the run over from here, before it serves any event.
    start->hold.reset();
    try {
        const QString refusal = ServeStart(start->requester.data());
        if (!refusal.isEmpty())
            start->error = VbError(kStartRefused, refusal);
    } catch (const VbError& error) {
        start->error = error;
    }
}

QVariant Remotecontrol::TestPause()
{
    Window();
    if (const QString refusal = PausePress(); !refusal.isEmpty())
        throw VbError(kStartRefused, refusal);
    return QVariant();
}

bool Remotecontrol::IsLoaded() const
{
    CheckNotQuit();
    return ApplicationLoaded;
}

QVariant Remotecontrol::TestStop()
{
    Window();
    StopPress(RunStopOrigin::Client);
    return QVariant();
}

QVariant Remotecontrol::TestStepByStep()
{
    Window();
    // The press that lets a step-by-step run go on to its next step starts
    // nothing; the first press starts the run, and returns when it ended.
    if (!StepByStepRunWaits())
        if (const QString refusal = RunStartRefusal(); !refusal.isEmpty())
            throw VbError(kStartRefused, refusal);
    const QString refusal = StepByStepRunWaits() ? StepPress() : ClientStart(this, [] { return StepPress(); });
    if (!refusal.isEmpty())
        throw VbError(kStartRefused, refusal);
    return QVariant();
}

QVariant Remotecontrol::TestSingle()
{
    Window();
    if (const QString refusal = RunStartRefusal(); !refusal.isEmpty())
        throw VbError(kStartRefused, refusal);
    const QString refusal = ClientStart(this, [] { return SinglePress(); });
    if (!refusal.isEmpty())
        throw VbError(kStartRefused, refusal);
    return QVariant();
}

QString Remotecontrol::ReportName() const
{
    return reportName_.isEmpty() ? QStringLiteral("temp.rpf") : reportName_;
}

QVariant Remotecontrol::TestPrintReport(const QString& szReportName)
{
    Window();
    // Loading a report shows its messages in boxes; during a run a box
    // would hold the run's traffic until someone answers it.
    RefuseDuringRun(FileCanBePrinted(szReportName));
    const QString path = ClientFileToRead(szReportName);
    ShowReportViewForAFile();
    if (!LoadReportFile(path))
        return false;
    PrintTestDocument(1);
    return true;
}

QVariant Remotecontrol::TestPrintTestSetup(const QString& szTestFileName)
{
    Window();
    RefuseChangeOfTheTest(FileCanBePrinted(szTestFileName));
    Window().ShowTestEditorView();
    if (!LoadClientTestFile(szTestFileName))
        return false;
    PrintTestDocument(0);
    return true;
}

QVariant Remotecontrol::TestLoadReport(const QString& szReportName)
{
    Window();
    // Its messages show in boxes: during a run a box would hold the run's
    // traffic until someone answers it.
    RefuseDuringRun(FileCanBeLoaded(szReportName));
    const QString path = ClientFileToRead(szReportName);
    ShowReportViewForAFile();
    // The message of a report that is not there is the call's answer.
    const bool there = ClientFileThere(path);
    const bool loaded = LoadReportFile(path);
    return there ? WithRefusalShown(loaded) : loaded;
}

qint16 Remotecontrol::ReportNumberHeaderParameters() const
{
    return ParamCount(TheReport().ReportHeaders());
}

QString Remotecontrol::ReportHeaderParameterValue(qint16 Index) const
{
    const auto param = ParamAt(TheReport().ReportHeaders(), Index);
    return param ? param->Value() : QString();
}

// The run's record takes the report's header and footer as they are at its
// end: what a client sets of them during a run (here and in the setters
// below) would be written into the record of a run it may not have started.
void Remotecontrol::ReportHeaderParameterValue(qint16 Index, const QString& value)
{
    const CReportInfo::Params& headers = TheReport().ReportHeaders();
    RefuseDuringRun(QStringLiteral("the report's header can be set"));
    if (const auto param = ParamAt(headers, Index))
        param->SetValue(value);
}

void Remotecontrol::ReportHeaderParamererName(qint16 Index, const QString& value)
{
    const CReportInfo::Params& headers = TheReport().ReportHeaders();
    RefuseDuringRun(QStringLiteral("the report's header can be set"));
    if (const auto param = ParamAt(headers, Index))
        param->SetName(value);
}

QString Remotecontrol::ReportHeaderParameterName(qint16 Index) const
{
    const auto param = ParamAt(TheReport().ReportHeaders(), Index);
    return param ? param->Name() : QString();
}

qint16 Remotecontrol::ReportNumberFooterParameters() const
{
    return ParamCount(TheReport().ReportFooters());
}

QString Remotecontrol::ReportFooterParameterValue(qint16 Index) const
{
    const auto param = ParamAt(TheReport().ReportFooters(), Index);
    return param ? param->Value() : QString();
}

void Remotecontrol::ReportFooterParameterValue(qint16 Index, const QString& value)
{
    const CReportInfo::Params& footers = TheReport().ReportFooters();
    RefuseDuringRun(QStringLiteral("the report's footer can be set"));
    if (const auto param = ParamAt(footers, Index))
        param->SetValue(value);
}

void Remotecontrol::ReportFooterParamererName(qint16 Index, const QString& value)
{
    const CReportInfo::Params& footers = TheReport().ReportFooters();
    RefuseDuringRun(QStringLiteral("the report's footer can be set"));
    if (const auto param = ParamAt(footers, Index))
        param->SetName(value);
}

QString Remotecontrol::ReportFooterParameterName(qint16 Index) const
{
    const auto param = ParamAt(TheReport().ReportFooters(), Index);
    return param ? param->Name() : QString();
}

QString Remotecontrol::TestComment() const
{
    return Test().COMMENTS();
}

void Remotecontrol::SetTestComment(const QString& value)
{
    CTestInfo& test = Test();
    // The run under way writes its own notes into the comment, and its
    // record takes the comment as the run left it.
    RefuseChangeOfTheTest(QStringLiteral("the comment can be set"));
    test.SetCOMMENTS(value);
}

void Remotecontrol::TestEquipmentTested(const QString& value)
{
    TheReport().SetEquipTested(value);
}

QString Remotecontrol::TestDescription() const
{
    return Test().Description();
}

QString Remotecontrol::TestStatus() const
{
    const CTestInfo& test = Test();
    if (const QString refusal = RefusalOfStart(test); !refusal.isEmpty())
        return refusal;
    return test.Status();
}

Remotecontrol::State Remotecontrol::StateOfTheRun()
{
    // A stopped run is stopped from its stop on, as its stop's caller is
    // told, though its stop lines still wait for the instruments.
    if (RunGoingOn() && CurrentRunOutcome().stoppedBy)
        return AppletStateStopped;
    switch (CurrentRunPhase()) {
    case RunPhase::UnderWay:
        return AppletStateRunning;
    case RunPhase::Paused:
        return AppletStatePaused;
    case RunPhase::Ended:
        return AppletStateFinished;
    case RunPhase::None:
    case RunPhase::InItsQuestions:
        break;
    }
    return AppletStateStopped;
}

QString Remotecontrol::TestState() const
{
    CheckNotQuit();
    return QString::number(StateOfTheRun());
}

bool Remotecontrol::Maximized() const
{
    const Qt::WindowStates state = Window().windowState();
    return state.testFlag(Qt::WindowMaximized) && !state.testFlag(Qt::WindowMinimized);
}

void Remotecontrol::SetMaximized(bool value)
{
    Window().setWindowState(value ? Qt::WindowMaximized : Qt::WindowNoState);
}

void Remotecontrol::Minimized(bool value)
{
    Window().setWindowState(value ? Qt::WindowMinimized : Qt::WindowNoState);
}

QList<QStringList> Remotecontrol::GetReportHeaderArray() const
{
    QList<QStringList> rows;
    const CReportInfo::Params& headers = TheReport().ReportHeaders();
    for (int i = 1; i <= headers.Count(); ++i)
        rows.append({QString::number(i), headers.Item(i)->Name(), headers.Item(i)->Value()});
    return rows;
}

void Remotecontrol::SetReportHeaderArray(const QList<QStringList>& rows)
{
    CReportInfo::Params& headers = TheReport().ReportHeaders();
    for (const QStringList& row : rows) {
        if (row.size() < 3)
            continue;
        const int index = row.at(0).toInt();
        if (index >= 1 && index <= headers.Count())
            headers.Item(index)->SetValue(row.at(2));
    }
}

int Remotecontrol::TestVariationCount() const
{
    return Test().Count();
}
