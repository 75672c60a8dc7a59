/*
 * Runs a power-quality test as nested loops of cycles, events and repeats, and refuses beforehand
 * a test whose values cannot be run. Run checks the test, plans its steps, sets the engine up,
 * warms up and then calls ExecuteSingleStep for each repeat. BeginStep, HoldStepAndDelay and
 * FinishStep are shared parts of such a step, in that order, and the first two return false when
 * the step must end. They share the global CRunTime, which holds step numbers and start times, and
 * the TestFailed flag. The pqtest readers fetch values of the current test and turn its times into
 * seconds.
 */
#include "vantor/engines/PowerQualityEngine.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/ui/Dialogs.h"
#include "vantor/engines/EngineDrivers.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/CheckTestState.h"
#include "vantor/model/RunRefusal.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/model/StepWaits.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/MainWindowHooks.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/model/RequiredGlobals.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/model/RunOutcome.h"

#include <cmath>

using pqtest::RunTime;
using pqtest::Test;

namespace {

CTime& Timing() { return RequiredTiming(); }

const QString kNumberOfEvents = QStringLiteral("Number of Events");

// The counts of a run before they are made whole numbers: events per
// cycle, cycles and repeats per event.
struct RunCounts {
    double events = 0;
    double cycles = 0;
    double repeats = 1;
};

// Mode 3 takes the test duration as a number of cycles of all N events. Otherwise R repetitions
// are spread over cycles: R = 10 with N = 4 gives 4 events and floor(-2.5) = -3, so 3 cycles; R =
// 3 gives 3 events and 1 cycle.
RunCounts Counts()
{
    RunCounts c;
    const CTime& t = Timing();
    const double N = Test().lNumberofEvents();
    if (t.TestDurationMode() == 3) {
        c.events = N;
        c.cycles = t.TestDuration();
    } else {
        const double R = CalculateTestRepetitions();
        c.events = R <= N ? R : N;
        c.cycles = N == 0 ? 0 : std::abs(std::floor(-R / N));
    }
    c.repeats = t.StepDurationMode() == 3 ? t.StepDuration() : 1;
    // Mode 4 is the continuous test and overrides the counts above; its 30000 cycles stay under
    // the limit of 32,767 that RefuseUnrunnableTest sets.
    if (t.TestDurationMode() == 4) {
        c.events = N;
        c.cycles = 30000;
    }
    return c;
}

// The steps a run of the test has, as its loop counts them; 0 for a
// continuous test, which has no last step.
qint32 StepsOfRun()
{
    if (Timing().TestDurationMode() == 4)
        return 0;
    // Run calls RefuseUnrunnableTest first, so that the counts have been checked before ToInteger
    // narrows cycles and repeats to 16 bits.
    const RunCounts c = Counts();
    return PlannedSteps(numtext::ToLong(c.events), numtext::ToInteger(c.cycles), numtext::ToInteger(c.repeats),
                        CalculateTestRepetitions(), Test().lNumberofEvents());
}

// Looks the name up twice, as the parameter and as the entry inside it. A missing one at either
// level raises error 5, so callers use the result without a null check.
std::shared_ptr<CVariation> Entry(const QString& id)
{
    const auto parameter = Test().Item(id);
    const auto entry = parameter ? parameter->Item(id) : nullptr;
    if (!entry)
        throw VbError(5);
    return entry;
}

} // namespace

// ---------------------------------------------------------------- readers

