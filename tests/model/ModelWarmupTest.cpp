/*
 * Drives the warm-up before a run, the poll for a run's state and a few small windows without
 * waiting in real time. The fixture fills the global test objects, puts a run under way and uses a
 * virtual clock; on each new virtual second its listener copies what the progress window shows,
 * because that window is gone once the warm-up returns. Tests outside the fixture that change the
 * global run phase or CurrentTest clear it again at their end.
 */
#include "platform/clock/Clock.h"
#include "vantor/model/CheckTestState.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CTimeModes.h"
#include "vantor/model/MainWindowHooks.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/sequencebar/Comment.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/frmProgress.h"
#include "vantor/shell/frmSplash.h"
#include "tests/support/RunPhases.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Only a visible top-level window counts, so a hidden one gives a null pointer as if none existed.
frmProgress* OpenProgressWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<frmProgress*>(w); p && p->isVisible())
            return p;
    return nullptr;
}

class WarmupTest : public ::testing::Test {
protected:
    // The run has to be under way before the warm-up starts, since a stopped run ends the wait.
    // The hook records the switchings of the status timer in order.
    void SetUp() override
    {
        CurrentTest = std::make_shared<CTestInfo>();
        TestTiming = std::make_shared<CTime>();
        TestTiming->Flush();
        InitialWarmupModes = std::make_shared<CTimeModes>();
        MarkRunUnderWay();
        ModelHooks().EnableStatusTimer = [this](bool on) { timerSwitches.push_back(on); };
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture, so it has to go before the fixture does.
        ModelHooks() = MainWindowHooks();
        CurrentTest.reset();
        TestTiming.reset();
        InitialWarmupModes.reset();
        MarkRunStopped();
    }
    // Runs the warm-up; `act` is called once per virtual second elapsed.
    double Run(const std::function<void(qint64 elapsedSeconds)>& act = {})
    {
        auto& clock = virtualClock.clock();
        const qint64 start = clock.NowMilliseconds();
        int id = clock.AddListener([&](qint64 now) {
            const qint64 second = (now - start) / 1000;
            // The clock may report several times within one second; comparing with the last second
            // seen lets act run once for each. Starting from -1 makes second 0 count too.
            if (second != lastSecond) {
                lastSecond = second;
                if (auto* p = OpenProgressWindow()) {
                    totalText = p->lblTotalTime->text();
                    elapsedText = p->lblElapsedTime->text();
                    barMaximum = p->pgbWarmup->maximum();
                    barValue = std::max(barValue, p->pgbWarmup->value());
                }
                if (act)
                    act(second);
            }
        });
        RunInitialWarmup();
        // The listener refers to local variables of this call and must not outlive it.
        clock.RemoveListener(id);
        return (clock.NowMilliseconds() - start) / 1000.0;
    }

    platform::ScopedVirtualClock virtualClock;
    std::vector<bool> timerSwitches;
    qint64 lastSecond = -1;
    QString totalText, elapsedText;
    int barMaximum = -1, barValue = -1;
};

} // namespace

// A length of 0 and absent modes both skip the wait, and the timer is switched on without having
// been switched off.
TEST_F(WarmupTest, NoWarmupShowsNoWindowButSwitchesTheTimerOn)
{
    TestTiming->SetInitialWarmup(0);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(timerSwitches, std::vector<bool>{true});
    InitialWarmupModes.reset();
    TestTiming->SetInitialWarmup(5);
    timerSwitches.clear();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(timerSwitches, std::vector<bool>{true});
    EXPECT_EQ(OpenProgressWindow(), nullptr);
}

// One minute is 60 units on the bar, and the wait ends shortly after the last one: past 60 but by
// 61.5 virtual seconds.
TEST_F(WarmupTest, OneMinuteRunsItsTime)
{
    TestTiming->SetInitialWarmup(1);
    TestTiming->SetInitialWarmupMode(1);
    const double seconds = Run();
    EXPECT_GT(seconds, 60);
    EXPECT_LE(seconds, 61.5);
    EXPECT_EQ(totalText, "Total Time : 0000:01:00");
    EXPECT_EQ(barMaximum, 60);
    EXPECT_EQ(barValue, 60);
    EXPECT_EQ(elapsedText, "Elapsed Time : 0000:01:00");
    EXPECT_EQ(timerSwitches, (std::vector<bool>{false, true}));
    EXPECT_EQ(OpenProgressWindow(), nullptr);
}

TEST_F(WarmupTest, CancelEndsTheWait)
{
    TestTiming->SetInitialWarmup(60);
    // The click is queued so that it comes from the event loop and not from inside the clock's
    // listener. Naming the button as context drops the click if the window is destroyed first.
    const double seconds = Run([](qint64 second) {
        if (second == 10)
            if (auto* p = OpenProgressWindow())
                QTimer::singleShot(0, p->cmdCancel, [p] { QTest::mouseClick(p->cmdCancel, Qt::LeftButton); });
    });
    EXPECT_GE(seconds, 10);
    EXPECT_LT(seconds, 11);
    EXPECT_EQ(CurrentRunPhase(), RunPhase::UnderWay); // the test goes on
    EXPECT_EQ(timerSwitches, (std::vector<bool>{false, true}));
    EXPECT_EQ(OpenProgressWindow(), nullptr);
}

