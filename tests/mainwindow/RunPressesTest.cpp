#include "RunTestSupport.h"

#include "vantor/automation/Remotecontrol.h"

#include "vantor/model/CGenParam.h"
#include "vantor/reports/Report.h"

#include "platform/profile/Profile.h"
#include "vantor/forms/StatusBarPanel.h"

#include <QComboBox>
#include <QDir>
#include <QTabWidget>
#include <QTest>
#include "tests/support/LookPath.h"

using namespace runtest;

namespace {

// Adds nothing to RunFixture; it gives these tests a suite name of their own.
class RunPresses : public RunFixture {};

// What the window shows while a test runs, taken during step 2.
struct RunningLook {
    // Every default here differs from the value the test expects later, so a run that never
    // reaches step 2 fails the checks instead of passing on untouched fields.
    RunPhase runPhase = RunPhase::None;
    bool pagesHidden = false;
    bool stopEnabled = false;
    bool goEnabled = true;
    bool stepEnabled = true;
    bool statusTimerOn = false;
    int statusInterval = -1;
    int goPicture = -1;
    int statusPicture = -1;
    int holderTop = -1;
    int holderBottom = -1;
    QString verdict;
    int verdictPicture = -1;
    bool stopHasFocus = false;
};

} // namespace

// Looks at the panel as the fixture leaves it, before any press, so these numbers are the resting
// state that the later tests expect a finished run to return to.
TEST_F(RunPresses, BuildsTheRunPanelItsPicturesAndTimers)
{
    // Asserted, not just expected, because the lines below call straight through the pointers that
    // Button returns.
    for (const char* name : {"cmdGOButton", "cmdStopButton", "cmdPauseButton", "cmdSinglePulse", "cmdStepPulse"})
        ASSERT_NE(Button(name), nullptr) << name;
    for (const char* name : {"pnlPulsesExecuted", "percentBar", "picStatus", "lblWarning", "pnlPictureHolder",
                             "PicPulseGraph"})
        EXPECT_NE(Control(name), nullptr) << name;
    // isHidden reads the widget's own hidden flag. isVisible would also depend on the window being
    // on screen, and the test shows the window only at its end.
    EXPECT_TRUE(Button("cmdPauseButton")->isHidden());
    EXPECT_TRUE(Button("cmdSinglePulse")->isHidden());
    EXPECT_FALSE(Button("cmdGOButton")->isHidden());
    EXPECT_FALSE(Button("cmdStopButton")->isHidden());
    EXPECT_FALSE(Button("cmdStepPulse")->isHidden());
    const struct {
        const char* control;
        int picture;
    } pictures[] = {{"cmdGOButton", 1110}, {"cmdStopButton", 1112}, {"cmdStepPulse", 1114}, {"picStatus", 6}};
    // The picture number and the icon are checked separately, because a number alone does not show
    // that an image was loaded. The cast-like lookup of a button yields nothing for picStatus,
    // which is a label, so its pixmap is checked after the loop.
    for (const auto& row : pictures) {
        EXPECT_EQ(Picture(row.control), row.picture) << row.control;
        if (auto* button = Button(row.control)) {
            EXPECT_FALSE(button->icon().isNull()) << row.control;
        }
    }
    EXPECT_FALSE(window_->findChild<QLabel*>(QStringLiteral("picStatus"))->pixmap().isNull());
    // The hidden buttons' pictures.
    for (const char* name : {"cmdPauseButton", "cmdSinglePulse"})
        EXPECT_FALSE(Button(name)->property("Picture").isValid()) << name;

    // Enabled and interval are separate expectations: tmrStatusBar and tmrStepButton rest enabled
    // with an interval of 0, while the other four have an interval but are off.
    const struct {
        const char* name;
        int interval;
        bool enabled;
    } timers[] = {{"tmrStatusBar", 0, true},     {"tmrPauseButton", 1000, false}, {"tmrStepButton", 0, true},
                  {"tmrStopButton", 100, false}, {"tmrInterlock", 100, false},    {"tmrErrorCheck", 4000, false}};
    for (const auto& row : timers) {
        ui::WindowTimer* timer = Timer(row.name);
        ASSERT_NE(timer, nullptr) << row.name;
        EXPECT_EQ(timer->Interval(), row.interval) << row.name;
        EXPECT_EQ(timer->Enabled(), row.enabled) << row.name;
    }
    EXPECT_EQ(window_->tmrStatusBar, Timer("tmrStatusBar"));
    // The division is exact, 147 pixels. A finished run must bring the holder back to this same
    // top.
    EXPECT_EQ(Control("pnlPictureHolder")->geometry().top(), 2205 / 15);
    // Only tests that the hooks are set; none of them is called here.
    EXPECT_TRUE(EngineWindowHooks().StartTest && EngineWindowHooks().KillTemporaryFile);
    EXPECT_TRUE(EngineWindowHooks().SetInterval && EngineWindowHooks().SetPicture && EngineWindowHooks().IsVisible);
    EXPECT_TRUE(ModelHooks().EnableStatusTimer && ModelHooks().ShowTestTimes);

    // The picture is saved for a person to look at. The check fails only if it cannot be written,
    // since nothing compares its content.
    window_->show();
    EXPECT_TRUE(window_->grab().save(testsupport::LookPath(QStringLiteral("Pulse1-run-panel.png"))));
}

