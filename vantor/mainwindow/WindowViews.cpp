// The main window's own life: the controls of its views, activation, the
// close request, the exiting conditions and the list bar.
#include "vantor/mainwindow/WindowViews.h"

#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "platform/clock/Clock.h"
#include "platform/ui/NoOneToAnswer.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Panel3D.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/model/CEngine.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/CheckTestState.h"
#include "vantor/model/CoilDatabase.h"
#include "vantor/model/TemporaryResultsLog.h"
#include "vantor/model/WorkTurn.h"
#include "vantor/engines/frmCoilsManager.h"
#include "vantor/config/frmSystemDetails.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/frmComm_Setup.h"
#include "vantor/editor/EditorValidation.h"
#include "vantor/mainwindow/LinkClicks.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/sequencebar/SequenceBar.h"
#include "vantor/forms/StatusBarPanel.h"
#include "vantor/editor/TestEditorControls.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/mainwindow/RecoveryFiles.h"
#include "vantor/mainwindow/WindowViewsListBar.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/InitReportInfo.h"
#include "vantor/reports/Pulse1ReportView.h"
#include "vantor/reports/Report.h"
#include "vantor/reports/ReportFile.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/mainwindow/SupportForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

namespace {

// The close request that waits for a stopped run to return.
bool CloseAfterRun = false;
// When the close under way was asked for, on the program's clock: its
// close-down keeps its limit from then, whatever the stop before it waited
// for. A close that waited for the run or for work goes on as that request.
qint64 closeAskedAt = -1;
bool closeGoesOn = false;

// The close is asked for now: an operator's answer to one of its questions
// asks for it again, so that the time taken to answer is not the limit's.
void CloseAskedNow()
{
    closeAskedAt = platform::CurrentClock().NowMilliseconds();
}

// A close that follows a client's Quit is the client's, also once the
// client has let go of its object.
bool CalledByAnotherProgram()
{
    return CommandLine.toUpper().contains(QLatin1String("/DDE")) || RemoteControlActive || ClosingForTheSystem ||
           RunEndedByAnUnaskedClose();
}

// Who waits to hear that the close waiting for the run has been made.
std::vector<std::function<void()>> closeAfterRunEnded;

void EndCloseAfterRun()
{
    CloseAfterRun = false;
    const auto waiting = std::exchange(closeAfterRunEnded, {});
    for (const auto& ended : waiting)
        ended();
}

// Closes the window once a run stopped by a close request has returned
// and its end has been handled.
void RetryCloseAfterRun()
{
    // Another close made meanwhile was the one waited for.
    if (!CloseAfterRun || !Pulse1) {
        EndCloseAfterRun();
        return;
    }
    // The end of the test has been handled once the run words read finished.
    if (CurrentRunPhase() == RunPhase::Ended || RunMode == 3) {
        CloseAfterRun = false;
        const QScopedValueRollback<bool> goesOn(closeGoesOn, true);
        Pulse1->close();
        // A close that finds the run's press still handling its end waits
        // for it again: who waits for the close hears of it once it is made.
        if (!CloseAfterRun)
            EndCloseAfterRun();
        return;
    }
    if (RunGoingOn()) {
        // Resumed meanwhile: the close request is dropped.
        EndCloseAfterRun();
        return;
    }
    QTimer::singleShot(20, Pulse1.data(), [] { RetryCloseAfterRun(); });
}

// Closes the window once the work the close came in has returned.
void CloseOnceTheWorkReturned()
{
    if (!CloseAfterRun || !Pulse1) {
        EndCloseAfterRun();
        return;
    }
    CloseAfterRun = false;
    {
        const QScopedValueRollback<bool> goesOn(closeGoesOn, true);
        Pulse1->close();
    }
    if (!CloseAfterRun)
        EndCloseAfterRun();
}

// A driver held by Communications, kept alive for the call.
std::shared_ptr<QObject> Driver(bool source)
{
    if (!Communications)
        throw VbError(91);
    auto driver = source ? Communications->mACSource() : Communications->mAcSwitch();
    if (!driver)
        throw VbError(91);
    return driver;
}

void CallDriver(bool source, const QString& member, const QVariantList& arguments)
{
    const auto driver = Driver(source);
    automation::CallByName(driver.get(), member, automation::CallType::Method, arguments);
}

// Runs a handler of the window from an event: an error nothing handled gets
// the run-time error report instead of leaving the event loop.
template <typename Handler>
void RunHandler(Handler handler)
{
    try {
        handler();
    } catch (const VbError& error) {
        ShowRunTimeError(error);
    }
}

// The window's Activate and Resize events, and the panes of the splitter:
// each pane's controls fill it (the splitter control sizes what its panes
// hold).
class WindowEvents : public QObject {
public:
    // The editor's pages are kept apart from the form: the form's children
    // still send events while the form itself is being destroyed, when its
    // members may no longer be read.
    explicit WindowEvents(Pulse1Form* form) : QObject(form), form_(form), pages_(form->picPulse) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == pages_) {
            // The editor's pages changed what they hold: the pane takes the
            // room they need, as far as the window has it.
            if (event->type() == QEvent::LayoutRequest)
                RunHandler([] { FitEditorPaneToItsPages(); });
        } else if (watched == form_) {
            if (event->type() == QEvent::WindowActivate)
                RunHandler([] { ActivateHandler(); });
            else if (event->type() == QEvent::Resize && form_->isVisible()) {
                // The window's own layout places the tool bar and the
                // splitter first; the handler reads their new sizes.
                form_->layout()->setGeometry(form_->rect());
                RunHandler([] { Pulse1Resize(); });
            }
        } else if (event->type() == QEvent::Resize) {
            FitPane(static_cast<QWidget*>(watched));
        }
        return false;
    }

