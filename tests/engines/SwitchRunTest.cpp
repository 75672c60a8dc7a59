#include "PowerQualityBench.h"

#include "vantor/model/CRunTime.h"
#include "vantor/engines/CTavo_Dash11_Engine.h"
#include "vantor/model/CheckTestState.h"
#include "vantor/model/RunRefusal.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/Globals.h"
#include "tests/support/RunPhases.h"

#include <QCoreApplication>

namespace {

using enginetest::PowerQualityBench;

class SwitchRun : public PowerQualityBench {
protected:
    void SetUp() override
    {
        PowerQualityBench::SetUp();
        ActiveEngine = engine;
        SetPauseTestHandler([this] {
            ++pauses;
            MarkRunUnderWay();
        });
    }
    void TearDown() override
    {
        SetPauseTestHandler(nullptr);
        PowerQualityBench::TearDown();
    }
    // A dips test sent variation by variation: ANGLE ramp 0..270 by 90 (4
    // events), PHASE A, 2 events of 10 periods, 1 s apart, 50 % of 230 V.
    void MakeTest(const QString& type = "AC VOLTAGE SOMETHING")
    {
        NewTest(type, 10);
        AddValue("VOLTAGE", "50", "%");
        AddRamp("ANGLE", "0", "270", "90", "deg");
        AddStates("PHASE SELECTION", {"PHASE A"});
        AddValue("NUMBER OF EVENTS", "2", "");
        AddValue("TEVENT", "10", "Periods");
        AddValue("TINTERVAL", "1", "sec");
        AddGeneral("Unom", "230");
        Mark();
    }
    QStringList SwitchAngles()
    {
        QStringList angles;
        for (const QString& line : SwitchLines())
            if (line.startsWith(":TPHASE"))
                angles << line.mid(7).trimmed();
        return angles;
    }
    // Posts the action as a window event 300 ms after the switch starts its
    // first events, as a click inside the step.
    void WhenSwitchStarts(std::function<void()> action)
    {
        clock.clock().AddListener([this, action, at = std::make_shared<qint64>(-1)](qint64 now) {
            if (*at == -1 && acSwitch.Starts() > 0)
                *at = now + 300;
            if (*at >= 0 && now >= *at) {
                *at = -2;
                QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
            }
        });
    }
    std::shared_ptr<CTavo_Dash11_Engine> engine = std::make_shared<CTavo_Dash11_Engine>();
    int pauses = 0;
};

TEST_F(SwitchRun, CyclesOfMode3RunEveryEventAndResetTheRunValues)
{
    MakeTest();
    SetTiming(3, 2);
    engine->Run();
    EXPECT_EQ(acSwitch.Starts(), 8);
    // The changed angle only, each step; the reset brings 0 back.
    // The first step of each cycle sends the angle for ANGLE and again for
    // PHASE SELECTION (both changed after the reset).
    EXPECT_EQ(SwitchAngles(), (QStringList{"0", "0", "90", "180", "270", "0", "0", "90", "180", "270"}));
    EXPECT_EQ(TestRunTime->CurrentRunPulseNumber(), 8);
    // The panel ends on the last step run.
    EXPECT_EQ(window.caption.value("pnlPulsesExecuted"), "8");
    EXPECT_EQ(CurrentTest->Status(), "PASS");
    EXPECT_FALSE(acSwitch.Busy());
    EXPECT_EQ(acSwitch.Output(), "MAINS");
}

TEST_F(SwitchRun, TimeBasedRunsByTable)
{
    struct Case {
        int seconds; // R steps of 1 s each
        int starts;
        QStringList angles;
    };
    const Case cases[] = {
        {10, 10, {"0", "0", "90", "180", "270", "0", "0", "90", "180", "270", "0", "0", "90"}},
        {3, 3, {"0", "0", "90", "180"}},
    };
    for (const Case& c : cases) {
        MakeTest();
        SetTiming(0, c.seconds, 0, 1);
        window.calls.clear();
        const int before = acSwitch.Starts();
        engine->Run();
        EXPECT_EQ(acSwitch.Starts() - before, c.starts) << c.seconds;
        EXPECT_EQ(SwitchAngles(), c.angles) << c.seconds;
        // The step counter: the step's number while it runs, plus 1 after it;
        // once the last step has run it shows that step again.
        QStringList counter;
        for (const QString& call : window.CallsStartingWith("caption pnlPulsesExecuted "))
            counter << call.section(' ', 2);
        QStringList expected;
        for (int step = 1; step <= c.starts; ++step)
            expected << QString::number(step) << QString::number(step + 1);
        if (c.starts > 0)
            expected << QString::number(c.starts);
        EXPECT_EQ(counter, expected) << c.seconds;
    }
}

// A test duration that holds no step would pass with nothing run: the run
// is refused before anything is sent.
TEST_F(SwitchRun, ATestDurationOfNoStepIsRefused)
{
    MakeTest();
    SetTiming(0, 0, 0, 1);
    Mark();
    try {
        engine->Run();
        ADD_FAILURE() << "the run was not refused";
    } catch (const RunRefusal& refusal) {
        EXPECT_EQ(refusal.Description(), "The test cannot run: its test duration holds no step.");
    }
    EXPECT_EQ(Lines(), QStringList());
    EXPECT_EQ(acSwitch.Starts(), 0);
}

TEST_F(SwitchRun, RepeatsPerEventAdvanceAfterTheLastRepeat)
{
    MakeTest();
    SetTiming(3, 1, 3, 2);
    engine->Run();
    EXPECT_EQ(acSwitch.Starts(), 8);
    EXPECT_EQ(SwitchAngles(), (QStringList{"0", "0", "90", "180", "270"}));
    EXPECT_EQ(TestRunTime->SinglePulseTime(), 0) << "no step time is measured with repeats";
}

TEST_F(SwitchRun, EventsLastCountTimesIntervalMainsPeriods)
{
    MakeTest();
    SetTiming(3, 1);
    const qint64 before = Now();
    engine->Run();
    // Four steps of 2 events x 50 periods (1 s at 50 Hz) each, held to their
    // step duration.
    EXPECT_GE(Now() - before, 4 * 2000);
    EXPECT_GT(TestRunTime->SinglePulseTime(), 0) << "measured from the second step";
}

TEST_F(SwitchRun, DelayBetweenStepsOnlyWhenSet)
{
    qint64 durations[2] = {};
    for (int delay : {0, 3}) {
        MakeTest();
        SetTiming(3, 1, 0, 1, delay);
        const qint64 before = Now();
        engine->Run();
        durations[delay ? 1 : 0] = Now() - before;
    }
    // Four steps, each followed by the delay (counted in whole seconds of
    // the run clock, so a little less than 3 s may be left to wait).
    EXPECT_GE(durations[1] - durations[0], 4 * 2000);
    EXPECT_LE(durations[1] - durations[0], 4 * 3500);
}

TEST_F(SwitchRun, StepByStepPausesAfterEveryStepTheLastIncluded)
{
    MakeTest();
    SetTiming(3, 1);
    RunMode = 2;
    engine->Run();
    EXPECT_EQ(acSwitch.Starts(), 4);
    EXPECT_EQ(pauses, 3) << "the pause takes hold at the next step's check";
    EXPECT_EQ(CurrentRunPhase(), RunPhase::Paused) << "Run returns with the test paused after the last step";
}

TEST_F(SwitchRun, StopWhilePausedEndsTheRunAtItsCheck)
{
    MakeTest();
    SetTiming(3, 1);
    RunMode = 2;
    // The Stop command, pressed during the pause, finishes the test before
    // the pause ends.
    SetPauseTestHandler([this] {
        ++pauses;
        engine->StopTest();
        MarkRunFinished();
    });
    engine->Run();
    EXPECT_EQ(acSwitch.Starts(), 1);
    EXPECT_EQ(pauses, 1);
    EXPECT_TRUE(SwitchLines().contains(":ABORT"));
}

TEST_F(SwitchRun, StopInsideAStepSendsTheStopAndNoFurtherStep)
{
    MakeTest();
    SetTiming(3, 1);
    WhenSwitchStarts([this] {
        engine->StopTest();
        MarkRunStopped();
        MarkRunFinished();
    });
    engine->Run();
    EXPECT_EQ(acSwitch.Starts(), 1);
    const QStringList sw = SwitchLines();
    EXPECT_TRUE(sw.contains(":ABORT")) << sw.join(" | ").toStdString();
    EXPECT_EQ(sw.filter(":INIT").size(), 1);
}

TEST_F(SwitchRun, FailedTestEndsThePollingAndTheRun)
{
    MakeTest();
    SetTiming(3, 1);
    WhenSwitchStarts([] {
        TestFailed = true;
        MarkRunStopped();
    });
    engine->Run();
    EXPECT_EQ(acSwitch.Starts(), 1);
    EXPECT_FALSE(TestFailed) << "Run clears it";
    EXPECT_EQ(TestRunTime->UnexecutedPulses(), 0);
}

TEST_F(SwitchRun, SingleStepAsTheButtonMakesIt)
{
    MakeTest();
    SetTiming(3, 1);
    qint32 count = 1;
    bool taken = true;
    engine->ExecuteSingleStep(0, count, taken, 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(acSwitch.Starts(), 1);
    EXPECT_EQ(window.caption.value("pnlPulsesExecuted"), "2");
    EXPECT_EQ(CurrentTest->Item("ANGLE")->Item("ANGLE")->RunValue(), " 90");
}

TEST_F(SwitchRun, ClosedLinkEndsTheSecondPollAfterOnePoll)
{
    MakeTest();
    SetTiming(3, 1);
    WhenSwitchStarts([] { CommunicationsOpen = false; });
    qint32 count = 1;
    bool taken = true;
    engine->ExecuteSingleStep(0, count, taken, 1);
    EXPECT_EQ(window.caption.value("pnlPulsesExecuted"), "2") << "the step completes its bookkeeping";
    CommunicationsOpen = true;
}

} // namespace
