#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The test-time computations on CurrentTest and TestTiming: step, delay,
// warm-up and total times, the number of steps, and mains-period
// conversions. A division by zero raises error 11 and a result out of its
// range error 6; no infinity or NaN is passed on.

// Seconds of one mains cycle: 1 / MainsFrequency, or 0.02 while unknown.
double MainsPeriod();
double ConvertPeriodsToTime(const QString& X, const QString& value);
double ConvertTimeToPeriods(const QString& X, const QString& value);
// 1-based position of the parameter (letter case ignored), or no value.
std::optional<int> FindVariationIndex(const QString& identifier);
QString IntervalVariationId();
double SumVariationSteps(const QString& X);
double VariationTimeSeconds(const QString& X);
qint32 InitialWarmupSeconds();
qint32 StepDelaySeconds();
float StepDurationSeconds();
float TestDurationSeconds();
std::optional<double> GetStepTime();
std::optional<double> GetStepDuration();
// Number of steps of the test; -1 when continuous.
qint32 CalculateTestRepetitions();

// The estimated total test time in seconds, warm-up included; each step is
// skipped on error. Also stores the estimate (plus set-up time) in
// TestRunTime.
double TotalTestTime(double overshoot = 0);
// Shows the estimate ("----:--:--" for a continuous test) and resets the
// elapsed time to "0000:00:00"; returns the estimate's text.
QString CalcTime();

// Waits out the test's initial warm-up with the progress window; ends on
// time, on Cancel or when the test is finished. The status timer is on
// again when it returns.
void RunInitialWarmup();
