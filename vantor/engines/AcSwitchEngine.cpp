/*
 * Runs test steps on an AC switch fed by a source: the source supplies the voltage, the switch
 * times the events and enables the phases. InitializeSequence prepares both,
 * InterpretVariationstoCommands turns a run value into instrument commands, and ExecuteSingleStep
 * starts the switch and polls it until the step is over. The Refuse methods check a step's values
 * before it begins. The source's voltage range is shared state: it must be set before the current
 * limit, which is worked out from it.
 */
#include "vantor/engines/AcSwitchEngine.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/CheckTestState.h"
#include "vantor/engines/EngineDrivers.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/model/StepWaits.h"
#include "vantor/links/SourceOutput.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/Texts.h"

#include <cmath>
#include <utility>

using enginedrivers::CallSource;
using enginedrivers::CallSwitch;

using pqtest::ContainsAny;
using pqtest::OneOf;
using pqtest::RunTime;
using pqtest::Test;

namespace {



bool Contains(const QString& text, const char* word) { return text.contains(QLatin1String(word)); }

// The switch's reply to the completion query, as text.
QString SwitchReply() { return CallSwitch(QStringLiteral("IsSwitchComplete"), {1}).toString(); }

// Finished means that the words are absent, so a reply with any other text ends a poll, and so
// does an empty one.
bool NotFinished(const QString& reply) { return reply.toUpper().contains(QLatin1String("NOT FINISHED")); }

void CheckSourceErrors() { CallSource(QStringLiteral("CheckForInstrumentError"), {true}); }

// A poll of the switch asks the source for its errors once, with the
// switch's answer that ends it: asked at every answer, the two error
// queries cost twice what the poll itself does.
void CheckSourceErrorsAtTheEnd(const QString& switchReply)
{
    if (!NotFinished(switchReply))
        CheckSourceErrors();
}

const QString kNotFinished = QStringLiteral("NOT FINISHED");


} // namespace

// ---------------------------------------------------------------- the step

QVariant AcSwitchEngine::ExecuteSingleStep(qint32 lFirstPulse, qint32& lPulseCount, bool& bTimeTaken,
                                           qint16 iStepduration)
{
    RefuseUnrunnableStep();
    const enginedrivers::CommandChecks checks;
    if (!BeginStep(lFirstPulse, lPulseCount))
        return {};
    CRunTime& r = RunTime();

    Test().PULSE(1);
    checks.Finish();
    if (AbortCheck())
        return {};
    CheckSourceErrors();
    Yield();
    if (AbortCheck())
        return {};

    // The switch finishes its set-up.
    QString reply = kNotFinished;
    while (NotFinished(reply)) {
        // Yield serves waiting events, among them a stop by the operator; the AbortCheck right
        // after it sees that stop before the next question goes out.
        Yield();
        if (AbortCheck())
            return {};
        reply = SwitchReply();
        CheckSourceErrorsAtTheEnd(reply);
        if (TestFailed)
            break;
    }
    Yield();
    if (AbortCheck())
        return {};
    // Taken after the poll above, so the time includes the switch's own set-up. The first pulse's
    // time is also kept as the set-up time.
    r.SetPulseSetupTime(TimerSeconds() - r.StartSetupTime());
    if (lPulseCount == 1) {
        r.SetSetupTime(r.PulseSetupTime());
        TotalTestTime(0);
    }
    Yield();
    if (AbortCheck())
        return {};
    enginewindow::SetCaption(QStringLiteral("pnlPulsesExecuted"), QString::number(lPulseCount));

    CallSwitch(QStringLiteral("Start"), {1, QStringLiteral("IMMEDIATE")});
    // With the further wait inside the loop below, the first question reaches the switch no sooner
    // than 400 ms after Start.
    WaitMilliseconds(200);
    Yield();
    if (AbortCheck())
        return {};
    Yield();
    if (AbortCheck())
        return {};

    // The step's events run. The switch is asked every 200 ms for as long
    // as the step lasts, so each event pass counts: the wait serves events
    // as they come and the exchange with the switch ends in a pass of its
    // own, so a stop made meanwhile is seen before the next question. A
    // further pass with nothing done since would only find the loop empty.
    // The first question tells whether the switch runs the events.
    QString question = QStringLiteral("StartProgress");
    // The set-up poll normally leaves a finished reply here; without the reset this loop would be
    // skipped and StartProgress not sent.
    reply = kNotFinished;
    while (NotFinished(reply)) {
        if (AbortCheck())
            return {};
        if (TestFailed)
            break;
        if (AbortCheck())
            return {};
        WaitMilliseconds(200);
        // exchange hands over the current question and puts IsSwitchComplete in its place, so
        // StartProgress goes out in the first pass and IsSwitchComplete in the passes after it.
        reply = CallSwitch(std::exchange(question, QStringLiteral("IsSwitchComplete")), {1}).toString();
        // Leaves before the error query, which would otherwise go out over communications that are
        // closed.
        if (!CommunicationsOpen)
            break;
        CheckSourceErrorsAtTheEnd(reply);
    }
    Yield();

    // Confirmation.
    reply = kNotFinished;
    // The reset makes sure the switch is asked at least once more, this time without the 200 ms
    // wait between questions.
    while (NotFinished(reply)) {
        reply = SwitchReply();
        Yield();
        if (AbortCheck())
            return {};
        CheckSourceErrorsAtTheEnd(reply);
        if (AbortCheck())
            return {};
        if (TestFailed)
            break;
    }

    if (!HoldStepAndDelay())
        return {};
    FinishStep(lFirstPulse, lPulseCount, bTimeTaken, iStepduration);
    return {};
}

