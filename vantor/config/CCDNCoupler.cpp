/*
 * Builds couplings under unique names and stores the coupler's own values as text, whatever type
 * they arrive in. A coupling's name is converted once, up front, so the duplicate test and the
 * stored key work on the same text.
 */
#include "vantor/config/CCDNCoupler.h"

#include "common/NumberText.h"
#include "common/VbError.h"

std::shared_ptr<CCDNCoupling> CCDNCoupler::AddCoupling(const QVariant& sNewCouplingName,
                                                       const QVariant& sNewCouplingID)
{
    const QString name = numtext::ValueText(sNewCouplingName);
    if (couplings_.Contains(name))
        return nullptr;
    auto coupling = std::make_shared<CCDNCoupling>();
    SkipOnError([&] { coupling->SetCouplingName(name); });
    SkipOnError([&] { coupling->SetCouplingId(sNewCouplingID); });
    SkipOnError([&] { couplings_.Add(coupling, coupling->CouplingName()); });
    return coupling;
}

QString CCDNCoupler::VoltageLimits(int iIndex) const
{
    // Callers count from 1, the array from 0: index 1 reads slot 0 and index 8 reads slot 7, while
    // 0 or 9 raises the error before the array is touched.
    if (iIndex < 1 || iIndex > 8)
        throw VbError(9);
    return voltageLimits_[static_cast<size_t>(iIndex - 1)];
}

void CCDNCoupler::SetVoltageLimits(int iIndex, const QVariant& vNewValue)
{
    // Tested before the conversion, so a bad index changes no limit.
    if (iIndex < 1 || iIndex > 8)
        throw VbError(9);
    voltageLimits_[static_cast<size_t>(iIndex - 1)] = numtext::ValueText(vNewValue);
}

void CCDNCoupler::SetVersion(const QVariant& value) { version_ = numtext::ValueText(value); }
void CCDNCoupler::SetSelectedVoltageLimit(const QVariant& value)
{
    selectedVoltageLimit_ = numtext::ValueText(value);
}
void CCDNCoupler::SetCouplerName(const QVariant& value) { couplerName_ = numtext::ValueText(value); }
void CCDNCoupler::SetCouplerType(const QVariant& value) { couplerType_ = numtext::ValueText(value); }
