#pragma once

#include <QtGlobal>

// The close-down the main window runs when it closes: the AC switch put into
// a safe state, both links closed, the communications log closed, the
// window's run-time controls unloaded, the shared objects released and every
// other window unloaded. Only the last step ignores errors.
void CloseDownSystem();

// Its first two steps: all phases of the AC switch enabled, its output
// switched to the AC source, the source link and then the switch link
// closed. An instrument that does not answer is asked again until the
// close-down's limit, counted from `askedAt` (when the close was asked for,
// on the program's clock; -1: now).
void PutBenchSafe(qint64 askedAt = -1);