TEST_F(RunPresses, GoRunsTheTestLockedAndEndsItUnlocked)
{
    // Puts a log in place first, so that its absence after the run shows that the run removed it.
    WriteResultsLog();
    RunningLook look;
    // The callback only records. The expectations come after the click, when the run has returned,
    // and look must live until then because it is captured by reference.
    engine_->duringStep = [&](int step) {
        // Step 2 of 3 lies in the middle: the start has finished its work on the window and the
        // end has not begun.
        if (step != 2)
            return;
        look.runPhase = CurrentRunPhase();
        look.pagesHidden = window_->Tab1->isHidden();
        look.stopEnabled = Button("cmdStopButton")->isEnabled();
        look.goEnabled = Button("cmdGOButton")->isEnabled();
        look.stepEnabled = Button("cmdStepPulse")->isEnabled();
        look.statusTimerOn = Timer("tmrStatusBar")->Enabled();
        look.statusInterval = Timer("tmrStatusBar")->Interval();
        look.goPicture = Picture("cmdGOButton");
        look.statusPicture = Picture("picStatus");
        look.holderTop = Control("pnlPictureHolder")->y();
        // QRect::bottom() is top + height - 1, so one is added to get the edge that is compared
        // with the top of the control frame.
        look.holderBottom = Control("pnlPictureHolder")->geometry().bottom() + 1;
        look.verdict = Caption("lblEUTIndicator");
        look.verdictPicture = Picture("cmdEUTIndicator");
        // hasFocus is true only in an active window, which a test run may not have. focusWidget
        // names the child that would hold the focus, so either answer counts.
        look.stopHasFocus = Control("cmdStopButton")->hasFocus() || window_->focusWidget() == Control("cmdStopButton");
    };
    // A leftover comment that the new run has to clear; the last lines of this test expect it to
    // be empty.
    CurrentTest->SetCOMMENTS(QStringLiteral("left from last time"));

    QTest::mouseClick(Button("cmdGOButton"), Qt::LeftButton);

    // The whole list is compared, so it also proves that validation comes before the run and that
    // a test reaching its own last step sends no StopTest.
    EXPECT_EQ(engine_->calls, (QStringList{"Validate", "Run"}));
    EXPECT_EQ(engine_->stepsRun, 3);
    EXPECT_EQ(look.runPhase, RunPhase::UnderWay);
    EXPECT_TRUE(look.pagesHidden);
    EXPECT_TRUE(look.stopEnabled);
    EXPECT_FALSE(look.goEnabled);
    EXPECT_FALSE(look.stepEnabled);
    EXPECT_TRUE(look.statusTimerOn);
    EXPECT_EQ(look.statusInterval, 50);
    EXPECT_EQ(look.goPicture, 1111);
    EXPECT_EQ(look.statusPicture, 4);
    // The preview moves up over the hidden pages and reaches down to the
    // run-time control frame, whatever the window's size.
    const int frameTop = Control("fraRunTimeControl")->y();
    // Integer division drops the fraction: 1000 / 15 is 66, not 66.67, so the window code has to
    // round the same way for this to match.
    EXPECT_EQ(look.holderTop, 1000 / 15);
    EXPECT_EQ(look.holderBottom, frameTop);
    EXPECT_EQ(look.verdict, QStringLiteral("PASS"));
    EXPECT_EQ(look.verdictPicture, 1122);
    EXPECT_TRUE(look.stopHasFocus);

    // The end: recorded, the report discarded (the prompt option is off),
    // the window back to editing.
    EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
    EXPECT_EQ(RunMode, 3);
    EXPECT_EQ(CurrentReport->Count(), 0);
    EXPECT_FALSE(ResultsLogExists());
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_FALSE(window_->Tab1->isHidden());
    EXPECT_FALSE(Button("cmdStopButton")->isEnabled());
    EXPECT_TRUE(Button("cmdGOButton")->isEnabled());
    EXPECT_FALSE(Timer("tmrStatusBar")->Enabled());
    // Ending the run turns the timer off but leaves the interval of 50 that the run gave it; it
    // does not go back to the 0 it was built with.
    EXPECT_EQ(Timer("tmrStatusBar")->Interval(), 50);
    EXPECT_EQ(Flood(), 0);
    EXPECT_EQ(Caption("TimeGone"), QStringLiteral("0000:00:00"));
    EXPECT_EQ(Picture("cmdGOButton"), 1110);
    EXPECT_EQ(Picture("cmdStopButton"), 1112);
    EXPECT_EQ(Picture("picStatus"), 6);
    EXPECT_EQ(Control("pnlPictureHolder")->y(), 2205 / 15);
    EXPECT_EQ(Control("pnlPictureHolder")->geometry().bottom() + 1, frameTop);
    EXPECT_EQ(Caption("lblEUTIndicator"), QStringLiteral("PASS"));
    EXPECT_EQ(CurrentTest->COMMENTS(), QString());
    EXPECT_EQ(TestRunTime->CurrentRunPulseNumber(), 0);
}

