#include "sim/PtyLink.h"

#include "platform/clock/Clock.h"
#include "sim/SimInstrument.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

PtyLink::PtyLink(SimInstrument& instrument)
    : instrument_(instrument)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    char name[128] = {};
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        ::close(master);
        return;
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        ::close(master);
        return;
    }
    termios settings {};
    if (tcgetattr(slave, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(slave, TCSANOW, &settings);
    }
    const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        ::close(slave);
        ::close(master);
        return;
    }
    master_ = master;
    slaveKeeper_ = slave;
    wake_ = wake;
    slavePath_ = QString::fromLocal8Bit(name);
    instrument_.SetOutputListener([this] { Wake(); });
    thread_ = std::thread([this] { Pump(); });
}

PtyLink::~PtyLink()
{
    stop_ = true;
    if (thread_.joinable()) {
        instrument_.SetOutputListener({});
        Wake();
        thread_.join();
    }
    if (wake_ >= 0)
        ::close(wake_);
    if (slaveKeeper_ >= 0)
        ::close(slaveKeeper_);
    if (master_ >= 0)
        ::close(master_);
}

void PtyLink::Wake() const
{
    const eventfd_t one = 1;
    [[maybe_unused]] const int written = ::eventfd_write(wake_, one);
}

int PtyLink::SleepMilliseconds() const
{
    const qint64 next = instrument_.NextOutputAt();
    if (next < 0)
        return -1;
    // A clock of the tests runs at a pace of its own: look again each
    // millisecond while something waits.
    if (!platform::RealClockInUse())
        return 1;
    // The clock reads whole milliseconds cut down: sleeping the difference
    // never wakes before the output is due.
    return static_cast<int>(qBound<qint64>(0, next - platform::CurrentClock().NowMilliseconds(), qint64(1) << 30));
}

// The bytes are taken once the master side has none left to read and the
// pump has fed what it read last. A poll of the master side first moves to
// it what the kernel still carries from the slave side.
bool PtyLink::InputTaken() const
{
    pollfd fd{master_, POLLIN, 0};
    return !feeding_ && !(::poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN));
}

bool PtyLink::WaitForInputTaken(int timeoutMs) const
{
    if (master_ < 0)
        return true;
    std::unique_lock<std::mutex> lock(takenMutex_);
    return taken_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return InputTaken(); });
}

bool PtyLink::WaitForRepliesGiven(int timeoutMs) const
{
    if (master_ < 0)
        return true;
    // The pump looks again at once: a clock of the tests may have moved a
    // reply's time on since it last did.
    Wake();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(takenMutex_);
    for (;;) {
        if (InputTaken() && !giving_ && !instrument_.HasOutput())
            return true;
        // The pump tells when it fed input or handed output over; a reply
        // falling due tells no one, so the look comes back each millisecond.
        if (taken_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(1)))
                == std::cv_status::timeout
            && std::chrono::steady_clock::now() >= deadline)
            return InputTaken() && !giving_ && !instrument_.HasOutput();
    }
}

void PtyLink::Pump()
{
    QByteArray unsent;
    char buffer[4096];
    while (!stop_) {
        // Output the pseudo-terminal could not take yet waits for room;
        // else the next queued output sets the time to look again.
        const bool blocked = !unsent.isEmpty();
        pollfd fds[2] = {{master_, static_cast<short>(blocked ? POLLIN | POLLOUT : POLLIN), 0}, {wake_, POLLIN, 0}};
        ::poll(fds, 2, blocked ? -1 : SleepMilliseconds());
        if (fds[1].revents & POLLIN) {
            eventfd_t count = 0;
            ::eventfd_read(wake_, &count);
        }
        if (fds[0].revents & POLLIN) {
            {
                std::lock_guard<std::mutex> lock(takenMutex_);
                feeding_ = true;
            }
            const ssize_t count = ::read(master_, buffer, sizeof buffer);
            if (count > 0)
                instrument_.Feed(QByteArray(buffer, static_cast<qsizetype>(count)));
            {
                std::lock_guard<std::mutex> lock(takenMutex_);
                feeding_ = false;
            }
            taken_.notify_all();
        }
        if (unsent.isEmpty()) {
            // Output taken from the instrument is not yet on the line: a
            // waiter for the replies given must not take it for given.
            std::lock_guard<std::mutex> lock(takenMutex_);
            unsent = instrument_.TakeOutput(4096);
            giving_ = !unsent.isEmpty();
        }
        if (!unsent.isEmpty()) {
            const ssize_t written = ::write(master_, unsent.constData(), static_cast<size_t>(unsent.size()));
            if (written > 0) {
                unsent.remove(0, written);
                bytesGiven_ += static_cast<quint64>(written);
                // Under the lock, so that a waiter between its look and its
                // sleep does not miss it.
                std::lock_guard<std::mutex> lock(takenMutex_);
                giving_ = !unsent.isEmpty();
                taken_.notify_all();
            }
        }
    }
}

} // namespace sim
