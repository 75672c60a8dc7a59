/*
 * Turns run values into commands for two instruments. The source gets its phase voltages and
 * angles from the table section named by the current VOLTAGE and PHASE SELECTION states; the
 * switch gets phases, angle, trigger, interval and count. TableFault checks the table beforehand,
 * because the set-up steps read it without checks of their own. InterpretVariationstoCommands
 * picks the steps for an identifier, in the order voltages, source angles, switch phases; a stop
 * seen in the voltage step leaves the rest unsent.
 */
#include "vantor/engines/CTavo_PtoP_Engine.h"

#include "platform/profile/IniRoutines.h"
#include "platform/profile/Profile.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "vantor/engines/CreateEngineForPulse.h"
#include "vantor/engines/EngineDrivers.h"
#include "vantor/links/SourceOutput.h"
#include "vantor/base/Globals.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"

#include <algorithm>
#include <cmath>

using enginedrivers::CallSource;
using enginedrivers::CallSwitch;

using pqtest::ContainsAny;
using pqtest::OneOf;

namespace {

// Runs while the program loads and files the creator under this name, which has to match the one
// given for type 17; otherwise that type gets no engine.
const bool registered = RegisterEngineClass(QStringLiteral("CTavo_PtoP_Engine"),
                                            [] { return std::make_shared<CTavo_PtoP_Engine>(); });



double TableValue(const QString& section, const char* key)
{
    return numtext::Val(ReadIniString(PhaseToPhaseFileName, section, QString::fromLatin1(key)));
}

// 16-bit sum of an angle and an offset, as the switch angle is computed.
qint16 Sum16(qint16 a, int offset)
{
    // Added as int, so the sum can't wrap before the check: 32600 + 240 = 32840 raises error 6,
    // overflow, instead of turning negative.
    const int sum = a + offset;
    if (sum > 32767 || sum < -32768)
        throw VbError(6);
    return static_cast<qint16>(sum);
}

QString VoltageState() { return pqtest::CurrentStateName(QStringLiteral("VOLTAGE")); }
QString PhaseState() { return pqtest::CurrentStateName(QStringLiteral("PHASE SELECTION")); }

void Disable(const char* phase) { CallSwitch(QStringLiteral("SelectPhaseToDisable"), {1, QString::fromLatin1(phase)}); }
void StaticMains() { CallSwitch(QStringLiteral("SetStaticConds"), {1, QStringLiteral("MAINS")}); }
void SwitchAngle(qint16 angle) { CallSwitch(QStringLiteral("SetPhaseAngle"), {1, angle}); }

QStringList StateNames(const CMultiVariations& states)
{
    QStringList names;
    for (int k = 1; k <= states.Count(); ++k)
        names << states.Item(k)->Name();
    return names;
}

} // namespace

