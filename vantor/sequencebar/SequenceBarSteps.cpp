/*
 * Decides by variation type: NUMERIC looks at the mode of item 1, STATE at the count, so a single
 * state gives false.
 */
#include "vantor/sequencebar/SequenceBarSteps.h"

#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CVariation.h"

std::optional<bool> SteppableParameter(const CMultiVariations& parameter)
{
    if (parameter.VariationType() == QLatin1String("NUMERIC"))
        return parameter.Item(1)->Mode() != 0;
    if (parameter.VariationType() == QLatin1String("STATE"))
        return parameter.Count() > 1;
    return std::nullopt;
}