private:
    void FitPane(QWidget* pane)
    {
        const int w = pane->width();
        const int h = pane->height();
        if (pane->objectName().endsWith(QLatin1String("_1"))) {
            form_->pnlTitle->setGeometry(0, 0, w, TwipsToPixels(390));
            if (auto* bar = form_->findChild<QWidget*>(QStringLiteral("SSListBar1")))
                bar->setGeometry(0, TwipsToPixels(645), w, qMax(0, h - TwipsToPixels(645)));
        } else {
            form_->pnlEditor->setGeometry(0, 0, w, TwipsToPixels(360));
            form_->picHoldAll->setGeometry(0, TwipsToPixels(435), w, qMax(0, h - TwipsToPixels(435)));
            // The window's layout may settle after the Resize handler ran
            // (the status bar is hidden and shown there): the views follow
            // the pane's final size as they follow a splitter move.
            RunHandler([] { SplitterPaneResize(); });
        }
    }

    Pulse1Form* form_;
    const QObject* pages_;
};

QAction* FileItem(Pulse1Form* form, const QString& name)
{
    return form->mnuFile->findChild<QAction*>(name);
}

// A File-menu entry made in its place when the window lacks it: before
// `before` when that exists, else at the end.
QAction* EnsureFileItem(Pulse1Form* form, const QString& name, bool separator, const QString& before = QString())
{
    if (QAction* item = FileItem(form, name))
        return item;
    QAction* next = before.isEmpty() ? nullptr : FileItem(form, before);
    QAction* item = nullptr;
    if (separator)
        item = next ? form->mnuFile->insertSeparator(next) : form->mnuFile->addSeparator();
    else {
        item = new QAction(form->mnuFile);
        if (next)
            form->mnuFile->insertAction(next, item);
        else
            form->mnuFile->addAction(item);
    }
    item->setParent(form->mnuFile);
    item->setObjectName(name);
    return item;
}

void BuildMenus(Pulse1Form* form)
{
    // File/New is a submenu; its entry in the File menu carries its name so
    // that the entry itself can be found like the others.
    if (auto* newMenu = form->findChild<QMenu*>(QStringLiteral("mnuNew")))
        newMenu->menuAction()->setObjectName(QStringLiteral("mnuNew"));
    form->mnuControl->menuAction()->setObjectName(QStringLiteral("mnuControl"));
    form->mnuFile->menuAction()->setObjectName(QStringLiteral("mnuFile"));

    EnsureFileItem(form, QStringLiteral("mnuOpen"), false, QStringLiteral("mnuSave"));
    EnsureFileItem(form, QStringLiteral("h9"), true);
    EnsureFileItem(form, QStringLiteral("mnuPrint_0"), false);
    EnsureFileItem(form, QStringLiteral("mnuPrint_1"), false);
    EnsureFileItem(form, QStringLiteral("h2"), true);
    QAction* exit = EnsureFileItem(form, QStringLiteral("mnuExit"), false);
    QObject::connect(exit, &QAction::triggered, form, [] { mnuExit_Click(); });
}