// A stopped run is not a pass: answered No it is recorded ABORTED with how
// far it came and who stopped it (and no fail value), answered Yes it is
// FAIL. A continuous
// test has no last step: its Stop is its end.
TEST_F(RunPresses, StopAsksWhetherTheEutFailedAndEndsTheTestOnce)
{
    // Each row is one run stopped in step 2. With duration mode 3 the answer decides: No gives
    // ABORTED and no fail values, Yes gives FAIL with the values at the stop, 75 for VOLTAGE. With
    // mode 4 the same No gives PASS, as such a test has no last step to miss.
    const struct {
        int durationMode;
        int answer;
        QString status;
        QString voltageFail;
        QString phaseFail;
        QString comment;
    } rows[] = {{3, ui::vbNo, QStringLiteral("ABORTED"), QStringLiteral("N/A"), QStringLiteral("N/A"),
                 QStringLiteral("Stopped after step 2 of 3 by the operator.")},
                {3, ui::vbYes, QStringLiteral("FAIL"), QStringLiteral("75"), QStringLiteral("L2"), QString()},
                {4, ui::vbNo, QStringLiteral("PASS"), QStringLiteral("N/A"), QStringLiteral("N/A"),
                 QStringLiteral("Continuous test stopped after 2 steps")}};
    Option(QStringLiteral("REPORT_PROMPT_AFTER_TEST"), QStringLiteral("YES"));
    CommandLine = QStringLiteral("/dde"); // the report keeps each test
    for (const auto& row : rows) {
        SCOPED_TRACE(row.comment.toStdString());
        TestTiming->SetTestDurationMode(row.durationMode);
        TestTiming->SetTestDuration(1);
        // The engine and the responder are shared by all rows. Without this reset the second row
        // would count 4 steps and 2 stops.
        engine_->calls.clear();
        engine_->stepsRun = 0;
        ui::TestResponder::Instance().Clear();
        // The order matters: the first answer closes the notice that the test was stopped, the
        // second one answers whether the EUT failed.
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        ui::TestResponder::Instance().QueueMsgBoxResult(row.answer);
        engine_->duringStep = [&](int step) {
            // Set in every step so that the run value is known when the stop comes; the FAIL row
            // expects this 75 back as the fail value.
            CurrentTest->Item("VOLTAGE")->Item(1)->SetRunValue(QStringLiteral("75"));
            // A press without a release, and with the right button: stopping must not wait for a
            // complete left click.
            if (step == 2)
                Later([this] { QTest::mousePress(Button("cmdStopButton"), Qt::RightButton); });
        };
        QTest::mouseClick(Button("cmdGOButton"), Qt::LeftButton);

        EXPECT_EQ(engine_->stepsRun, 2);
        EXPECT_EQ(engine_->calls.count(QStringLiteral("StopTest")), 1);
        ASSERT_EQ(Shown().size(), 2);
        EXPECT_EQ(Shown()[0].prompt, QStringLiteral("Test stopped by User"));
        EXPECT_EQ(Shown()[0].title, QStringLiteral("Test Editor"));
        EXPECT_EQ(Shown()[0].buttons, ui::vbOKOnly + ui::vbInformation);
        EXPECT_EQ(Shown()[1].prompt, QStringLiteral("Has the EUT Failed?"));
        EXPECT_EQ(Shown()[1].buttons, ui::vbYesNo + ui::vbQuestion);
        EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
        EXPECT_EQ(Picture("cmdStopButton"), 1112);
        // The warning is reset to one blank, not to an empty string, and the comparison is exact.
        EXPECT_EQ(Caption("lblWarning"), QStringLiteral(" "));
        // Guards the next line: the sequence counts from 1, so with an empty report Count() would
        // ask for item 0.
        ASSERT_GE(CurrentReport->Count(), 1);
        const auto recorded = CurrentReport->TestSeq().Item(CurrentReport->Count());
        EXPECT_EQ(recorded->Status(), row.status);
        EXPECT_EQ(recorded->Item("VOLTAGE")->Item(1)->FailValue(), row.voltageFail);
        EXPECT_EQ(recorded->Item("PHASE")->Item(1)->FailValue(), row.phaseFail);
        EXPECT_EQ(recorded->COMMENTS(), row.comment);
        EXPECT_EQ(Caption("lblEUTIndicator"), row.status);
        if (row.status == QLatin1String("ABORTED"))
            window_->lblEUTIndicator->parentWidget()->grab().save(
                testsupport::LookPath(QStringLiteral("stopped_run_verdict.png")));
    }
    // The report is not emptied between rows, so it must hold exactly one entry for each run. A
    // stop that recorded its test twice would show up here.
    EXPECT_EQ(CurrentReport->Count(), 3);
}

