/*
 * Creates pulse networks, one per name; a new one counts zero pulses until SetNumberofPulses is
 * called.
 */
#include "vantor/config/CRaskNetworks.h"

#include "common/NumberText.h"
#include "common/VbError.h"

std::shared_ptr<CRaskNetwork> CRaskNetworks::AddNetwork(const QVariant& sNewInstrument)
{
    const QString name = numtext::ValueText(sNewInstrument);
    // Tested before anything is created, so a repeated name leaves the held network untouched.
    if (networks_.Contains(name))
        return nullptr;
    auto network = std::make_shared<CRaskNetwork>();
    SkipOnError([&] { network->SetName(name); });
    SkipOnError([&] { networks_.Add(network, network->Name()); });
    return network;
}
