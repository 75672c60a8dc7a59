#pragma once

#include <QString>

class Pulse1Form;

// The design-time elements of the variation pages: page 1's numeric holder
// picVariationNumeric_1 and state holder picStateHolder_1 with their
// controls, lblIdentifier_0 (Tag "COUPLER") in the state holder, and
// optMode_1 and optMode_2 in the numeric holder, and the voltage-variation
// page picVariationHolder with its two lists. Every later page copies
// them. Each is made once, looked up by its objectName first.
void AddVariationPageDesign(Pulse1Form* form);

// The captions of a state page's two lists as the design gives them.
const QString& AvailableStatesCaption();
const QString& SelectedStatesCaption();
