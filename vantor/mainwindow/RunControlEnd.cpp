// The end of a test: the report entry, the report prompt, the window back to
// editing and the run display reset; the lock of the window around a run;
// the deletion of the temporary results log.
#include "vantor/mainwindow/RunControl.h"
#include "vantor/mainwindow/WindowViews.h"

#include "common/VbError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DisabledControls.h"
#include "platform/ui/MenuEntries.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/CTime.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/model/TemporaryResultsLog.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/RunControlParts.h"
#include "vantor/sequencebar/SequenceBar.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/preview/DrawPulseGraph.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/OptionsSettings.h"
#include "vantor/reports/Pulse1ReportView.h"
#include "vantor/reports/ReportView.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/Texts.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTime>
#include <QWidget>
#include <utility>

using namespace runpanel;

namespace {

CTestInfo& Test() { return Required(CurrentTest); }
CReportInfo& TheReport() { return Required(CurrentReport); }

void DiscardReport()
{
    SkipOnError([] { TheReport().Flush(); });
    KillTemporaryFile();
}

// Whether to ask, and what the answer does, when the operator may be asked
// to print a report of the test.
void ReportPrompt()
{
    if (CommandLine.toUpper().contains(QLatin1String("/DDE")) || RemoteControlActive || ClosingForTheSystem)
        return;
    if (!OptionHoldsYes(QStringLiteral("REPORT_PROMPT_AFTER_TEST"), true)) {
        DiscardReport();
        return;
    }
    int answer = ui::vbNo;
    const int takenDownBefore = RunBoxesTakenDown();
    if (!(SequencerTestRunning && !SequencerReportFlag() && !SequencerTestDone))
        answer = ui::MsgBox(LoadResString(461), ui::vbYesNo + ui::vbQuestion, LoadResString(460));
    // A signal that closed the question closes the program: the results
    // stay for the close-down to keep, not emptied as a No would; so do
    // they when a close or a Quit took the question down.
    if (ClosingForTheSystem || RunBoxesTakenDown() != takenDownBefore)
        return;
    if (answer == ui::vbYes)
        ShowReportView();
    else if (!SequencerTestRunning || SequencerReportFlag())
        DiscardReport();
}

void SetControlEnabled(QWidget* control, bool enabled)
{
    ui::SetGate(control, kRunGate, enabled);
}

} // namespace

