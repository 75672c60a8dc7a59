#include "RunStartPaths.h"
#include "RunTestSupport.h"

#include "vantor/automation/Remotecontrol.h"
#include "vantor/automation/frmSequencer.h"
#include "vantor/forms/StatusBarPanel.h"
#include "vantor/model/CGenParam.h"
#include "vantor/reports/Report.h"

#include <QPointer>
#include <QtTest/QTest>

using namespace runtest;
using namespace runstart;

namespace {

class RunStarts : public RunFixture {
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        // The sequencer control's stand-in.
        savedPath_ = qgetenv("VANTOR_SERVER_PATH");
        qputenv("VANTOR_SERVER_PATH", QByteArray(VANTOR_SEQUENCER_SERVER_DIR) + ':' + savedPath_);
        sequencer_ = LoadSequencer();
        // The step time a single step reads.
        CurrentTest->AddGenParam(QStringLiteral("TINTERVAL"), QStringLiteral("s"));
        CurrentTest->GenParamItem(QStringLiteral("TINTERVAL"))->SetValue(QStringLiteral("1 s"));
        // A client is connected: no report question at the end of a run.
        client_ = std::make_unique<Remotecontrol>();
        // Every wait moves the program's clock on: a case still waiting when
        // it passes its bound waits for something that will not come (a start
        // that got through into the run, waiting for its next step; a
        // client's start whose tick no longer comes). The test fails with what
        // it saw, and what waits is let go at its next wait: the run under
        // way is stopped; any other wait ends with an error its caller
        // raises to the start the test made.
        BoundTheRunFromNow();
        boundListener_ = clock_.clock().AddListener([this](qint64 now) {
            if (now < bound_)
                return;
            if (!boundPassed_)
                ADD_FAILURE() << "the case still waits " << kRunBoundMs << " ms into it on the program's clock: "
                              << "the run " << testing::PrintToString(CurrentRunPhase()) << ", RunMode " << RunMode
                              << ", the engine's calls \"" << engine_->calls.join(QStringLiteral(" | ")).toStdString()
                              << '"';
            boundPassed_ = true;
            if (RunGoingOn())
                MarkRunStopped();
            else
                throw VbError(5, QStringLiteral("The test let a wait go at its bound."));
        });
    }
    void TearDown() override
    {
        clock_.clock().RemoveListener(boundListener_);
        client_.reset();
        RemoteControlActive = false;
        delete sequencer_.data();
        qputenv("VANTOR_SERVER_PATH", savedPath_);
        RunFixture::TearDown();
    }

    // Makes the start; what its caller is told when it is refused (empty
    // when it is not).
    QString Make(Start start)
    {
        try {
            switch (start) {
            case Start::Go:
                return GoPress();
            case Start::Single:
                return SinglePress();
            case Start::StepByStep:
                return StepPress();
            case Start::Sequencer: {
                const QString before = window_->Panel(1)->Text();
                window_->Panel(1)->SetText(QString());
                sequencer_->TestSequencer1_RunTestFile(QStringLiteral("ANOTHER.PLS"));
                const QString told = window_->Panel(1)->Text();
                window_->Panel(1)->SetText(before);
                return told;
            }
            case Start::TestRun:
                client_->TestRun();
                return QString();
            case Start::TestSingle:
                client_->TestSingle();
                return QString();
            case Start::TestStepByStep:
                client_->TestStepByStep();
                return QString();
            }
        } catch (const VbError& error) {
            return QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
        }
        return QStringLiteral("?");
    }

    QPointer<frmSequencer> sequencer_;
    std::unique_ptr<Remotecontrol> client_;

    // A case may wait until the bound from now on the program's clock.
    void BoundTheRunFromNow()
    {
        bound_ = clock_.clock().NowMilliseconds() + kRunBoundMs;
        boundPassed_ = false;
    }

private:
    // Far beyond the run of one case, whose waits only serve the window: a
    // wait moves the virtual clock on by a millisecond, so a case that waits
    // for what will not come fails within seconds.
    static constexpr qint64 kRunBoundMs = 10000;
    qint64 bound_ = 0;
    int boundListener_ = 0;
    bool boundPassed_ = false;
    QByteArray savedPath_;
};

} // namespace

