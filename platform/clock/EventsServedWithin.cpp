/*
 * Counts nested stretches of event serving, lifting settings made at shallower depths on entry and
 * restoring them on exit.
 */
#include "platform/clock/EventsServedWithin.h"

#include "platform/clock/SetForOwnWork.h"

namespace platform {
namespace {

int depth = 0;

} // namespace

EventsServedWithin::EventsServedWithin()
{
    ++depth;
    SetForOwnWork::LiftBelow(depth);
}

EventsServedWithin::~EventsServedWithin()
{
    --depth;
    SetForOwnWork::PutOnAt(depth);
}

int EventsServedWithin::Depth()
{
    return depth;
}

} // namespace platform
