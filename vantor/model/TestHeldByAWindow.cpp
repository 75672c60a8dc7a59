#include "vantor/model/TestHeldByAWindow.h"

#include "vantor/model/RunOutcome.h"

namespace {

// The windows open now that edit the test.
int windowsHolding = 0;
// Those of them opened while the run was paused.
int windowsHoldingTheRun = 0;

} // namespace

TestHeldByAWindow::TestHeldByAWindow()
    : holdsTheRun_(CurrentRunPhase() == RunPhase::Paused)
{
    ++windowsHolding;
    if (holdsTheRun_)
        ++windowsHoldingTheRun;
}

TestHeldByAWindow::~TestHeldByAWindow()
{
    --windowsHolding;
    if (holdsTheRun_)
        --windowsHoldingTheRun;
}

bool TestHeldByAWindow::Held()
{
    return windowsHolding > 0;
}

bool TestHeldByAWindow::PausedRunHeld()
{
    return windowsHoldingTheRun > 0;
}
