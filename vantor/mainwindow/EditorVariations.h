#pragma once

#include <QString>

class Pulse1Form;

// The test editor's numeric fields, variation pages, state and variation
// lists and the sequence bar's spin buttons.

// Connects the handlers of these controls (also of array elements made
// later); called once by the window's constructor.
void BuildEditorVariationControls(Pulse1Form* form);

void SetVariationField(const QString& identifier, const QString& field, const QString& value);
void DisplayVariationValues();
int IdentifiertoIndex(const QString& identifier);
