#pragma once

#include <functional>

// A start's claim of the one run: while it is held, every other start is
// refused as during a run. It moves, it is not copied; it is let go when
// its holder releases it or goes.
class RunClaim {
public:
    RunClaim() = default;
    explicit RunClaim(std::function<void()> letGo);
    RunClaim(RunClaim&& other) noexcept;
    RunClaim& operator=(RunClaim&& other) noexcept;
    RunClaim(const RunClaim&) = delete;
    RunClaim& operator=(const RunClaim&) = delete;
    ~RunClaim();

    // Lets the run go now; nothing when it is not held.
    void reset();

private:
    std::function<void()> letGo_;
};
