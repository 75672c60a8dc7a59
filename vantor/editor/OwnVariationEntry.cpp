/*
 * Finds a variation of the current test by identifier, then uses that variation's own id as the
 * key to its value record.
 */
#include "vantor/editor/OwnVariationEntry.h"

#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/base/Globals.h"

std::shared_ptr<CVariation> OwnVariationEntry(const QString& identifier)
{
    const auto index = FindVariationIndex(identifier);
    if (!index)
        return nullptr;
    const auto parameter = CurrentTest->Item(*index);
    return parameter->Item(parameter->VariationID());
}