// ---------------------------------------------------------------- run values

QVariant AcSwitchEngine::InterpretVariationstoCommands(QString sIdentifier, QString sValue)
{
    // The usual timeout is set again for each value; VoltageSetup raises it to 8 seconds for its
    // own commands.
    SwitchTimeout(5);
    const QString id = sIdentifier.toUpper();
    if (id == QLatin1String("VOLTAGE")) {
        const QString units = Test().Item(sIdentifier)->Item(1)->Units();
        VoltageSetup(VoltageOf(sValue, units));
    } else if (id == QLatin1String("ANGLE")) {
        AngleSetup(numtext::ToInteger(numtext::Val(sValue)));
    } else if (OneOf(id, {"POLARITY", "COUPLER", "BURST FREQUENCY", "FREQUENCY"})) {
        // Nothing to set for these.
    } else if (OneOf(id, {"COUNT", "SPIKES", "NUMBER OF EVENTS"})) {
        CallSwitch(QStringLiteral("SetNumofCounts"), {1, numtext::ToInteger(sValue)});
    } else if (IsRepetitionRate(id)) {
        CallSwitch(QStringLiteral("SetInterval"), {1, numtext::ToDouble(sValue)});
    } else if (OneOf(id, {"TINTERVAL", "TEVENT"})) {
        // The switch's interval is made from the step duration, not from TINTERVAL as entered, so
        // a change of either value sends interval and event duration together.
        SetIntervalFromStepDuration();
        SetEventDuration();
    } else if (id == QLatin1String("PHASE SELECTION")) {
        PhaseSelectionSetup();
    } else if (id == QLatin1String("ALL")) {
        WholeStep();
    }
    return {};
}

// ---------------------------------------------------------------- set-up

QVariant AcSwitchEngine::InitializeSequence()
{
    InitializeSwitchAndSource(false);
    return {};
}

void AcSwitchEngine::InitializeSwitchAndSource(bool limitForPresentRange)
{
    // Every run shows anew what the switch holds of its settings.
    CallSwitch(QStringLiteral("ForgetShownSettings"));
    CallSource(QStringLiteral("Mode"), {QStringLiteral("AC")});
    if (limitForPresentRange)
        SetLimitForPresentRange();
    CallSwitch(QStringLiteral("SetPhase"), {1, QStringLiteral("THREE")});
    CallSwitch(QStringLiteral("SetOutputConds"), {1, QStringLiteral("MAINSON")});
    CTestInfo& test = Test();
    // A pulse type with DIP in its name takes this branch even if the test has an INTERRUPTION
    // TYPE. With neither, no operation is set and the source output is not switched.
    if (test.PulseType().toUpper().contains(QLatin1String("DIP"))) {
        CallSwitch(QStringLiteral("SetOperation"), {1, QStringLiteral("DIP")});
        CallSource(QStringLiteral("ON_"), {1, 1});
    } else if (test.IsGenParam(QStringLiteral("INTERRUPTION TYPE"))) {
        const bool openCircuit = test.GenParamItem(QStringLiteral("INTERRUPTION TYPE"))
                                     ->Value()
                                     .toUpper()
                                     .contains(QLatin1String("OPEN CIRCUIT"));
        CallSwitch(QStringLiteral("SetOperation"),
                   {1, openCircuit ? QStringLiteral("INTERRUPTION") : QStringLiteral("DIP")});
        const qint16 range = SelectSourceVoltageRange(0);
        if (range != -1) {
            CallSource(QStringLiteral("SetVRange"), {QString::number(range)});
            SetLimitForPresentRange();
        }
        // 0 V is set before the output is switched, so with ON_ the source comes on at 0 V.
        CallSource(QStringLiteral("Voltage"), {1, 1, 0});
        CallSource(openCircuit ? QStringLiteral("Off") : QStringLiteral("ON_"), {1, 1});
    }
    CallSwitch(QStringLiteral("SetMode"), {1, QStringLiteral("NORMAL")});
}

