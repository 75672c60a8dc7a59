/*
 * Fits the shared AC switch engine to short interruptions by choosing its start-up argument and
 * the angle offsets of the phases, while the identifiers go to the base class unchanged.
 */
#include "vantor/engines/CTavo_ShortInterruptions_Engine.h"

#include "vantor/engines/CreateEngineForPulse.h"
#include "vantor/engines/EngineDrivers.h"

using enginedrivers::CallSwitch;

namespace {

const bool registered = RegisterEngineClass(QStringLiteral("CTavo_ShortInterruptions_Engine"),
                                            [] { return std::make_shared<CTavo_ShortInterruptions_Engine>(); });

} // namespace

QVariant CTavo_ShortInterruptions_Engine::InitializeSequence()
{
    InitializeSwitchAndSource(true);
    return {};
}

QVariant CTavo_ShortInterruptions_Engine::InterpretVariationstoCommands(QString sIdentifier, QString sValue)
{
    return AcSwitchEngine::InterpretVariationstoCommands(sIdentifier, sValue);
}

// The trigger is sent whatever the phase; with Phase::None no angle follows. A and All send the
// angle as given.
void CTavo_ShortInterruptions_Engine::AngleSetup(qint16 angle)
{
    const Phase phase = CurrentPhase();
    CallSwitch(QStringLiteral("SetTrigger"), {1, QStringLiteral("SYNC")});
    switch (phase) {
    case Phase::A:
    case Phase::All:
        CallSwitch(QStringLiteral("SetPhaseAngle"), {1, angle});
        break;
    case Phase::B:
        CallSwitch(QStringLiteral("SetPhaseAngle"), {1, AngleMod360(angle, 120)});
        break;
    case Phase::C:
        CallSwitch(QStringLiteral("SetPhaseAngle"), {1, AngleMod360(angle, 240)});
        break;
    case Phase::None:
        break;
    }
}

// These offsets for B and C have to stay equal to those in AngleSetup.
void CTavo_ShortInterruptions_Engine::PhaseSelectionSetup() { PhaseSetup(120, 240); }
