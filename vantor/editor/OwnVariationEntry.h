#pragma once

#include <QString>
#include <memory>

class CVariation;

// The value record of CurrentTest's variation `identifier` (letter case
// ignored), keyed by the variation's own identifier; nullptr when the test
// has no such variation.
std::shared_ptr<CVariation> OwnVariationEntry(const QString& identifier);
