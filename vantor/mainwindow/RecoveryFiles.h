#pragma once

#include <QString>

// What a close that asks no one (an automation client, "/DDE", the system's
// signal) would otherwise drop: the changed test and the report's results
// or edits that are in no file, each written to a file of its own in the
// settings folder. The file is named in the log.

// Writes the test while it has changes that no file holds (TestChanged is
// then cleared). The path written, or empty text when there was nothing to keep or it could not be written
// (the log says which).
QString KeepChangedTest();
// Writes the report while it holds results or edits that no file holds; the
// same answer.
QString KeepUnsavedReport();
// Why the last of them could not write its file ("The report with unsaved
// results could not be kept in <path>: <reason>"); empty after one that
// wrote its file or had nothing to keep.
QString RecoveryFailure();
