#include "ProgramOnTheBench.h"
#include "SmallTestOnTheBench.h"

#include "platform/clock/Clock.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/links/CCommunications.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/reports/CReportInfo.h"
#include "tests/support/RunPhases.h"

#include <QComboBox>
#include <QScopeGuard>

namespace {

// The start-up's dips test on a bench whose time runs twenty times faster
// than real time, so a whole run ends within the test.
class AfterAFailedReconfiguration : public benchtest::ProgramOnTheBench {
protected:
    AfterAFailedReconfiguration()
        : ProgramOnTheBench(20)
    {
    }
    void TearDown() override
    {
        ConfigureSystemHook = [] { ConfigureSystem(); };
        ProgramOnTheBench::TearDown();
    }
};

// The operator leaves the switch out in the options, and the configuration
// that follows fails once it has closed the switch (the source's link
// settings are missing for the length of the attempt). GO on the dips test
// afterwards runs on the links the program had: the switch starts every
// step, and the run is recorded as what the bench did, never PASS with no
// line to the switch.
TEST_F(AfterAFailedReconfiguration, GoRunsOnTheLinksTheProgramHad)
{
    ASSERT_EQ(Pulse1->cmbPulseList->currentText(), "AC VOLTAGE DIPS");
    // Short steps: the switch runs a step's events in real time.
    benchtest::MakeSmallTest();
    TestTiming->SetTestDuration(2);

    SetupParameters->Item(QStringLiteral("AC_SWITCH_MODE"))->SetValue(QStringLiteral("NON-LIVE"));
    ConfigureSystemHook = [] {
        const QString name = QStringLiteral("ACSOURCE_INTERFACE_TYPE");
        const auto kept = SetupParameters->Item(name);
        SetupParameters->SetupParameters().Remove(name);
        const auto putBack = qScopeGuard([&] { SetupParameters->Add(name, kept->Value(), kept->Section()); });
        ConfigureSystem();
    };
    auto& responder = ui::TestResponder::Instance();
    responder.Clear();
    responder.QueueMsgBoxResult(ui::vbOK);
    // The links open again on the bench's real time, so that every reply
    // keeps its whole read timeout however busy the machine is.
    platform::SetClock(&skipping);
    EXPECT_FALSE(ReconfigureSystem());
    platform::SetClock(&fast);
    ASSERT_EQ(responder.Shown().size(), 1);
    EXPECT_TRUE(responder.Shown()[0].prompt.contains("The program goes on with the configuration it had."));
    EXPECT_FALSE(responder.Shown()[0].prompt.contains("could not be opened again"))
        << responder.Shown()[0].prompt.toStdString();
    EXPECT_TRUE(CommunicationsOpen);
    EXPECT_EQ(platform::profile::ReadValue(SettingsFileName, QStringLiteral("System_Configuration"),
                                           QStringLiteral("System")),
              "SOURCE_AND_AC SWITCH 3");

    responder.Clear();
    responder.QueueMsgBoxResult(ui::vbNo); // no report
    const qsizetype switchFrom = acSwitch.Received().size();
    const qsizetype sourceFrom = acSource.Received().size();
    cmdGOButton_Click();
    EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
    EXPECT_EQ(CurrentTest->Status(), "PASS");
    EXPECT_EQ(acSwitch.Received().mid(switchFrom).count(":INIT"), 2);
    EXPECT_FALSE(acSource.Received().mid(sourceFrom).isEmpty());
}

} // namespace
