#pragma once

#include <QString>
#include <QtGlobal>

// The largest results log a report reads: a run logs a row of some hundred
// bytes a step, so this holds runs of days, and the report's table still
// fits in memory. Whatever writes a results log keeps within it, so that
// no run's results are dropped from its report.
constexpr qint64 kMaxResultsLogBytes = 32 * 1024 * 1024;

// The path of the temporary results log "TTTT.RRR": it lies in the settings
// directory, where the program keeps what it writes.
QString TemporaryResultsLogPath();
// Deletes it when it is a file (or a link to one); a missing file is no
// error, and a folder, FIFO or device of that name is left untouched.
void KillTemporaryResultsLog();
