/*
 * Converts each value before assigning it, so an index that fails to convert leaves the old one in
 * place.
 */
#include "vantor/config/CMode.h"

#include "common/NumberText.h"
#include "vantor/config/ModelCollection.h"

void CMode::SetDisplayName(const QVariant& value) { displayName_ = numtext::ValueText(value); }
void CMode::SetModeName(const QVariant& value) { modeName_ = numtext::ValueText(value); }
void CMode::SetModeIndex(const QVariant& value) { modeIndex_ = ModelWholeNumber(value); }
