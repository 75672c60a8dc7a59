#pragma once

#include "platform/ui/RememberedFolder.h"

#include <QString>

class QWidget;

// The report file commands of the report view: save under the current name,
// save under a new name, open, and load a named file.

// The path a report name stands for: a relative name (as an automation
// client may give) lies in the settings directory.
QString ReportFilePath(const QString& fileName);

// True while the report holds what no file holds: the operator's edits or
// the results of a run.
bool ReportHoldsUnsaved();

// Writes the version key and the report, and the results log beside it
// while the view holds the last run's results; otherwise a log entry of an
// earlier save is removed. The file is replaced whole; keys and sections
// this save does not write stay. False (with the reason) when the report or
// its log could not be written; the old file is then as it was.
bool WriteReportFile(const QString& fileName, QString* error = nullptr);

// While set, a failed save shows no box: its reason goes to `reason` (a
// save for an automation client, whom a box would keep waiting until
// someone at the window closed it). nullptr shows the box again.
void SendReportSaveFailureTo(QString* reason);

// Asks for a name and saves the report under it (messages 465, 466).
void SaveReportAs();
// Saves the report under its name, or asks for one while the name holds
// "UNTITLED". A failed write is shown with its reason and the old file
// stays. True when a file was written.
bool SaveReport();
// Asks for a report file and loads it (message 464).
void OpenReport();
// Loads the named report into CurrentReport and shows it. False, with the
// operator told why, when the file is missing, foreign or broken; the report
// loaded before is then kept.
bool LoadReportFile(const QString& fileName);

// The file dialog of the report commands: kind 1 Open, 2 Save As. It opens
// in the folder given and remembers the folder of the file chosen. Returns
// the chosen path as the operator typed it (its case kept), or empty text.
QString ShowFileDialog(const QString& title, const QString& filterName, const QString& extension, int kind,
                       QWidget* form, ui::RememberedFolder& folder);
// The folder of the report files: first the settings directory, where a
// report saved under a bare name lies.
ui::RememberedFolder& ReportFolder();

// The report file name with a wrong extension repaired on the file's own
// name: another extension becomes ".rpf" (after message 465), none gets
// ".RPF"; the folder part is never touched.
QString RepairReportExtension(const QString& fileName);
