#pragma once

#include <QByteArray>

// The close-down's last resort, for a program whose own thread is held past
// the close-down's limit (a window busy laying out, a call that does not
// return): the lines that put each instrument safe, written straight to the
// device its link has open, from whatever thread is left.
namespace platform::serial {

// The lines for the device open on `fd`, as they go out on the wire; empty
// bytes forget them (the port closes). Called on the program's thread.
void SetLastResortLines(int fd, const QByteArray& bytes);

// Writes every open device's lines. Async-signal-safe and free of locks:
// only write(2) and nanosleep(2) on what was set before, so it may run on
// any thread while the program's thread is held anywhere.
void WriteLastResortLines();

} // namespace platform::serial
