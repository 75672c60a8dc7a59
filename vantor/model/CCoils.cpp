/*
 * Keeps the coils in a keyed collection of shared pointers; Add builds and fills a coil, and the
 * other methods pass their position straight on to the collection.
 */
#include "vantor/model/CCoils.h"

#include "vantor/model/CCoil.h"

// All ten parameters are text, so two swapped arguments still compile and land in the wrong
// fields.
std::shared_ptr<CCoil> CCoils::Add(const QString& EstimatedImpedance, const QString& SwitchSetting,
                                   const QString& MinFieldStrength, const QString& MaxBurstFieldStrength,
                                   const QString& MaxContinuousFieldStrength, const QString& CoilFactor,
                                   const QString& Description, const QString& CoilName, const QString& CoilID,
                                   const QString& key)
{
    auto coil = std::make_shared<CCoil>();
    coil->SetEstimatedImpedance(EstimatedImpedance);
    coil->SetSwitchSetting(SwitchSetting);
    coil->SetMinFieldStrength(MinFieldStrength);
    coil->SetMaxBurstFieldStrength(MaxBurstFieldStrength);
    coil->SetMaxContinuousFieldStrength(MaxContinuousFieldStrength);
    coil->SetCoilFactor(CoilFactor);
    coil->SetDescription(Description);
    coil->SetCoilName(CoilName);
    coil->SetCoilID(CoilID);
    // If the collection raises an error here, the new coil is released and the caller gets none.
    coils_.Add(coil, key);
    return coil;
}

std::shared_ptr<CCoil> CCoils::Item(int position) const { return coils_.Item(position); }

int CCoils::Count() const { return coils_.Count(); }

void CCoils::Remove(int position) { coils_.Remove(position); }
