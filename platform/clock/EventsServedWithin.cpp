#include "platform/clock/EventsServedWithin.h"

namespace platform {
namespace {

int depth = 0;

} // namespace

EventsServedWithin::EventsServedWithin()
{
    ++depth;
}

EventsServedWithin::~EventsServedWithin()
{
    --depth;
}

int EventsServedWithin::Depth()
{
    return depth;
}

} // namespace platform
