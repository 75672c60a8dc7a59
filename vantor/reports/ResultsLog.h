#pragma once

#include "vantor/model/TemporaryResultsLog.h"

#include <QString>

// Results logs: the temporary log TTTT.RRR that a run appends to, and the
// log a saved report keeps beside itself (same folder and base name,
// extension "RPL"). Line 1 the column count, line 2 the widths in
// characters, line 3 the titles, then one row a line; fields split at ";".
// Both load into the report view's grid grdFullReport: titles in row 0, the
// rows after them, and one empty last row.


// Loads a log into the grid. False (grid unchanged) when the file is missing,
// is not a regular file that can be read, is larger than the reader holds
// (32 MB), or holds a field too long for the grid; `fault` then says why (empty
// when the file is missing). Any other fault skips its step.
bool LoadResultsGrid(const QString& fileName, QString* fault = nullptr);
// Puts the line's first n ";" fields into the grid's current row.
void FillFullReportRow(const QString& line, int n);

// The log of a report file: its folder, its base name and ".RPL". The name
// stored in the report ("FULL REPORT NAME") is that path without "RPL".
QString ResultsLogStoredName(const QString& reportFile);
// Writes the grid into the report's log: the three header lines from the
// grid's columns (count, widths in characters, titles), then its rows.
// Returns false with the reason when the log could not be written (no
// partial file is left).
bool SaveFullReportLog(const QString& reportFile, QString* error = nullptr);
// Loads the log the report file names; only a log beside the report counts.
// A log that is there but refused leaves the grid as it was and names itself
// and the reason in `fault`.
bool LoadFullReportLog(const QString& reportFile, QString* fault = nullptr);
