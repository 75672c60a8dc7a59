/*
 * One lock-free flag carries the close request to the reads; the last store wins, as nothing
 * counts the marks.
 */
#include "platform/serial/SystemClose.h"

#include <atomic>

namespace platform::serial {
namespace {

std::atomic<bool> systemClose{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler marks without a lock");

} // namespace

void MarkSystemClose(bool closing)
{
    systemClose.store(closing);
}

bool SystemCloseMarked()
{
    return systemClose.load();
}

} // namespace platform::serial
