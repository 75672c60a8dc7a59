#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>

namespace platform::profile {
class ProfileDocument;
}

// The timing of the current test: four durations, each a whole number with
// a time mode (0 seconds, 1 minutes, 2 hours, 3 count, 4 continuous), and
// the pulse time a counted unit stands for.
class CTime {
public:
    void Flush();

    // Time section of test n ("Test<n> Time Information"). LoadIni does not
    // flush: an absent key gives 0. A value that does not fit its field
    // raises an error.
    void LoadIni(const platform::profile::ProfileDocument& document, int n);
    void SaveIni(platform::profile::ProfileDocument& document, int n) const;

    // Writes take a number or a text, rounded half to even; a text that is
    // no number (13) or a value out of range (6) raises the error and leaves
    // the field as it was.
    qint32 TestDuration() const { return testDuration_; }
    void SetTestDuration(const QVariant& value);
    qint32 StepDuration() const { return stepDuration_; }
    void SetStepDuration(const QVariant& value);
    qint32 StepDelay() const { return stepDelay_; }
    void SetStepDelay(const QVariant& value);
    qint16 StepDelayMode() const { return stepDelayMode_; }
    void SetStepDelayMode(const QVariant& value);
    qint32 InitialWarmup() const { return initialWarmup_; }
    void SetInitialWarmup(const QVariant& value);
    qint16 InitialWarmupMode() const { return initialWarmupMode_; }
    void SetInitialWarmupMode(const QVariant& value);
    qint16 StepDurationMode() const { return stepDurationMode_; }
    void SetStepDurationMode(const QVariant& value);
    qint16 TestDurationMode() const { return testDurationMode_; }
    void SetTestDurationMode(const QVariant& value);
    qint16 PulseTime() const { return pulseTime_; }

    // "hhhh:mm:ss" of the whole seconds; empty beyond the 32-bit range.
    static QString SecondsToTime(double seconds);
    // 32-bit products; overflow raises error 6.
    static qint32 MinutesToSeconds(qint32 value);
    static qint32 HoursToSeconds(qint32 value);
    // The step duration in seconds; -1 when continuous; no value for an
    // unknown mode.
    std::optional<double> StepDurationTime() const;
    static QString TimeModeName(int mode);

private:
    qint32 testDuration_ = 0;
    qint16 testDurationMode_ = 0;
    qint32 stepDuration_ = 0;
    qint16 stepDurationMode_ = 0;
    qint32 stepDelay_ = 0;
    qint16 stepDelayMode_ = 0;
    qint32 initialWarmup_ = 0;
    qint16 initialWarmupMode_ = 0;
    qint16 pulseTime_ = 0;
};
