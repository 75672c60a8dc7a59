/*
 * Guards a keyed collection of settings: Add turns the key into text before looking for a
 * duplicate, and the name lookups turn away empty names before the collection is asked.
 */
#include "vantor/base/CSetupParameters.h"

#include "common/NumberText.h"

#include "common/VbError.h"

std::shared_ptr<CSetupParameter> CSetupParameters::Add(const QVariant& sNewParameter, const QString& sNewValue,
                                                       const QString& sSection)
{
    const QString key = CSetupParameter::TextOf(sNewParameter);
    if (parameters_.Contains(key))
        return nullptr;
    auto item = std::make_shared<CSetupParameter>();
    SkipOnError([&] { item->SetName(key); });
    SkipOnError([&] { item->SetValue(sNewValue); });
    SkipOnError([&] { item->SetSection(sSection); });
    // The item is filled before it is stored under its own name. If storing fails, the caller
    // still gets the item, but the collection does not hold it.
    SkipOnError([&] { parameters_.Add(item, item->Name()); });
    return item;
}

std::shared_ptr<CSetupParameter> CSetupParameters::Item(const QVariant& key) const
{
    // Anything but a number is a name; an empty or missing one finds nothing.
    const bool number = numtext::IsNumberValue(key);
    if (!number && key.toString().isEmpty())
        return nullptr;
    return parameters_.Item(key);
}

std::shared_ptr<CSetupParameter> CSetupParameters::Item(const QString& key) const
{
    if (key.isEmpty())
        return nullptr;
    return parameters_.Item(key);
}

std::shared_ptr<CSetupParameter> CSetupParameters::Item(int position) const
{
    return parameters_.Item(position);
}

void CSetupParameters::Flush()
{
    // Positions start at 1 and close up after a removal, so three items take three removals at
    // position 1.
    const int count = parameters_.Count();
    for (int i = 0; i < count; ++i)
        parameters_.Remove(1);
}