namespace pqtest {

CTestInfo& Test() { return RequiredTest(); }

// Made on first use and then kept in the global TestRunTime, so that its callers work on the same
// step numbers and times.
CRunTime& RunTime()
{
    if (!TestRunTime)
        TestRunTime = std::make_shared<CRunTime>();
    return *TestRunTime;
}

bool OneOf(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (text == QLatin1String(word))
            return true;
    return false;
}

// The match is case-sensitive, so a text from SelectedTypeText needs upper-case words.
bool ContainsAny(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (text.contains(QLatin1String(word)))
            return true;
    return false;
}

QString RunValue(const QString& id) { return Entry(id)->RunValue(); }

QString Units(const QString& id) { return Entry(id)->Units(); }

QString CurrentStateName(const QString& id)
{
    const auto parameter = Test().Item(id);
    if (!parameter)
        throw VbError(5);
    return parameter->Item(static_cast<int>(parameter->RunStateIndex()))->Name();
}

QString GeneralValue(const QString& name)
{
    const auto parameter = Test().GenParamItem(name);
    if (!parameter)
        throw VbError(5);
    return parameter->Value();
}

// The hook's text goes before the test's own PulseType, which serves where no hook is set.
QString SelectedTypeText()
{
    if (ModelHooks().SelectedTestTypeText)
        return ModelHooks().SelectedTestTypeText().toUpper();
    return Test().PulseType().toUpper();
}

double TimeOf(const QString& id) { return TimeOfValue(id, RunValue(id)); }

// The units come from the variation and the number from the caller, so a ramp's end values can be
// converted as well as the current one: "250" in milliseconds gives 0.25.
double TimeOfValue(const QString& id, const QString& value)
{
    const QString units = Units(id);
    if (IsPeriods(units))
        return ConvertPeriodsToTime(id, value);
    if (IsMilliseconds(units))
        return numtext::ToDouble(value) / 1000;
    if (IsSeconds(units))
        return numtext::ToDouble(value);
    return 0;
}

} // namespace pqtest

// ---------------------------------------------------------------- checks

void PowerQualityEngine::Refuse(const QString& reason)
{
    // Leaves by exception, so the checks go on after a call without testing again, as
    // NumericRunValues does when it uses parameter and entry.
    throw RunRefusal(QStringLiteral("The test cannot run: ") + reason);
}

QStringList PowerQualityEngine::NumericRunValues(const QString& id)
{
    // Item is called only for a name the test knows; an unknown one becomes null here and is
    // refused with a message.
    const auto parameter = Test().IsMultiParam(id) ? Test().Item(id) : nullptr;
    if (!parameter)
        Refuse(QStringLiteral("the test has no \"%1\".").arg(id));
    if (parameter->VariationType() != QLatin1String("NUMERIC"))
        Refuse(QStringLiteral("its \"%1\" is a list of states, not a value.").arg(id));
    const auto entry = parameter->Item(id);
    if (!entry)
        Refuse(QStringLiteral("the test has no \"%1\".").arg(id));
    QStringList values{entry->RunValue(), entry->CurrValue()};
    if (entry->Mode() != 0)
        values << entry->InitialValueText() << entry->FinalValue();
    for (const QString& value : values)
        if (!numtext::IsNumeric(value))
            Refuse(QStringLiteral("its \"%1\" value \"%2\" is not a number.").arg(id, value.trimmed()));
    return values;
}

void PowerQualityEngine::RefuseUnlessTimeUnits(const QString& id)
{
    const QString units = pqtest::Units(id);
    if (!IsTimeUnit(units))
        Refuse(QStringLiteral("its %1 units \"%2\" are not periods, milliseconds or seconds.").arg(id, units.trimmed()));
}

void PowerQualityEngine::RefuseUnlessDurations(std::initializer_list<const char*> ids, SecondsRule seconds)
{
    for (const char* name : ids) {
        const QString id = QString::fromLatin1(name);
        // The numbers are checked first, since the conversion needs them, and the units before the
        // times, because unknown units come out as 0 and would be reported as a bad time.
        const QStringList values = NumericRunValues(id);
        // The time rule knows its units; another rule takes what it is given.
        if (seconds == pqtest::TimeOfValue)
            RefuseUnlessTimeUnits(id);
        // Written as "not above 0", so that a result that is not a number is refused along with 0
        // and negative times.
        for (const QString& value : values)
            if (!(seconds(id, value) > 0))
                Refuse(QStringLiteral("its %1 time \"%2\" comes out as %3 seconds.")
                           .arg(id, value.trimmed(), numtext::PlainText(seconds(id, value))));
    }
}

void PowerQualityEngine::RefuseUnlessSendable(double volts, const QString& value)
{
    // The negated range also refuses a NaN; 0 and 300 themselves pass.
    if (!(volts >= 0 && volts <= pqtest::kSourceTopRange))
        Refuse(QStringLiteral("its VOLTAGE \"%1\" comes out as %2 V, outside the source's 0 to 300 V.")
                   .arg(value.trimmed(), numtext::PlainText(volts)));
}

