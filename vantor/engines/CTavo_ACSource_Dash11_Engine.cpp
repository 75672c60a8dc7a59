#include "vantor/engines/CTavo_ACSource_Dash11_Engine.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/CheckTestState.h"
#include "vantor/engines/CreateEngineForPulse.h"
#include "vantor/engines/EngineDrivers.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/model/StepWaits.h"
#include "vantor/links/SourceOutput.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/DcTestType.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"

#include <utility>

using enginedrivers::CallSource;
using numtext::PlainText;

using pqtest::ContainsAny;
using pqtest::OneOf;
using pqtest::RunTime;
using pqtest::Test;

namespace {

const bool registered = RegisterEngineClass(QStringLiteral("CTavo_ACSource_Dash11_Engine"),
                                            [] { return std::make_shared<CTavo_ACSource_Dash11_Engine>(); });



bool IsDips(const QString& type)
{
    return ContainsAny(type, {"AC VOLTAGE DIPS", "AC VOLTAGE SHORT INTERRUPTIONS",
                              "DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "VOLTAGE DIPS (STANDARD STEP)"});
}

// The dips whose list goes to the test's VOLTAGE (the DC dips too: 0 is
// their interruption); the other dips types interrupt, to 0 V.
bool IsDipsToTheVoltage(const QString& type)
{
    return ContainsAny(type, {"AC VOLTAGE DIPS", "DC VOLTAGE DIPS/SHORT INTERRUPTIONS"});
}

bool IsVariations(const QString& type) { return ContainsAny(type, {"AC VOLTAGE VARIATIONS", "DC VOLTAGE VARIATIONS"}); }

const QString kUnom = QStringLiteral("UNOM");
const QString kFrequency = QStringLiteral("FREQUENCY");

QString Nominal() { return pqtest::GeneralValue(kUnom); }

// The frequency of the lists: a DC type's is 0 whatever its FREQUENCY holds.
QString ListFrequency()
{
    return IsDcTestType(pqtest::SelectedTypeText()) ? QStringLiteral("0") : pqtest::GeneralValue(kFrequency);
}

// A percentage of the nominal voltage (0 for 0 without reading it).
double PercentOfNominal(const QString& value)
{
    const double percent = numtext::Val(value);
    return percent == 0 ? 0 : numtext::ToDouble(Nominal()) / 100 * percent;
}

// The voltage rule: a percentage of the nominal voltage when the units
// hold "%", else volts.
double VoltageOf(const QString& value, const QString& units)
{
    return units.contains(QLatin1Char('%')) ? PercentOfNominal(value) : numtext::ToDouble(value);
}

double TestVoltage()
{
    const QString id = QStringLiteral("VOLTAGE");
    return VoltageOf(pqtest::RunValue(id), pqtest::Units(id));
}

bool HasParameter(const char* id) { return CurrentTest && CurrentTest->IsMultiParam(QString::fromLatin1(id)); }

QString SecondsText(const char* id) { return PlainText(pqtest::TimeOf(QString::fromLatin1(id))); }

// The number of events as the source's list count: the model keeps a run
// value as it writes it (with a sign position after the run values were
// reset or stepped, as typed after an edit or a load), while the line must
// be the same whatever ran before.
QString EventCountText() { return PlainText(numtext::ToDouble(pqtest::RunValue(QStringLiteral("Number of Events")))); }

void CheckSourceErrors() { CallSource(QStringLiteral("CheckForInstrumentError"), {true}); }

} // namespace

// ---------------------------------------------------------------- checks

void CTavo_ACSource_Dash11_Engine::RefuseUnrunnableStep() const
{
    PowerQualityEngine::RefuseUnrunnableStep();
    for (const QString& name : {kUnom, kFrequency}) {
        QString value;
        const bool held = SkipOnError([&] { value = pqtest::GeneralValue(name); });
        if (!held || !numtext::IsNumeric(value))
            Refuse(QStringLiteral("its \"%1\" \"%2\" is not a number.").arg(name == kUnom ? QStringLiteral("Unom") : name,
                                                                             value));
    }
    const QString type = pqtest::SelectedTypeText();
    const bool variations = IsVariations(type);
    if (!variations && !IsDips(type))
        Refuse(QStringLiteral("the AC source has no list for the test type \"%1\".").arg(type));
    // The times, the voltage and the angle the source's list is built from.
    if (variations) {
        RefuseUnlessDurations({"T1", "T3", "TINTERVAL"});
        const QStringList t2 = NumericRunValues(QStringLiteral("T2"));
        RefuseUnlessTimeUnits(QStringLiteral("T2"));
        for (const QString& value : t2)
            if (pqtest::TimeOfValue(QStringLiteral("T2"), value) < 0)
                Refuse(QStringLiteral("its T2 time \"%1\" is below 0 seconds.").arg(value.trimmed()));
    } else {
        RefuseUnlessDurations({"TEVENT", "TINTERVAL"});
        if (HasParameter("ANGLE"))
            NumericRunValues(QStringLiteral("ANGLE"));
    }
    const bool standardStep = type.contains(QLatin1String("VOLTAGE DIPS (STANDARD STEP)"));
    if (!variations && !standardStep && !IsDipsToTheVoltage(type))
        return;
    const QString id = QStringLiteral("VOLTAGE");
    const QStringList values = NumericRunValues(id);
    const QString units = standardStep ? QStringLiteral("%") : pqtest::Units(id);
    for (const QString& value : values)
        RefuseUnlessSendable(VoltageOf(value, units), value);
}

// ---------------------------------------------------------------- the step

QVariant CTavo_ACSource_Dash11_Engine::ExecuteSingleStep(qint32 lFirstPulse, qint32& lPulseCount, bool& bTimeTaken,
                                                         qint16 iStepduration)
{
    RefuseUnrunnableStep();
    const enginedrivers::CommandChecks checks;
    if (!BeginStep(lFirstPulse, lPulseCount))
        return {};
    CRunTime& r = RunTime();
    CheckifSourceIsReady();

    const QString type = pqtest::SelectedTypeText();
    if (!IsDips(type) && !IsVariations(type))
        return {};
    if (IsDips(type))
        RunVoltageDips();
    else
        RunVoltageVariations();
    checks.Finish();
    if (AbortCheck())
        return {};
    CheckSourceErrors();
    Yield();
    if (AbortCheck())
        return {};
    CheckifSourceIsReady();
    Yield();
    if (AbortCheck())
        return {};
    r.SetPulseSetupTime(TimerSeconds() - r.StartSetupTime());
    if (lPulseCount == 1)
        TotalTestTime(0);
    Yield();
    if (AbortCheck())
        return {};
    enginewindow::SetCaption(QStringLiteral("pnlPulsesExecuted"), QString::number(lPulseCount));
    WaitMilliseconds(200);
    Yield();
    if (AbortCheck())
        return {};
    Yield();
    if (AbortCheck())
        return {};
    CheckifSourceIsReady();
    if (!HoldStepAndDelay())
        return {};
    FinishStep(lFirstPulse, lPulseCount, bTimeTaken, iStepduration);
    return {};
}

QVariant CTavo_ACSource_Dash11_Engine::CheckifSourceIsReady()
{
    // The source is asked every 200 ms for as long as its list runs, as the
    // switch is while its events run: the wait serves events as they come,
    // so a stop made meanwhile is seen before the next question, and the
    // source reads its errors with the answer that ends the poll.
    constexpr int kPollMs = 200;
    QString reply = QStringLiteral("BUSY");
    for (bool first = true; ContainsAny(reply.toUpper(), {"BUSY", "ARM"}); first = false) {
        Yield();
        if (AbortCheck())
            return {};
        if (!first) {
            WaitMilliseconds(kPollMs);
            if (AbortCheck())
                return {};
        }
        reply = CallSource(QStringLiteral("TransientProgress")).toString();
        if (!CommunicationsOpen || TestFailed)
            return {};
    }
    return {};
}

// ---------------------------------------------------------------- lists

void CTavo_ACSource_Dash11_Engine::RunVoltageDips()
{
    const QString type = pqtest::SelectedTypeText();
    QString sVoltage = QStringLiteral("0");
    const bool toTheVoltage = IsDipsToTheVoltage(type);
    if (toTheVoltage || type.contains(QLatin1String("VOLTAGE DIPS (STANDARD STEP)"))) {
        const double voltage = toTheVoltage
                                   ? TestVoltage()
                                   : PercentOfNominal(CurrentTest->Item(QStringLiteral("VOLTAGE"))->Item(1)->RunValue());
        CallSource(QStringLiteral("SetVRange"), {QStringLiteral("300")});
        sVoltage = PlainText(voltage);
    }
    // A stop seen in the readiness wait before the list sends no list, whatever the type.
    if (AbortCheck())
        return;
    const QString unom = Nominal();
    const QString sTEvent = SecondsText("TEVENT");
    const QString sTInterval = SecondsText("TINTERVAL");
    const QString sNumEvents = EventCountText();
    const QString sFrequency = ListFrequency();
    // The angle goes out as the model writes a run value, with the blank the
    // source's command needs after its header: a run value read from a file
    // or set as typed has none. The DC dips types have no ANGLE: their lists
    // start at angle 0.
    const QString sPhaseAngle = numtext::SignedText(
        HasParameter("ANGLE") ? numtext::ToDouble(pqtest::RunValue(QStringLiteral("ANGLE"))) : 0);
    CallSource(QStringLiteral("VoltageDips"),
               {unom, sVoltage, sTInterval, sTEvent, sNumEvents, sFrequency, sPhaseAngle});
}

void CTavo_ACSource_Dash11_Engine::RunVoltageVariations()
{
    const double voltage = TestVoltage();
    CallSource(QStringLiteral("SetVRange"), {QStringLiteral("300")});
    const QString V2 = PlainText(voltage);
    if (AbortCheck())
        return;
    // A test without phase selection runs on the phases the source has.
    if (HasParameter("PHASE SELECTION")) {
        const QString state = pqtest::CurrentStateName(QStringLiteral("PHASE SELECTION")).toUpper();
        int phase = 0;
        if (state.contains(QLatin1String("PHASE A")))
            phase = 1;
        else if (state.contains(QLatin1String("PHASE B")))
            phase = 2;
        else if (state.contains(QLatin1String("PHASE C")))
            phase = 3;
        else if (state.contains(QLatin1String("ALL")))
            phase = 4;
        if (phase != 0)
            CallSource(QStringLiteral("SelectPhase"), {phase});
    }
    const QString unom = Nominal();
    const QString T3 = SecondsText("T1");
    const QString T4 = SecondsText("T2");
    const QString T5 = SecondsText("T3");
    const QString T6 = SecondsText("TINTERVAL");
    const QString fixedRamp = QStringLiteral("0.005");
    CallSource(QStringLiteral("VoltageVariations"),
               {unom, V2, unom, fixedRamp, fixedRamp, T3, T4, T5, T6,
                EventCountText(), ListFrequency()});
}

// ---------------------------------------------------------------- small members

QVariant CTavo_ACSource_Dash11_Engine::InitializeSequence()
{
    // Nominal values that cannot be sent leave the output off.
    if (enginedrivers::SetSourceNominalOutputOfRun())
        CallSource(QStringLiteral("ON_"), {1, 1});
    return {};
}

QVariant CTavo_ACSource_Dash11_Engine::StopTest()
{
    const enginedrivers::StopLines stopping;
    CallSource(QStringLiteral("StopTest"), {1});
    // A stopped run leaves the output off (a run that ends leaves it on).
    CallSource(QStringLiteral("Off"), {1, 1});
    return {};
}

QVariant CTavo_ACSource_Dash11_Engine::LogTheResultsHeader(qint16) { return {}; }
QVariant CTavo_ACSource_Dash11_Engine::Validate() { return {}; }
QVariant CTavo_ACSource_Dash11_Engine::InterpretVariationstoCommands(QString, QString) { return {}; }

QString VoltageBeyondTheSource(const CTestInfo& test)
{
    const QString id = QStringLiteral("VOLTAGE");
    if (!IsVariations(test.PulseType().toUpper()) || !test.IsMultiParam(id))
        return QString();
    const auto parameter = test.Item(id);
    const std::shared_ptr<CVariation> voltage = parameter && parameter->Count() >= 1 ? parameter->Item(1) : nullptr;
    if (!voltage)
        return QString();
    // A percentage is one of the test's nominal voltage.
    const QString units = voltage->Units().trimmed();
    const bool percent = units.contains(QLatin1Char('%'));
    const QString nominal = test.IsGenParam(kUnom) ? test.GenParamItem(kUnom)->Value() : QString();
    struct Value {
        const char* key;
        QString text;
    };
    QList<Value> values{{"Initial", voltage->InitialValueText()}, {"Current", voltage->CurrValue()},
                        {"Run Value", voltage->RunValue()}};
    if (voltage->Mode() != 0)
        values.insert(1, {"Final", voltage->FinalValue()});
    for (const Value& value : values) {
        if (!numtext::IsNumeric(value.text) || (percent && !numtext::IsNumeric(nominal)))
            continue;
        const double volts = numtext::ToDouble(value.text) * (percent ? numtext::ToDouble(nominal) / 100 : 1);
        if (volts >= 0 && volts <= pqtest::kSourceTopRange)
            continue;
        return QStringLiteral("VOLTAGE %1=%2 %3 is outside the AC source's range, 0 to %4 V.")
            .arg(QString::fromLatin1(value.key), value.text.trimmed(), units,
                 numtext::PlainText(pqtest::kSourceTopRange));
    }
    return QString();
}
