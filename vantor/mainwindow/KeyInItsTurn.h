#pragma once

#include <QString>

#include <functional>

// What a key of the window starts: a run (which a stop drops while it
// waits for its turn) or other work (a load, a printout).
enum class KeyStarts { Run, OtherWork };

// A key of the window that starts work: during a run it acts at once,
// refused as the run refuses it, or going on with the run; else it waits
// for its turn behind the work under way (WorkTurn), and the log says so if
// it is dropped before its turn came.
void KeyInItsTurn(const QString& key, KeyStarts starts, std::function<void()> press);
