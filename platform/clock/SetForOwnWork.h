#pragma once

#include <functional>

// A setting that code puts on for its own work (a link's one read per
// query, a shorter read). The events served below that code
// (EventsServedWithin) are work of their own: while they are served the
// setting is lifted, and it is put back once they have been, so a run or a
// load that an event starts finds the link as its driver set it.
namespace platform {

class SetForOwnWork {
public:
    // `lift` puts back what was there before the setting; `putOn` puts the
    // setting on again.
    SetForOwnWork(std::function<void()> lift, std::function<void()> putOn);
    ~SetForOwnWork();
    SetForOwnWork(const SetForOwnWork&) = delete;
    SetForOwnWork& operator=(const SetForOwnWork&) = delete;

private:
    friend class EventsServedWithin;
    // Events begin to be served at `depth`: the settings made below it and
    // still on come off, the newest first.
    static void LiftBelow(int depth);
    // The events served at `depth` + 1 are done: the settings made at
    // `depth` go on again, the oldest first.
    static void PutOnAt(int depth);

    std::function<void()> lift_;
    std::function<void()> putOn_;
    int depth_ = 0;
    bool lifted_ = false;
    SetForOwnWork* outer_ = nullptr;
};

} // namespace platform
