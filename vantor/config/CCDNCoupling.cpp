/*
 * Converts the id and name to text, so numbers are accepted too.
 */
#include "vantor/config/CCDNCoupling.h"

#include "common/NumberText.h"

void CCDNCoupling::SetCouplingId(const QVariant& value) { couplingId_ = numtext::ValueText(value); }
void CCDNCoupling::SetCouplingName(const QVariant& value) { couplingName_ = numtext::ValueText(value); }
