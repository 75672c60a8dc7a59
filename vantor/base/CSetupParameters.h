#pragma once

#include "common/KeyedCollection.h"
#include "vantor/base/CSetupParameter.h"

#include <QString>
#include <QVariant>
#include <cstddef>
#include <memory>

// The program's settings in memory: CSetupParameter items in the order they
// were added, keyed by Name without regard to letter case.
class CSetupParameters {
public:
    using Collection = KeyedCollection<std::shared_ptr<CSetupParameter>>;

    // The inner collection (read it, or replace it as a whole).
    Collection& SetupParameters() { return parameters_; }
    const Collection& SetupParameters() const { return parameters_; }
    void SetSetupParameters(const Collection& parameters) { parameters_ = parameters; }

    // Adds a setting under the text of sNewParameter and returns it; returns
    // nullptr and changes nothing when that key is already held. Never fails:
    // a step that fails inside is skipped.
    std::shared_ptr<CSetupParameter> Add(const QVariant& sNewParameter, const QString& sNewValue,
                                         const QString& sSection);

    // By name or by position (1..Count). An empty name gives nullptr; a name
    // not held raises error 5, a position outside 1..Count error 9.
    std::shared_ptr<CSetupParameter> Item(const QVariant& key) const;
    std::shared_ptr<CSetupParameter> Item(const QString& key) const;
    std::shared_ptr<CSetupParameter> Item(int position) const;
    template <std::size_t N>
    std::shared_ptr<CSetupParameter> Item(const char (&key)[N]) const
    {
        return Item(QString::fromUtf8(key));
    }

    int Count() const { return parameters_.Count(); }

    // Removes every item.
    void Flush();

private:
    Collection parameters_;
};
