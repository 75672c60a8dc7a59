/*
 * Turns loosely typed values into the text or 16-bit whole numbers that time settings store,
 * parsing numbers and texts separately.
 */
#include "vantor/model/CTimeMode.h"

#include "common/NumberText.h"
#include "common/VbError.h"

QString CTimeMode::ToText(const QVariant& value)
{
    return numtext::ValueText(value);
}

qint16 CTimeMode::ToInteger(const QVariant& value)
{
    if (numtext::IsNumberValue(value))
        return numtext::ToInteger(value.toDouble());
    return numtext::ToInteger(value.toString());
}
