#pragma once

class Pulse1Form;
class QComboBox;
class QTabWidget;

// The test editor's controls that the editor builder fills: the tab control
// Tab1 on picPulse, the coil panel picCoilHolder with its fields, and the
// run-control panel's time fields with their mode lists. Each control is
// looked up by its objectName first and made only when the window lacks it,
// so calling this again (or after another part of the window made some of
// them) adds nothing twice.
void AddTestEditorControls(Pulse1Form* form);

// The controls, made on first use (nullptr without a main window).
QTabWidget* EditorTab1();
QComboBox* EditorCombo(const char* name);
