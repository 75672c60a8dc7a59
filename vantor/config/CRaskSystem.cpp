/*
 * Adds units and pulses under unique names, and converts the system's flag and type to text and
 * its two counts to 16-bit whole numbers.
 */
#include "vantor/config/CRaskSystem.h"

#include "common/NumberText.h"
#include "common/VbError.h"

std::shared_ptr<CRaskInstrument> CRaskSystem::AddInstrument(const QVariant& sNewInstrument, const QVariant& nNewID)
{
    const QString name = numtext::ValueText(sNewInstrument);
    if (system_.Contains(name))
        return nullptr;
    auto instrument = std::make_shared<CRaskInstrument>();
    instrument->InstrumentName = name;
    // This conversion is not wrapped in SkipOnError: an error here reaches the caller, and nothing
    // has been added to the system yet.
    instrument->IDNumber = numtext::ValueText(nNewID);
    SkipOnError([&] { system_.Add(instrument, instrument->InstrumentName); });
    return instrument;
}

void CRaskSystem::SetCouplerExists(const QVariant& value) { couplerExists_ = numtext::ValueText(value); }
void CRaskSystem::SetNetworkCount(const QVariant& value) { networkCount_ = ModelWholeNumber(value); }
void CRaskSystem::SetFaultyPulses(const QVariant& value) { faultyPulses_ = ModelWholeNumber(value); }
void CRaskSystem::SetSystemType(const QVariant& value) { systemType_ = numtext::ValueText(value); }
