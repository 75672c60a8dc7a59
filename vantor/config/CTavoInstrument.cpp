/*
 * Builds a test type's parameters together with their modes, and converts its identity values to
 * text and its counts to whole numbers. Repeated AddParameter calls with one parameter name gather
 * several modes under a single parameter.
 */
#include "vantor/config/CTavoInstrument.h"

#include "common/NumberText.h"
#include "common/VbError.h"

std::shared_ptr<CAParameter> CTavoInstrument::AddParameter(const QString& sParameter, const QString& sModeName,
                                                           const QString& sDisplayName, const QVariant& nModeIndex)
{
    if (auto held = parameters_.Find(sParameter)) {
        // The loader gives a parameter its modes after creating it by name.
        if (!sModeName.isEmpty())
            SkipOnError([&] { held->AddMode(sModeName, sDisplayName, nModeIndex); });
        // Null means "no new parameter", not failure: after a first call for "P", a call for "P"
        // with mode "M" returns null although "M" may just have been added.
        return nullptr;
    }
    auto parameter = std::make_shared<CAParameter>();
    SkipOnError([&] { parameter->SetParameter(sParameter); });
    if (!sModeName.isEmpty())
        SkipOnError([&] { parameter->AddMode(sModeName, sDisplayName, nModeIndex); });
    // Filed last, under the name read back from the parameter, so the collection receives it with
    // its first mode already in place.
    SkipOnError([&] { parameters_.Add(parameter, parameter->Parameter()); });
    return parameter;
}

void CTavoInstrument::SetIDNumber(const QVariant& value) { idNumber_ = numtext::ValueText(value); }
void CTavoInstrument::SetVersion(const QVariant& value) { version_ = numtext::ValueText(value); }
void CTavoInstrument::SetPulseDescription(const QVariant& value) { pulseDescription_ = numtext::ValueText(value); }
void CTavoInstrument::SetInstrumentName(const QVariant& value) { instrumentName_ = numtext::ValueText(value); }
void CTavoInstrument::SetInstrumentId(const QVariant& value) { instrumentId_ = numtext::ValueText(value); }
// The counts are stored as given and are independent of the parameter list: adding or removing
// parameters does not change them.
void CTavoInstrument::SetNumberofNumerics(const QVariant& value) { numberofNumerics_ = ModelWholeNumber(value); }
void CTavoInstrument::SetNumberofStates(const QVariant& value) { numberofStates_ = ModelWholeNumber(value); }
void CTavoInstrument::SetNumberOfGenerals(const QVariant& value) { numberOfGenerals_ = ModelWholeNumber(value); }
