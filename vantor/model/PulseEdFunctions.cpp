/*
 * Works out how long a test and its steps last, from the settings of the current test, its timing
 * and the selected test type. The parameters' values and event counts are first turned into
 * seconds, then summed into a step time, and the step time, the repetitions and the delays
 * together give the total time that CalcTime shows. A step time is either fixed or counted, and a
 * counted one is summed over the combinations of the varied parameters. Missing objects, zero
 * divisors and overflow raise numbered errors, which TotalTestTime catches piece by piece.
 */
#include "vantor/model/PulseEdFunctions.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/CheckTestState.h"
#include "vantor/model/StepWaits.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CTimeModes.h"
#include "vantor/model/MainWindowHooks.h"
#include "vantor/model/RequiredGlobals.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/Texts.h"
#include "vantor/base/frmProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <cmath>
#include <limits>

using numtext::Val;

MainWindowHooks& ModelHooks()
{
    // One instance for the whole program, built at the first call, so the hooks can be set or
    // queried at whatever time the first caller comes.
    static MainWindowHooks hooks;
    return hooks;
}

namespace {

CTestInfo& Test() { return RequiredTest(); }

CTime& Timing() { return RequiredTiming(); }

CRunTime& RunTime()
{
    // Error 91 is Visual Basic's number for an object that is not set; throwing here lets callers
    // use the reference without a test of their own.
    if (!TestRunTime)
        throw VbError(91);
    return *TestRunTime;
}

// Passes a finite value through; an infinity or a NaN becomes error 6, overflow, before it can
// spread into later sums.
double Finite(double value)
{
    if (!std::isfinite(value))
        throw VbError(6);
    return value;
}

double Divide(double a, double b)
{
    // Floating-point division by zero would give an infinity or a NaN without an error, so zero is
    // caught first and raises 11 rather than the 6 of Finite.
    if (b == 0)
        throw VbError(11);
    return Finite(a / b);
}

// The type selected in the window goes before the current test's own type. The upper case is
// needed because ContainsAny compares case-sensitively; with no hook and no test the text is empty
// and matches no type.
QString TypeText()
{
    if (ModelHooks().SelectedTestTypeText)
        return ModelHooks().SelectedTestTypeText().toUpper();
    return CurrentTest ? CurrentTest->PulseType().toUpper() : QString();
}

bool ContainsAny(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (text.contains(QLatin1String(word)))
            return true;
    return false;
}

bool IsDipsForStepTime(const QString& t)
{
    // The last entry takes in every type with VOLTAGE DIPS in its name. IsDipsForTotalTime is
    // narrower, so a type can count as dips for its step time and still get the general formula
    // for its total time.
    return ContainsAny(t, {"AC VOLTAGE DIPS", "AC VOLTAGE SHORT INTERRUPTIONS", "DC VOLTAGE DIPS/SHORT INTERRUPTIONS",
                           "VOLTAGE DIPS"});
}

bool IsDipsForTotalTime(const QString& t)
{
    return ContainsAny(t, {"AC VOLTAGE DIPS", "AC VOLTAGE SHORT INTERRUPTIONS", "DC VOLTAGE DIPS/SHORT INTERRUPTIONS",
                           "VOLTAGE DIPS (STANDARD STEP)"});
}

bool IsVariations(const QString& t) { return ContainsAny(t, {"AC VOLTAGE VARIATIONS", "DC VOLTAGE VARIATIONS"}); }

std::shared_ptr<CMultiVariations> Parameter(const QString& X)
{
    auto p = Test().Item(X);
    if (!p)
        throw VbError(5);
    return p;
}

std::shared_ptr<CVariation> EntryOf(const QString& X)
{
    // The entry is looked up under the parameter's own identifier, so both must go by the same
    // name.
    auto e = Parameter(X)->Item(X);
    if (!e)
        throw VbError(5);
    return e;
}

// n(X): remaining events of parameter X, found by its identifier.
double n(const QString& X) { return Parameter(X)->lNumberofEvents(); }

// n(X) with the parameter found by its position.
double nByPosition(const QString& X)
{
    const int position = FindVariationIndex(X).value_or(0);
    return Test().MultiCollection.Item(position)->lNumberofEvents();
}

double V(const QString& X) { return VariationTimeSeconds(X); }

qint32 Checked32(double value)
{
    // The range is tested before the cast, because converting a double beyond the range of qint32
    // is undefined in C++. A fraction within the range is cut off: 2.9 gives 2.
    if (!std::isfinite(value) || value > std::numeric_limits<qint32>::max() ||
        value < std::numeric_limits<qint32>::min())
        throw VbError(6);
    return static_cast<qint32>(value);
}

// Reads the general parameter by position, so the interval must be the second one in the list.
double GenParamIntervalValue() { return Val(Test().GenParamItem(2)->Value()); }

// A time given in seconds, minutes or hours (modes 0 to 2) as whole
// seconds; overflow raises error 6. Any other mode counts nothing.
qint32 WholeSeconds(qint32 value, qint16 mode)
{
    switch (mode) {
    case 0:
        return value;
    case 1:
        return CTime::MinutesToSeconds(value);
    case 2:
        return CTime::HoursToSeconds(value);
    default:
        return 0;
    }
}

// The same in single precision, where a large value loses digits instead
// of raising an error.
float SingleSeconds(qint32 value, qint16 mode)
{
    switch (mode) {
    case 0:
        // Whole numbers above 2^24 are no longer all exact in a float: 16777217 becomes 16777216.
        return static_cast<float>(value);
    case 1:
        return static_cast<float>(value) * 60.0f;
    case 2:
        return static_cast<float>(value) * 3600.0f;
    default:
        return 0;
    }
}

// The step time that needs no sum over the variations: the general
// parameter's interval, or a step duration in seconds, minutes or hours
// (none for an unknown mode). False for a counted step, which the caller sums.
bool FixedStepTime(const QString& interval, std::optional<double>& time)
{
    // The general parameter is asked first, so its interval holds whatever the step duration mode
    // says.
    if (Test().IsGenParam(interval)) {
        time = GenParamIntervalValue();
        return true;
    }
    const qint16 mode = Timing().StepDurationMode();
    if (mode == 3)
        return false;
    time = mode >= 0 && mode <= 2 ? Timing().StepDurationTime() : std::nullopt;
    return true;
}

} // namespace

