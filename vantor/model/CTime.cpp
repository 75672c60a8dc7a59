/*
 * Keeps the timing settings of a test, turns durations into seconds and clock text, and stores the
 * settings in a section of their own. The setters take variants and convert them to whole numbers
 * before storing, so a value that fails to convert raises an error and leaves the old setting in
 * place. Each duration goes with a mode that gives its unit, so neither figure means much without
 * the other.
 */
#include "vantor/model/CTime.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "vantor/model/TestFileValues.h"

#include <cmath>
#include <limits>

namespace {

bool IsText(const QVariant& value) { return value.typeId() == QMetaType::QString; }

// Text goes through the number parser of numtext, other variants through a double. A variant that
// has no numeric form raises error 13, type mismatch.
qint32 ToLong(const QVariant& value)
{
    if (IsText(value))
        return numtext::ToLong(value.toString());
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        throw VbError(13);
    return numtext::ToLong(number);
}

qint16 ToInteger(const QVariant& value)
{
    if (IsText(value))
        return numtext::ToInteger(value.toString());
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        throw VbError(13);
    return numtext::ToInteger(number);
}

// Both factors come from values of at most 32 bits, so the 64-bit product cannot overflow before
// it is checked. 596523 hours give 2147482800 seconds and fit; 596524 hours give 2147486400 and
// raise error 6, overflow.
qint32 CheckedProduct(qint64 a, qint64 b)
{
    const qint64 product = a * b;
    if (product > std::numeric_limits<qint32>::max() || product < std::numeric_limits<qint32>::min())
        throw VbError(6);
    return static_cast<qint32>(product);
}

// The section starts with the same "Test" and number as the sections CTestInfo writes, so the
// timing of test n can lie in the same file as its parameters.
QString Section(int n) { return QStringLiteral("Test") + testfile::PlainWhole(n) + QStringLiteral(" Time Information"); }

} // namespace

// The defaults are a test of 1 in mode 3 (Count) and steps of 1 in mode 0 (Seconds) with no delay.
void CTime::Flush()
{
    testDuration_ = 1;
    testDurationMode_ = 3;
    stepDuration_ = 1;
    stepDurationMode_ = 0;
    stepDelay_ = 0;
    stepDelayMode_ = 0;
    pulseTime_ = 1;
}

void CTime::SetTestDuration(const QVariant& value) { testDuration_ = ToLong(value); }
void CTime::SetStepDuration(const QVariant& value) { stepDuration_ = ToLong(value); }
void CTime::SetStepDelay(const QVariant& value) { stepDelay_ = ToLong(value); }
void CTime::SetStepDelayMode(const QVariant& value) { stepDelayMode_ = ToInteger(value); }
void CTime::SetInitialWarmup(const QVariant& value) { initialWarmup_ = ToLong(value); }
void CTime::SetInitialWarmupMode(const QVariant& value) { initialWarmupMode_ = ToInteger(value); }
void CTime::SetStepDurationMode(const QVariant& value) { stepDurationMode_ = ToInteger(value); }
void CTime::SetTestDurationMode(const QVariant& value) { testDurationMode_ = ToInteger(value); }

// Fractions are cut off, not rounded: 3725.8 becomes 3725 and gives "0001:02:05". An infinite or
// undefined figure gives an empty string.
QString CTime::SecondsToTime(double seconds)
{
    if (!std::isfinite(seconds))
        return QString();
    const double whole = std::floor(seconds);
    // The range must be checked before the cast, because converting a double that does not fit
    // into an integer is undefined in C++.
    if (whole > std::numeric_limits<qint32>::max() || whole < std::numeric_limits<qint32>::min())
        return QString();
    const qint32 w = static_cast<qint32>(whole);
    const qint32 hours = w / 3600;
    const qint32 minutes = (w / 60) % 60;
    const qint32 secs = w % 60;
    return numtext::Format(hours, QStringLiteral("0000")) + QLatin1Char(':') +
           numtext::Format(minutes, QStringLiteral("00")) + QLatin1Char(':') +
           numtext::Format(secs, QStringLiteral("00"));
}

qint32 CTime::MinutesToSeconds(qint32 value) { return CheckedProduct(value, 60); }
qint32 CTime::HoursToSeconds(qint32 value) { return CheckedProduct(value, 3600); }

// Mode 3 multiplies a count by the time of one pulse, so 5 pulses of 2 seconds give 10. Mode 4
// (Continuous) gives -1 as a marker, not a length, and callers must tell it apart before
// calculating. An unknown mode gives no value, and a product beyond 32 bits raises error 6.
std::optional<double> CTime::StepDurationTime() const
{
    switch (stepDurationMode_) {
    case 0:
        return stepDuration_;
    case 1:
        return MinutesToSeconds(stepDuration_);
    case 2:
        return HoursToSeconds(stepDuration_);
    case 3:
        return CheckedProduct(stepDuration_, pulseTime_);
    case 4:
        return -1;
    default:
        return std::nullopt;
    }
}

// These mode numbers are the ones StepDurationTime switches on, so a new mode needs a case in
// both.
QString CTime::TimeModeName(int mode)
{
    switch (mode) {
    case 0:
        return QStringLiteral("Seconds");
    case 1:
        return QStringLiteral("Minutes");
    case 2:
        return QStringLiteral("Hours");
    case 3:
        return QStringLiteral("Count");
    case 4:
        return QStringLiteral("Continuous");
    default:
        return QString();
    }
}

// The key names must stay the same as in LoadIni, which reads each of them back.
void CTime::SaveIni(platform::profile::ProfileDocument& document, int n) const
{
    using namespace testfile;
    IniWriter w(document, Section(n));
    w.Put("TestDuration", PlainWhole(testDuration_));
    w.Put("TestDurationMode", PlainWhole(testDurationMode_));
    w.Put("StepDuration", PlainWhole(stepDuration_));
    w.Put("StepDurationMode", PlainWhole(stepDurationMode_));
    w.Put("StepDelay", PlainWhole(stepDelay_));
    w.Put("StepDelayMode", PlainWhole(stepDelayMode_));
    w.Put("InitialWarmup", PlainWhole(initialWarmup_));
    w.Put("InitialWarmupMode", PlainWhole(initialWarmupMode_));
    w.Put("PulseTime", SignedWhole(pulseTime_));
}

// The fields are replaced one by one, so an error raised part-way would leave new and old settings
// mixed.
void CTime::LoadIni(const platform::profile::ProfileDocument& document, int n)
{
    testfile::IniReader r(document, Section(n));
    testDuration_ = r.Long("TestDuration");
    testDurationMode_ = r.Integer("TestDurationMode");
    stepDuration_ = r.Long("StepDuration");
    stepDurationMode_ = r.Integer("StepDurationMode");
    stepDelay_ = r.Long("StepDelay");
    stepDelayMode_ = r.Integer("StepDelayMode");
    initialWarmup_ = r.Long("InitialWarmup");
    initialWarmupMode_ = r.Integer("InitialWarmupMode");
    pulseTime_ = r.Integer("PulseTime");
}
