/*
 * Replaces the C allocation functions by ones that pass each request to the C library and keep a
 * running total of usable bytes and its highest value. A block is added when it is handed out and
 * taken off before it is freed, both times by its usable size, so the two cancel out. The totals
 * are atomics because threads allocate at the same time.
 */
#include "tests/support/counted/CountedAllocations.h"

#include <atomic>
#include <cerrno>
#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VANTOR_COUNTED_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested rather than joined to the test above, since a preprocessor without __has_feature could
// not parse the call.
#define VANTOR_COUNTED_ALLOCATIONS 0
#endif
#endif
#ifndef VANTOR_COUNTED_ALLOCATIONS
#define VANTOR_COUNTED_ALLOCATIONS 1
#endif

namespace {

std::atomic<long long> held{0};
std::atomic<long long> peak{0};

} // namespace

namespace countedalloc {

bool Available() { return VANTOR_COUNTED_ALLOCATIONS != 0; }
long long HeldBytes() { return held.load(); }
long long PeakBytes() { return peak.load(); }
void ResetPeak() { peak.store(held.load()); }

} // namespace countedalloc

#if VANTOR_COUNTED_ALLOCATIONS

// The C library's own allocator, which the replacements hand on to. Its
// sizes are read with malloc_usable_size, so a block is counted the same
// when it is handed out and when it is given back.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

void Count(long long bytes)
{
    const long long now = held.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long long top = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads top, so the loop ends once another thread has stored a higher
    // peak. With 100 held and a peak of 120, adding 48 stores 148; a negative count leaves the
    // peak alone.
    while (now > top && !peak.compare_exchange_weak(top, now, std::memory_order_relaxed)) {
    }
}

void* Counted(void* block)
{
    if (block)
        Count(static_cast<long long>(malloc_usable_size(block)));
    return block;
}

} // namespace

extern "C" {

void* malloc(size_t size) { return Counted(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { return Counted(__libc_calloc(count, size)); }
void* memalign(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
void* valloc(size_t size) { return memalign(size_t(sysconf(_SC_PAGESIZE)), size); }

void* pvalloc(size_t size)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 5000 becomes 8192.
    return memalign(page, (size + page - 1) / page * page);
}

int posix_memalign(void** result, size_t alignment, size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = memalign(alignment, size);
    if (!block && size != 0)
        return ENOMEM;
    *result = block;
    return 0;
}

void free(void* block)
{
    if (block)
        Count(-static_cast<long long>(malloc_usable_size(block)));
    __libc_free(block);
}

void* realloc(void* block, size_t size)
{
    // Read before the call, because the old block may be gone afterwards. If growing fails, the
    // old block stays valid and counted.
    const long long before = block ? static_cast<long long>(malloc_usable_size(block)) : 0;
    void* moved = __libc_realloc(block, size);
    if (moved)
        Count(static_cast<long long>(malloc_usable_size(moved)) - before);
    else if (block && size == 0)
        Count(-before);
    return moved;
}

} // extern "C"

#endif
