/*
 * Counts the living StopLinesPass objects, so that passes may nest, and asks the RunStopReason
 * hook only at zero.
 */
#include "vantor/links/RunStopGate.h"

#include "vantor/links/LinkHooks.h"

namespace runstopgate {

namespace {

int passing = 0;

} // namespace

QString LineRefusal()
{
    if (passing > 0 || !LinkHooks().RunStopReason)
        return QString();
    return LinkHooks().RunStopReason();
}

StopLinesPass::StopLinesPass() { ++passing; }
StopLinesPass::~StopLinesPass() { --passing; }

} // namespace runstopgate
