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
// The kinds of time units (letter case and blanks around ignored): mains
// periods (any unit holding "PERIOD" or "CYCLES"), milliseconds (the words
// "ms", "msec", "msecs") and seconds ("s", "sec", "secs"). The words are
// matched whole: "usec" holds "SEC" but is no second.
bool IsPeriods(const QString& units);
bool IsMilliseconds(const QString& units);
bool IsSeconds(const QString& units);
// Whether a run can turn a time in these units into seconds: one of the
// three kinds.
bool IsTimeUnit(const QString& units);
// The parameters whose values are times: their units must be time units.
bool IsTimeParameter(const QString& identifier);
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
// Whether the test's steps are more than CalculateTestRepetitions can count
// (2147483647): such a test has no count to show or to run.
bool TestRepetitionsBeyondCount();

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

// --- Power magnetics (implemented with the engines).

// The target coil current in amperes: the FIELD value ("CURR" in the
// argument: the edited value, else the run value) divided by the coil
// factor of the test's coil. No FIELD variation: the collection's error; no
// coil: error 91; a coil factor of 0: error 11.
double CoilCurrentFromField(const QString& which);
// Shows the target current on the knob CWAmps with the tolerance band of
// the general parameter "TOLERANCE", and in lblInfo(0) and (1). Every
// statement runs with errors ignored.
void ShowTargetCoilCurrent(const QString& which);
// The source's voltage range for a coil voltage: 150 up to 150 V, 300 up to
// 300 V; above that power-magnetics error 3 and -1. The DC form: 200, 400.
qint16 SelectMagneticsVoltageRange(float voltage);
qint16 SelectMagneticsVoltageRangeDC(float voltage);
