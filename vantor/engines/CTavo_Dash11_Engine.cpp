/*
 * Registers an engine that sets source and switch for steps timed by the AC switch. Single run
 * values go through the base class's identifier table, which leaves angle and phase selection to
 * the overrides here; WholeStep programs a complete step from the test's run values, in a fixed
 * order.
 */
#include "vantor/engines/CTavo_Dash11_Engine.h"

#include "common/NumberText.h"
#include "vantor/engines/CreateEngineForPulse.h"
#include "vantor/engines/EngineDrivers.h"

using enginedrivers::CallSource;
using enginedrivers::CallSwitch;

namespace {

const bool registered = RegisterEngineClass(QStringLiteral("CTavo_Dash11_Engine"),
                                            [] { return std::make_shared<CTavo_Dash11_Engine>(); });

} // namespace

QVariant CTavo_Dash11_Engine::InterpretVariationstoCommands(QString sIdentifier, QString sValue)
{
    return AcSwitchEngine::InterpretVariationstoCommands(sIdentifier, sValue);
}

void CTavo_Dash11_Engine::AngleSetup(qint16 angle) { AngleSetupWithVoltages(angle, nullptr); }

// A null phaseVoltage leaves the source's phase voltages as they are; otherwise the same
// whole-volt level goes to each phase in use.
void CTavo_Dash11_Engine::AngleSetupWithVoltages(qint16 angle, const double* phaseVoltage)
{
    const Phase phase = CurrentPhase();
    CallSwitch(QStringLiteral("SetTrigger"), {1, QStringLiteral("SYNC")});
    CallSwitch(QStringLiteral("SelectPhaseToEnable"), {1, QStringLiteral("ALL")});
    const bool three = ThreePhaseSource();
    CallSource(QStringLiteral("SetPhaseAngle"), {0, 1});
    if (three) {
        CallSource(QStringLiteral("SetPhaseAngle"), {120, 2});
        CallSource(QStringLiteral("SetPhaseAngle"), {240, 3});
    }
    if (phaseVoltage) {
        const qint16 volts = numtext::ToInteger(*phaseVoltage);
        CallSource(QStringLiteral("SetPhaseVoltage"), {volts, 1});
        if (three) {
            CallSource(QStringLiteral("SetPhaseVoltage"), {volts, 2});
            CallSource(QStringLiteral("SetPhaseVoltage"), {volts, 3});
        }
    }
    switch (phase) {
    case Phase::A:
    case Phase::All:
        CallSwitch(QStringLiteral("SetPhaseAngle"), {1, angle});
        break;
    case Phase::B:
    case Phase::C:
        // The remainder keeps the sign of the angle: 450 becomes 90, but -90 stays -90.
        CallSwitch(QStringLiteral("SetPhaseAngle"), {1, static_cast<qint16>(angle % 360)});
        break;
    case Phase::None:
        break;
    }
}

void CTavo_Dash11_Engine::PhaseSelectionSetup() { PhaseSetup(240, 120); }

bool CTavo_Dash11_Engine::WholeStep()
{
    const QString voltageId = QStringLiteral("VOLTAGE");
    const double voltage = VoltageOf(pqtest::RunValue(voltageId), pqtest::Units(voltageId));
    // True here only says that the engine has a whole step; once the abort check has ended the
    // operation, nothing more is sent.
    if (!VoltageSetup(voltage))
        return true;
    AngleSetupWithVoltages(numtext::ToInteger(numtext::Val(pqtest::RunValue(QStringLiteral("ANGLE")))), &voltage);
    CallSwitch(QStringLiteral("SetNumofCounts"),
               {1, numtext::ToInteger(pqtest::RunValue(QStringLiteral("NUMBER OF EVENTS")))});
    SetIntervalFromStepDuration();
    SetEventDuration();
    // Must follow the angle set-up, which enables all phases on the switch; this narrows them to
    // the selected ones.
    PhaseSetup(240, 120);
    return true;
}
