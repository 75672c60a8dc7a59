#include "sim/PtyLink.h"

#include "sim/SimInstrument.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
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
    master_ = master;
    slaveKeeper_ = slave;
    slavePath_ = QString::fromLocal8Bit(name);
    thread_ = std::thread([this] { Pump(); });
}

PtyLink::~PtyLink()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (slaveKeeper_ >= 0)
        ::close(slaveKeeper_);
    if (master_ >= 0)
        ::close(master_);
}

void PtyLink::Pump()
{
    QByteArray unsent;
    char buffer[4096];
    while (!stop_) {
        pollfd fd {master_, POLLIN, 0};
        ::poll(&fd, 1, 1);
        if (fd.revents & POLLIN) {
            const ssize_t count = ::read(master_, buffer, sizeof buffer);
            if (count > 0)
                instrument_.Feed(QByteArray(buffer, static_cast<qsizetype>(count)));
        }
        if (unsent.isEmpty())
            unsent = instrument_.TakeOutput(4096);
        if (!unsent.isEmpty()) {
            const ssize_t written = ::write(master_, unsent.constData(), static_cast<size_t>(unsent.size()));
            if (written > 0)
                unsent.remove(0, written);
        }
    }
}

} // namespace sim
