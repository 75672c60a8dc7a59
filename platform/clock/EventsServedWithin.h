#pragma once

// While one lives, the program's events are served below the code that
// opened it: a wait that serves them, a dialog's own loop. Each event served
// there (a click, a client's call, a stop) is work of its own, not of the
// code it was served within, so what that code set up to answer its own
// boxes answers none of the event's (platform/ui's rule of who answers reads
// the depth), and what it set on for its own work is off while they are
// served (SetForOwnWork).
namespace platform {

class EventsServedWithin {
public:
    EventsServedWithin();
    ~EventsServedWithin();
    EventsServedWithin(const EventsServedWithin&) = delete;
    EventsServedWithin& operator=(const EventsServedWithin&) = delete;

    // How many of these live now: 0 in the program's own event loop.
    static int Depth();
};

} // namespace platform
