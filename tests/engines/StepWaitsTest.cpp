#include "EngineTestSupport.h"

#include "vantor/model/CRunTime.h"
#include "vantor/model/StepWaits.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/base/Globals.h"
#include "vantor/base/frmProgress.h"
#include "tests/support/RunPhases.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

frmProgress* ShownProgress()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<frmProgress*>(w); p && p->isVisible())
            return p;
    return nullptr;
}

class StepWaitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CurrentTest = std::make_shared<CTestInfo>();
        CurrentTest->Flush();
        TestTiming = std::make_shared<CTime>();
        TestTiming->Flush();
        TestRunTime = std::make_shared<CRunTime>();
        MarkRunUnderWay();
        clock_.clock().SetNow(1000000);
    }
    void TearDown() override
    {
        CurrentTest.reset();
        TestTiming.reset();
        TestRunTime.reset();
        MarkRunStopped();
    }
    qint64 Now() { return clock_.clock().NowMilliseconds(); }
    // Runs `action` as a window event once the virtual clock reaches `at`.
    void At(qint64 at, std::function<void()> action)
    {
        clock_.clock().AddListener([at, action, done = std::make_shared<bool>(false)](qint64 now) {
            if (*done || now < at)
                return;
            *done = true;
            QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
        });
    }
    // The step duration, through the interval general parameter.
    void StepDuration(const QString& seconds)
    {
        CurrentTest = std::make_shared<CTestInfo>();
        CurrentTest->Flush();
        CurrentTest->AddGenParam("UNOM", "V");
        CurrentTest->AddGenParam("TINTERVAL", "s");
        CurrentTest->GenParamItem(2)->SetValue(seconds);
    }

    platform::ScopedVirtualClock clock_;
    enginetest::RecordedWindow window_;
};

TEST_F(StepWaitsTest, NoDelayShowsNoWindowAndSwitchesTheStatusTimerOn)
{
    WaitStepDelay();
    EXPECT_EQ(window_.calls, QStringList{"status timer 1"});
    EXPECT_EQ(Now(), 1000000);
}

TEST_F(StepWaitsTest, ATenSecondDelayShowsItsProgressAndEndsElevenWholeSecondsOn)
{
    TestTiming->SetStepDelay(10);
    QString caption, total, elapsed;
    int maximum = -1, value = -1;
    At(1004000, [&] {
        if (frmProgress* p = ShownProgress()) {
            caption = p->lblWarmup->text();
            total = p->lblTotalTime->text();
            elapsed = p->lblElapsedTime->text();
            maximum = p->pgbWarmup->maximum();
            value = p->pgbWarmup->value();
        }
    });
    WaitStepDelay();
    EXPECT_EQ(caption, "Delay Between Steps in Progress");
    EXPECT_EQ(total, "Total Time : 0000:00:10");
    EXPECT_EQ(elapsed, "Elapsed Time : 0000:00:04");
    EXPECT_EQ(maximum, 10);
    EXPECT_EQ(value, 4);
    // 1010.5 s is the first reading that rounds to 1011.
    EXPECT_GT(Now(), 1010500);
    EXPECT_LE(Now(), 1010502);
    EXPECT_EQ(window_.calls, (QStringList{"status timer 0", "status timer 1"}));
    EXPECT_EQ(ShownProgress(), nullptr);
}

TEST_F(StepWaitsTest, CancelEndsOnlyTheWaitAndStopEndsItOnceTheTestIsFinished)
{
    TestTiming->SetStepDelay(10);
    At(1003000, [] {
        if (frmProgress* p = ShownProgress())
            p->cmdCancel->click();
    });
    WaitStepDelay();
    EXPECT_LE(Now(), 1003002);
    EXPECT_EQ(CurrentRunPhase(), RunPhase::UnderWay);

    At(1006000, [] {
        MarkRunStopped();
        MarkRunFinished();
    });
    WaitStepDelay();
    EXPECT_LE(Now(), 1006002);
    EXPECT_TRUE(window_.statusTimer);
}

// Closing the window during a run stops it without finishing it: the delay
// ends at once instead of holding the close for the rest of its time.
TEST_F(StepWaitsTest, ARunStoppedFromOutsideEndsTheDelay)
{
    TestTiming->SetStepDelay(60);
    At(1005000, [] { MarkRunStopped(); });
    WaitStepDelay();
    EXPECT_LE(Now(), 1005002);
    EXPECT_EQ(ShownProgress(), nullptr);
    EXPECT_TRUE(window_.statusTimer);
}

// What a progress window shows at the moment it is shown: a window kept
// from an earlier wait must show nothing of that wait.
struct ShownAtShow : QObject {
    QStringList seen;
    ShownAtShow() { qApp->installEventFilter(this); }
    ~ShownAtShow() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* p = qobject_cast<frmProgress*>(watched))
                seen << QStringLiteral("%1 | %2 | %3 | bar %4 of %5")
                            .arg(p->lblWarmup->text(), p->lblTotalTime->text(), p->lblElapsedTime->text())
                            .arg(p->pgbWarmup->value())
                            .arg(p->pgbWarmup->maximum());
        return false;
    }
};

