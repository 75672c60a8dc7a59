#pragma once

#include "LookingClock.h"
#include "RemoteBus.h"
#include "SweepTraffic.h"

#include "vantor/automation/Remotecontrol.h"

#include <QDir>

namespace sweeptest {

// The sweeps' bench with the program's automation server on a session bus
// of the test's own, for the calls of a client as another program makes
// them, and the clock that lets the test act at a wait of the program.
class ClientOnTheSweepBench : public SweepBench {
protected:
    void PrepareBench() override { ASSERT_TRUE(remotetest::UsePrivateSessionBus()); }
    void SetUp() override
    {
        SweepBench::SetUp();
        if (HasFatalFailure())
            return;
        SettleLinks(looking);
    }
    void TearDown() override
    {
        looking.look = nullptr;
        looking.unanswered = nullptr;
        ResetRemoteControlQuit();
        SweepBench::TearDown();
    }

    QString HomeFile(const QString& name) const { return QDir(home_.path()).filePath(name); }

    // Made the one clock by a test (ClockInstead) for the part it looks at.
    LookingClock looking;
};

} // namespace sweeptest