double MainsPeriod()
{
    // A frequency of 0 means none is set; 50 Hz then stands in, a period of 0.02 s, and the
    // division by zero is avoided.
    if (MainsFrequency != 0)
        return 1.0 / static_cast<double>(MainsFrequency);
    return 1.0 / 50.0;
}

// Only periods are converted: 5 periods at 50 Hz give 0.1. Milliseconds and seconds come back as
// they are, so a caller that needs seconds must divide milliseconds by 1000 itself.
double ConvertPeriodsToTime(const QString& X, const QString& value)
{
    const double x = Val(value);
    if (IsPeriods(EntryOf(X)->Units()))
        return x * MainsPeriod();
    return x;
}

bool IsPeriods(const QString& units)
{
    const QString u = units.toUpper();
    return u.contains(QLatin1String("PERIOD")) || u.contains(QLatin1String("CYCLES"));
}

bool IsMilliseconds(const QString& units)
{
    // The whole text must match, unlike in IsPeriods, which looks for its words anywhere in the
    // unit.
    const QString u = units.trimmed().toUpper();
    return u == QLatin1String("MS") || u == QLatin1String("MSEC") || u == QLatin1String("MSECS");
}

bool IsSeconds(const QString& units)
{
    const QString u = units.trimmed().toUpper();
    return u == QLatin1String("S") || u == QLatin1String("SEC") || u == QLatin1String("SECS");
}

bool IsTimeUnit(const QString& units) { return IsPeriods(units) || IsMilliseconds(units) || IsSeconds(units); }

bool IsTimeParameter(const QString& identifier)
{
    const QString id = identifier.trimmed().toUpper();
    for (const char* time : {"TEVENT", "TINTERVAL", "T1", "T2", "T3"})
        if (id == QLatin1String(time))
            return true;
    return false;
}

double ConvertTimeToPeriods(const QString& X, const QString& value)
{
    const double x = Val(value);
    if (EntryOf(X)->Units().toUpper().contains(QLatin1String("PERIOD")))
        return x;
    return Divide(x, MainsPeriod());
}

