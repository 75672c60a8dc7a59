#pragma once

#include <QString>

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
void ResizeReportView();
void mnuExit_Click();