TEST_F(WarmupTest, StopEndsTheWait)
{
    TestTiming->SetInitialWarmup(60);
    const double seconds = Run([](qint64 second) {
        if (second == 5) {
            MarkRunStopped(); // Stop, then the test is finished
            MarkRunFinished();
        }
    });
    EXPECT_GE(seconds, 5);
    EXPECT_LT(seconds, 6);
    EXPECT_EQ(timerSwitches, (std::vector<bool>{false, true}));
}

// In mode 3 the length 3 is not taken as minutes: the bar gets no range and the wait is over
// within 1.5 virtual seconds.
TEST_F(WarmupTest, CountModeEndsAfterTheFirstWholeSecond)
{
    TestTiming->SetInitialWarmup(3);
    TestTiming->SetInitialWarmupMode(3);
    const double seconds = Run();
    EXPECT_LE(seconds, 1.5);
    EXPECT_EQ(barMaximum, 0);
}

TEST(CheckTestStateTest, PlainStates)
{
    const std::pair<RunPhase, int> table[] = {
        {RunPhase::None, 0}, {RunPhase::Ended, 3}, {RunPhase::UnderWay, 1}, {RunPhase::InItsQuestions, 0}};
    for (auto [phase, result] : table) {
        const testsupport::RunInPhase inPhase(phase);
        EXPECT_EQ(CheckTestState(), result) << testing::PrintToString(phase);
    }
    MarkRunStopped();
}

TEST(CheckTestStateTest, PauseWaitsUntilTheStateChangesThenGivesOne)
{
    // The queued stop can run only while CheckTestState waits and processes events. That call
    // still answers 1 for the pause it sat through; the next one sees the stop and answers 0.
    MarkRunPaused();
    QTimer::singleShot(0, [] { MarkRunStopped(); });
    EXPECT_EQ(CheckTestState(), 1);
    EXPECT_EQ(CheckTestState(), 0);

    int handled = 0;
    SetPauseTestHandler([&] {
        ++handled;
        MarkRunUnderWay();
    });
    MarkRunPaused();
    EXPECT_EQ(CheckTestState(), 1);
    EXPECT_EQ(handled, 1);
    // The handler refers to the local counter, so it is removed before that goes out of scope.
    SetPauseTestHandler({});
    MarkRunStopped();
}

TEST(ProgressWindowTest, CancelSetsTheFlagAndANewWindowClearsIt)
{
    auto* p = new frmProgress;
    EXPECT_FALSE(p->bCancel);
    EXPECT_EQ(p->lblTotalTime->text(), "Total");
    QTest::mouseClick(p->cmdCancel, Qt::LeftButton);
    EXPECT_TRUE(p->bCancel);
    delete p;
    frmProgress again;
    EXPECT_FALSE(again.bCancel);
}

TEST(CommentWindowTest, OkStoresByTitleAndCancelKeepsBoth)
{
    CurrentTest = std::make_shared<CTestInfo>();
    struct Case {
        const char* title;
        bool description;
    };
    // A title with the word description in it, capital or not, stores to the description, and the
    // other titles store to the comments. An emptied text is stored as well.
    const Case cases[] = {{"Test Description", true}, {"Test Comment", false}, {"notes", false}, {"my description", true}};
    for (const Case& c : cases) {
        CurrentTest->SetDescription("old d");
        CurrentTest->SetCOMMENTS("old c");
        Comment dialog;
        dialog.PanDialogTitle->setText(c.title);
        dialog.TxtComment->setPlainText("");
        QTest::mouseClick(dialog.CmdOk, Qt::LeftButton);
        EXPECT_EQ(CurrentTest->Description(), c.description ? "" : "old d") << c.title;
        EXPECT_EQ(CurrentTest->COMMENTS(), c.description ? "old c" : "") << c.title;
    }
    CurrentTest->SetDescription("old d");
    CurrentTest->SetCOMMENTS("old c");
    Comment dialog;
    dialog.PanDialogTitle->setText("Test Description");
    dialog.TxtComment->setPlainText("new");
    QTest::mouseClick(dialog.CmdCancel, Qt::LeftButton);
    EXPECT_EQ(CurrentTest->Description(), "old d");
    EXPECT_EQ(CurrentTest->COMMENTS(), "old c");
    CurrentTest.reset();
}

TEST(CommentWindowTest, TypingStopsAt255Characters)
{
    Comment dialog;
    // The limit is tried with typed keys, so the editor is shown and given the focus before 300 of
    // them are sent.
    dialog.show();
    dialog.TxtComment->setFocus();
    QTest::keyClicks(dialog.TxtComment, QString(300, QChar('x')));
    EXPECT_EQ(dialog.TxtComment->toPlainText().size(), Comment::MaxTypedLength);
}

TEST(SplashWindowTest, ShowsNameAndVersion)
{
    frmSplash splash;
    EXPECT_EQ(splash.lblAppName->text(), "Vantor");
    EXPECT_EQ(splash.lblVersion->text(), "   Version 6.00");
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
}
