#pragma once

#include <QString>

namespace platform::profile {
class ProfileDocument;
}

// Rewrites a power-magnetics test file that holds one varied parameter
// ("Variation Count" exactly 1) into the layout with a second, static
// "Frequency" parameter built from its second general parameter and the
// FREQUENCY definition of CONFTAVO.INI. Any other file is left untouched.
// `document` is the file as read; an upgrade changes it too, so the caller
// goes on with what the file now holds without reading it again.
// The file is replaced atomically; a failed write is shown to the operator,
// leaves the file as it was and returns false. Returns true otherwise
// (also when the file did not need the upgrade).
bool UpgradePowerMagneticsTestFile(const QString& fileName, platform::profile::ProfileDocument& document);
