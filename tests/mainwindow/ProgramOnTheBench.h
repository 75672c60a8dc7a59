#pragma once

#include "tests/shell/ShellFixture.h"
#include "tests/support/SimulatedBench.h"
#include "vantor/config/ReconfigureSystem.h"
#include "vantor/config/configureTavo.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/RunOutcome.h"
#include "platform/ui/NoOneToAnswer.h"

#include <QComboBox>

namespace benchtest {

// The program started on the simulated bench (switch on port 2, source on
// port 1), as the operator has it after the start-up.
class ProgramOnTheBench : public shelltest::ShellTest, protected testsupport::SimulatedBench {
protected:
    explicit ProgramOnTheBench(int pace = 0)
        : SimulatedBench(pace)
    {
    }

    // The instruments as the test wants them before the program meets them.
    virtual void PrepareBench() {}
    // Whether the start-up ends with both links open: a bench that answers.
    virtual bool LinksOpenAfterStartUp() const { return true; }

    // The operator's choice of an entry of the test-type list: a new test of
    // that type.
    static void SelectType(const QString& text)
    {
        TestChanged = false;
        const int entry = Pulse1->cmbPulseList->findText(text);
        ASSERT_GE(entry, 0) << text.toStdString();
        Pulse1->cmbPulseList->setCurrentIndex(entry);
        emit Pulse1->cmbPulseList->activated(entry);
        ASSERT_EQ(CurrentTest->PulseType().toStdString(), text.toStdString());
    }

    void SetUp() override
    {
        ShellTest::SetUp();
        PrepareBench();
        ASSERT_TRUE(MapBenchPorts());
        StartProgram(LinksOpenAfterStartUp());
    }
    void TearDown() override
    {
        ReleaseProgram();
        ShellTest::TearDown();
    }

    // The program's start-up on the bench, with the window shown and, where
    // asked, both links open.
    static void StartProgram(bool linksOpen = true)
    {
        ApplicationLoaded = false;
        delete Pulse1.data();
        // The start-up resets what the program before left in the process.
        ConfigureSystemHook = [] { ConfigureSystem(); };
        ASSERT_EQ(Main(), 0);
        ASSERT_TRUE(Pulse1 && Pulse1->isVisible());
        if (linksOpen) {
            ASSERT_TRUE(CommunicationsOpen);
        }
    }

    // The program closed, if a test left it open, and what it held
    // released.
    static void ReleaseProgram()
    {
        // What a test leaves in the report is not the subject of its close.
        if (CurrentReport)
            CurrentReport->MarkSaved();
        ReportChanged = false;
        TestChanged = false;
        if (Pulse1 && Communications)
            Pulse1->close();
        delete Pulse1.data();
        ApplicationLoaded = false;
        Communications.reset();
        SetupParameters.reset();
        MainsFrequency = 0;
    }
};

} // namespace benchtest
