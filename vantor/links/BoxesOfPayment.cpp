/*
 * Gathers box texts in the innermost living object: each constructor remembers the one before it
 * and the destructor puts that back, so objects must end in reverse order.
 */
#include "vantor/links/BoxesOfPayment.h"

#include <utility>

namespace owedlines {

namespace {

BoxesOfPayment* innermost = nullptr;

} // namespace

BoxesOfPayment::BoxesOfPayment()
    : outer_(std::exchange(innermost, this))
{
}

BoxesOfPayment::~BoxesOfPayment()
{
    innermost = outer_;
}

void BoxesOfPayment::Keep(const QString& title, const QString& prompt)
{
    const QString text = title + QStringLiteral(": ") + prompt;
    if (innermost && !innermost->texts_.contains(text))
        innermost->texts_ << text;
}

} // namespace owedlines