// Every start path tried during a run started by each other path, and
// while that start is still in its checks (they serve the window's events
// before the run begins): the late caller is told the test is running, and
// the run under way goes on as it was started, each of its steps once, to
// its own end.
TEST_F(RunStarts, AStartDuringARunIsRefusedAndChangesNothingOfIt)
{
    enum class Moment { InItsChecks, DuringItsRun };
    const Start all[] = {Start::Go,      Start::Single,     Start::StepByStep,    Start::Sequencer,
                         Start::TestRun, Start::TestSingle, Start::TestStepByStep};
    // The sequencer's run loads its own test, which has no scripted engine:
    // it is tried as a late start only.
    const Start running[] = {Start::Go,      Start::Single,     Start::StepByStep,
                             Start::TestRun, Start::TestSingle, Start::TestStepByStep};
    for (const Moment moment : {Moment::InItsChecks, Moment::DuringItsRun})
    for (const Start first : running) {
        for (const Start late : all) {
            SCOPED_TRACE(std::string(NameOf(late)) +
                         (moment == Moment::InItsChecks ? " in the checks of a start by " : " during a run of ") +
                         NameOf(first));
            engine_->calls.clear();
            engine_->stepsRun = 0;
            QString told = QStringLiteral("(not made)");
            int modeBefore = -1;
            int modeAfter = -1;
            RunPhase phaseBefore = RunPhase::None;
            RunPhase phaseAfter = RunPhase::None;
            bool runBegun = false;
            const auto makeLate = [&] {
                runBegun = engine_->calls.contains(QStringLiteral("Run")) ||
                           !engine_->calls.filter(QStringLiteral("ExecuteSingleStep")).isEmpty();
                modeBefore = RunMode;
                phaseBefore = CurrentRunPhase();
                told = Make(late);
                modeAfter = RunMode;
                phaseAfter = CurrentRunPhase();
            };
            engine_->duringStep = [&](int step) {
                if (moment == Moment::DuringItsRun && step == 2)
                    makeLate();
                // A step-by-step run waits after each step for the next press.
                if (StepByStep(first) && step < engine_->steps)
                    WhenPhase(RunPhase::Paused, [] { StepPress(); });
            };
            engine_->duringSingleStep = [&] {
                if (moment == Moment::DuringItsRun)
                    makeLate();
            };
            // The first event the start serves comes before its run begins.
            if (moment == Moment::InItsChecks)
                Later(makeLate);

            BoundTheRunFromNow();
            EXPECT_EQ(Make(first), QString());
            EXPECT_EQ(runBegun, moment == Moment::DuringItsRun);

            const QString refusal = QStringLiteral("The test was not started: a test is running.");
            EXPECT_EQ(told, ByClient(late) ? QStringLiteral("Error 5: ") + refusal : refusal);
            EXPECT_EQ(modeAfter, modeBefore);
            EXPECT_EQ(phaseAfter, phaseBefore);
            if (SingleStep(first)) {
                EXPECT_EQ(engine_->calls.filter(QStringLiteral("ExecuteSingleStep")).size(), 1);
                EXPECT_FALSE(engine_->calls.contains(QStringLiteral("Run")));
            } else {
                EXPECT_EQ(engine_->calls.count(QStringLiteral("Run")), 1);
                EXPECT_EQ(engine_->stepsRun, engine_->steps);
                EXPECT_TRUE(engine_->calls.filter(QStringLiteral("ExecuteSingleStep")).isEmpty());
            }
            EXPECT_FALSE(engine_->calls.contains(QStringLiteral("StopTest")));
            EXPECT_FALSE(SequencerTestRunning);
            EXPECT_EQ(CurrentTest->Status(), QStringLiteral("PASS"));
            EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
        }
    }
    EXPECT_TRUE(Shown().isEmpty());
}

// A client's load of a test or a report during a run would show its
// messages in boxes that hold the run: each is refused with an error, no
// box comes, and the run goes on to its end.
TEST_F(RunStarts, AClientLoadDuringARunIsRefusedWithoutABox)
{
    const QString huge(1024 * 1024, QLatin1Char('x'));
    const std::function<void()> loads[] = {
        [this] { client_->TestLoadFile(QStringLiteral("DIPS.PLS")); },
        [this, &huge] { client_->TestLoadFile(huge); },
        [this] { client_->TestLoadReport(QStringLiteral("REPORT.rpf")); },
        [this] { client_->TestPrintReport(QStringLiteral("REPORT.rpf")); },
        [this] { client_->TestPrintTestSetup(QStringLiteral("DIPS.PLS")); },
    };
    const QString name = CurrentTest->TestName();
    for (const auto& load : loads) {
        SCOPED_TRACE(&load - loads);
        engine_->calls.clear();
        engine_->stepsRun = 0;
        QString told = QStringLiteral("(no error)");
        engine_->duringStep = [&](int step) {
            if (step != 2)
                return;
            try {
                load();
            } catch (const VbError& error) {
                told = QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
            }
        };
        EXPECT_EQ(GoPress(), QString());
        EXPECT_TRUE(told.startsWith(QStringLiteral("Error 5: A test is running: the file "))) << told.left(80).toStdString();
        EXPECT_LT(told.size(), 400);
        EXPECT_EQ(engine_->stepsRun, engine_->steps);
        EXPECT_EQ(CurrentTest->Status(), QStringLiteral("PASS"));
        EXPECT_EQ(CurrentTest->TestName(), name);
    }
    EXPECT_TRUE(Shown().isEmpty());
}

// A client's run ends on the report view; its next run shows the run's
// view, where Stop is, and the operator can press it there: the run ends
// stopped by the operator.
TEST_F(RunStarts, TheOperatorReachesStopDuringEveryRunOfAClient)
{
    window_->show();
    NotContinuous();
    EXPECT_EQ(Make(Start::TestRun), QString());
    ASSERT_FALSE(window_->Report->isHidden());
    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE(run);
        bool stopReachable = false;
        bool runViewShown = false;
        engine_->duringStep = [&](int step) {
            if (step != 2)
                return;
            QPushButton* stop = Button("cmdStopButton");
            ASSERT_TRUE(stop);
            stopReachable = stop->isVisible() && stop->isEnabled() && !stop->visibleRegion().isEmpty();
            runViewShown = window_->Report->isHidden() && !window_->picPulse->isHidden();
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbNo);
            QTest::mouseClick(stop, Qt::LeftButton);
        };
        EXPECT_EQ(Make(Start::TestRun),
                  QStringLiteral("Error 5: The test was aborted: Stopped after step 1 of 3 by the operator."));
        EXPECT_TRUE(stopReachable);
        EXPECT_TRUE(runViewShown);
    }
}
