#include "RunTestSupport.h"

#include <QComboBox>
#include <QTest>

using namespace runtest;

namespace {

class RunTimers : public RunFixture {
protected:
    // Lets virtual time pass a millisecond at a time, serving window events
    // after each, as the waits of a running test do.
    void Pass(int ms)
    {
        for (int i = 0; i < ms; ++i) {
            clock_.clock().Advance(1);
            QCoreApplication::processEvents();
        }
    }
    void At(double seconds) { clock_.clock().SetNow(qRound64(seconds * 1000)); }
    // A running test whose status timer ticks every 50 ms.
    void Running(int runMode)
    {
        MarkRunUnderWay();
        RunMode = runMode;
        Button("cmdStopButton")->setEnabled(true);
        Timer("tmrStatusBar")->SetInterval(50);
        Timer("tmrStatusBar")->SetEnabled(true);
    }
};

} // namespace

TEST_F(RunTimers, TheStatusTimerDoesNotTickBeforeARunGivesItAnInterval)
{
    TestTiming->SetTestDurationMode(0);
    MarkRunUnderWay();
    RunMode = 1;
    TestRunTime->SetSpeedTotaltestTime(100);
    At(50);
    Pass(200);
    EXPECT_EQ(Flood(), 0);
    EXPECT_EQ(Caption("TimeGone"), QStringLiteral("----:--:--"));
}

TEST_F(RunTimers, AWholeRunShowsTheTestsProgressAndASingleStepTheSteps)
{
    TestTiming->SetTestDurationMode(0);
    TestRunTime->SetStartTime(1);
    TestRunTime->SetSpeedTotaltestTime(100);
    TestRunTime->SetSinglePulseTime(10);
    const struct {
        int runMode;
        double now;
        double stepStart;
        int percent;
        const char* elapsed;
    } rows[] = {
        {1, 0.6, 0, 0, "0000:00:00"},       // the start time, rounded up, lies ahead of the clock
        {1, 25.95, 0, 25, "0000:00:24"},    // whole test: 24.95 of 100 s
        {0, 26.0, 23.0, 30, "0000:00:25"},  // single step: 3 of 10 s
        {0, 40.0, 20.0, 100, "0000:00:39"}, // a step longer than measured shows full
        {2, 51.0, 0, 50, "0000:00:50"},     // step by step counts the whole test too
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.runMode);
        TestRunTime->SetNewPulseStartTime(row.stepStart);
        At(row.now - 0.05);
        Running(row.runMode);
        Pass(50);
        EXPECT_EQ(Flood(), row.percent);
        EXPECT_EQ(Caption("TimeGone"), QString::fromLatin1(row.elapsed));
        EXPECT_TRUE(Control("cmdStopButton")->hasFocus() || window_->focusWidget() == Control("cmdStopButton"));
    }
}

TEST_F(RunTimers, TheTickRestoresTheElapsedTimeAndTheFocusWhateverChangedThemBetweenTicks)
{
    TestTiming->SetTestDurationMode(0);
    TestRunTime->SetStartTime(1);
    TestRunTime->SetSpeedTotaltestTime(100);
    // The operator's window is the active one, as when a click moves the focus.
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    At(25.85);
    Running(1);
    Pass(50);
    ASSERT_EQ(Caption("TimeGone"), QStringLiteral("0000:00:24"));
    QWidget* stop = Control("cmdStopButton");
    ASSERT_EQ(window_->focusWidget(), stop);

    // Within the same second, something else writes the panel and takes the
    // focus: the tick comes within its interval, shows the elapsed time and
    // focuses Stop again.
    window_->TimeGone->setText(QStringLiteral("----:--:--"));
    window_->cmbPulseList->setFocus();
    ASSERT_EQ(window_->focusWidget(), static_cast<QWidget*>(window_->cmbPulseList));
    Pass(50);
    EXPECT_EQ(Caption("TimeGone"), QStringLiteral("0000:00:24"));
    EXPECT_EQ(window_->focusWidget(), stop);
}