// The client's TestStop has no one at the window to ask: it shows no box,
// a test cut short is ABORTED by the client and its TestRun says so, and a
// continuous test stopped after whole steps has ended as it should.
TEST_F(RunPresses, AClientsStopAsksNothingAndTellsItsTestRunHowTheRunEnded)
{
    // Both rows stop in step 2. Mode 3 still had a step to go, so TestRun raises error 5 with the
    // reason; mode 4 counts as complete, and TestRun returns normally.
    const struct {
        int durationMode;
        const char* status;
        const char* answer;
    } rows[] = {{3, "ABORTED", "Error 5: The test was aborted: Stopped after step 2 of 3 by the automation client."},
                {4, "PASS", "success"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.durationMode);
        TestTiming->SetTestDurationMode(row.durationMode);
        TestTiming->SetTestDuration(1);
        engine_->calls.clear();
        engine_->stepsRun = 0;
        // Nothing is queued after the clear, because a client's stop must not need an answer.
        ui::TestResponder::Instance().Clear();
        Remotecontrol client;
        // Holds client by reference, and client lives for one pass of the loop. Each pass
        // therefore installs a new callback before it starts its run.
        engine_->duringStep = [&client](int step) {
            if (step == 2)
                Later([&client] { client.TestStop(); });
        };
        // This word does not come from the client. It stays only if TestRun returns without
        // throwing; otherwise the catch replaces it with the error's number and description.
        QString answer = QStringLiteral("success");
        try {
            client.TestRun();
        } catch (const VbError& error) {
            answer = QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
        }
        EXPECT_EQ(answer, QLatin1String(row.answer));
        EXPECT_EQ(client.TestStatus(), QLatin1String(row.status));
        EXPECT_EQ(engine_->stepsRun, 2);
        EXPECT_EQ(engine_->calls.count(QStringLiteral("StopTest")), 1);
        EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
        // Fails once for each box, so that the output names the prompts and not just a wrong
        // count.
        for (const ui::DialogRecord& box : Shown())
            ADD_FAILURE() << "a box for a client's stop: " << box.prompt.toStdString();
    }
}

TEST_F(RunPresses, StopOfAFailedTestDoesNotAskAgainAndStopWhileIdleDoesNothing)
{
    // With the phase at its end, neither the handler called directly nor a real press on the
    // button may show a box or reach the engine.
    MarkRunFinished();
    cmdStopButton_Click();
    QTest::mousePress(Button("cmdStopButton"), Qt::LeftButton);
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_TRUE(engine_->calls.isEmpty());

    // Only the stop notice gets an answer. The verdict is already FAIL by then, so the question
    // whether the EUT failed must not appear, and the single box below proves it.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    engine_->duringStep = [&](int step) {
        if (step == 1) {
            window_->FailTest();
            // FailTest alone would end the run. Putting the phase back lets the queued stop meet a
            // test that is still running but already has its verdict.
            MarkRunUnderWay(); // the failure is marked, the run goes on until stopped
            Later([] { cmdStopButton_Click(); });
        }
    };
    cmdGOButton_Click();
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown()[0].prompt, QStringLiteral("Test stopped by User"));
    EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
}

