/*
 * Keeps a process-wide, mutex-guarded list of owed deeds, which an object joins on construction
 * and leaves on destruction. SleepUntil in Clock.cpp does what is due, caps its sleep at the
 * earliest time still owed, then looks again, so a deed runs between two stretches of a longer
 * wait. Entries carry the thread that made them, and a sleep acts on its own thread's entries
 * alone.
 */
#include "platform/clock/DueInWaits.h"

#include "platform/clock/Clock.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// Every thread's sleeps look here: a thread asks for its own only.
std::mutex& OwedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<DueInWaits*>& Owed()
{
    static std::vector<DueInWaits*> owed;
    return owed;
}

// How many live: a sleep while none does takes no lock.
std::atomic<int> owedCount{0};

} // namespace

DueInWaits::DueInWaits(qint64 due, std::function<void()> deed)
    : due_(due), deed_(std::move(deed)), thread_(QThread::currentThreadId())
{
    const std::lock_guard<std::mutex> lock(OwedMutex());
    Owed().push_back(this);
    ++owedCount;
}

DueInWaits::~DueInWaits()
{
    const std::lock_guard<std::mutex> lock(OwedMutex());
    std::erase(Owed(), this);
    --owedCount;
}

void DueInWaits::DoWhatIsDue()
{
    if (owedCount.load() == 0)
        return;
    const Qt::HANDLE thread = QThread::currentThreadId();
    // A deed may add or destroy entries, so the list is searched afresh from the start after each
    // one.
    for (;;) {
        DueInWaits* next = nullptr;
        {
            const std::lock_guard<std::mutex> lock(OwedMutex());
            if (Owed().empty())
                return;
            const qint64 now = CurrentClock().NowMilliseconds();
            for (DueInWaits* owed : Owed())
                if (!owed->done_ && owed->thread_ == thread && owed->due_ <= now) {
                    next = owed;
                    break;
                }
            if (!next)
                return;
            // Set before the deed runs, so a sleep inside the deed neither picks it again nor is
            // cut short by its time.
            next->done_ = true;
        }
        // Outside the lock: the deed may wait on the clock itself.
        next->deed_();
    }
}

qint64 DueInWaits::NextDue()
{
    qint64 next = std::numeric_limits<qint64>::max();
    if (owedCount.load() == 0)
        return next;
    const Qt::HANDLE thread = QThread::currentThreadId();
    const std::lock_guard<std::mutex> lock(OwedMutex());
    for (const DueInWaits* owed : Owed())
        if (!owed->done_ && owed->thread_ == thread)
            next = std::min(next, owed->due_);
    return next;
}

} // namespace platform
