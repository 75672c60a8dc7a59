#include "platform/serial/ServedWaits.h"

#include <utility>

namespace platform::serial {
namespace {

ServedWaits* innermost = nullptr;
int exchangesWaiting = 0;

} // namespace

ServedWaits::ServedWaits(std::function<bool()> ended)
    : ended_(std::move(ended))
    , outer_(std::exchange(innermost, this))
{
}

ServedWaits::~ServedWaits()
{
    innermost = outer_;
}

ExchangeWait::ExchangeWait()
    : serves_(innermost && exchangesWaiting == 0)
{
    endedAtStart_ = serves_ && innermost->Ended();
    ++exchangesWaiting;
}

ExchangeWait::~ExchangeWait()
{
    --exchangesWaiting;
}

bool ExchangeWait::Cut() const
{
    return serves_ && !endedAtStart_ && innermost && innermost->Ended();
}

bool ExchangeWait::AnyWaiting()
{
    return exchangesWaiting > 0;
}

} // namespace platform::serial
