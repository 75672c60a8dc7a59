#include "vantor/model/TestHeldByAWindow.h"

namespace {

// The windows open now that edit the test.
int windowsHolding = 0;

} // namespace

TestHeldByAWindow::TestHeldByAWindow()
{
    ++windowsHolding;
}

TestHeldByAWindow::~TestHeldByAWindow()
{
    --windowsHolding;
}

bool TestHeldByAWindow::Held()
{
    return windowsHolding > 0;
}