// Stops at the first fault, going through the voltage states and, within each, the phase states.
// Section names match without regard to case or outer spaces. Once the file has loaded, an empty
// list of states gives no pair to check and so no fault.
QString CTavo_PtoP_Engine::TableFault(const QStringList& voltageStates, const QStringList& phaseStates,
                                      bool threePhase, double nominal)
{
    const QString file = PhaseToPhaseFileName;
    platform::profile::ProfileDocument table;
    QString refusal;
    if (!table.Load(file, &refusal))
        return refusal.isEmpty() ? QStringLiteral("the phase-to-phase table %1 is missing.").arg(file)
                                 : QStringLiteral("the phase-to-phase table %1 cannot be read: %2.").arg(file, refusal);
    // A single-phase source is sent only phase A's values, so its table may lack the B and C keys.
    const QStringList keys = threePhase ? QStringList{"VoltageA", "VoltageB", "VoltageC", "AngleA", "AngleB", "AngleC"}
                                        : QStringList{"VoltageA", "AngleA"};
    const QStringList sections = table.SectionNames();
    for (const QString& voltage : voltageStates)
        for (const QString& phase : phaseStates) {
            const QString section = voltage + QLatin1Char('_') + phase;
            const auto named = [&](const QString& name) {
                return name.trimmed().compare(section.trimmed(), Qt::CaseInsensitive) == 0;
            };
            if (std::none_of(sections.cbegin(), sections.cend(), named))
                return QStringLiteral("the phase-to-phase table %1 has no section [%2].").arg(file, section);
            for (const QString& key : keys) {
                if (!table.Contains(section, key))
                    return QStringLiteral("the phase-to-phase table %1 has no key %2 in section [%3].")
                        .arg(file, key, section);
                // The value a step reads.
                const QString value = ReadIniString(file, section, key);
                if (!numtext::IsNumeric(value))
                    return QStringLiteral("the key %1 of section [%2] in %3 holds \"%4\", not a number.")
                        .arg(key, section, file, value);
                const double number = numtext::Val(value);
                const bool angle = key.startsWith(QLatin1String("Angle"));
                const double volts = nominal / 100 * number;
                // The voltage range is negated as a whole so that a NaN is refused too. At 230 V
                // nominal, 130 percent makes 299 V and passes; 131 makes 301.3 V and is refused.
                if (angle ? std::abs(number) > 32767 : !(volts >= 0 && volts <= 300))
                    return QStringLiteral("the key %1 of section [%2] in %3 holds %4, %5.")
                        .arg(key, section, file, value,
                             angle ? QStringLiteral("beyond the -32767 to 32767 degrees a step can send")
                                   : QStringLiteral("which makes %1 V at %2 V, outside the source's 0 to 300 V")
                                         .arg(numtext::PlainText(volts), numtext::PlainText(nominal)));
            }
        }
    return {};
}

void CTavo_PtoP_Engine::RefuseUnsendableVoltages() const
{
    const auto voltage = pqtest::Test().IsMultiParam(QStringLiteral("VOLTAGE"))
                             ? pqtest::Test().Item(QStringLiteral("VOLTAGE"))
                             : nullptr;
    // This relies on Refuse not returning: voltage may be null and is dereferenced below.
    if (!voltage || voltage->VariationType() != QLatin1String("STATE"))
        Refuse(QStringLiteral("its \"VOLTAGE\" is not a list of levels."));
    const QString fault =
        TableFault(StateNames(*voltage), StateNames(*pqtest::Test().Item(QStringLiteral("PHASE SELECTION"))),
                   ThreePhaseSource(), numtext::ToDouble(pqtest::GeneralValue(QStringLiteral("Unom"))));
    if (!fault.isEmpty())
        Refuse(fault);
}

QString CTavo_PtoP_Engine::Section() { return VoltageState() + QLatin1Char('_') + PhaseState(); }