// Positions count from 1 and case is ignored; of several parameters with the same identifier the
// first is found. Callers turn the empty answer into 0, which is no valid position.
std::optional<int> FindVariationIndex(const QString& identifier)
{
    const QString wanted = identifier.toUpper();
    const CTestInfo& test = Test();
    for (int k = 1; k <= test.Count(); ++k)
        if (test.MultiCollection.Item(k)->VariationID().toUpper() == wanted)
            return k;
    return std::nullopt;
}

// Gives the identifier under which the interval is looked up. The variations types use TINTERVAL
// outright; other types use the name in resource text 494 if the test has such a parameter. The
// answer does not prove that the parameter exists.
QString IntervalVariationId()
{
    if (IsVariations(TypeText()))
        return QStringLiteral("TINTERVAL");
    const QString t = LoadResString(494);
    if (FindVariationIndex(t).value_or(0) != 0)
        return t;
    return QStringLiteral("TINTERVAL");
}

double SumVariationSteps(const QString& X)
{
    const double k = nByPosition(X);
    const auto entry = EntryOf(X);
    const float c = static_cast<float>(Val(entry->CurrValue()));
    const float s = static_cast<float>(Val(entry->StepValue()));
    const float a = static_cast<float>(entry->InitialValue());
    const float b = static_cast<float>(Val(entry->FinalValue()));
    // The values c, c +- s, c +- 2s, ... of the k steps, summed in closed
    // form: the editor refreshes this on every change, and a count may be as
    // large as 2^31 - 1.
    const double further = std::max(0.0, std::trunc(k) - 1);
    // The step is taken as an amount and the direction comes from the initial and final values.
    // With c = 10, s = 5 and 4 steps, further is 3 and rise is 30: upwards 40 + 30 = 70, which is
    // 10 + 15 + 20 + 25.
    const double rise = double(s) * further * (further + 1) / 2;
    return double(c) * (further + 1) + (a > b ? -rise : rise);
}

double VariationTimeSeconds(const QString& X)
{
    const auto entry = EntryOf(X);
    // A static parameter gives its one value, a ramp the sum of its values. The units can be
    // converted after summing because the conversion is a plain factor: 10 + 20 + 30 periods at 50
    // Hz are 60 periods, or 1.2 s.
    double v = entry->Mode() == 0 ? entry->InitialValue() : SumVariationSteps(X);
    v = ConvertPeriodsToTime(X, numtext::PlainText(v));
    return IsMilliseconds(entry->Units()) ? v / 1000 : v;
}

qint32 InitialWarmupSeconds()
{
    const CTime& t = Timing();
    return WholeSeconds(t.InitialWarmup(), t.InitialWarmupMode());
}

qint32 StepDelaySeconds()
{
    const CTime& t = Timing();
    // In mode 3 the delay is a product of counts, formed in double so that it cannot overflow as
    // an integer on the way.
    if (t.StepDelayMode() == 3)
        return numtext::ToLong(
            Finite(Test().lNumberofEvents() * static_cast<double>(t.StepDuration()) * t.TestDuration()));
    return WholeSeconds(t.StepDelay(), t.StepDelayMode());
}

// The counted and continuous modes, 3 and 4, have no duration in seconds and give 0.
float TestDurationSeconds()
{
    const CTime& t = Timing();
    return SingleSeconds(t.TestDuration(), t.TestDurationMode());
}

float StepDurationSeconds()
{
    if (Test().NumDynamic() == 0)
        return static_cast<float>(GetStepTime().value_or(0));
    const CTime& t = Timing();
    // In the counted mode GetStepTime covers a whole pass, so dividing by the interval's events
    // gives the share of one; no events raises error 11.
    if (t.StepDurationMode() == 3)
        return static_cast<float>(Divide(GetStepTime().value_or(0), nByPosition(IntervalVariationId())));
    return SingleSeconds(t.StepDuration(), t.StepDurationMode());
}

