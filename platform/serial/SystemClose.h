#pragma once

// Marked from the moment the system asks the program to close (a signal)
// until the close is called off: a serial read that only takes replies
// nobody waits for off the line (those still due from a slow instrument
// to a query's resends) ends at once then, so the close-down never waits in
// one. Marking is async-signal-safe (a lock-free atomic): the signal
// handler marks, and a read the signal interrupts sees it.
namespace platform::serial {

void MarkSystemClose(bool closing);
bool SystemCloseMarked();

} // namespace platform::serial
