#pragma once

#include "vantor/engines/AcSwitchEngine.h"

#include <QString>
#include <QStringList>

// The engine of the phase-to-phase dips (test type 17): the AC source gives
// each phase its own voltage and angle from the phase-to-phase table
// TavoPtoP.INI (section "<VOLTAGE state>_<PHASE SELECTION state>", keys
// VoltageA..C in percent of "Unom" and AngleA..C in degrees), so that one
// phase, or the voltage between two phases, dips; the AC switch switches
// the EUT from the mains to the source for each event.
class CTavo_PtoP_Engine : public AcSwitchEngine {
public:
    QVariant InterpretVariationstoCommands(QString sIdentifier, QString sValue) override;

    // What keeps the table from giving every pair of a VOLTAGE state and a
    // PHASE SELECTION state the values a step sends (phase A, or all three
    // phases): a table file missing or refused, a section or key missing, a
    // value that is no number or a phase voltage outside the source's 0 to
    // 300 V at that nominal voltage. Names the file, the section and the
    // key; empty when the table holds them all.
    static QString TableFault(const QStringList& voltageStates, const QStringList& phaseStates, bool threePhase,
                              double nominal);

protected:
    // Table R: the switch angle of the "ANGLE" identifier.
    void AngleSetup(qint16 angle) override;
    void PhaseSelectionSetup() override {}
    bool NeedsNominalVoltage() const override { return true; }
    // The steps read the VOLTAGE level from a list of states, and each
    // state's phase voltages and angles from the table: a missing value
    // would read as 0 V and 0 degrees.
    void RefuseUnsendableVoltages() const override;

private:
    // Steps V1 to V12 for the VOLTAGE state s; false when the run was
    // stopped or finished before the output was switched on.
    static bool VoltageSetupFromTable(const QString& s);
    // Steps A1 to A4.
    static void SourceAngleSetup();
    // Tables P (the "PHASE SELECTION" and "VOLTAGE" identifiers) and Q
    // ("ALL").
    static void SwitchPhaseSetup(bool tableQ);
    static QString Section();
};
