#pragma once

#include "LookingClock.h"
#include "RemoteBus.h"
#include "SweepTraffic.h"

#include "platform/ui/Dialogs.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/mainwindow/RunControl.h"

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

    // A clean run of the type's small test with GO, which passes: the
    // number of the last query among the lines `instrument` got in it (0,
    // with a failure, when the run failed or asked it nothing). The run's
    // report is taken as saved and its boxes forgotten.
    int LastQueryOfACleanRun(const QString& type, const QString& instrument)
    {
        ChooseSmallTest(type);
        if (::testing::Test::HasFatalFailure())
            return 0;
        TestChanged = false;
        transcript->Clear();
        cmdGOButton_Click();
        if (CurrentTest->Status() != QLatin1String("PASS")) {
            ADD_FAILURE() << "the clean run of " << type.toStdString() << " ended " << CurrentTest->Status().toStdString();
            return 0;
        }
        // The protection's read-back after the last step is the run's end,
        // not its step.
        const QList<QByteArray> lines = LinesOf(TrafficOf(*transcript), instrument);
        int lastQuery = 0;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (IsQuery(lines.at(i)) && !PutsProtectionBack(lines.at(i)))
                lastQuery = int(i) + 1;
        if (lastQuery == 0)
            ADD_FAILURE() << "the " << instrument.toStdString() << " is asked nothing in a run";
        if (CurrentReport)
            CurrentReport->MarkSaved();
        ui::TestResponder::Instance().Clear();
        return lastQuery;
    }

    // Made the one clock by a test (ClockInstead) for the part it looks at.
    LookingClock looking;
};

} // namespace sweeptest