void BuildListBar(Pulse1Form* form)
{
    auto* bar = form->findChild<WindowListBar*>(QStringLiteral("SSListBar1"));
    if (bar)
        return;
    QWidget* pane = form->pnlTitle->parentWidget();
    bar = new WindowListBar(pane);
    bar->setObjectName(QStringLiteral("SSListBar1"));
    bar->setGeometry(TwipsRect(0, 645, 2550, 6675));
    struct Entry {
        const char* caption;
        const char* key;
        const char* picture;
    };
    const Entry editor[] = {{"Test Editor ", "TESTEDITOR", "test2"},
                            {"Report Editor", "REPORTEDITOR", "report1"},
                            {"Sequencer", "SEQUENCEREDITOR", "sequence1"}};
    const Entry configuration[] = {{"System Configuration", "SYSTEMSETUP", "config1"},
                                   {"Communications Configuration", "COMMSSETUP", "comms"},
                                   {"Coil Manager", "COILSMANAGER", "Coil"},
                                   {"System Details", "SYSTEMDETAILS", "details"}};
    const Entry general[] = {{"Support", "SUPPORT", "support"}};
    const auto fill = [bar](const QString& group, const auto& entries) {
        const int index = bar->AddGroup(group);
        for (const Entry& e : entries)
            bar->AddItem(index, QString::fromLatin1(e.caption), QString::fromLatin1(e.key),
                         QString::fromLatin1(e.picture));
    };
    fill(QStringLiteral("Editor View"), editor);
    fill(QStringLiteral("Configuration"), configuration);
    fill(QStringLiteral("General"), general);
    bar->setCurrentIndex(0);
    QObject::connect(bar, &WindowListBar::ItemClick, form, [](const QString& key) { ListBarItemClick(key); });
}

template <typename Dialog>
std::unique_ptr<QDialog> NewDialog(QWidget* parent)
{
    return std::make_unique<Dialog>(parent);
}

// Shows a modal dialog, made by `make` on the main window, centred with the
// hourglass while it loads. Nothing when no dialog is made.
void ShowModal(const std::function<std::unique_ptr<QDialog>(QWidget* parent)>& make, bool hourglass)
{
    if (!make)
        return;
    if (hourglass)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        const std::unique_ptr<QDialog> dialog = make(Pulse1.data());
        if (dialog)
            SkipOnError([&] { CentreForm(dialog.get()); });
        if (hourglass)
            QApplication::restoreOverrideCursor();
        if (!dialog)
            return;
        hourglass = false;
        SkipOnError([&] { ui::ExecWindow(*dialog); });
    }
}

void SystemSetupItem()
{
    const int language = LanguageOffset;
    SkipOnError([] { ShowModal(ApplicationHooks().NewSystemSetup, true); });
    if (LanguageOffset != language) {
        SkipOnError([] { LoadResourceInformation(); });
        SkipOnError([] { InitReportInfo(); });
    }
}

} // namespace

void BuildWindowControls(Pulse1Form* form)
{
    BuildMenus(form);
    BuildListBar(form);
    PlaceWindowControls(form);

    auto* events = new WindowEvents(form);
    form->installEventFilter(events);
    for (QWidget* pane : {form->pnlTitle->parentWidget(), form->pnlEditor->parentWidget()})
        pane->installEventFilter(events);
    form->picPulse->installEventFilter(events);
    // The navigation pane keeps its width; the view pane takes what the
    // window gains or loses.
    form->SSSplitter1->setStretchFactor(0, 0);
    form->SSSplitter1->setStretchFactor(1, 1);
    QObject::connect(form->SSSplitter1, &QSplitter::splitterMoved, form,
                     [] { RunHandler([] { SplitterPaneResize(); }); });
}

void ActivateHandler()
{
    Pulse1Form* form = Pulse1.data();
    if (!form)
        return;
    EditorReady = true;
    // The activation asks the run's state without waiting in a pause: it
    // may come inside a window the operator opened in the pause.
    const qint16 a = ReadTestState();
    const qint16 b = ReadTestState();
    if (a == 0 || b == 3) {
        if (TestRunTime)
            TestRunTime->SetPulseSetupTime(0);
        // A window without a test (before the start-up made one, after the
        // close-down released it) has nothing to show or order.
        if (TestTiming)
            DisplayTimeValuesinGUI();
        form->Panel(2)->SetText(VersionText);
        if (QWidget* lines = form->findChild<QWidget*>(QStringLiteral("Lines"))) {
            lines->setProperty("ScaleWidth", 1000);
            lines->setProperty("ScaleHeight", 1000);
        }
        if (CurrentTest)
            OrderActiveVariations();
        if (form->cmbPulseList->currentText().toUpper().contains(QLatin1String("POWER"))) {
            QComboBox* names = EditorCombo("cmbName");
            const int k = names ? names->currentIndex() : 0;
            FillCoilNameList();
            if (names)
                names->setCurrentIndex(k > names->count() - 1 ? 0 : k);
        }
    }
    ShowEUTPowerStatus();
}

