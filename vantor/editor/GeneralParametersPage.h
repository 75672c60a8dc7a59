#pragma once

// The number of general-parameter rows the last build made; 0 at start.
extern int LoadedGeneralRows;

// Lays the test's general parameters out as rows on tab page 0: a name
// label, an input control of the parameter's kind (text box, editable combo
// or drop-down list, numbered per kind) and a units label. The rows of the
// previous build are hidden first and reused. No value of the test changes.
void BuildGeneralParametersPage();
