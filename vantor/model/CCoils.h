#pragma once

#include "common/KeyedCollection.h"

#include <QString>
#include <memory>

class CCoil;

// The coil database in memory: an ordered list of coils reached by position
// 1 to Count. It checks nothing: two coils may share an identifier or a
// name and every field may be empty. Item gives the coil itself, so a
// change made through it changes the coil in the list.
class CCoils {
public:
    // Creates a coil with these fields, appends it (under the key too when
    // the key is not empty) and returns it.
    std::shared_ptr<CCoil> Add(const QString& EstimatedImpedance, const QString& SwitchSetting,
                               const QString& MinFieldStrength, const QString& MaxBurstFieldStrength,
                               const QString& MaxContinuousFieldStrength, const QString& CoilFactor,
                               const QString& Description, const QString& CoilName, const QString& CoilID,
                               const QString& key = QString());
    // A position outside 1..Count fails with error 9.
    std::shared_ptr<CCoil> Item(int position) const;
    int Count() const;
    // The coils behind the removed one move up one position.
    void Remove(int position);

private:
    KeyedCollection<std::shared_ptr<CCoil>> coils_;
};