void SetACSwitchExitingConditions()
{
    const QString name = QStringLiteral("EXITING CONDITIONS");
    if (!CurrentTest || !CurrentTest->IsGenParam(name))
        return;
    CallDriver(false, QStringLiteral("SelectPhaseToEnable"), {1, QStringLiteral("ALL")});
    const QString value = CurrentTest->GenParamItem(name)->Value().toUpper();
    struct Row {
        const char* word;
        const char* switchState;
        const char* sourceMember;
    };
    const Row rows[] = {{"MAINS", "MAINSON", "Off"}, {"NO", "NODUTPOWER", "Off"}, {"SOURCE", "ACSOURCE", "ON_"}};
    for (const Row& row : rows) {
        if (!value.contains(QLatin1String(row.word)))
            continue;
        CallDriver(false, QStringLiteral("SetOutputConds"), {1, QString::fromLatin1(row.switchState)});
        CallDriver(true, QString::fromLatin1(row.sourceMember), {1, 1});
        return;
    }
}

void mnuExit_Click()
{
    if (Pulse1)
        Pulse1->close();
}

namespace {

// The window's close requests on the stack, each possibly inside one of its
// questions.
int closeRequests = 0;

// The system took the close over while a question was open (a signal): the
// box is gone, and the close goes on as the system's.
bool SystemTookTheCloseOver()
{
    return ClosingForTheSystem;
}

// Whether a close that asks no one may go on after its recovery file: a
// file that could not be written keeps the window open with what it holds,
// as a failed save does, unless the system's signal ends the program.
bool KeptOrClosingAnyway()
{
    return RecoveryFailure().isEmpty() || ClosingForTheSystem;
}

// A changed test: saved, dropped on the operator's No, or kept in a
// recovery file when no one is asked. False when the window is to stay.
bool ChangedTestMayGo()
{
    if (!TestChanged)
        return true;
    if (CalledByAnotherProgram()) {
        KeepChangedTest();
        return KeptOrClosingAnyway();
    }
    const int answer = ui::MsgBox(QStringLiteral("Test has changed. Do you wish to save the changes?"),
                                  ui::vbYesNoCancel + ui::vbQuestion, QStringLiteral("Save Dialog"));
    CloseAskedNow();
    if (answer == ui::vbYes && !SystemTookTheCloseOver()) {
        // The question is about the test: save it even from the report view.
        if (Pulse1 && !Pulse1->Report->isHidden())
            Pulse1->ShowTestEditorView();
        mnuSave_Click();
    }
    if (SystemTookTheCloseOver()) {
        KeepChangedTest();
        return true;
    }
    if (answer == ui::vbCancel)
        return false;
    // A save that wrote no file (refused, cancelled, failed) keeps the window
    // and the test.
    return answer != ui::vbYes || !TestChanged;
}

const QString kUnsavedResultsQuestion =
    QStringLiteral("The current report holds test results that have not been saved.") +
    QStringLiteral("\rDo you want to save the current report?");

// What is asked before the report is thrown away: about its results when
// no file holds them, else about the operator's edits.
QString ReportSaveQuestion()
{
    return CurrentReport && CurrentReport->HasUnsavedResults() ? kUnsavedResultsQuestion : kReportChangedQuestion;
}

// Results of the report that no file holds, or the operator's edits of it,
// before the program closes: the same question as before the report is
// emptied, or replaced by File, Open; kept in a recovery file when no one is
// asked.
bool UnsavedResultsMayGoOnClose()
{
    if (!ReportHoldsUnsaved())
        return true;
    if (CalledByAnotherProgram()) {
        KeepUnsavedReport();
        return KeptOrClosingAnyway();
    }
    const SaveAnswer answer = AskToSave(ReportSaveQuestion(), true);
    CloseAskedNow();
    if (SystemTookTheCloseOver()) {
        KeepUnsavedReport();
        return true;
    }
    return answer != SaveAnswer::Stay;
}

} // namespace