TEST_F(RunPresses, TheStopKeyStopsOnlyWithTheOptionAndNeverForEscOrCtrl)
{
    // A consumed key is one the handler sets to 0. "yes please" counts as YES, so neither case nor
    // trailing text matters. In the Ended row the key is swallowed although nothing is stopped,
    // whereas with phase None it passes through untouched.
    const struct {
        const char* option;
        RunPhase runPhase;
        int key;
        bool stops;
        bool consumed;
    } rows[] = {
        {"YES", RunPhase::UnderWay, 'A', true, true},  {"yes please", RunPhase::Paused, ' ', true, true},
        {"YES", RunPhase::UnderWay, 27, false, false}, {"YES", RunPhase::UnderWay, 17, false, false},
        {"NO", RunPhase::UnderWay, 'A', false, false}, {"", RunPhase::UnderWay, 'A', false, false},
        {"YES", RunPhase::None, 'A', false, false},    {"YES", RunPhase::Ended, 'A', false, true},
    };
    for (const auto& row : rows) {
        Option(QStringLiteral("PRESS_KEYBOARD_TO_STOP"), QString::fromLatin1(row.option));
        engine_->calls.clear();
        ui::TestResponder::Instance().Clear();
        // Only the rows that stop get answers, one for the notice and one for the question.
        if (row.stops) {
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbNo);
        }
        // Sets the phase without running anything, so a StopTest in the list can only come from
        // the key handler.
        testsupport::MarkRun(row.runPhase);
        // The handler changes its argument to report a consumed key, and the row is const, so it
        // gets a copy.
        int key = row.key;
        cmdStopButton_KeyDown(key, 0);
        EXPECT_EQ(engine_->calls.contains(QStringLiteral("StopTest")), row.stops) << row.option << " " << row.key;
        EXPECT_EQ(key == 0, row.consumed) << row.option << " " << row.key;
        if (row.stops) {
            EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
        }
    }

    // A key on the focused Stop button reaches the same handler.
    Option(QStringLiteral("PRESS_KEYBOARD_TO_STOP"), QStringLiteral("YES"));
    ui::TestResponder::Instance().Clear();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbNo);
    engine_->calls.clear();
    MarkRunUnderWay();
    // The run is only marked, so no GO has enabled the button, and a disabled widget does not
    // handle key events.
    Button("cmdStopButton")->setEnabled(true);
    // Escape goes first on purpose. It must leave the run under way and both answers in the queue,
    // so that the X after it has something to stop.
    QTest::keyClick(Button("cmdStopButton"), Qt::Key_Escape);
    EXPECT_FALSE(engine_->calls.contains(QStringLiteral("StopTest")));
    QTest::keyClick(Button("cmdStopButton"), Qt::Key_X);
    EXPECT_TRUE(engine_->calls.contains(QStringLiteral("StopTest")));
}

TEST_F(RunPresses, PausePressPausesAndResumesAndAClickDoesNothing)
{
    RunPhase phaseWhilePaused = RunPhase::None;
    // An int starting at -1 rather than a bool, so that a callback that never ran differs from
    // both enabled and disabled.
    int goEnabledWhilePaused = -1;
    engine_->duringStep = [&](int step) {
        if (step != 1)
            return;
        // click() emits the button's signals without any mouse event, so it shows that the pause
        // hangs on the mouse press itself.
        Button("cmdPauseButton")->click(); // a click alone: nothing
        EXPECT_EQ(CurrentRunPhase(), RunPhase::UnderWay);
        cmdPauseButton_MouseDown(2, 0, 0, 0);
        EXPECT_EQ(CurrentRunPhase(), RunPhase::Paused);
        Later([&] {
            phaseWhilePaused = CurrentRunPhase();
            goEnabledWhilePaused = Button("cmdGOButton")->isEnabled();
            // The engine's pause reaches the window's timers and pictures.
            EXPECT_TRUE(Timer("tmrPauseButton")->Enabled());
            // The timer is built with an interval of 1000, so 700 shows that the pause set it and
            // did not merely switch the timer on.
            EXPECT_EQ(Timer("tmrPauseButton")->Interval(), 700);
            EXPECT_FALSE(Timer("tmrStatusBar")->Enabled());
            EXPECT_EQ(Picture("picStatus"), 5);
            EXPECT_EQ(Picture("cmdGOButton"), 1110);
            // The same handler resumes when the phase is Paused. Once the run has ended it does
            // nothing, which the last lines of this test check.
            cmdPauseButton_Click();
            EXPECT_FALSE(Timer("tmrPauseButton")->Enabled());
            EXPECT_TRUE(Timer("tmrStatusBar")->Enabled());
            EXPECT_EQ(Picture("picStatus"), 4);
        });
    };
    cmdGOButton_Click();
    EXPECT_EQ(phaseWhilePaused, RunPhase::Paused);
    EXPECT_EQ(goEnabledWhilePaused, 1);
    // A single Run with a ResumeTest after the Pause: the paused run carries on and is not started
    // afresh, which is also why only 3 steps are counted.
    EXPECT_EQ(engine_->calls, (QStringList{"Validate", "Run", "Pause", "ResumeTest"}));
    EXPECT_EQ(engine_->stepsRun, 3);
    EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);

    // Neither stopped nor finished runs pause.
    engine_->calls.clear();
    cmdPauseButton_Click();
    EXPECT_TRUE(engine_->calls.isEmpty());
}

