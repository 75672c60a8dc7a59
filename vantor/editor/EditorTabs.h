#pragma once

// The editor's tab pages on Tab1: page 0 the general parameters, pages 1 to
// n the test's variations, page n + 1 the coils for test types with a coil.

// The number of variations whose pages the last build made; 0 before the
// first build.
extern int LoadedVariationPages;

// The fixed starting state of the tab control before every build.
void SetupPulseTabs();

// Sets the page count for CurrentTest and the selected test type, hides the
// holders of the previous build's pages 2 and on, and places the coils page.
void BuildVariationTabs();

// Places the coil panel on `page` and captions that tab "Coils".
void AssignCoilsTab(int page);