bool QueryUnloadPulse1()
{
    if (closeRequests == 0 && !closeGoesOn)
        CloseAskedNow();
    ++closeRequests;
    const auto leave = qScopeGuard([] { --closeRequests; });
    // A run in the questions of its end (the stop's, an instrument's error
    // box) has not yet recorded its end: the close waits for it as for a
    // running one.
    if (RunGoingOn() || RunInItsPress()) {
        if (RunGoingOn() && !CalledByAnotherProgram()) {
            const bool stop =
                ui::MsgBox(QStringLiteral("A test is running. Stop it and exit?"), ui::vbYesNo + ui::vbQuestion) ==
                    ui::vbYes
                || SystemTookTheCloseOver();
            CloseAskedNow();
            if (!stop)
                return false;
        }
        // The run returns to its press first; the window closes once the
        // end of the test has been handled.
        StopRunForClose();
        CloseAfterRun = true;
        QTimer::singleShot(0, Pulse1.data(), [] { RetryCloseAfterRun(); });
        return false;
    }
    // Work under way on an instrument (a load's query, a printout, the
    // question for owed lines) returns first: the close-down inside its
    // wait would release what it goes on with. The close ends the waits
    // that end for it; the system's signal closes at once.
    if (!ClosingForTheSystem && WorkTurn::Busy()) {
        CloseAfterRun = true;
        WorkTurn::CloseAfterTheWork(QStringLiteral("the program closes"), [] { CloseOnceTheWorkReturned(); });
        return false;
    }
    CloseAfterRun = false;
    return ChangedTestMayGo() && UnsavedResultsMayGoOnClose();
}

qint64 CloseAskedAt()
{
    return closeAskedAt;
}

bool CloseUnderWay()
{
    return closeRequests > 0 || CloseAfterRun;
}

bool CloseWaitsForTheRun()
{
    return CloseAfterRun;
}

void WhenTheCloseAfterTheRunEnds(std::function<void()> ended)
{
    if (!CloseAfterRun) {
        ended();
        return;
    }
    closeAfterRunEnded.push_back(std::move(ended));
}

namespace {

// The test editor's entry empties the report: results that no file holds,
// and the operator's edits of it, are offered for saving first, as before
// File, Open; where no one is asked, they are kept in a recovery file as
// the close keeps them. False when the operator stays with them, or when
// the recovery file could not be written (the log says why).
bool UnsavedResultsMayGo()
{
    if (!ReportHoldsUnsaved())
        return true;
    if (QuietSaveQuestions())
        return !KeepUnsavedReport().isEmpty();
    return AskToSave(ReportSaveQuestion(), true) != SaveAnswer::Stay;
}

} // namespace

void ListBarItemClick(const QString& key)
{
    if (key == QLatin1String("TESTEDITOR")) {
        if (!UnsavedResultsMayGo())
            return;
        SkipOnError([] { Pulse1->ShowTestEditorView(); });
        SkipOnError([] {
            if (!CurrentReport)
                throw VbError(91);
            CurrentReport->Flush();
        });
        SkipOnError([] { KillTemporaryResultsLog(); });
        SkipOnError([] {
            if (!CurrentTest)
                throw VbError(91);
            SetMainCaption(CurrentTest->TestName());
        });
    } else if (key == QLatin1String("REPORTEDITOR")) {
        SkipOnError([] { ShowReportView(); });
        SkipOnError([] {
            if (!CurrentReport)
                throw VbError(91);
            SetMainCaption(CurrentReport->ReportName());
        });
    } else if (key == QLatin1String("SEQUENCEREDITOR")) {
        SkipOnError([] {
            if (ApplicationHooks().ShowSequencer)
                ApplicationHooks().ShowSequencer();
        });
    } else if (key == QLatin1String("SYSTEMSETUP")) {
        SystemSetupItem();
    } else if (key == QLatin1String("COMMSSETUP")) {
        SkipOnError([] { frmComm_Setup::ShowModal(Pulse1.data()); });
    } else if (key == QLatin1String("COILSMANAGER")) {
        SkipOnError([] { ShowModal(NewDialog<frmCoilsManager>, false); });
    } else if (key == QLatin1String("SYSTEMDETAILS")) {
        SkipOnError([] { ShowSystemDetails(); });
    } else if (key == QLatin1String("SUPPORT")) {
        SkipOnError([] { ShowModal(NewDialog<SupportForm>, true); });
    }
}