TEST_F(RunPresses, GoResumingAStepByStepRunGoesOnAsAWholeRun)
{
    // Holds RunMode as each step sees it, which shows the moment the run changes its kind.
    QList<int> modes;
    bool stepEnabledAfterResume = true;
    engine_->duringStep = [&](int step) {
        modes << RunMode;
        if (step == 2)
            stepEnabledAfterResume = Button("cmdStepPulse")->isEnabled();
    };
    // Paused after step 1, the operator presses GO.
    WhenPhase(RunPhase::Paused, [&] {
        EXPECT_EQ(CurrentRunPhase(), RunPhase::Paused);
        EXPECT_TRUE(Button("cmdStepPulse")->isEnabled());
        QTest::mouseClick(Button("cmdGOButton"), Qt::LeftButton);
    });
    // Starts the run and returns only when all of it is over, so the GO press above has to be
    // armed beforehand.
    QTest::mouseClick(Button("cmdStepPulse"), Qt::LeftButton);
    // Step 1 runs in mode 2, set by the step button. GO changes the mode to 1 during the pause, so
    // steps 2 and 3 run through, and the single Pause counted below is the one after step 1.
    EXPECT_EQ(modes, (QList<int>{2, 1, 1}));
    EXPECT_FALSE(stepEnabledAfterResume);
    EXPECT_EQ(engine_->calls.count(QStringLiteral("Pause")), 1);
    EXPECT_EQ(engine_->calls.count(QStringLiteral("Run")), 1);
    EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
}

TEST_F(RunPresses, StepByStepRunsOneStepPerPress)
{
    WriteResultsLog();
    QStringList seen;
    // The enabled flag is formatted as a number, so "go 0" means that GO was disabled during that
    // step.
    engine_->duringStep = [&](int step) {
        seen << QStringLiteral("step %1 picture %2 go %3").arg(step).arg(Picture("cmdStepPulse")).arg(
                    Button("cmdGOButton")->isEnabled());
        // Step 3 is the last and is followed by no pause, so only steps 1 and 2 arm another press.
        // That makes three presses in all for one Run and two Pauses.
        if (step < 3)
            WhenPhase(RunPhase::Paused, [] { cmdStepPulse_Click(); });
    };
    cmdStepPulse_Click();
    EXPECT_EQ(seen, (QStringList{"step 1 picture 1115 go 0", "step 2 picture 1115 go 0", "step 3 picture 1115 go 0"}));
    EXPECT_EQ(engine_->calls.count(QStringLiteral("Run")), 1);
    EXPECT_EQ(engine_->calls.count(QStringLiteral("Pause")), 2);
    EXPECT_FALSE(ResultsLogExists());
    EXPECT_FALSE(Timer("tmrStepButton")->Enabled());
    EXPECT_EQ(Picture("cmdStepPulse"), 1114);
    EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
}

