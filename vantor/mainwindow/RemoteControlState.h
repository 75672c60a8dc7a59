#pragma once

#include <QDialog>
#include <functional>
#include <memory>

// What the main window needs of the rooms above it: the automation object
// and the sequencer window (automation), the system set-up window, the
// close-down and the end of the program (the application). Each room sets its hooks when the
// program starts; an unset hook does nothing (a query answers false, no
// window is made).
struct ApplicationWindowHooks {
    std::function<bool()> RemoteControlObjectExists;
    std::function<bool()> ClientRunUnderWay;
    std::function<bool()> SequencerReportFlag;
    // Opens the sequencer window beside the main window, modeless.
    std::function<void()> ShowSequencer;
    // A new system set-up window on that parent.
    std::function<std::unique_ptr<QDialog>(QWidget* parent)> NewSystemSetup;
    // The close-down the window runs when it closes; the bench put safe, the
    // program ended with that exit code, and whether it has been ended.
    std::function<void()> CloseDownSystem;
    std::function<void()> PutBenchSafe;
    std::function<void(int exitCode)> EndProgram;
    std::function<bool()> ProgramEnded;
    // A run's stop is recorded and its stop lines go out: what clients are
    // told without the window follows it.
    std::function<void()> StopLinesGoOut;
};

ApplicationWindowHooks& ApplicationHooks();

// What the run control needs to know of the automation object and of the
// sequencer window.

// True while an automation object exists (the newest one whose client is
// still connected).
bool RemoteControlObjectExists();
// True while a run an automation client started is under way: its call
// answers for it, and no one sits at the window.
bool ClientRunUnderWay();
// The sequencer control's report flag; False without the control.
bool SequencerReportFlag();
// Tells the rooms above that a run's stop lines go out.
void TellStopLinesGoOut();
