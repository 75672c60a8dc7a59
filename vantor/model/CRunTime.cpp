/*
 * Works out how long the run has lasted, how far the run and its current step have come, and how
 * many steps a run will have. CalcRunTime replaces the stored total-time estimate, and
 * CalcTimePercent measures against that same figure, so a longer estimate moves the percentage
 * back. CalcTimePercent and CalcSinglePulsePercent read the clock and leave the sum to their ...At
 * counterparts.
 */
#include "vantor/model/CRunTime.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/model/CTime.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"

#include <algorithm>
#include <cmath>
#include <limits>

double CRunTime::SecondsRun(double now) const
{
    if (!clockStarted_)
        return 0;
    // The start time is rounded to whole seconds and may lie up to half a
    // second ahead of the clock when the run starts.
    return std::floor(std::max(0.0, stoppedAt_.value_or(now) - startTime_));
}

double CRunTime::CalcTimePercent() const
{
    return CalcTimePercentAt(TimerSeconds());
}

double CRunTime::CalcTimePercentAt(double now) const
{
    // The basis, and with it the result, stays 0 unless the step mode is 0 to 3 or the measured
    // step is shorter than the set step duration.
    double basis = 0;
    const qint16 stepMode = TestTiming ? TestTiming->StepDurationMode() : -1;
    if ((stepMode >= 0 && stepMode <= 3) || singlePulseTime_ < GetStepDuration().value_or(0))
        basis = speedTotaltestTime_;
    const double elapsed = now - startTime_;
    if (basis <= 0)
        return 0;
    const double percent = elapsed / basis * 100;
    return percent > 100 ? 100 : percent;
}

double CRunTime::CalcSinglePulsePercent() const
{
    return CalcSinglePulsePercentAt(TimerSeconds());
}

double CRunTime::CalcSinglePulsePercentAt(double now) const
{
    if (singlePulseTime_ > 0)
        return (now - newPulseStartTime_) / singlePulseTime_ * 100;
    return 0;
}

void CRunTime::CalcRunTime()
{
    TotalTestTime(0);
    if (TestTiming && TestTiming->TestDurationMode() == 4)
        return;
    // No step has been numbered yet: the planned estimate stays.
    if (currentRunPulseNumber_ == 0)
        return;
    // Step 3 reached after 30 seconds, with 20 repetitions, gives 30 / 3 * 20 = 200 seconds.
    const double estimate =
        (TimerSeconds() - startTime_) / currentRunPulseNumber_ * CalculateTestRepetitions();
    speedTotaltestTime_ = estimate;
    enginewindow::SetCaption(QStringLiteral("TestTime"), CTime::SecondsToTime(estimate));
}

std::optional<double> CRunTime::CalcPulseTimePercent() const
{
    if (currentRunPulseNumber_ <= 0)
        return std::nullopt;
    std::optional<double> percent;
    SkipOnError([&] {
        const qint32 repetitions = CalculateTestRepetitions();
        // Dividing doubles by zero would give infinity, not an error; this throw ends in
        // SkipOnError and leaves percent without a value.
        if (repetitions == 0)
            throw VbError(11);
        percent = static_cast<double>(currentRunPulseNumber_) / repetitions * 100;
    });
    return percent;
}

// With R = 10 and N = 4, pass 2 leaves 2.5 - 2 = 0.5 of a pass, so pass 3 runs 10 % 4 = 2 events.
qint32 EventsAfterPass(qint16 i, qint32 events, double R, double N)
{
    const double remainder = N == 0 ? 0 : R / N - i;
    if (remainder > 0 && remainder < 1)
        return numtext::ToLong(R) % numtext::ToLong(N);
    return events;
}

qint32 PlannedSteps(qint32 events, qint16 cycles, qint16 repeats, double R, double N)
{
    qint64 steps = 0;
    for (qint16 i = 1; i <= cycles; ++i) {
        // Summed in 64 bits and capped on return. For 4 events, 3 cycles, 1 repeat, R = 10 and N =
        // 4 the passes add 4 + 4 + 2 = 10.
        steps += static_cast<qint64>(events) * repeats;
        events = EventsAfterPass(i, events, R, N);
    }
    return static_cast<qint32>(std::min<qint64>(steps, std::numeric_limits<qint32>::max()));
}
