#pragma once

#include <csignal>
#include <sys/resource.h>

namespace testsupport {

// While it lives, every write of this process past the first `bytes` of a
// file fails as on a full disk (the file size limit, with its signal
// ignored); the limit and the signal's handling come back when it goes.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes = 64)
    {
        ok_ = ::getrlimit(RLIMIT_FSIZE, &saved_) == 0;
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Whether the limit is in force.
    bool InForce() const { return ok_; }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
    bool ok_ = false;
};

} // namespace testsupport
