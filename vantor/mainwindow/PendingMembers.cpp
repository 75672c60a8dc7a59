// Provisional definitions of the main window's routines while their files
// are being written: each is replaced by the definition in its own file (the
// linker takes that one over these). This file goes once every routine has
// its own.
#include "vantor/mainwindow/EditorValidation.h"
#include "vantor/mainwindow/EditorVariations.h"
#include "vantor/mainwindow/LinkClicks.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/mainwindow/SequenceBar.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/mainwindow/WindowViews.h"

// Marks a definition as weak: an ordinary definition of the same symbol wins at link time without
// a duplicate-symbol error, and this one is used only when there is none. The signature must match
// the real routine exactly, because a different parameter list makes a separate overload that
// replaces nothing.
#define PENDING __attribute__((weak))

PENDING void BuildRunControls(Pulse1Form*) {}
PENDING void StartTest() {}
PENDING void PauseTest() {}
// With this version linked, callers are told that the interlock is not open.
PENDING bool InterlockOpen() { return false; }
PENDING void FinishTest() {}
PENDING void EnableTestControls(bool) {}
// The caller's string is left as it was.
PENDING void AddResultToReport(QString&) {}
PENDING void KillTemporaryFile() {}
PENDING void cmdGOButton_Click() {}
PENDING void cmdStopButton_Click() {}
PENDING void cmdPauseButton_Click() {}
PENDING void cmdSinglePulse_Click() {}
PENDING void cmdStepPulse_Click() {}

PENDING void BuildSequenceBarControls(Pulse1Form*) {}
PENDING void ShowRunValues(int) {}
PENDING void ShowCurrValues(int) {}
PENDING void PulseScreenRefresh() {}
PENDING void OrderActiveVariations() {}
// Yields a null QString for any index.
PENDING QString GetVariationID(int) { return {}; }
PENDING void ResizeRunTimeControl() {}

// LinkClicks.cpp has ordinary definitions of these two, so they take over wherever that file is
// linked in.
PENDING void BuildLinkControls(Pulse1Form*) {}
PENDING void ShowEUTPowerStatus() {}

PENDING void BuildWindowControls(Pulse1Form*) {}
PENDING void ActivateHandler() {}
PENDING void SetACSwitchExitingConditions() {}
PENDING void LoadResourceInformation() {}
PENDING void SetupMenuTestEditor() {}
PENDING void ResizeMainView() {}
PENDING void ResizePulseView() {}
PENDING void ResizeReportView() {}
PENDING void mnuExit_Click() {}

PENDING void BuildFileControls(Pulse1Form*) {}
// Variables can be weak too; the initial value gives way together with the variable.
PENDING bool SavePromptCancelled = false;
PENDING int SelectedTypeEntry = 0;
PENDING QString OpenedFileName;
PENDING void mnuNewPulse_Click(int) {}
PENDING void mnuOpen_Click() {}
PENDING void mnuSave_Click() {}
PENDING void mnuSaveAs_Click() {}
PENDING void Save(QString&) {}
// Reports false for any name and leaves the name unchanged.
PENDING bool LoadFile(QString&) { return false; }
PENDING void mnuPrint_Click(int) {}

PENDING bool RemoteControlObjectExists() { return false; }
PENDING bool SequencerReportFlag() { return false; }

PENDING void BuildEditorGeneralControls(Pulse1Form*) {}
// Accepts any test without looking at it, so a caller that checks first goes on.
PENDING bool ValidateAllInformation() { return true; }
PENDING void DisplayGeneralValues() {}
PENDING void DisplayTimeValuesinGUI() {}
PENDING void DisplayTimeSurgeInfo() {}

PENDING void BuildEditorVariationControls(Pulse1Form*) {}
PENDING void SetVariationField(const QString&, const QString&, const QString&) {}
PENDING void DisplayVariationValues() {}
// Each identifier maps to 0, so different identifiers cannot be told apart by this result.
PENDING int IdentifiertoIndex(const QString&) { return 0; }
