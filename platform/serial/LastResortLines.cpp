#include "platform/serial/LastResortLines.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace platform::serial {

namespace {

// A bench has two instruments on serial links; a few more slots cost nothing.
constexpr int kSlots = 8;
constexpr int kLineBytes = 256;

// One device's lines. The length is published after the bytes, and taken
// back to 0 before they change, so a reader sees whole lines or none.
struct Slot {
    std::atomic<int> fd{-1};
    std::atomic<int> length{0};
    char bytes[kLineBytes] = {};
};

std::array<Slot, kSlots>& Slots()
{
    static std::array<Slot, kSlots> table;
    return table;
}

static_assert(std::atomic<int>::is_always_lock_free, "the last resort reads without a lock");

// The device is opened without blocking: a full output buffer is waited for
// a little, never for long.
void WriteAll(int fd, const char* bytes, int length)
{
    int done = 0;
    for (int tries = 0; done < length && tries < 200; ++tries) {
        const ssize_t n = ::write(fd, bytes + done, static_cast<size_t>(length - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        const timespec pause{0, 5'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace

void SetLastResortLines(int fd, const QByteArray& bytes)
{
    if (fd < 0)
        return;
    Slot* free = nullptr;
    for (Slot& slot : Slots()) {
        if (slot.fd.load() == fd) {
            free = &slot;
            break;
        }
        if (!free && slot.fd.load() < 0)
            free = &slot;
    }
    if (!free)
        return;
    free->length.store(0);
    if (bytes.isEmpty() || bytes.size() > kLineBytes) {
        free->fd.store(-1);
        return;
    }
    std::memcpy(free->bytes, bytes.constData(), static_cast<size_t>(bytes.size()));
    free->fd.store(fd);
    free->length.store(static_cast<int>(bytes.size()));
}

void WriteLastResortLines()
{
    const int savedErrno = errno;
    for (Slot& slot : Slots()) {
        const int length = slot.length.load();
        const int fd = slot.fd.load();
        if (fd >= 0 && length > 0)
            WriteAll(fd, slot.bytes, length);
    }
    errno = savedErrno;
}

} // namespace platform::serial