void PowerQualityEngine::RefuseUnrunnableStep() const
{
    if (const QString closed = enginedrivers::ClosedLinkRefusal(*this); !closed.isEmpty())
        Refuse(closed);
    // FinishStep divides by this count, so it must round to at least 1. Halves round to even: 0.5
    // becomes 0 and is refused, 0.6 becomes 1 and passes.
    for (const QString& events : NumericRunValues(kNumberOfEvents))
        if (numtext::RoundHalfEven(numtext::Val(events)) < 1)
            Refuse(QStringLiteral("a \"Number of Events\" of %1 is below 1.").arg(events.trimmed()));
}

void PowerQualityEngine::RefuseUnrunnableTest() const
{
    // Checked before Counts is called, which divides by N.
    const double N = Test().lNumberofEvents();
    if (N < 1)
        Refuse(QStringLiteral("the product of its event counts is %1, below 1.").arg(numtext::PlainText(N)));
    const RunCounts c = Counts();
    // A run of no step would pass without a word to the instruments.
    using numtext::RoundHalfEven;
    if (RoundHalfEven(c.events) < 1 || RoundHalfEven(c.cycles) < 1 || RoundHalfEven(c.repeats) < 1)
        Refuse(QStringLiteral("its test duration holds no step."));
    if (c.cycles > 32767)
        Refuse(QStringLiteral("it has %1 cycles, more than 32,767.").arg(numtext::PlainText(c.cycles)));
    if (c.repeats > 32767)
        Refuse(QStringLiteral("it has %1 repeats per event, more than 32,767.").arg(numtext::PlainText(c.repeats)));
    RefuseUnrunnableStep();
}

// ---------------------------------------------------------------- the run

bool PowerQualityEngine::AbortCheck()
{
    // Both polls are made before either answer is looked at; a short-circuit would drop the
    // second. Only 0 from the first or 3 from the second counts, so a 3 from the first alone does
    // not end the member.
    const qint16 first = CheckTestState();
    const qint16 second = CheckTestState();
    return first == 0 || second == 3;
}

void PowerQualityEngine::Yield() { ui::DoEvents(); }

QVariant PowerQualityEngine::Run()
{
    // Comes first because it throws: a refused test has then neither planned steps nor sent a
    // command.
    RefuseUnrunnableTest();
    // Counted before the first line, so that a stop anywhere in the run
    // tells how far of its steps it came.
    RunTime().SetStepsPlanned(StepsOfRun());
    // Made before the shared start, since making it can already refuse the run; it lives until Run
    // returns by whichever way.
    const enginedrivers::CommandChecks checks;
    CEngine::Run();
    RunTime().SetUnexecutedPulses(0);
    Yield();
    InitializeSequence();
    // Raises what the set-up met on its other ways to the instruments before time is spent on the
    // warm-up.
    checks.Finish();
    RunInitialWarmup();
    Yield();

    const RunCounts c = Counts();
    qint32 events = numtext::ToLong(c.events);
    Yield();
    const qint16 cycles = numtext::ToInteger(c.cycles);
    Yield();
    const qint16 repeats = numtext::ToInteger(c.repeats);
    Yield();
    // The first step is not timed: the flag turns false at step 2 and stays so, which lets
    // FinishStep measure from there on.
    bool bTimeTaken = true;
    bool stepRun = false;

    for (qint16 i = 1; i <= cycles; ++i) {
        const qint32 bound = events;
        for (qint32 j = 1; j <= bound; ++j) {
            for (qint16 k = 1; k <= repeats; ++k) {
                Yield();
                RunTime().SetNewPulseStartTime(TimerSeconds());
                // The number runs on over the cycles and is the same for each repeat of an event:
                // N = 4, cycle 2, event 3 gives 1 * 4 + 3 = 7.
                qint32 lPulseCount = numtext::ToLong((i - 1) * Test().lNumberofEvents() + j);
                Yield();
                if (lPulseCount == 2)
                    bTimeTaken = false;
                stepRun = true;
                ExecuteSingleStep(0, lPulseCount, bTimeTaken, k);
                Yield();
                if (TestFailed) {
                    // BeginStep and FinishStep add this count to the step number. The flag is
                    // cleared after it, because HoldStepAndDelay skips its wait while the flag is
                    // set.
                    RunTime().SetUnexecutedPulses(
                        numtext::ToLong(static_cast<double>(Timing().StepDuration()) * j - lPulseCount));
                    TestFailed = false;
                }
                Yield();
                // A stop returns at once, past the reset of the run values and the final check of
                // the instruments.
                if (AbortCheck())
                    return {};
                Yield();
                // Comes after the abort check, so that a stopped run does not go into a pause.
                if (RunMode == 2)
                    Pause();
            }
        }
        // The steps have advanced the run values through the cycle; they are reset so that the
        // next cycle starts over, and the display follows.
        Test().ResetRunValues();
        for (int index = 1; index <= Test().Count(); ++index)
            enginewindow::ShowRunValues(index);
        enginewindow::DrawPulseGraph(0);
        enginewindow::DrawPulseGraph(RunTime().CurrentRunPulseNumber());
        // Takes effect with the next cycle, as bound was read at the start of this one; cycles can
        // therefore differ in their number of events.
        events = EventsAfterPass(i, events, CalculateTestRepetitions(), Test().lNumberofEvents());
    }
    checks.Finish();
    // Each step shows the number of the step to come; once the last one has
    // run, the panel keeps the number of steps run.
    if (stepRun)
        enginewindow::SetCaption(QStringLiteral("pnlPulsesExecuted"), QString::number(RunTime().CurrentRunPulseNumber()));
    return {};
}