std::optional<double> GetStepTime()
{
    const QString I = IntervalVariationId();
    if (std::optional<double> fixed; FixedStepTime(I, fixed))
        return fixed;
    const QString type = TypeText();
    const bool varying = Test().NumDynamic() != 0;
    const QString tevent = QStringLiteral("TEVENT");
    if (IsDipsForStepTime(type)) {
        // Every event time meets every interval, so each sum is multiplied by the other's count.
        // Events of 1 and 2 s with intervals of 3, 4 and 5 s give 3 * 3 + 12 * 2 = 33 s for the
        // six combinations.
        if (varying)
            return V(tevent) * n(I) + static_cast<float>(V(I) * n(tevent));
        return V(tevent) + V(I);
    }
    if (IsVariations(type)) {
        const QString t1 = QStringLiteral("T1"), t2 = QStringLiteral("T2"), t3 = QStringLiteral("T3");
        if (varying) {
            // The same rule for four nested parameters: each one's sum is repeated for all
            // combinations of the other three.
            const float a = static_cast<float>(V(t1) * n(t2) * n(t3) * n(I));
            const float b = static_cast<float>(V(t2) * n(t1) * n(t3) * n(I));
            const float c = static_cast<float>(V(t3) * n(t1) * n(t2) * n(I));
            const float d = static_cast<float>(V(I) * n(t1) * n(t2) * n(t3));
            return static_cast<float>(a + b + c + d);
        }
        return static_cast<float>(static_cast<float>(V(t1)) + static_cast<float>(V(t2)) +
                                  static_cast<float>(V(t3)) + static_cast<float>(V(I)));
    }
    return V(I);
}

// The length of the step now set, from the parameters' run values, where GetStepTime sums over the
// whole ramps.
std::optional<double> GetStepDuration()
{
    const QString I = IntervalVariationId();
    if (std::optional<double> fixed; FixedStepTime(I, fixed))
        return fixed;
    // Each time in its own units: an event in milliseconds beside an
    // interval in seconds is not read as seconds.
    auto C = [](const QString& X) {
        const double t = ConvertPeriodsToTime(X, EntryOf(X)->RunValue());
        return IsMilliseconds(EntryOf(X)->Units()) ? t / 1000 : t;
    };
    const QString type = TypeText();
    double result;
    if (IsDipsForStepTime(type)) {
        result = C(QStringLiteral("TEVENT")) + C(I);
    } else if (IsVariations(type)) {
        const QString events = QStringLiteral("Number of Events");
        // The three times and the interval make up one event: 1 + 2 + 1 + 6 s with 3 events last
        // 30 s.
        result = (C(QStringLiteral("T1")) + C(QStringLiteral("T2")) + C(QStringLiteral("T3")) + C(I)) *
                 Val(EntryOf(events)->RunValue());
    } else {
        result = C(I);
    }
    return result;
}

namespace {

// The steps of the whole test, uncounted: -1 when continuous, 0 when the
// settings give none.
double TestRepetitions()
{
    const CTime& t = Timing();
    double result = 0;
    switch (t.TestDurationMode()) {
    case 3: {
        const double N = Test().lNumberofEvents();
        // The test duration is a count here, multiplied by the step count too if steps are
        // counted: 2 * 3 * 4 events make 24 steps, against 2 * 4 = 8 with a timed step.
        if (t.StepDurationMode() == 3)
            result = static_cast<double>(t.TestDuration()) * t.StepDuration() * N;
        else
            result = static_cast<double>(t.TestDuration()) * N;
        break;
    }
    case 4:
        return -1;
    case 0:
    case 1:
    case 2: {
        const qint32 T = WholeSeconds(t.TestDuration(), t.TestDurationMode());
        if (t.PulseTime() == 0)
            return 0;
        const double span = static_cast<double>(T) - t.StepDelay();
        // For these types one step holds several events, so the step time is multiplied by the sum
        // of the event numbers before it divides the span. A missing step time counts as 0 and
        // raises error 11.
        if (TypeText().contains(QLatin1String("MESK")))
            result = Divide(span, GetStepTime().value_or(0) * SumVariationSteps(QStringLiteral("Number of Events")));
        else
            result = Divide(span, GetStepTime().value_or(0));
        break;
    }
    default:
        return 0;
    }
    // A step that does not fit in completely is not counted: a span of 100 s with steps of 30 s
    // gives 3.
    return std::trunc(Finite(result));
}

} // namespace

qint32 CalculateTestRepetitions() { return Checked32(TestRepetitions()); }

bool TestRepetitionsBeyondCount()
{
    double steps = 0;
    // The comparison is made on the double, before the conversion that would raise error 6 in
    // CalculateTestRepetitions.
    return SkipOnError([&] { steps = TestRepetitions(); }) && steps > std::numeric_limits<qint32>::max();
}