QVariant CTavo_PtoP_Engine::InterpretVariationstoCommands(QString sIdentifier, QString sValue)
{
    SwitchTimeout(5);
    const QString id = sIdentifier.toUpper();
    if (id == QLatin1String("OLDVOLTAGE")) {
        // Takes the state name from the value passed in, where VOLTAGE uses the current state, and
        // sends no angles.
        VoltageSetupFromTable(sValue);
    } else if (id == QLatin1String("ANGLE")) {
        AngleSetup(numtext::ToInteger(numtext::Val(sValue)));
    } else if (OneOf(id, {"POLARITY", "COUPLER", "BURST FREQUENCY", "FREQUENCY"})) {
        // Nothing to set for these.
    } else if (OneOf(id, {"COUNT", "SPIKES", "NUMBER OF EVENTS"})) {
        CallSwitch(QStringLiteral("SetNumofCounts"), {1, numtext::ToInteger(sValue)});
    } else if (IsRepetitionRate(id)) {
        CallSwitch(QStringLiteral("SetInterval"), {1, numtext::ToDouble(sValue)});
    } else if (id == QLatin1String("TINTERVAL")) {
        SetIntervalFromStepDuration();
    } else if (id == QLatin1String("TEVENT")) {
        SetEventDuration();
    } else if (OneOf(id, {"PHASE SELECTION", "VOLTAGE"})) {
        // Both states form the section name, so a change of either picks another section, and
        // voltages and angles must be sent again.
        if (!VoltageSetupFromTable(VoltageState()))
            return {};
        SourceAngleSetup();
        SwitchPhaseSetup(false);
    } else if (id == QLatin1String("ALL")) {
        // The full set-up uses table Q's offsets and ignores sValue: the count comes from the
        // NUMBER OF EVENTS run value.
        if (!VoltageSetupFromTable(VoltageState()))
            return {};
        SourceAngleSetup();
        SwitchPhaseSetup(true);
        CallSwitch(QStringLiteral("SetTrigger"), {1, QStringLiteral("SYNC")});
        SetIntervalFromStepDuration();
        SetEventDuration();
        CallSwitch(QStringLiteral("SetNumofCounts"),
                   {1, numtext::ToInteger(pqtest::RunValue(QStringLiteral("NUMBER OF EVENTS")))});
    }
    return {};
}

// When a range is found, it and the current limit go out before the phase voltages. The output is
// switched on last, after those settings. The switch timeout is raised to 8 for these commands and
// set back to 5 at the end.
bool CTavo_PtoP_Engine::VoltageSetupFromTable(const QString& s)
{
    SwitchTimeout(8);
    const QString section = s + QLatin1Char('_') + PhaseState();
    const double pa = TableValue(section, "VoltageA");
    const double pb = TableValue(section, "VoltageB");
    const double pc = TableValue(section, "VoltageC");
    auto nominal = [] { return numtext::ToDouble(pqtest::GeneralValue(QStringLiteral("Unom"))); };
    // Table values are percent of Unom: 70 at a nominal 230 gives 230 / 100 * 70 = 161 V.
    const double va = nominal() / 100 * pa;
    const double vb = nominal() / 100 * pb;
    const double vc = nominal() / 100 * pc;
    const qint16 range =
        SelectSourceVoltageRange(static_cast<float>(numtext::Val(pqtest::GeneralValue(QStringLiteral("Unom")))));
    if (range != -1) {
        CallSource(QStringLiteral("SetVRange"), {QString::number(range)});
        SetLimitForPresentRange();
    }
    // Takes back what an earlier SwitchPhaseSetup disabled. Without it, going from phase A to
    // phase B would leave B disabled, since the new selection only disables A and C.
    CallSwitch(QStringLiteral("SelectPhaseToEnable"), {1, QStringLiteral("ALL")});
    // A nominal voltage the source has no range for: no phase voltage is sent.
    if (range != -1) {
        CallSource(QStringLiteral("SetPhaseVoltage"), {numtext::ToInteger(va), 1});
        if (ThreePhaseSource()) {
            CallSource(QStringLiteral("SetPhaseVoltage"), {numtext::ToInteger(vb), 2});
            CallSource(QStringLiteral("SetPhaseVoltage"), {numtext::ToInteger(vc), 3});
        }
    }
    // The last point to stop before the output comes on; false tells the caller to send no angles
    // or switch settings.
    if (AbortCheck())
        return false;
    CallSource(QStringLiteral("ON_"), {1, 1});
    SwitchTimeout(5);
    return true;
}

// Sends the table's angles without adding the ANGLE run value, which goes to the switch alone.
void CTavo_PtoP_Engine::SourceAngleSetup()
{
    const QString section = Section();
    const double aa = TableValue(section, "AngleA");
    const double ab = TableValue(section, "AngleB");
    const double ac = TableValue(section, "AngleC");
    CallSwitch(QStringLiteral("SelectPhaseToEnable"), {1, QStringLiteral("ALL")});
    CallSource(QStringLiteral("SetPhaseAngle"), {numtext::ToInteger(aa), 1});
    if (ThreePhaseSource()) {
        CallSource(QStringLiteral("SetPhaseAngle"), {numtext::ToInteger(ab), 2});
        CallSource(QStringLiteral("SetPhaseAngle"), {numtext::ToInteger(ac), 3});
    }
}

