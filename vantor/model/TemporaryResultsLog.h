#pragma once

#include <QString>

// The path of the temporary results log "TTTT.RRR": it lies in the settings
// directory, where the program keeps what it writes.
QString TemporaryResultsLogPath();
// Deletes it; a missing file is no error.
void KillTemporaryResultsLog();
