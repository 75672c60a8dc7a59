/*
 * Converts a network's name to text and its pulse count to a whole number.
 */
#include "vantor/config/CRaskNetwork.h"

#include "common/NumberText.h"
#include "vantor/config/ModelCollection.h"

void CRaskNetwork::SetName(const QVariant& value) { name_ = numtext::ValueText(value); }
void CRaskNetwork::SetNumberofPulses(const QVariant& value) { numberofPulses_ = ModelWholeNumber(value); }
