/*
 * Checks what the end of a run leaves behind: the report entry, the results log, the state of the
 * window's controls and the keyboard focus. The tests steer the program through its globals, so
 * CurrentReport, CurrentTest, CommandLine and the sequence flags are set first, the phase of the
 * run is marked next, and FinishTest comes last. Where one step is of interest by itself,
 * AddResultToReport, EnableTestControls or KillTemporaryFile is called directly. Message boxes are
 * answered from a queue filled before the call, and Shown() then tells which boxes came up.
 */
#include "RunTestSupport.h"

#include "platform/automation/Automation.h"
#include "vantor/model/CCoil.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/automation/frmSequencer.h"
#include "vantor/automation/frmSequencerControl.h"
#include "vantor/reports/Report.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest/QTest>

using namespace runtest;

namespace {

class RunEnd : public RunFixture {};

} // namespace

TEST_F(RunEnd, TheReportPromptDecidesWhetherTheReportAndTheLogStay)
{
    // The sequencer control's stand-in, whose report flag the rows set.
    const QByteArray savedPath = qgetenv("VANTOR_SERVER_PATH");
    qputenv("VANTOR_SERVER_PATH", QByteArray(VANTOR_SEQUENCER_SERVER_DIR) + ':' + savedPath);
    frmSequencer* sequencer = LoadSequencer();
    ASSERT_NE(sequencer->TestSequencer1(), nullptr);
    QObject* control = sequencer->TestSequencer1()->Object();

    // Must differ from ui::vbYes and ui::vbNo, because the answer column holds either a queued
    // reply or this mark.
    enum { NoBox = 0 };
    // The rows fix which setting wins. /DDE keeps the entry without a prompt even with the option
    // off, while option off beats a running sequence. A missing option prompts as YES does. A
    // running sequence holds the prompt back until it is done or the sequencer's flag is set, and
    // the two differ on No: a done sequence keeps its entry and log, the flag's No drops both. In
    // these rows the log stays exactly when the entry does.
    const struct {
        const char* name;
        const char* option; // nullptr: the option is missing
        const char* commandLine;
        bool automation;
        bool sequenceRunning;
        bool sequenceDone;
        bool sequencerFlag;
        int answer; // NoBox: no prompt expected
        int reportCount;
        bool logKept;
        bool reportView;
    } rows[] = {
        {"option off", "NO", "", false, false, false, false, NoBox, 0, false, false},
        {"answer No", "YES", "", false, false, false, false, ui::vbNo, 0, false, false},
        {"answer Yes", "Yes", "", false, false, false, false, ui::vbYes, 1, true, true},
        {"option unreadable", nullptr, "", false, false, false, false, ui::vbNo, 0, false, false},
        {"/DDE", "YES", "x /dde", false, false, false, false, NoBox, 1, true, false},
        {"/DDE, option off", "NO", "/DDE", false, false, false, false, NoBox, 1, true, false},
        // The client asked for no report file: the results no file holds
        // stay in the report, for a later save or the close to keep.
        {"automation object", "YES", "", true, false, false, false, NoBox, 1, true, true},
        {"sequence running", "YES", "", false, true, false, false, NoBox, 1, true, false},
        {"sequence done, No", "YES", "", false, true, true, false, ui::vbNo, 1, true, false},
        {"sequence done, Yes", "YES", "", false, true, true, false, ui::vbYes, 1, true, true},
        {"sequencer flag, No", "YES", "", false, true, false, true, ui::vbNo, 0, false, false},
        {"sequencer flag, Yes", "YES", "", false, true, false, true, ui::vbYes, 1, true, true},
        {"sequence running, option off", "NO", "", false, true, false, false, NoBox, 0, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new report makes reportCount the count of this row alone, and the editor view undoes a
        // report view that an earlier row left open.
        CurrentReport = std::make_shared<CReportInfo>();
        window_->ShowTestEditorView();
        if (row.option)
            Option(QStringLiteral("REPORT_PROMPT_AFTER_TEST"), QString::fromLatin1(row.option));
        else
            SetupParameters = std::make_shared<CSetupParameters>();
        CommandLine = QString::fromLatin1(row.commandLine);
        // Stays null except in the automation row, so the other rows run with no client object.
        std::unique_ptr<Remotecontrol> client;
        if (row.automation)
            client = std::make_unique<Remotecontrol>();
        SequencerTestRunning = row.sequenceRunning;
        SequencerTestDone = row.sequenceDone;
        // Written in each row, false included, so that the flag of one row does not carry over
        // into the next.
        automation::CallByName(control, QStringLiteral("Flag"), automation::CallType::Let, {row.sequencerFlag});
        WriteResultsLog();
        // Clearing comes before queueing, or the row's own answer would be lost. It also makes
        // Shown()[0] below this row's box.
        ui::TestResponder::Instance().Clear();
        if (row.answer != NoBox)
            ui::TestResponder::Instance().QueueMsgBoxResult(row.answer);
        // Puts the run in progress, so that the Ended phase checked below can only come from
        // FinishTest.
        MarkRunUnderWay();

        FinishTest();

        if (row.answer == NoBox) {
            EXPECT_TRUE(Shown().isEmpty());
        } else {
            // Stops the test here on a wrong count, since the next lines index the first box.
            ASSERT_EQ(Shown().size(), 1);
            EXPECT_EQ(Shown()[0].prompt, QStringLiteral("Do you wish to print a test report?"));
            EXPECT_EQ(Shown()[0].title, QStringLiteral("Test Report"));
            EXPECT_EQ(Shown()[0].buttons, ui::vbYesNo + ui::vbQuestion);
        }
        EXPECT_EQ(CurrentReport->Count(), row.reportCount);
        EXPECT_EQ(ResultsLogExists(), row.logKept);
        // isHidden() reports the widget's own hide or show, so the check works even when the main
        // window is not on screen.
        EXPECT_EQ(!window_->Report->isHidden(), row.reportView);
        EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
        EXPECT_EQ(RunMode, 3);
        // The client goes first and the global flag is then cleared by hand, so that the sequence
        // rows that follow are not taken for a client's run.
        client.reset();
        RemoteControlActive = false;
        // The row without the option swapped in an empty parameter set, so the option is added
        // again to leave a usable one.
        if (!row.option)
            Option(QStringLiteral("REPORT_PROMPT_AFTER_TEST"), QStringLiteral("YES"));
    }
    delete LoadSequencer();
    qputenv("VANTOR_SERVER_PATH", savedPath);
}

TEST_F(RunEnd, TheReportKeepsEveryTestWhileNothingEmptiesIt)
{
    // With /DDE the entry is kept without a prompt, so no answers need queueing for the three
    // runs.
    CommandLine = QStringLiteral("/DDE");
    WriteResultsLog();
    for (int run = 1; run <= 3; ++run) {
        MarkRunUnderWay();
        FinishTest();
    }
    EXPECT_EQ(CurrentReport->Count(), 3);
    EXPECT_TRUE(ResultsLogExists());
    EXPECT_EQ(CurrentReport->RepTitle(), QStringLiteral("VANTOR Test Report : "));
    EXPECT_FALSE(CurrentReport->RepDate().isEmpty());
    EXPECT_FALSE(CurrentReport->RepTime().isEmpty());
}

TEST_F(RunEnd, TheReportCopyIsAdjustedAndTheTestItselfIsNot)
{
    // A second test type's voltage: a state list of levels in percent.
    CurrentTest->Remove("VOLTAGE");
    CurrentTest->AddMultiParam("LEVEL", "NUMERIC", "LEVEL", 1, "0", "1000", "100", "0", "25", "1", "100", "V");
    // Set on the live test, so that the copy shows whether a fail value was passed on (FAIL) or
    // replaced by "N/A" (PASS and ABORTED).
    CurrentTest->Item("LEVEL")->Item(1)->SetFailValue(QStringLiteral("40"));
    // Added as "Voltage" but looked up below as "VOLTAGE": the name has to match whatever its
    // case.
    CurrentTest->AddMultiParam("Voltage", "STATE", "100", 0, "", "", "", "", "", "", "", "");
    CurrentTest->Item("Voltage")->Add("70", 0, "", "", "", "", "", "", "", "", false);
    // The run ran 65 s by its clock, while the window's elapsed time stood
    // still (a wait showed its own progress).
    TestRunTime->StartClock(100);
    // The clock started at 100 s and now reads 165.4 s, so 65.4 s have passed and the entry must
    // say 0000:01:05. An entry filled from the window's text would say 0000:00:12 instead.
    clock_.clock().SetNow(165'400);
    window_->TimeGone->setText(QStringLiteral("0000:00:12"));

    // Only a run the EUT failed has fail values: an aborted run has none.
    for (const QString& status : {QStringLiteral("PASS"), QStringLiteral("FAIL"), QStringLiteral("ABORTED")}) {
        SCOPED_TRACE(status.toStdString());
        QString given = status;
        // Begins a new outcome in each pass. The EutFailed ending of the FAIL pass would otherwise
        // still stand in the ABORTED pass, which expects "N/A".
        BeginRunOutcome();
        if (status == QLatin1String("FAIL"))
            EndRun(RunEnding::EutFailed);
        AddResultToReport(given);
        // Entries count from 1 and the report is not emptied between passes, so the one just added
        // is at Count().
        const auto copy = CurrentReport->TestSeq().Item(CurrentReport->Count());
        EXPECT_EQ(copy->Status(), status);
        EXPECT_EQ(copy->TimeElapsed(), QStringLiteral("0000:01:05"));
        EXPECT_EQ(copy->Item("LEVEL")->Item(1)->FailValue(), status != "FAIL" ? "N/A" : "40");
        // PHASE was given no fail value, so a failed run copies the empty text and does not turn
        // it into "N/A".
        EXPECT_EQ(copy->Item("PHASE")->Item(1)->FailValue(), status != "FAIL" ? "N/A" : "");
        // A ramp keeps its final and step value; a fixed value shows none.
        EXPECT_EQ(copy->Item("LEVEL")->Item(1)->FinalValue(), CurrentTest->Item("LEVEL")->Item(1)->FinalValue());
        EXPECT_EQ(copy->Item("LEVEL")->Item(1)->StepValue(), CurrentTest->Item("LEVEL")->Item(1)->StepValue());
        EXPECT_EQ(copy->Item("FREQUENCY")->Item(1)->FinalValue(), QStringLiteral("- - -"));
        EXPECT_EQ(copy->Item("FREQUENCY")->Item(1)->StepValue(), QStringLiteral("- - -"));
        // Only the states of a VOLTAGE state list carry a "%".
        EXPECT_EQ(copy->Item("VOLTAGE")->Item(1)->Name(), QStringLiteral("100%"));
        EXPECT_EQ(copy->Item("VOLTAGE")->Item(2)->Name(), QStringLiteral("70%"));
        EXPECT_EQ(copy->Item("PHASE")->Item(2)->Name(), QStringLiteral("L2"));
        // The record has a coil of its own.
        ASSERT_TRUE(copy->SpecialObject);
        // Different pointers alone do not prove a deep copy; the rename after the loop shows that
        // a later change to the test's coil does not reach the entry.
        EXPECT_NE(copy->SpecialObject, CurrentTest->SpecialObject);
        EXPECT_EQ(copy->SpecialObject->CoilName(), QStringLiteral("Helmholtz 1"));
    }
    CurrentTest->SpecialObject->SetCoilName(QStringLiteral("renamed later"));
    EXPECT_EQ(CurrentReport->TestSeq().Item(1)->SpecialObject->CoilName(), QStringLiteral("Helmholtz 1"));
    // From here on the live test is checked: the "N/A", "- - -" and "%" texts written for the
    // report must not have leaked back into it.
    EXPECT_EQ(CurrentTest->Item("LEVEL")->Item(1)->FailValue(), QStringLiteral("40"));
    EXPECT_NE(CurrentTest->Item("FREQUENCY")->Item(1)->FinalValue(), QStringLiteral("- - -"));
    EXPECT_EQ(CurrentTest->Item("VOLTAGE")->Item(1)->Name(), QStringLiteral("100"));
}

TEST_F(RunEnd, EnableTestControlsLocksAndUnlocksTheWindow)
{
    // The sequence frames the fixture's test has.
    const int frames = CurrentTest->Count();
    for (int i = 1; i <= frames; ++i) {
        ASSERT_NE(Control(QStringLiteral("SeqFrame_%1").arg(i)), nullptr) << i;
        ASSERT_NE(Control(QStringLiteral("SeqSpin_%1").arg(i)), nullptr) << i;
    }
    // Has to be visible for the loop below, because the lock passes over this button while it is
    // hidden.
    Button("cmdSinglePulse")->show();

    const char* locked[] = {"cmdGOButton", "cmdStepPulse", "cmdSinglePulse", "txtDuration", "txtStepDuration",
                            "txtStepDelay", "cmbTestDurationMode", "cmbStepDurationMode", "DelayMode",
                            "spnInitialWarmup", "txtInitialWarmup", "cmbInitialWarmup", "spnTestDuration",
                            "spnStepDuration", "spnDelay", "cmbPulseList", "imgEutStatus_0", "imgEutStatus_1"};
    // Locking first and unlocking second shows that the second call really undoes the first.
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        EnableTestControls(enabled);
        // The status bar timer and the Stop button go the opposite way to the rest: they are on
        // while the controls are locked.
        EXPECT_EQ(Timer("tmrStatusBar")->Enabled(), !enabled);
        EXPECT_EQ(window_->Tab1->isHidden(), !enabled);
        EXPECT_EQ(Button("cmdStopButton")->isEnabled(), !enabled);
        for (const char* name : locked) {
            ASSERT_NE(Control(name), nullptr) << name;
            EXPECT_EQ(Control(name)->isEnabled(), enabled) << name;
        }
        for (int i = 1; i <= frames; ++i) {
            // On a sequence frame the lock shows in the DragMode property, 1 when unlocked and 0
            // when locked; its spin box is simply disabled.
            EXPECT_EQ(Control(QStringLiteral("SeqFrame_%1").arg(i))->property("DragMode").toInt(),
                      enabled ? 1 : 0);
            EXPECT_EQ(Control(QStringLiteral("SeqSpin_%1").arg(i))->isEnabled(), enabled);
        }
        EXPECT_EQ(window_->mnuFile->menuAction()->isEnabled(), enabled);
        EXPECT_EQ(window_->mnuControl->menuAction()->isEnabled(), enabled);
    }

    // A hidden single-step button keeps its enabled state.
    Button("cmdSinglePulse")->hide();
    // Enabled before the locking call, so finding it still enabled means the call left it alone.
    Button("cmdSinglePulse")->setEnabled(true);
    EnableTestControls(false);
    EXPECT_TRUE(Button("cmdSinglePulse")->isEnabled());
}

TEST_F(RunEnd, KillTemporaryFileDeletesTheLogAndIgnoresAMissingOne)
{
    WriteResultsLog();
    KillTemporaryFile();
    EXPECT_FALSE(ResultsLogExists());
    // The file is already gone here, so this call covers the missing file.
    KillTemporaryFile();
    EXPECT_FALSE(ResultsLogExists());
    // The engines reach it through their hook.
    WriteResultsLog();
    EngineWindowHooks().KillTemporaryFile();
    EXPECT_FALSE(ResultsLogExists());
}

TEST_F(RunEnd, EveryStepRunsWithoutATestOrAReport)
{
    // Both pointers are null from here on, so FinishTest must neither read the test nor add to a
    // report, yet still end the phase, show the tab and reset the elapsed time.
    CurrentTest.reset();
    CurrentReport.reset();
    MarkRunStopped();
    FinishTest();
    EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
    EXPECT_FALSE(window_->Tab1->isHidden());
    EXPECT_EQ(Caption("TimeGone"), QStringLiteral("0000:00:00"));
}

// The Stop button holds the focus through a run. Once it is disabled the
// focus must not pass on to a text box (the report's first header box), whose
// blinking caret repaints the idle window twice a second.
TEST_F(RunEnd, TheFocusLeavesTheRunWithoutLandingInATextBox)
{
    // Both answers are needed, because Yes brings up the report with its text boxes while No
    // leaves them out of view.
    const struct {
        const char* name;
        int answer; // whether the report is shown
    } rows[] = {{"report shown", ui::vbYes}, {"no report", ui::vbNo}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CurrentReport = std::make_shared<CReportInfo>();
        window_->ShowTestEditorView();
        window_->show();
        window_->activateWindow();
        // Focus is only given to a widget in the active window, so the test waits for activation
        // before it relies on focusWidget().
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
        Option(QStringLiteral("REPORT_PROMPT_AFTER_TEST"), QStringLiteral("YES"));
        WriteResultsLog();
        // Locking the controls enables the Stop button, which must happen before setFocus(), since
        // a disabled widget does not take the focus.
        EnableTestControls(false);
        QWidget* stop = window_->findChild<QWidget*>(QStringLiteral("cmdStopButton"));
        ASSERT_NE(stop, nullptr);
        stop->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), stop);
        ui::TestResponder::Instance().Clear();
        ui::TestResponder::Instance().QueueMsgBoxResult(row.answer);
        MarkRunUnderWay();

        FinishTest();

        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // Qt's text entry widgets set this attribute, so the check catches a text box of whatever
        // class or name, and a failure prints which one took the focus.
        EXPECT_FALSE(focus->testAttribute(Qt::WA_InputMethodEnabled))
            << focus->metaObject()->className() << " " << focus->objectName().toStdString();
    }
}
