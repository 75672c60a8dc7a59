#pragma once

#include "SweepTraffic.h"

#include "platform/ui/Dialogs.h"
#include "tests/support/UnexpectedBoxes.h"

namespace sweeptest {

// The sweeps' bench, with the boxes a run shows answered as Escape would
// and judged at the end of the test: a test that expects a box keeps it in
// its own handler.
class BoxCheckedSweepBench : public SweepBench {
protected:
    void SetUp() override
    {
        SweepBench::SetUp();
        if (HasFatalFailure())
            return;
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord&) {});
    }
    void TearDown() override
    {
        testsupport::FailOnUnexpectedBoxes();
        SweepBench::TearDown();
    }
};

} // namespace sweeptest
