#pragma once

#include <QString>

// Puts a variation's own data into its page: the values and units of a
// numeric variation, or the selectable states of a state variation read from
// its definition (under `definitionKey`, or the variation's INIIdentifier
// when that is empty). Errors reach the caller.
void ShowVariationPageValues(int page, int variation, const QString& definitionKey);
