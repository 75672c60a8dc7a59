#pragma once

#include "vantor/engines/AcSwitchEngine.h"

// The engine of the short interruptions (test type 11): the AC switch makes
// the interruption with the source switched off for an open circuit, or on
// at 0 V for any other interruption type (a type text with "DIP" is set up
// for dips). Run values arrive variation by variation; the switch angle
// carries the phase's offset (120 for B, 240 for C); "ALL" sets nothing.
class CTavo_ShortInterruptions_Engine : public AcSwitchEngine {
public:
    // The dips engine's set-up with the current limit of the source's
    // present range set right after the source mode.
    QVariant InitializeSequence() override;
    QVariant InterpretVariationstoCommands(QString sIdentifier, QString sValue) override;

protected:
    void AngleSetup(qint16 angle) override;
    void PhaseSelectionSetup() override;
};
