/*
 * Brings a setting's name, section and value to one text form through a shared conversion.
 */
#include "vantor/config/CSetupParameter.h"

#include "common/NumberText.h"

QString CSetupParameter::TextOf(const QVariant& value)
{
    // The types named here need their own cases: QVariant itself would give "true", not "True".
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        return numtext::PlainText(value.toDouble());
    // Kept apart from double, since 0.1f widened to double would read 0.10000000149011612.
    case QMetaType::Float:
        return numtext::PlainSingleText(value.toFloat());
    default:
        // Whole numbers and texts convert the same in every locale.
        return value.toString();
    }
}

void CSetupParameter::SetName(const QVariant& name)
{
    name_ = TextOf(name);
}

void CSetupParameter::SetSection(const QVariant& section)
{
    section_ = TextOf(section);
}

void CSetupParameter::SetValue(const QVariant& value)
{
    value_ = TextOf(value);
}
