/*
 * Converts model values to 16-bit whole numbers through CTimeMode's own rule.
 */
#include "vantor/config/ModelCollection.h"

#include "vantor/model/CTimeMode.h"

qint16 ModelWholeNumber(const QVariant& value)
{
    return CTimeMode::ToInteger(value);
}
