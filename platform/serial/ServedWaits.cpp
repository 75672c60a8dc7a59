/*
 * Live scopes form a stack headed by `innermost`, and an exchange counts itself in the scope it
 * found there, so it must end before that scope does.
 */
#include "platform/serial/ServedWaits.h"

#include <utility>

namespace platform::serial {
namespace {

ServedWaits* innermost = nullptr;
int exchangesWaiting = 0;
// How often the waits under way were ended.
int endings = 0;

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
    : scope_(innermost)
    , serves_(innermost && innermost->waiting_ == 0)
{
    endedAtStart_ = serves_ && scope_->Ended();
    endingsAtStart_ = endings;
    if (scope_)
        ++scope_->waiting_;
    ++exchangesWaiting;
}

ExchangeWait::~ExchangeWait()
{
    if (scope_)
        --scope_->waiting_;
    --exchangesWaiting;
}

bool ExchangeWait::Cut() const
{
    // Only endings counted since the start cut this exchange: begun at 2, it is cut once the count
    // reads 3.
    return serves_ && ((!endedAtStart_ && scope_->Ended()) || endings != endingsAtStart_);
}

void ServedWaits::EndWaitsUnderWay()
{
    if (exchangesWaiting > 0)
        ++endings;
}

bool ExchangeWait::AnyWaiting()
{
    return exchangesWaiting > 0;
}

} // namespace platform::serial
