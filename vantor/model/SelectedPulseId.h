#pragma once

#include <QVariant>

// The IDNumber of the test type selected in the main window's test-type
// list. The selected entry's item data is the test type's position in
// ConfiguredSystem (the list leaves out items numbered below 10, so the
// list position is not the system position). Empty when nothing is
// selected or there is no system.
QVariant SelectedPulseId();

// The position in ConfiguredSystem of the test type selected in the main
// window's test-type list (its entry's item data); empty when nothing is
// selected. Everything that addresses "the selected test type" goes
// through this.
QVariant SelectedTestTypePosition();