bool PowerQualityEngine::BeginStep(qint32 lFirstPulse, qint32 lPulseCount)
{
    CRunTime& r = RunTime();
    Yield();
    r.SetNewPulseStartTime(TimerSeconds());
    r.SetStartSetupTime(TimerSeconds());
    // Run passes 0 as the first pulse, so during step 5 with none unexecuted the number reads 6;
    // FinishStep sets it to 5.
    r.SetCurrentRunPulseNumber(lPulseCount - lFirstPulse + r.UnexecutedPulses() + 1);
    Yield();
    // A pause ends with the state check answering "running" whatever ended
    // it: a Stop from the pause must end the step before it sends anything.
    const bool paused = CurrentRunPhase() == RunPhase::Paused;
    if (CheckTestState() == 3)
        return false;
    return !(paused && !RunGoingOn());
}

// A failed step is not waited out. False comes back before the step is counted, so a step broken
// off in its hold does not count as done. No poll follows the delay here; the next one is in
// FinishStep.
bool PowerQualityEngine::HoldStepAndDelay()
{
    Yield();
    if (!TestFailed)
        WaitSetupTime();
    Yield();
    if (AbortCheck())
        return false;
    // The step's events have run: a stop from here on comes after it.
    RunTime().CountStepDone();
    if (Timing().StepDelay() > 0)
        WaitStepDelay();
    return true;
}

// Needs the set-up time that BeginStep stored. iStepduration is the number of the repeat, from 1.
void PowerQualityEngine::FinishStep(qint32 lFirstPulse, qint32 lPulseCount, bool bTimeTaken, qint16 iStepduration)
{
    CRunTime& r = RunTime();
    r.SetCurrentRunPulseNumber(lPulseCount - lFirstPulse + r.UnexecutedPulses());
    enginewindow::SetCaption(QStringLiteral("pnlPulsesExecuted"), QString::number(r.CurrentRunPulseNumber() + 1));

    const qint32 repeats = Timing().StepDurationMode() == 3 ? Timing().StepDuration() : 1;
    // Only a step of a single repeat is timed. A step of 12 s with 4 events, and 0.5 s spent after
    // the step before, gives 12 / 4 + 0.5 = 3.5 s per event.
    if (!bTimeTaken && repeats == 1) {
        const qint32 n = numtext::ToLong(numtext::ToDouble(pqtest::RunValue(kNumberOfEvents)));
        r.SetSinglePulseTime((TimerSeconds() - r.StartSetupTime()) / n + postStepTime_);
        r.CalcRunTime();
    }

    const double t = TimerSeconds();
    // The run values advance after the last repeat only, so that the repeats of an event run with
    // the same ones: of 3 repeats the third advances them.
    if (iStepduration == repeats)
        Test().PulseIncrement();
    for (int index = 1; index <= Test().Count(); ++index)
        enginewindow::ShowRunValues(index);
    enginewindow::DrawPulseGraph(r.CurrentRunPulseNumber());
    if (AbortCheck())
        return;
    // The time the advance and the display took, for the next step's measurement; a step that ends
    // in a stop leaves the former value.
    postStepTime_ = TimerSeconds() - t;
}