// A paused test is a test under way: a single step would run inside it.
TEST_F(RunPresses, ASingleStepIsRefusedWhileATestRunsOrIsPaused)
{
    for (const RunPhase phase : {RunPhase::UnderWay, RunPhase::Paused}) {
        testsupport::MarkRun(phase);
        // A known value, so that the check after the press shows a refusal leaves the mode alone
        // as well as the phase.
        RunMode = 2;
        EXPECT_EQ(SinglePress(), QStringLiteral("The test was not started: a test is running."))
            << testing::PrintToString(phase);
        EXPECT_TRUE(engine_->calls.isEmpty());
        EXPECT_EQ(RunMode, 2);
        EXPECT_EQ(CurrentRunPhase(), phase);
    }

    // The step time is the interval's value, read by its leading number.
    CurrentTest->AddGenParam(QStringLiteral("TINTERVAL"), QStringLiteral("s"));
    // The unit after the number is ignored: "2.5 s" must arrive as a SinglePulseTime of 2.5.
    CurrentTest->GenParamItem(QStringLiteral("TINTERVAL"))->SetValue(QStringLiteral("2.5 s"));
    TestTiming->SetStepDurationMode(3);
    TestTiming->SetStepDuration(5);
    // A single step may start after a finished run or before any run, and either way it leaves the
    // phase at Ended and RunMode at 3.
    for (const RunPhase phase : {RunPhase::Ended, RunPhase::None}) {
        engine_->calls.clear();
        testsupport::MarkRun(phase);
        cmdSinglePulse_Click();
        EXPECT_EQ(engine_->calls, (QStringList{"ExecuteSingleStep 0 5"})) << testing::PrintToString(phase);
        EXPECT_EQ(TestRunTime->SinglePulseTime(), 2.5);
        EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
        EXPECT_EQ(RunMode, 3);
    }
    // The duration of 5 is still set, but with mode 1 the engine gets 1 instead of 5: the stored
    // duration counts only in the mode that uses it.
    TestTiming->SetStepDurationMode(1);
    engine_->calls.clear();
    cmdSinglePulse_Click();
    EXPECT_EQ(engine_->calls, (QStringList{"ExecuteSingleStep 0 1"}));
}

TEST_F(RunPresses, AnEngineErrorAbortsTheTestWithOneMessageAndUnlocksTheWindow)
{
    // Together with the command line below, this keeps the aborted test in the report, where its
    // status and comment can be read.
    Option(QStringLiteral("REPORT_PROMPT_AFTER_TEST"), QStringLiteral("YES"));
    CommandLine = QStringLiteral("/DDE");
    engine_->raiseAt = 2;
    // One answer for one box: after an engine error the operator is told the reason but not asked
    // whether the EUT failed.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    cmdGOButton_Click();
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown()[0].prompt.contains(QStringLiteral("The source refused the voltage")));
    EXPECT_EQ(Shown()[0].title, QStringLiteral("Test Editor"));
    EXPECT_TRUE(engine_->calls.contains(QStringLiteral("StopTest")));
    ASSERT_EQ(CurrentReport->Count(), 1);
    EXPECT_EQ(CurrentReport->TestSeq().Item(1)->Status(), QStringLiteral("ABORTED"));
    EXPECT_EQ(CurrentReport->TestSeq().Item(1)->COMMENTS(), QStringLiteral("The source refused the voltage"));
    EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
    EXPECT_FALSE(window_->Tab1->isHidden());
    EXPECT_TRUE(Button("cmdGOButton")->isEnabled());
    EXPECT_FALSE(Button("cmdStopButton")->isEnabled());
}

TEST_F(RunPresses, ARunEndingWhileTheReportViewShowsIsStillRecordedAndUnlocked)
{
    CommandLine = QStringLiteral("/DDE");
    engine_->duringStep = [&](int step) {
        // Shown in the last step, so that the run's end has to do its work while the report view
        // is up.
        if (step == 3)
            window_->Report->show();
    };
    // The second pass shows that the first left the window able to start again. The report must
    // grow by one entry for each run, so its count equals the pass number.
    for (int run = 1; run <= 2; ++run) {
        cmdGOButton_Click();
        EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended) << run;
        EXPECT_EQ(CurrentReport->Count(), run);
        EXPECT_TRUE(Button("cmdGOButton")->isEnabled());
    }
}

TEST_F(RunPresses, ARunThatFailedKeepsItsBarAndOneThatEndedFillsIt)
{
    // With a single step the bar goes straight from 0 to 100, with no values in between to allow
    // for.
    engine_->steps = 1;
    // The end empties the bar; what GO set before it shows in the bar's
    // changes.
    auto* bar = window_->findChild<QProgressBar*>(QStringLiteral("percentBar"));
    QList<int> values;
    // valueChanged fires only when the value really changes. A run that ends normally gives 100
    // and then 0; a failed one that never moves the bar from 0 leaves the list empty.
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) { values << value; });
    cmdGOButton_Click();
    EXPECT_EQ(values, (QList<int>{100, 0}));
    values.clear();
    engine_->duringStep = [&](int) { window_->FailTest(); };
    cmdGOButton_Click();
    EXPECT_EQ(values, (QList<int>{}));
}

