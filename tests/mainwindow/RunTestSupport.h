#pragma once

#include "common/VbError.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FloodBar.h"
#include <QProgressBar>
#include "platform/ui/WindowTimer.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/model/CEngine.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/CheckTestState.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/model/TemporaryResultsLog.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/MainWindowHooks.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/base/Globals.h"
#include "tests/support/RunPhases.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QStringList& list, std::ostream* os) { *os << '"' << list.join(" | ").toStdString() << '"'; }

namespace runtest {

// An engine that runs a given number of steps the way every engine does:
// after each step it serves window events and asks the run state (which
// blocks while paused), leaves on a stop or an end, and pauses after each
// step of a step-by-step run. What happens "during" step n is scripted.
class ScriptedEngine : public CEngine {
public:
    int steps = 3;
    int raiseAt = 0;
    std::function<void(int step)> duringStep;
    std::function<void()> duringSingleStep;
    // Before the run begins (a refusal of the test comes here).
    std::function<void()> beforeRun;
    QStringList calls;
    int stepsRun = 0;

    QVariant Run() override
    {
        calls << QStringLiteral("Run");
        if (beforeRun)
            beforeRun();
        CEngine::Run();
        TestRunTime->SetStepsPlanned(steps);
        for (int step = 1; step <= steps; ++step) {
            TestRunTime->SetCurrentRunPulseNumber(step);
            ++stepsRun;
            if (duringStep)
                duringStep(step);
            if (step == raiseAt)
                throw VbError(5, QStringLiteral("The source refused the voltage"));
            TestRunTime->CountStepDone();
            QCoreApplication::processEvents();
            const qint16 state = CheckTestState();
            if (state == 0 || state == 3)
                break;
            if (RunMode == 2 && step < steps) {
                Pause();
                const qint16 after = CheckTestState();
                if (after == 0 || after == 3)
                    break;
            }
        }
        return {};
    }
    QVariant ExecuteSingleStep(qint32 first, qint32&, bool&, qint16 duration) override
    {
        calls << QStringLiteral("ExecuteSingleStep %1 %2").arg(first).arg(duration);
        if (duringSingleStep)
            duringSingleStep();
        TestRunTime->CountStepDone();
        return {};
    }
    QVariant Pause() override
    {
        calls << QStringLiteral("Pause");
        return CEngine::Pause();
    }
    QVariant ResumeTest() override
    {
        calls << QStringLiteral("ResumeTest");
        return CEngine::ResumeTest();
    }
    QVariant StopTest() override
    {
        calls << QStringLiteral("StopTest");
        return {};
    }
    QVariant Validate() override
    {
        calls << QStringLiteral("Validate");
        return {};
    }
};

// The user-access manager as the rights checks reach it: GetRights answers
// the bits it is given (1 edit, 2 save, 4 run).
class RightsStandIn : public QObject {
    Q_OBJECT
public:
    int rights = 7;
    Q_INVOKABLE QVariant GetRights(const QString&) { return rights; }
};

// Runs an action as a window event: it happens nested inside whatever
// serves events next (the engine's loop, the pause wait).
inline void Later(std::function<void()> action)
{
    QTimer::singleShot(0, std::move(action));
}

// Runs an action as the first window event served once the run is in that
// phase (a press made while the run waits after a step, or is paused).
inline void WhenPhase(RunPhase phase, std::function<void()> action)
{
    QTimer::singleShot(0, [phase, action = std::move(action)]() mutable {
        if (CurrentRunPhase() == phase)
            action();
        else
            WhenPhase(phase, std::move(action));
    });
}

// A test of a 100 to 0 voltage ramp, a three-state phase list at its second
// state and a fixed frequency, with a coil.
std::shared_ptr<CTestInfo> MakeTest();

class RunFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Option(const QString& name, const QString& value);
    // A test of a set number of cycles, whose steps have an end.
    static void NotContinuous();
    QWidget* Control(const char* name) const;
    QWidget* Control(const QString& name) const;
    QPushButton* Button(const char* name) const;
    ui::WindowTimer* Timer(const char* name) const;
    int Picture(const char* name) const;
    int Flood() const;
    QString Caption(const char* name) const;
    QList<ui::DialogRecord> Shown() const { return ui::TestResponder::Instance().Shown(); }
    void WriteResultsLog();
    bool ResultsLogExists() const { return QFile::exists(TemporaryResultsLogPath()); }

    platform::ScopedVirtualClock clock_;
    Pulse1Form* window_ = nullptr;
    std::shared_ptr<ScriptedEngine> engine_;
};

} // namespace runtest
