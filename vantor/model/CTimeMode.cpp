#include "vantor/model/CTimeMode.h"

#include "common/NumberText.h"
#include "common/VbError.h"

namespace {

bool IsNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

QString CTimeMode::ToText(const QVariant& value)
{
    if (IsNumber(value))
        return numtext::PlainText(value.toDouble());
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

qint16 CTimeMode::ToInteger(const QVariant& value)
{
    if (IsNumber(value))
        return numtext::ToInteger(value.toDouble());
    return numtext::ToInteger(value.toString());
}
