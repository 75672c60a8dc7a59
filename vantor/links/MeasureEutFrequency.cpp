/*
 * Takes one reading by switching the instrument to channel 4, querying it and switching back.
 */
#include "vantor/links/MeasureEutFrequency.h"

#include "common/NumberText.h"
#include "vantor/model/SelectedPulseId.h"
#include "vantor/links/InstrumentErrors.h"
#include "vantor/base/ShellRoutines.h"

using namespace numtext;

double MeasureEutFrequency()
{
    QueryInstrument(QStringLiteral(":INST:NSEL 4"), 0, false);
    const QString reply = QueryInstrument(QStringLiteral(":MEAS:INP:EUTF?"), 0, true);
    CheckInstrumentError(true);
    // The selection outlasts this call, so it is put back only after the reply is held.
    QueryInstrument(QStringLiteral(":INST:NSEL ") + PlainText(Val(ValueText(SelectedPulseId()))), 0, false);
    CheckInstrumentError(true);
    return Val(reply);
}