TEST_F(RunPresses, WithdrawnRunRightsRefuseEveryRunPressHoweverItComes)
{
    // The rights are switched on through the settings file, which has to be closed, and so written
    // out, before the presses that depend on it.
    QFile settings(QDir(platform::profile::SettingsDirectory()).filePath(SettingsFileName));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[GENERAL]\r\nUAM=TRUE\r\n");
    settings.close();
    auto manager = std::make_shared<RightsStandIn>();
    UserAccessServer = manager;

    // Withdrawn after the buttons were enabled: the click itself is refused.
    manager->rights = 3;
    // Shows that the button was still enabled, so the refusal has to come from handling the click.
    // That refusal then disables the button.
    ASSERT_TRUE(Button("cmdGOButton")->isEnabled());
    QTest::mouseClick(Button("cmdGOButton"), Qt::LeftButton);
    EXPECT_FALSE(Button("cmdGOButton")->isEnabled());
    // By program (automation, the sequencer) too.
    cmdGOButton_Click();
    // Calling the handlers directly passes by the enabled state of the buttons, so each handler
    // has to check the rights itself.
    cmdSinglePulse_Click();
    cmdStepPulse_Click();
    EXPECT_TRUE(engine_->calls.isEmpty());
    EXPECT_TRUE(RunMarkedStopped());
    EXPECT_EQ(CurrentReport->Count(), 0);

    // The same press with the rights given back now runs, so it was the rights and nothing else in
    // the set-up that refused the earlier ones.
    manager->rights = 7;
    cmdGOButton_Click();
    EXPECT_EQ(engine_->calls, (QStringList{"Validate", "Run"}));
    EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
    // The access server is a global and the settings are a file on disk, so both are undone here
    // to keep them from reaching the tests that follow.
    UserAccessServer.reset();
    settings.remove();
}

TEST_F(RunPresses, AHoverHintStaysUntilTheButtonLosesTheFocus)
{
    window_->show();
    const struct {
        const char* button;
        const char* hint;
    } rows[] = {{"cmdGOButton", "Execute a Test"},
                {"cmdStepPulse", "Execute a test but pause after each step"},
                {"cmdPauseButton", "Pause the Test"},
                {"cmdSinglePulse", "Execute a single step"},
                {"cmdStopButton", "Stop the test"}};
    for (const auto& row : rows) {
        QPushButton* button = Button(row.button);
        // Two of these buttons start hidden and some may be disabled; each has to be shown and
        // enabled to take the mouse and the focus.
        button->show();
        button->setEnabled(true);
        QTest::mouseMove(button);
        QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), button->mapToGlobal(QPointF(3, 3)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // Sent directly so that the button gets a move event even if the simulated pointer does
        // not deliver one.
        QCoreApplication::sendEvent(button, &move);
        EXPECT_EQ(window_->Panel(1)->Text(), QString::fromLatin1(row.hint)) << row.button;
        // Moving on to another control must not clear the hint; only losing the focus does.
        QTest::mouseMove(window_->cmbPulseList);
        EXPECT_EQ(window_->Panel(1)->Text(), QString::fromLatin1(row.hint)) << row.button;
        button->setFocus();
        window_->cmbPulseList->setFocus();
        QFocusEvent out(QEvent::FocusOut);
        // Qt gives out focus events only in an active window, so the loss of focus is also sent by
        // hand.
        QCoreApplication::sendEvent(button, &out);
        EXPECT_EQ(window_->Panel(1)->Text(), QString()) << row.button;
    }
}

TEST_F(RunPresses, AnEngineErrorAfterAStopLeavesTheRecordedEndAsItWas)
{
    CommandLine = QStringLiteral("/DDE");
    engine_->raiseAt = 2;
    engine_->duringStep = [](int step) {
        // Called straight from the step in which the engine also raises its error, so the error
        // arrives when the stop has already recorded the end.
        if (step == 2)
            cmdStopButton_Click();
    };
    // Three boxes in this order: the stop notice, the question about the EUT, and then the
    // engine's error, which is still shown.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbNo);
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    cmdGOButton_Click();
    ASSERT_EQ(Shown().size(), 3);
    EXPECT_TRUE(Shown()[2].prompt.contains(QStringLiteral("The source refused the voltage")));
    // The late error must not add a second entry for the same run.
    ASSERT_EQ(CurrentReport->Count(), 1);
    EXPECT_EQ(CurrentReport->TestSeq().Item(1)->Status(), QStringLiteral("PASS"));
    EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
    EXPECT_TRUE(Button("cmdGOButton")->isEnabled());
}
