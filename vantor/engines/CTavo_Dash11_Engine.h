#pragma once

#include "vantor/engines/AcSwitchEngine.h"

// The engine of the voltage dips and interruptions timed by the AC switch
// (test types 10 and 16): the AC source gives the dip voltage and the
// switch switches the EUT between the mains and the source for each event.
// A test whose type text holds "AC VOLTAGE DIPS" is programmed as a whole
// each step ("ALL"); any other test variation by variation.
class CTavo_Dash11_Engine : public AcSwitchEngine {
public:
    QVariant InterpretVariationstoCommands(QString sIdentifier, QString sValue) override;

protected:
    // Source phase angles 0, 120, 240, the switch triggered on the mains,
    // all phases enabled and the angle (mod 360 for phases B and C).
    void AngleSetup(qint16 angle) override;
    // Offsets 240 for phase B and 120 for phase C.
    void PhaseSelectionSetup() override;
    bool WholeStep() override;
    bool ReadsVoltage() const override { return true; }

private:
    void AngleSetupWithVoltages(qint16 angle, const double* phaseVoltage);
};
