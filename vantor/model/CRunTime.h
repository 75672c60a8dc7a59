#pragma once

#include <QtGlobal>
#include <optional>

// The clock book of the running test (TestRunTime): the run's times and
// step counters as the main window, the engines and the waits store them,
// and the progress figures and the running estimate computed from them.
// All times are seconds of TimerSeconds. A new instance holds zero
// everywhere; nothing here reads the clock except the calculations.
class CRunTime {
public:
    // Start of the run, whole seconds; a pause moves it on by its length.
    qint32 StartTime() const { return startTime_; }
    void SetStartTime(qint32 value)
    {
        startTime_ = value;
        clockStarted_ = true;
    }
    // The run's clock: started with the run (its start time, whole
    // seconds), stopped when the run stops going on (at `now`, or where a
    // pause began: a paused run was not running).
    void StartClock(qint32 start)
    {
        SetStartTime(start);
        stoppedAt_.reset();
    }
    void StopClock(double now)
    {
        if (clockStarted_ && !stoppedAt_)
            stoppedAt_ = pauseTime_ > 0 ? pauseTime_ : now;
    }
    // The whole seconds the run has run: until its clock stopped, else
    // until `now`. 0 when no run has started since the count was cleared.
    double SecondsRun(double now) const;
    // Start of the current pause, whole seconds; 0 when not paused.
    qint32 PauseTime() const { return pauseTime_; }
    void SetPauseTime(qint32 value) { pauseTime_ = value; }
    // Start of the current step.
    double NewPulseStartTime() const { return newPulseStartTime_; }
    void SetNewPulseStartTime(double value) { newPulseStartTime_ = value; }
    // Start of the current step's instrument set-up.
    double StartSetupTime() const { return startSetupTime_; }
    void SetStartSetupTime(double value) { startSetupTime_ = value; }
    // Steps counted as done without having run (after a failure).
    qint32 UnexecutedPulses() const { return unexecutedPulses_; }
    void SetUnexecutedPulses(qint32 value) { unexecutedPulses_ = value; }
    // Number of the step being run (1 for the first).
    qint32 CurrentRunPulseNumber() const { return currentRunPulseNumber_; }
    void SetCurrentRunPulseNumber(qint32 value) { currentRunPulseNumber_ = value; }
    // Set-up time of the current step.
    double PulseSetupTime() const { return pulseSetupTime_; }
    void SetPulseSetupTime(double value) { pulseSetupTime_ = value; }
    // Measured duration of one step.
    double SinglePulseTime() const { return singlePulseTime_; }
    void SetSinglePulseTime(double value) { singlePulseTime_ = value; }
    // Whole seconds the total-test-time estimate adds.
    qint16 SpecialTimeDelay() const { return specialTimeDelay_; }
    void SetSpecialTimeDelay(qint16 value) { specialTimeDelay_ = value; }

    // The estimated total test time the progress figures are computed from.
    double SpeedTotaltestTime() const { return speedTotaltestTime_; }

    // Progress of the whole run in percent (0 while there is no estimate,
    // never above 100).
    double CalcTimePercent() const;
    // Progress of the current step in percent, against the last measured
    // step (0 before one was measured; not capped).
    double CalcSinglePulsePercent() const;
    // The same at another reading of the run clock (TimerSeconds), for a
    // display that works out when its figures next change.
    double CalcTimePercentAt(double now) const;
    double CalcSinglePulsePercentAt(double now) const;
    // The running estimate, after a step has been numbered and measured:
    // the mean step time so far times the number of steps; shown in the
    // main window's TestTime panel. Before the first step the planned
    // estimate stays.
    void CalcRunTime();
    // Share of the steps done in percent; no value before the first step or
    // when the number of steps cannot be computed.
    std::optional<double> CalcPulseTimePercent() const;

    void SetSpeedTotaltestTime(double value) { speedTotaltestTime_ = value; }

    // The steps of the run whose events have all run, and the steps the
    // run has (0 while a run has no last step: a continuous test, or a
    // single step before it is counted). The stop of a run reports them.
    qint32 StepsDone() const { return stepsDone_; }
    void CountStepDone() { ++stepsDone_; }
    qint32 StepsPlanned() const { return stepsPlanned_; }
    void SetStepsPlanned(qint32 value) { stepsPlanned_ = value; }
    // Whether the engine has begun the run (its shared start has run, so
    // instruments may have been sent something); cleared with the counts.
    // The steps planned stay as the engine counted them before its first
    // line: a stop at any line of the run tells how many the run has.
    bool RunBegun() const { return runBegun_; }
    void BeginRunCount()
    {
        runBegun_ = true;
        stepsDone_ = 0;
    }
    void ClearRunCount()
    {
        clockStarted_ = false;
        stoppedAt_.reset();
        runBegun_ = false;
        stepsDone_ = 0;
        stepsPlanned_ = 0;
    }

    // Measured instrument set-up time of the first step.
    double SetupTime() const { return setupTime_; }
    void SetSetupTime(double value) { setupTime_ = value; }

private:
    qint32 startTime_ = 0;
    bool clockStarted_ = false;
    std::optional<double> stoppedAt_;
    qint32 pauseTime_ = 0;
    double newPulseStartTime_ = 0;
    double startSetupTime_ = 0;
    qint32 unexecutedPulses_ = 0;
    qint32 currentRunPulseNumber_ = 0;
    double pulseSetupTime_ = 0;
    double singlePulseTime_ = 0;
    qint16 specialTimeDelay_ = 0;
    double speedTotaltestTime_ = 0;
    double setupTime_ = 0;
    bool runBegun_ = false;
    qint32 stepsDone_ = 0;
    qint32 stepsPlanned_ = 0;
};

// The steps of a run of `cycles` passes of `events` steps, each step run
// `repeats` times, when a pass i that leaves less than one pass of the R
// repetitions of N events runs only the remainder (the engines' loop).
qint32 PlannedSteps(qint32 events, qint16 cycles, qint16 repeats, double R, double N);
// The events of the pass after pass i by that rule.
qint32 EventsAfterPass(qint16 i, qint32 events, double R, double N);
