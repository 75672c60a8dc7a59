#include "vantor/model/CRunTime.h"

#include "common/VbError.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/model/CTime.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"

double CRunTime::CalcTimePercent() const
{
    double basis = 0;
    const qint16 stepMode = TestTiming ? TestTiming->StepDurationMode() : -1;
    if ((stepMode >= 0 && stepMode <= 3) || singlePulseTime_ < GetStepDuration().value_or(0))
        basis = speedTotaltestTime_;
    const double elapsed = TimerSeconds() - startTime_;
    if (basis <= 0)
        return 0;
    const double percent = elapsed / basis * 100;
    return percent > 100 ? 100 : percent;
}

double CRunTime::CalcSinglePulsePercent() const
{
    if (singlePulseTime_ > 0)
        return (TimerSeconds() - newPulseStartTime_) / singlePulseTime_ * 100;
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
        if (repetitions == 0)
            throw VbError(11);
        percent = static_cast<double>(currentRunPulseNumber_) / repetitions * 100;
    });
    return percent;
}
