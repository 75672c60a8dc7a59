#pragma once

#include "vantor/engines/PowerQualityEngine.h"

// The engine of the dips, short interruptions and variations that the AC
// source runs from its own list sequencer (test types 12, 20 and 21): each
// step waits until the source is free, programs and starts one list built
// from the step's run values, and waits until the source's transient system
// is idle again. The AC switch is not used. The source's output is switched
// on at the start of a run and left on after it.
class CTavo_ACSource_Dash11_Engine : public PowerQualityEngine {
public:
    QVariant ExecuteSingleStep(qint32 lFirstPulse, qint32& lPulseCount, bool& bTimeTaken,
                               qint16 iStepduration) override;
    // The nominal output of the test (UNOM, FREQUENCY), then output on.
    QVariant InitializeSequence() override;
    QVariant StopTest() override;
    QVariant LogTheResultsHeader(qint16 FileNumber) override;
    QVariant Validate() override;
    QVariant InterpretVariationstoCommands(QString sIdentifier, QString sValue) override;

    // Waits until the source's transient system is neither busy nor armed;
    // also ends on stop, a closed link or a failed test.
    QVariant CheckifSourceIsReady();

protected:
    // UNOM and FREQUENCY must be numbers; a variations test also needs T1
    // and T3 times above 0.
    void RefuseUnrunnableStep() const override;

private:
    static void RunVoltageDips();
    static void RunVoltageVariations();
};

// The first VOLTAGE value of an AC or DC voltage variations test (its
// initial, final, current and run values) that the AC source cannot be set
// to, named with its key and the source's range: "VOLTAGE Initial=400 V is
// outside the AC source's range, 0 to 300 V."; empty when every value is in
// range, and for a test of another type.
QString VoltageBeyondTheSource(const CTestInfo& test);
