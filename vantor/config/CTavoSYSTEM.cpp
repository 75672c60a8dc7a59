/*
 * Creates test types under unique names and keeps the system's own values as text. A new test type
 * has its identity set before it is filed, because the key is read back from it.
 */
#include "vantor/config/CTavoSYSTEM.h"

#include "common/NumberText.h"
#include "common/VbError.h"

std::shared_ptr<CTavoInstrument> CTavoSYSTEM::AddInstrument(const QString& sNewInstrument, const QString& nNewID,
                                                            const QString& nInstrumentID)
{
    if (instruments_.Contains(sNewInstrument))
        return nullptr;
    auto instrument = std::make_shared<CTavoInstrument>();
    SkipOnError([&] { instrument->SetInstrumentName(sNewInstrument); });
    // The argument names run crosswise to the fields: AddInstrument("X", "5", "12") gives
    // InstrumentId "5" and IDNumber "12".
    SkipOnError([&] { instrument->SetInstrumentId(nNewID); });
    SkipOnError([&] { instrument->SetIDNumber(nInstrumentID); });
    SkipOnError([&] { instruments_.Add(instrument, instrument->InstrumentName()); });
    return instrument;
}

void CTavoSYSTEM::SetCouplerExists(const QVariant& value) { couplerExists_ = numtext::ValueText(value); }
void CTavoSYSTEM::SetSystemType(const QVariant& value) { systemType_ = numtext::ValueText(value); }
void CTavoSYSTEM::SetSystemDescription(const QVariant& value) { systemDescription_ = numtext::ValueText(value); }
