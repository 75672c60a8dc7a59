#pragma once

// What the run control needs to know of the automation object and of the
// sequencer window.

// True while an automation object exists (the newest one whose client is
// still connected).
bool RemoteControlObjectExists();
// The sequencer control's report flag; False without the control.
bool SequencerReportFlag();

// Opens the sequencer window (the list bar's sequencer entry) beside the
// main window, modeless.
void ShowSequencer();