TEST_F(StepWaitsTest, AWaitAfterACancelledOneWaitsInFullAndShowsOnlyItsOwnTexts)
{
    TestTiming->SetStepDelay(10);
    At(1003000, [] {
        if (frmProgress* p = ShownProgress())
            p->cmdCancel->click();
    });
    WaitStepDelay();
    ASSERT_LE(Now(), 1003002);

    ShownAtShow shows;
    QString caption, total, elapsed;
    int value = -1;
    const qint64 start = Now();
    At(start + 2000, [&] {
        if (frmProgress* p = ShownProgress()) {
            caption = p->lblWarmup->text();
            total = p->lblTotalTime->text();
            elapsed = p->lblElapsedTime->text();
            value = p->pgbWarmup->value();
        }
    });
    WaitWholeSecondsWithProgress(QStringLiteral("Warmup in Progress"), 5);
    // Started at 1003.0 s: the count reaches 6 whole seconds at 1008.5 s.
    EXPECT_GT(Now(), 1008500);
    EXPECT_LE(Now(), 1008502);
    EXPECT_EQ(shows.seen, QStringList{"Warmup in Progress | Total | Total | bar -1 of 5"});
    EXPECT_EQ(caption, "Warmup in Progress");
    EXPECT_EQ(total, "Total Time : 0000:00:05");
    EXPECT_EQ(elapsed, "Elapsed Time : 0000:00:02");
    EXPECT_EQ(value, 2);
    EXPECT_EQ(ShownProgress(), nullptr);

    // Closing the window by hand is a Cancel too; the next wait is whole again.
    At(Now() + 1000, [] {
        if (frmProgress* p = ShownProgress())
            p->close();
    });
    const qint64 closed = Now();
    WaitStepDelay();
    EXPECT_LE(Now(), closed + 1002);
    const qint64 again = Now();
    WaitWholeSecondsWithProgress(QStringLiteral("Warmup in Progress"), 2);
    EXPECT_GT(Now(), again + 2900);
}

TEST_F(StepWaitsTest, SetupTimeTargetsRoundHalfToEven)
{
    struct Case {
        const char* duration;
        qint64 endsAfter; // ms after StartSetupTime
    };
    const Case cases[] = {{"2.4", 1500}, {"2.5", 1500}, {"3.5", 3500}, {"0", 0}};
    for (const Case& c : cases) {
        StepDuration(QString::fromLatin1(c.duration));
        const qint64 start = Now();
        TestRunTime->SetStartSetupTime(start / 1000.0);
        WaitSetupTime();
        EXPECT_GE(Now() - start, c.endsAfter) << c.duration;
        EXPECT_LE(Now() - start, c.endsAfter + 2) << c.duration;
    }
}

// A clock that moves only to the end of each wait asked of it: every sleep
// of the program's must move time on, or the wait never ends.
class ToTheDeadlineClock : public platform::VirtualClock {
public:
    int sleeps = 0;
    void SleepUntil(qint64 deadline, const platform::WakeOn&) override
    {
        if (deadline > NowMilliseconds())
            SetNow(deadline);
        // Past any sound count: ends the wait that would not end.
        if (++sleeps == 1000)
            MarkRunStopped();
    }
};

TEST_F(StepWaitsTest, SetupTimeFromAnyOriginEndsOnTimeWithEverySleepMovingOn)
{
    // Origins whose half-second boundaries fall, in floating point, just
    // short of a whole millisecond.
    const qint64 origins[] = {31934, 1000000, 86399934, 12345678};
    for (const qint64 origin : origins) {
        ToTheDeadlineClock clock;
        platform::SetClock(&clock);
        clock.SetNow(origin);
        StepDuration("2");
        TestRunTime->SetStartSetupTime(origin / 1000.0);
        MarkRunUnderWay();
        WaitSetupTime();
        platform::SetClock(&clock_.clock());
        EXPECT_LT(clock.sleeps, 10) << origin;
        EXPECT_GE(clock.NowMilliseconds() - origin, 1500) << origin;
        EXPECT_LE(clock.NowMilliseconds() - origin, 1502) << origin;
    }
}

TEST_F(StepWaitsTest, SetupTimeEndsOnStopAndReturnsAtOnceWhenStopped)
{
    StepDuration("10");
    TestRunTime->SetStartSetupTime(Now() / 1000.0);
    MarkRunStopped();
    WaitSetupTime();
    EXPECT_EQ(Now(), 1000000);

    MarkRunUnderWay();
    At(1002000, [] { MarkRunStopped(); });
    WaitSetupTime();
    EXPECT_LE(Now(), 1002600);
}

} // namespace
