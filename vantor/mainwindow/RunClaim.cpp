/*
 * Runs a callback once when the claim is reset, overwritten or destroyed; a move hands it on and
 * empties the source.
 */
#include "vantor/mainwindow/RunClaim.h"

#include <utility>

RunClaim::RunClaim(std::function<void()> letGo)
    : letGo_(std::move(letGo))
{
}

RunClaim::RunClaim(RunClaim&& other) noexcept
    : letGo_(std::exchange(other.letGo_, nullptr))
{
}

RunClaim& RunClaim::operator=(RunClaim&& other) noexcept
{
    if (this != &other) {
        reset();
        letGo_ = std::exchange(other.letGo_, nullptr);
    }
    return *this;
}

RunClaim::~RunClaim()
{
    reset();
}

void RunClaim::reset()
{
    // Emptied before the call, so a nested reset finds nothing.
    if (const std::function<void()> letGo = std::exchange(letGo_, nullptr))
        letGo();
}
