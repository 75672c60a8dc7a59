#pragma once

#include "vantor/engines/PowerQualityEngine.h"

#include <QString>
#include <QtGlobal>

// The engines whose steps the AC switch times (dips, short interruptions,
// phase to phase): the step that has the test model hand the run values to
// the engine, starts the switch and polls it until the step's events are
// over; the instrument set-up; Stop on the switch. Each engine adds how a
// run value becomes switch and source settings.
class AcSwitchEngine : public PowerQualityEngine {
public:
    QVariant ExecuteSingleStep(qint32 lFirstPulse, qint32& lPulseCount, bool& bTimeTaken,
                               qint16 iStepduration) override;
    // Source in AC mode, switch on three phases with the mains on, then the
    // operation the test type or its interruption type asks for.
    QVariant InitializeSequence() override;
    QVariant StopTest() override;
    QVariant LogTheResultsHeader(qint16 FileNumber) override;
    QVariant Validate() override;
    // The identifier table of the dips and short-interruption engines:
    // voltage, angle, counts, repetition rate, event timing, phase
    // selection and (where the engine has it) the whole step.
    QVariant InterpretVariationstoCommands(QString sIdentifier, QString sValue) override;

protected:
    // The engine's own parts of the table.
    virtual void AngleSetup(qint16 angle) = 0;
    virtual void PhaseSelectionSetup() = 0;
    // The whole step ("ALL"); false when the engine has no such entry.
    virtual bool WholeStep() { return false; }

    // The set-up, with the current limit of the source's present range set
    // first when asked.
    void InitializeSwitchAndSource(bool limitForPresentRange);

    // ---- what the engines' InterpretVariationstoCommands share
    enum class Phase { None, A, B, C, All };
    // The current PHASE SELECTION state as a phase.
    static Phase CurrentPhase();
    static bool SwitchFound();
    // The switch's link time-out in seconds (when the switch is found).
    static void SwitchTimeout(int seconds);
    static bool ThreePhaseSource();
    // The current limit of the source's present range (none when it
    // reports no range).
    static void SetLimitForPresentRange();
    // The voltage of a value text: a percentage of "Unom" in percent mode
    // (units with "%", or the standard-step test type).
    static double VoltageOf(const QString& value, const QString& units);
    static bool PercentMode(const QString& units);
    // Range and current limit for the voltage, the voltage, the abort
    // check, output on. False when the check ended the operation; a voltage
    // the source has no range for is not sent.
    static bool VoltageSetup(double voltage);
    // Interval from the step duration in mains periods; the event duration
    // from TEVENT.
    static void SetIntervalFromStepDuration();
    static void SetEventDuration();
    // Phases enabled, the others of a single phase disabled with the static
    // conditions on the mains, and the angle with the phase's offset.
    static void PhaseSetup(int offsetB, int offsetC);
    // (angle + offset) rounded, the remainder of 360 with the sign of the sum.
    static qint16 AngleMod360(double angle, int offset);
    // Texts 494 ("Repetition Rate"), "REP RATE", "PERIOD".
    static bool IsRepetitionRate(const QString& identifier);

    // Whether the test's voltages are percentages of "Unom"; such a test
    // is refused when "Unom" is not a number.
    virtual bool NeedsNominalVoltage() const;
    void RefuseUnrunnableStep() const override;
    // Whether every step reads a VOLTAGE value (the other engines read one
    // only when the test has it).
    virtual bool ReadsVoltage() const { return false; }
    // Every VOLTAGE value the steps read must be one the source can be set
    // to; the phase-to-phase engine reads a list of levels instead.
    virtual void RefuseUnsendableVoltages() const;
};