QVariant AcSwitchEngine::StopTest()
{
    const enginedrivers::StopLines stopping;
    CallSwitch(QStringLiteral("StopTest"), {1});
    return {};
}

QVariant AcSwitchEngine::LogTheResultsHeader(qint16) { return {}; }
QVariant AcSwitchEngine::Validate() { return {}; }

// ---------------------------------------------------------------- checks

bool AcSwitchEngine::NeedsNominalVoltage() const
{
    bool percent = false;
    // If reading the units raises an error, percent stays false and the step is not refused for
    // its Unom.
    SkipOnError([&] { percent = PercentMode(Test().Item(QStringLiteral("VOLTAGE"))->Item(1)->Units()); });
    return percent;
}

void AcSwitchEngine::RefuseUnrunnableStep() const
{
    PowerQualityEngine::RefuseUnrunnableStep();
    // The phase set-up places the angle and the angle set-up follows the
    // phase; the event timing reads the event and the step duration.
    if (!Test().IsMultiParam(QStringLiteral("PHASE SELECTION")))
        Refuse(QStringLiteral("the test has no \"PHASE SELECTION\"."));
    NumericRunValues(QStringLiteral("ANGLE"));
    RefuseUnlessDurations({"TEVENT"});
    // The interval counts only in the step duration, by its own rule.
    if (Test().IsMultiParam(QStringLiteral("TINTERVAL")))
        RefuseUnlessDurations({"TINTERVAL"}, ConvertPeriodsToTime);
    // An error while reading, a missing duration and a duration of 0 or less all end in the
    // refusal below. Otherwise SetIntervalFromStepDuration could send the switch an interval of 0.
    double stepDuration = 0;
    SkipOnError([&] { stepDuration = GetStepDuration().value_or(0); });
    if (!(stepDuration > 0))
        Refuse(QStringLiteral("its step duration comes out as 0 seconds."));
    if (NeedsNominalVoltage()) {
        QString nominal;
        // Unom is demanded in percent mode alone, as a voltage entered directly does not use it.
        // If reading it fails, the message shows an empty value.
        const bool held = SkipOnError([&] { nominal = pqtest::GeneralValue(QStringLiteral("Unom")); });
        if (!held || !numtext::IsNumeric(nominal))
            Refuse(QStringLiteral("its \"Unom\" \"%1\" is not a number.").arg(nominal));
    }
    // Has to follow the Unom check: in percent mode the conversion to volts reads Unom.
    RefuseUnsendableVoltages();
}

void AcSwitchEngine::RefuseUnsendableVoltages() const
{
    const QString id = QStringLiteral("VOLTAGE");
    if (!ReadsVoltage() && !Test().IsMultiParam(id))
        return;
    for (const QString& value : NumericRunValues(id))
        RefuseUnlessSendable(VoltageOf(value, Test().Item(id)->Item(1)->Units()), value);
}

// ---------------------------------------------------------------- shared parts

AcSwitchEngine::Phase AcSwitchEngine::CurrentPhase()
{
    // The single phases are looked for first and ALL last. "All phases" holds no "PHASE A" and so
    // comes out as All; a name with none of the words gives None.
    const QString state = pqtest::CurrentStateName(QStringLiteral("PHASE SELECTION")).toUpper();
    if (Contains(state, "PHASE A"))
        return Phase::A;
    if (Contains(state, "PHASE B"))
        return Phase::B;
    if (Contains(state, "PHASE C"))
        return Phase::C;
    if (Contains(state, "ALL"))
        return Phase::All;
    return Phase::None;
}

bool AcSwitchEngine::SwitchFound()
{
    const std::shared_ptr<QObject> acSwitch = enginedrivers::Switch();
    return automation::CallByName(acSwitch.get(), QStringLiteral("InstrumentFound"), automation::CallType::Get)
        .toBool();
}

void AcSwitchEngine::SwitchTimeout(int seconds)
{
    if (SwitchFound())
        CallSwitch(QStringLiteral("ACSetTimeout"), {seconds * 1000});
}

bool AcSwitchEngine::ThreePhaseSource()
{
    return enginedrivers::SourceProperty(QStringLiteral("SourceType")).toString().toUpper().contains(
        QLatin1String("THREE"));
}