TEST_F(RunTimers, TheStatusTickComesWhenItsFiguresChangeAndNotEveryInterval)
{
    // The run started at 1 s; three seconds pass from 30.9 s. The elapsed
    // time changes at each whole second; the bar of a 100 s test changes
    // once a second too, where its percent rounds to the next (30.5 % rounds
    // to 30, 31.5 % to 32).
    const struct {
        const char* name;
        double totalSeconds;
        QList<qint64> ticks;
        QStringList elapsed;
        QList<int> percents;
    } rows[] = {
        {"a test of 1000 s",
         1000,
         {31000, 32000, 33000},
         {"0000:00:30", "0000:00:31", "0000:00:32"},
         {3, 3, 3}},
        {"a test of 100 s",
         100,
         {31000, 31501, 32000, 32500, 33000, 33501},
         {"0000:00:30", "0000:00:30", "0000:00:31", "0000:00:31", "0000:00:32", "0000:00:32"},
         {30, 31, 31, 32, 32, 33}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestTiming->SetTestDurationMode(0);
        TestRunTime->SetStartTime(1);
        TestRunTime->SetSpeedTotaltestTime(row.totalSeconds);
        At(30.85);
        Running(1);
        Pass(50);
        QList<qint64> ticks;
        QStringList elapsed;
        QList<int> percents;
        const QMetaObject::Connection seen = QObject::connect(Timer("tmrStatusBar"), &ui::WindowTimer::Timer, [&] {
            ticks << clock_.clock().NowMilliseconds();
            elapsed << Caption("TimeGone");
            percents << Flood();
        });
        Pass(3000);
        QObject::disconnect(seen);
        EXPECT_EQ(ticks, row.ticks);
        EXPECT_EQ(elapsed, row.elapsed);
        EXPECT_EQ(percents, row.percents);
    }
}

TEST_F(RunTimers, TheTickWritesToTheControlThatNowHasTheName)
{
    TestTiming->SetTestDurationMode(0);
    TestRunTime->SetStartTime(1);
    TestRunTime->SetSpeedTotaltestTime(100);
    At(10.95);
    Running(1);
    Pass(50);
    QLabel* first = window_->TimeGone;
    ASSERT_EQ(first->text(), QStringLiteral("0000:00:10"));

    // Renamed, and another label takes its name: the new one is written.
    first->setObjectName(QStringLiteral("TimeGoneBefore"));
    auto* second = new QLabel(first->parentWidget());
    second->setObjectName(QStringLiteral("TimeGone"));
    Pass(1000);
    EXPECT_EQ(second->text(), QStringLiteral("0000:00:11"));
    EXPECT_EQ(first->text(), QStringLiteral("0000:00:10"));

    // The new one destroyed and the name given back: the first is written.
    delete second;
    first->setObjectName(QStringLiteral("TimeGone"));
    Pass(1000);
    EXPECT_EQ(first->text(), QStringLiteral("0000:00:12"));
}

TEST_F(RunTimers, AContinuousTestFlashesTheBarFullAndEmpty)
{
    TestTiming->SetTestDurationMode(4);
    Running(1);
    QList<int> shown;
    for (int tick = 0; tick < 4; ++tick) {
        Pass(50);
        shown << Flood();
    }
    EXPECT_EQ(shown, (QList<int>{100, 0, 100, 0}));
}

TEST_F(RunTimers, AfterTheEndTheNextTickSwitchesTheTimerOffAndTouchesNothing)
{
    TestTiming->SetTestDurationMode(0);
    Running(1);
    TestRunTime->SetSpeedTotaltestTime(100);
    window_->TimeGone->setText(QStringLiteral("0000:00:07"));
    MarkRunFinished();
    Pass(50);
    EXPECT_FALSE(Timer("tmrStatusBar")->Enabled());
    EXPECT_EQ(Flood(), 0);
    EXPECT_EQ(Caption("TimeGone"), QStringLiteral("0000:00:07"));

    // A stopped run is left alone, the timer too.
    Running(1);
    MarkRunStopped();
    Pass(50);
    EXPECT_TRUE(Timer("tmrStatusBar")->Enabled());
    EXPECT_EQ(Caption("TimeGone"), QStringLiteral("0000:00:07"));
}

TEST_F(RunTimers, PausedTimeIsNotCounted)
{
    engine_->steps = 2;
    engine_->duringStep = [&](int step) {
        if (step != 1)
            return;
        Pass(10000); // ten seconds of the first step
        cmdPauseButton_Click();
        Later([&] {
            clock_.clock().Advance(30000); // thirty seconds paused
            cmdPauseButton_Click();
        });
    };
    QStringList elapsed;
    engine_->duringStep = [&, first = engine_->duringStep](int step) {
        first(step);
        if (step == 2) {
            Pass(5000);
            elapsed << Caption("TimeGone");
        }
    };
    cmdGOButton_Click();
    ASSERT_EQ(elapsed.size(), 1);
    // 10 s before the pause, 5 s after it (and the resume's own wait of a
    // tenth of a second).
    EXPECT_EQ(elapsed[0], QStringLiteral("0000:00:15"));
}

TEST_F(RunTimers, ThePauseTickBlinksOnlyAVisiblePauseButton)
{
    QWidget* warning = Control("lblWarning");
    QWidget* graph = Control("PicPulseGraph");
    ASSERT_EQ(warning->parentWidget(), graph->parentWidget());
    ui::WindowTimer* pause = Timer("tmrPauseButton");
    pause->SetInterval(700);
    pause->SetEnabled(true);

    // Hidden: only the warning comes to the front.
    graph->raise();
    const int before = Picture("cmdPauseButton");
    Pass(700);
    EXPECT_EQ(Picture("cmdPauseButton"), before);
    EXPECT_EQ(Caption("lblWarning"), QStringLiteral(" "));
    EXPECT_EQ(warning->parentWidget()->children().last(), warning);

    // Visible: dark with no warning, then lit with it, 700 ms apart.
    Button("cmdPauseButton")->show();
    const QString hazard =
        QStringLiteral("Hazardous Voltage may still be applied to your EUT\rProceed with caution");
    QStringList seen;
    for (int tick = 0; tick < 3; ++tick) {
        Pass(700);
        seen << QStringLiteral("%1 %2").arg(Picture("cmdPauseButton")).arg(Caption("lblWarning"));
    }
    EXPECT_EQ(seen, (QStringList{"1116  ", "1117 " + hazard, "1116  "}));
}
