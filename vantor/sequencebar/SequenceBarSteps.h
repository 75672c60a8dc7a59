#pragma once

#include <optional>

class CMultiVariations;

// Whether a varied parameter steps: a ramp (NUMERIC whose first variation's
// Mode is not Static) or a list of more than one state. A parameter of any
// other type is neither (empty).
std::optional<bool> SteppableParameter(const CMultiVariations& parameter);