void AcSwitchEngine::SetLimitForPresentRange()
{
    // The range is a divisor below, so 0 must not get past here. The limit is the rating times
    // 1000 over the range, rounded down so as not to exceed the rating: a rating of 5 at range 300
    // gives 5000 / 300 = 16.67, sent as 16.
    if (CallSource(QStringLiteral("GetVRange")).toDouble() == 0)
        return;
    const double rating = enginedrivers::SourceRating();
    CallSource(QStringLiteral("SetCurrentLimit"),
               {std::floor(rating * 1000 / CallSource(QStringLiteral("GetVRange")).toDouble())});
}

bool AcSwitchEngine::PercentMode(const QString& units)
{
    return pqtest::SelectedTypeText().contains(QLatin1String("VOLTAGE DIPS (STANDARD STEP)")) ||
           units.contains(QLatin1Char('%'));
}

double AcSwitchEngine::VoltageOf(const QString& value, const QString& units)
{
    if (!PercentMode(units))
        return numtext::ToDouble(value);
    const double percent = numtext::Val(value);
    // 0 % is 0 V whatever the nominal voltage, so Unom is not read. Otherwise 40 % of a Unom of
    // 230 gives 230 / 100 * 40 = 92.
    if (percent == 0)
        return 0;
    return numtext::ToDouble(pqtest::GeneralValue(QStringLiteral("Unom"))) / 100 * percent;
}

bool AcSwitchEngine::VoltageSetup(double voltage)
{
    SwitchTimeout(8);
    const qint16 range = SelectSourceVoltageRange(static_cast<float>(voltage));
    if (range != -1) {
        // The order matters: SetLimitForPresentRange reads the range back from the source, so the
        // new range has to be set first.
        CallSource(QStringLiteral("SetVRange"), {QString::number(range)});
        SetLimitForPresentRange();
        CallSource(QStringLiteral("Voltage"), {1, 1, voltage});
    }
    if (AbortCheck())
        return false;
    CallSource(QStringLiteral("ON_"), {1, 1});
    SwitchTimeout(5);
    return true;
}

void AcSwitchEngine::SetIntervalFromStepDuration()
{
    // The interval goes out in mains periods: 2 s at 50 Hz is 2 / 0.02 = 100.
    CallSwitch(QStringLiteral("SetInterval"), {1, GetStepDuration().value_or(0) / MainsPeriod()});
}

void AcSwitchEngine::SetEventDuration()
{
    CallSwitch(QStringLiteral("SetDuration"), {1, pqtest::TimeOf(QStringLiteral("TEVENT"))});
}

qint16 AcSwitchEngine::AngleMod360(double angle, int offset)
{
    // The sum is made whole before the remainder is taken, so the result stays below 360: 270 with
    // an offset of 240 is 510, sent as 150.
    return static_cast<qint16>(numtext::ToInteger(angle + offset) % 360);
}

void AcSwitchEngine::PhaseSetup(int offsetB, int offsetC)
{
    const Phase phase = CurrentPhase();
    // All phases are enabled first, so that one disabled for an earlier step takes part again;
    // single then disables the two that are not wanted. With Phase::None this is the one command
    // sent, and the angle stays as it was.
    CallSwitch(QStringLiteral("SelectPhaseToEnable"), {1, QStringLiteral("ALL")});
    const QString angle = pqtest::RunValue(QStringLiteral("ANGLE"));
    auto single = [&](const char* first, const char* second, qint16 sent) {
        CallSwitch(QStringLiteral("SelectPhaseToDisable"), {1, QString::fromLatin1(first)});
        CallSwitch(QStringLiteral("SelectPhaseToDisable"), {1, QString::fromLatin1(second)});
        CallSwitch(QStringLiteral("SetStaticConds"), {1, QStringLiteral("MAINS")});
        CallSwitch(QStringLiteral("SetPhaseAngle"), {1, sent});
    };
    switch (phase) {
    case Phase::A:
        single("B", "C", numtext::ToInteger(angle));
        break;
    case Phase::B:
        single("A", "C", AngleMod360(numtext::ToDouble(angle), offsetB));
        break;
    case Phase::C:
        single("A", "B", AngleMod360(numtext::ToDouble(angle), offsetC));
        break;
    case Phase::All:
        CallSwitch(QStringLiteral("SetPhaseAngle"), {1, numtext::ToInteger(angle)});
        break;
    case Phase::None:
        break;
    }
}

bool AcSwitchEngine::IsRepetitionRate(const QString& identifier)
{
    // The identifier must come in upper case, as the comparison is exact; the resource text is
    // raised to match.
    return identifier == LoadResString(494).toUpper() || identifier == QLatin1String("REP RATE") ||
           identifier == QLatin1String("PERIOD");
}