void FinishTest()
{
    if (OptionHoldsYes(QStringLiteral("BEEP_AFTER_TEST"), true))
        SkipOnError([] { BeepAfterTest(); });
    // A run that nothing else ended ran to its end.
    if (CurrentRunOutcome().end == RunEnding::None)
        EndRun(RunEnding::Passed);
    SkipOnError([] {
        QString status = CurrentRunOutcome().status;
        AddResultToReport(status);
    });
    MarkRunEntryRecorded();
    SetTimerEnabled(QStringLiteral("tmrStatusBar"), false);
    SkipOnError(ReportPrompt);
    // A client's run keeps its report as the client asked, also when the
    // client's Quit ended it.
    if (RemoteControlObjectExists() || (ReportAutomationObject && ReportAutomationObject())) {
        SkipOnError([] { ShowReportView(); });
        // The report is emptied once a file holds its results. Results no
        // file holds (the client asked for no save, or its save could not
        // write them) stay: a later save or the close keeps them, and the
        // client is told of a failed save. A run that a Quit or a signal
        // ended keeps them for the close-down, which asks no one and keeps
        // them in a recovery file.
        if (!RunEndedByAnUnaskedClose())
            SkipOnError([] {
                if (!TheReport().HasUnsavedResults())
                    TheReport().Flush();
            });
    }
    SkipOnError([] { EnableTestControls(true); });
    SetFloodPercent(0);
    SkipOnError([] {
        Test().ResetRunValues();
        for (int i = 1; i <= Test().Count(); ++i)
            ShowRunValues(i);
    });
    SetCaption(QStringLiteral("TimeGone"), QStringLiteral("0000:00:00"));
    if (TestRunTime)
        TestRunTime->SetCurrentRunPulseNumber(0);
    SetPicture(QStringLiteral("cmdGOButton"), kGoIdle);
    SetPictureWhenVisible(QStringLiteral("cmdSinglePulse"), kSingleIdle);
    SetPicture(QStringLiteral("cmdStepPulse"), kStepIdle);
    SetPictureWhenVisible(QStringLiteral("cmdPauseButton"), kPauseIdle);
    if (QWidget* pause = Control(QStringLiteral("cmdPauseButton")))
        pause->repaint();
    SetPicture(QStringLiteral("picStatus"), kStatusIdle);
    SetTimerEnabled(QStringLiteral("tmrPauseButton"), false);
    SkipOnError([] { Test().SetCOMMENTS(QString()); });
    MarkRunFinished();
    RunMode = 3;
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    SetPicture(QStringLiteral("cmdStopButton"), kStopIdle);
    SetTimerEnabled(QStringLiteral("tmrStopButton"), false);
    PlaceVertically(QStringLiteral("pnlPictureHolder"), 2205, 1890);
    PlaceVertically(QStringLiteral("PicPulseGraph"), 30, 1830);
    PlaceVertically(QStringLiteral("lblWarning"), 30, 1830);
    // The design's heights are those of the design's window: in a larger
    // one the preview (and the power-magnetics gauge) fills its room.
    FitPreviewToItsRoom();
    SkipOnError([] { DrawPulseGraph(true, true, 0, true); });
    // The Stop button held the focus through the run. Once it is disabled
    // the focus passes on to the next box of the window (the report's
    // first header box), whose caret then blinks, and repaints, for as long
    // as the program sits idle; the window keeps it instead, as at start-up.
    if (QWidget* focus = QApplication::focusWidget(); Pulse1 && focus && focus->testAttribute(Qt::WA_InputMethodEnabled))
        Pulse1->setFocus();
    // Said last: the focus leaving Stop empties the status line.
    SayWhoStoppedTheRun();
}

void EnableTestControls(bool enabled)
{
    SetTimerEnabled(QStringLiteral("tmrStatusBar"), !enabled);
    if (!Pulse1)
        return;
    Pulse1Form* form = Pulse1;
    if (QWidget* pages = Control(QStringLiteral("Tab1")))
        pages->setVisible(enabled);
    for (QWidget* picture : std::initializer_list<QWidget*>{Control(QStringLiteral("imgEutStatus_0")),
                                                           Control(QStringLiteral("imgEutStatus_1"))})
        SetControlEnabled(picture, enabled);
    SetControlEnabled(Control(QStringLiteral("cmdGOButton")), enabled);
    SetEnabled(QStringLiteral("cmdStopButton"), !enabled);
    SetControlEnabled(Control(QStringLiteral("cmdStepPulse")), enabled);
    if (IsVisible(QStringLiteral("cmdSinglePulse")))
        SetControlEnabled(Control(QStringLiteral("cmdSinglePulse")), enabled);
    if (QWidget* single = Control(QStringLiteral("cmdSinglePulse")))
        single->repaint();
    for (const char* name :
         {"P1Comment", "txtDuration", "txtStepDuration", "txtStepDelay", "cmbTestDurationMode", "cmbStepDurationMode",
          "lblStepDuration", "DelayMode", "spnInitialWarmup", "txtInitialWarmup", "cmbInitialWarmup", "spnTestDuration",
          "spnStepDuration", "spnDelay", "cmbPulseList"})
        SetControlEnabled(Control(QString::fromLatin1(name)), enabled);
    const int count = CurrentTest ? CurrentTest->Count() : 0;
    for (int i = 1; i <= count; ++i) {
        // Drag mode 1 lets the operator reorder the steps; 0 holds them.
        if (QWidget* frame = Control(QStringLiteral("SeqFrame_%1").arg(i)))
            frame->setProperty("DragMode", enabled ? 1 : 0);
        SetControlEnabled(Control(QStringLiteral("SeqSpin_%1").arg(i)), enabled);
    }
    for (const char* menu : {"mnuFile", "mnuControl"})
        ui::SetGate(ui::MenuEntry(form, QString::fromLatin1(menu)), kRunGate, enabled);
    SetControlEnabled(Control(QStringLiteral("SSListBar1")), enabled);
}

