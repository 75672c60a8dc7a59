#pragma once

#include <QtGlobal>

// The run-time bookkeeping of a test (TestRunTime).
class CRunTime {
public:
    // Whole seconds added once to the estimate of a counted test whose steps
    // are repeat counts.
    qint16 SpecialTimeDelay() const { return specialTimeDelay_; }
    void SetSpecialTimeDelay(qint16 value) { specialTimeDelay_ = value; }

    // Measured instrument set-up time of the first step (seconds).
    double SetupTime() const { return setupTime_; }
    void SetSetupTime(double value) { setupTime_ = value; }

    // The estimated total test time the progress figures are computed from.
    double SpeedTotaltestTime() const { return speedTotaltestTime_; }
    void SetSpeedTotaltestTime(double value) { speedTotaltestTime_ = value; }

private:
    qint16 specialTimeDelay_ = 0;
    double setupTime_ = 0;
    double speedTotaltestTime_ = 0;
};
