/*
 * Turns variant names, sections and values into text through one shared conversion, so that they
 * are stored in the same form.
 */
#include "vantor/base/CSetupParameter.h"

#include "common/NumberText.h"

QString CSetupParameter::TextOf(const QVariant& value)
{
    return numtext::ValueText(value);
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
