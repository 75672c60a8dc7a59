#pragma once

class QAction;
class QString;

// The main window's report-view members (Pulse1.ShowReportView and
// Pulse1.SetupMenuReportView), on the window LoadPulse1 gives.

// Makes the report view the current view of the main window and fills it;
// after a test, does what the automation object asked of the report.
void ShowReportView();
// The File menu of the report view.
void SetupMenuReportView();
// A File menu item of the main window by its name ("mnuPrint_1"), made at
// the end of the File menu when the window does not have it yet.
QAction* FileMenuItem(const QString& name, bool separator = false);