// Phases are only disabled here, so all of them must have been enabled before, as SourceAngleSetup
// does. A state that matches no branch, such as PHASES B-C with table P, sends nothing.
void CTavo_PtoP_Engine::SwitchPhaseSetup(bool tableQ)
{
    const QString p = PhaseState().toUpper();
    const QString theta = pqtest::RunValue(QStringLiteral("ANGLE"));
    auto rounded = [&] { return numtext::ToInteger(theta); };
    auto mod = [&](int offset) { return AngleMod360(numtext::ToDouble(theta), offset); };
    // B and C swap offsets between the tables: phase B gets 240 for ALL but 120 for a PHASE
    // SELECTION or VOLTAGE change.
    const int offsetB = tableQ ? 240 : 120;
    const int offsetC = tableQ ? 120 : 240;
    // PHASE A can't match PHASES A-B, where an S follows PHASE, so single phases may be tested
    // before pairs.
    if (p.contains(QLatin1String("PHASE A"))) {
        Disable("B");
        Disable("C");
        StaticMains();
        SwitchAngle(rounded());
    } else if (p.contains(QLatin1String("PHASE B"))) {
        Disable("A");
        Disable("C");
        StaticMains();
        SwitchAngle(mod(offsetB));
    } else if (p.contains(QLatin1String("PHASE C"))) {
        Disable("A");
        Disable("B");
        StaticMains();
        SwitchAngle(mod(offsetC));
    } else if (tableQ && p.contains(QLatin1String("PHASES A-B"))) {
        Disable("B");
        Disable("C");
        StaticMains();
        SwitchAngle(rounded());
    } else if (tableQ && p.contains(QLatin1String("PHASES B-C"))) {
        // Unlike A-B, the pairs B-C and C-A disable no phase and differ only in their offset.
        StaticMains();
        SwitchAngle(mod(240));
    } else if (tableQ && p.contains(QLatin1String("PHASES C-A"))) {
        StaticMains();
        SwitchAngle(mod(120));
    } else if (p.contains(QLatin1String("ALL"))) {
        SwitchAngle(rounded());
    }
}

// Sends only trigger and angle and leaves the enabled phases as they are; the trigger goes out
// even when no branch matches. Pairs are accepted with their letters in either order. Their
// offsets are not those of SwitchPhaseSetup: B-C takes 120 here and 240 there.
void CTavo_PtoP_Engine::AngleSetup(qint16 a)
{
    const QString p = PhaseState().toUpper();
    CallSwitch(QStringLiteral("SetTrigger"), {1, QStringLiteral("SYNC")});
    // Phase A and ALL pass the angle on as given. Phase B reduces it: 300 sends 420 % 360 = 60,
    // while -200 sends -80, since % keeps the sign.
    if (p.contains(QLatin1String("PHASE A")))
        SwitchAngle(a);
    else if (p.contains(QLatin1String("PHASE B")))
        SwitchAngle(static_cast<qint16>(Sum16(a, 120) % 360));
    else if (ContainsAny(p, {"PHASE C", "PHASES A-C", "PHASES C-A"}))
        SwitchAngle(static_cast<qint16>(Sum16(a, 240) % 360));
    else if (ContainsAny(p, {"PHASES B-A", "PHASES A-B"}))
        SwitchAngle(static_cast<qint16>(a % 360));
    else if (ContainsAny(p, {"PHASES C-B", "PHASES B-C"}))
        SwitchAngle(static_cast<qint16>(Sum16(a, 120) % 360));
    else if (p.contains(QLatin1String("ALL")))
        SwitchAngle(a);
}