namespace {

// What the run's record takes from the test as the run started.
struct TestAtRunStart {
    std::weak_ptr<CTestInfo> test;
    QString description;
};
TestAtRunStart testAtRunStart;

// The report entry of the run under way or of the last run, once made,
// while the report holds it: a note of the run's record revised after the
// run's end is revised there too, so that the report written after says
// what the record does.
std::weak_ptr<CTestInfo> entryOfTheRun;

} // namespace

void KeepTestAsTheRunStarts()
{
    entryOfTheRun.reset();
    testAtRunStart = TestAtRunStart();
    if (!CurrentTest)
        return;
    testAtRunStart.test = CurrentTest;
    testAtRunStart.description = CurrentTest->Description();
}

void AddResultToReport(QString& status)
{
    CReportInfo& report = TheReport();
    const CTestInfo& test = Test();
    report.SetRepTitle(ProductName.toUpper() + QStringLiteral(" Test Report : "));
    report.SetRepDate(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    report.SetRepTime(QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat));
    // The company the run was made for, as the settings name it now; a
    // report read from a file keeps the one it holds.
    report.SetCompanyName(GetCompanyName());
    report.AddTestToReport();
    const std::shared_ptr<CTestInfo> copy = report.TestSeq().Item(report.Count());
    copy->CopyInfo(test);
    entryOfTheRun = copy;
    // Taken once: a record made later without a run's start has none.
    if (const TestAtRunStart atStart = std::exchange(testAtRunStart, TestAtRunStart());
        atStart.test.lock().get() == &test)
        copy->SetDescription(atStart.description);
    // The record keeps the coil as it was run: a later edit of the coil
    // must not change a finished test.
    if (test.SpecialObject)
        copy->SpecialObject = std::make_shared<CCoil>(*test.SpecialObject);
    copy->SetStatus(status);
    // The time the run ran by its own clock: the window's elapsed time
    // stands still while a wait shows its own progress.
    double ran = 0;
    SkipOnError([&] { ran = Required(TestRunTime).SecondsRun(TimerSeconds()); });
    copy->SetTimeElapsed(CTime::SecondsToTime(ran));
    // Only a run the EUT failed has fail values; a run that passed or was
    // aborted has none to show.
    const bool failed = CurrentRunOutcome().end == RunEnding::EutFailed;
    for (int i = 1; i <= test.Count(); ++i) {
        const auto parameter = copy->Item(i);
        const auto first = parameter->Item(1);
        if (!failed)
            first->SetFailValue(QStringLiteral("N/A"));
        if (parameter->VariationType() == QLatin1String("NUMERIC") && first->Mode() == 0) {
            first->SetFinalValue(QStringLiteral("- - -"));
            first->SetStepValue(QStringLiteral("- - -"));
        }
        if (parameter->VariationType() == QLatin1String("STATE") &&
            parameter->VariationID().toUpper() == QLatin1String("VOLTAGE")) {
            for (int v = 1; v <= parameter->Count(); ++v) {
                const auto state = parameter->Item(v);
                state->SetName(state->Name() + QLatin1Char('%'));
            }
        }
    }
}

void ReviseRunEntry(const QString& before, const QString& now)
{
    const std::shared_ptr<CTestInfo> entry = entryOfTheRun.lock();
    if (!entry)
        return;
    // The report view folds the entry's comments into its description the
    // first time it shows it.
    entry->SetCOMMENTS(entry->COMMENTS().replace(before, now));
    entry->SetDescription(entry->Description().replace(before, now));
}

void KillTemporaryFile()
{
    SkipOnError([] { KillTemporaryResultsLog(); });
}