namespace {

// TotalTestTime passes the repetitions R, the step delay D, the step time S, the pulse time P, the
// summed event numbers sigma, the special delay d and the overshoot o. A test limited by time
// simply lasts its set time; a continuous one gives 0.
double TestTimeOf(double R, double D, double S, double P, double sigma, double d, double o)
{
    const CTime& t = Timing();
    const qint16 testMode = t.TestDurationMode();
    const qint16 stepMode = t.StepDurationMode();
    if (testMode >= 0 && testMode <= 2)
        return TestDurationSeconds();
    if (testMode != 3)
        return 0;
    if (stepMode >= 0 && stepMode <= 2)
        return Finite(R * P * S + R * D + R * o);
    if (stepMode != 3)
        return 0;
    const QString type = TypeText();
    const QString I = IntervalVariationId();
    const QString events = QStringLiteral("Number of Events");
    if (IsDipsForTotalTime(type)) {
        // S already covers a whole pass through the combinations, so R is divided by the steps in
        // a pass: 24 repetitions with 3 intervals, 2 event times and 1 event number are 4 passes.
        // The delay and the overshoot still count for each repetition.
        const qint32 product = Checked32(static_cast<double>(Checked32(n(I) * n(QStringLiteral("TEVENT")))) * n(events));
        return Finite(Divide(R, product) * P * S * sigma + R * D + R * o + d);
    }
    if (IsVariations(type)) {
        qint32 product = Checked32(n(I));
        for (const char* X : {"T1", "T2", "T3", "Number of Events"})
            product = Checked32(static_cast<double>(product) * n(QString::fromLatin1(X)));
        return Finite(Divide(R, product) * P * S * sigma + R * D + R * o + d);
    }
    // An interval from the general parameters is a single step's time, not a sum, so nothing is
    // divided out.
    const double m = Test().IsGenParam(I) ? 1 : nByPosition(I);
    return Finite(Divide(R, m) * P * S + R * D + R * o + d);
}

} // namespace

double TotalTestTime(double overshoot)
{
    double d = 0, R = 0, D = 0, S = 0, P = 0, sigma = 0, T = 0, W = 0;
    // Each part has its own SkipOnError, so one that fails keeps its 0 and the rest are still
    // worked out. TestTimeOf must come after the six values it takes.
    SkipOnError([&] { d = RunTime().SpecialTimeDelay(); });
    SkipOnError([&] { R = CalculateTestRepetitions(); });
    SkipOnError([&] { D = StepDelaySeconds(); });
    SkipOnError([&] { S = GetStepTime().value_or(0); });
    SkipOnError([&] { P = Timing().PulseTime(); });
    SkipOnError([&] { sigma = SumVariationSteps(QStringLiteral("Number of Events")); });
    SkipOnError([&] { T = TestTimeOf(R, D, S, P, sigma, d, overshoot); });
    SkipOnError([&] { W = InitialWarmupModes ? InitialWarmupSeconds() : 0; });
    // The stored time includes the set-up time, the returned one does not. Without a run time
    // object the storing is skipped and the result still stands.
    SkipOnError([&] { RunTime().SetSpeedTotaltestTime(T + RunTime().SetupTime() + W); });
    return T + W;
}

QString CalcTime()
{
    const bool continuous = TestTiming && TestTiming->TestDurationMode() == 4;
    // A continuous test has no end to show. TotalTestTime is then not called, so the stored total
    // keeps its earlier value.
    const QString text = continuous ? QStringLiteral("----:--:--") : CTime::SecondsToTime(TotalTestTime(0));
    if (ModelHooks().ShowTestTimes)
        ModelHooks().ShowTestTimes(text, QStringLiteral("0000:00:00"));
    return text;
}

void RunInitialWarmup()
{
    // With no warm-up to wait for, the status timer is switched on here and the routine returns at
    // once.
    if (!InitialWarmupModes || !TestTiming || TestTiming->InitialWarmup() <= 0) {
        if (ModelHooks().EnableStatusTimer)
            ModelHooks().EnableStatusTimer(true);
        return;
    }
    WaitWholeSecondsWithProgress(QStringLiteral("Warmup in Progress"), InitialWarmupSeconds());
}
