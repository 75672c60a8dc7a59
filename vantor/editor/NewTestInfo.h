#pragma once

// Starts a new test: new CurrentTest and TestTiming (at its defaults). A
// reset other than 0 also rebuilds the editor for the test type selected in
// the main window's test-type list; without it TestEditorBuilding stays set.
void NewTestInfo(int reset);

// SetupPulseTabs, then LoadPulseTypeDefinition.
void ResetTestEditor();

// Fills the new test from the instrument definitions of the selected test
// type and builds the editor for it. Errors reach the caller.
void LoadPulseTypeDefinition();
