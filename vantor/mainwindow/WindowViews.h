#pragma once

#include <QString>
#include <functional>

class Pulse1Form;

// Start-up, activation and close-down of the main window, its views, list
// bar, layout, texts and menus.

// Makes the controls the frame lacks and connects them; called once by the
// window's constructor.
void BuildWindowControls(Pulse1Form* form);

void ActivateHandler();
void SetACSwitchExitingConditions();
void LoadResourceInformation();
void SetupMenuTestEditor();
void ResizeMainView();
void ResizePulseView();
// The preview panel reaches down to the run-time control frame, and the
// graph, the coil-current gauge and its text follow the panel's height:
// after the panel was moved for a run or after one, it fills the room the
// window gives it, whatever the window's size.
void FitPreviewToItsRoom();
// The editor's pages are as tall as their tallest page needs, so every row
// shows without scrolling, as far as the room above the run-time control
// frame allows while the preview keeps its design height; never lower than
// their design height. The preview takes the rest (FitPreviewToItsRoom).
// Nothing when the pages already have that height and the preview lies
// below them, nor while a run hides the pages.
void FitEditorPaneToItsPages();
void ResizeReportView();
void mnuExit_Click();

// The close request of the main window, before the close-down: asks to stop
// a running test, to save a changed test and to save the report's results
// that no file holds. When no one is asked (an automation client, "/DDE",
// the system's signal, also one that comes while a question is open), the
// test and the results are kept in recovery files instead. Returns false when the window
// is to stay open (Cancel, a save that wrote nothing, or a stopped test that
// has not returned yet: the window then closes by itself once it has).
bool QueryUnloadPulse1();
// When, on the program's clock, the last close was asked for (a close that
// waited for the run it stopped, or for work under way, counts from its
// first ask); -1 before any.
qint64 CloseAskedAt();
// True while a close request is under way: asking one of its questions, or
// waiting for the run it stopped to return.
bool CloseUnderWay();
// True while a close request waits for the run it stopped to return.
bool CloseWaitsForTheRun();
// Calls `ended` once the close that waits for the run it stopped has been
// made (the window closed, or kept open by what it could not keep) or
// dropped (the run went on); at once when no close waits.
void WhenTheCloseAfterTheRunEnds(std::function<void()> ended);

// The two halves of LoadResourceInformation.
void LoadTestEditorResource();
void LoadMainInfoResource();

// The list bar's item click, by the item's key.
void ListBarItemClick(const QString& key);

// The window's Resize handler and the splitter's pane-resize handler.
void Pulse1Resize();
void SplitterPaneResize();

// The window's design places of the views' controls; called by
// BuildWindowControls (twips, 15 to a pixel).
void PlaceWindowControls(Pulse1Form* form);
