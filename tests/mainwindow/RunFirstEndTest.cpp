#include "RunTestSupport.h"

#include "vantor/automation/Remotecontrol.h"
#include "vantor/links/InstrumentErrors.h"

#include <memory>
#include <ostream>

using namespace runtest;

namespace {

// An end that comes to a client's run during its second step: the reason
// the run's record then holds, and how the box it shows begins ("" for
// none).
struct End {
    const char* name;
    std::function<void()> make;
    const char* reason;
    const char* box;
};

const End kClientsStop{"client's stop", [] { StopPress(RunStopOrigin::Client); },
                       "Stopped after step 1 of 3 by the automation client.", ""};
const End kNoCurrentReading{"no current reading",
                            [] {
                                ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
                                ShowPowerMagneticsError(1, QString(), QString(), QString(), QString());
                            },
                            "No Current Reading", "No Current Reading"};
const End kSyncSignalMissing{"sync signal missing",
                             [] {
                                 ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
                                 HandleDeviceError(QStringLiteral("-310,106"));
                             },
                             "ABORTED : Sync Signal Missing", "Error 106 : SYNCH. SIGNAL MISSING"};
const End kCoilVoltageVaried{"coil voltage varied",
                             [] {
                                 ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
                                 ShowPowerMagneticsError(5, QString(), QString(), QString(), QString());
                             },
                             "Coil Voltage Variation error", "Coil Voltage Variation error"};

// A first end, and another one that comes right after it, before the run
// is back in its press.
struct TwoEnds {
    End first;
    End second;
};

void PrintTo(const TwoEnds& ends, std::ostream* os)
{
    *os << ends.first.name << ", then " << ends.second.name;
}

class RunFirstEnd : public RunFixture, public ::testing::WithParamInterface<TwoEnds> {
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        NotContinuous();
        client_ = std::make_unique<Remotecontrol>();
    }
    void TearDown() override
    {
        client_.reset();
        RemoteControlActive = false;
        RunFixture::TearDown();
    }

    // TestRun's answer ("" when it succeeded).
    QString Start()
    {
        try {
            client_->TestRun();
        } catch (const VbError& error) {
            return QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
        }
        return QString();
    }

    std::unique_ptr<Remotecontrol> client_;
};

// The client is told the run's first end, whatever ends it again after: the
// start call's answer, TestStatus and the window's verdict all keep it.
TEST_P(RunFirstEnd, ASecondEndDoesNotReplaceTheFirst)
{
    const TwoEnds& ends = GetParam();
    engine_->duringStep = [&ends](int step) {
        if (step != 2)
            return;
        ends.first.make();
        ends.second.make();
    };

    const QString answer = Start();

    EXPECT_EQ(answer, QStringLiteral("Error 5: The test was aborted: ") + QLatin1String(ends.first.reason));
    EXPECT_EQ(client_->TestStatus(), QStringLiteral("ABORTED"));
    EXPECT_EQ(client_->TestState(), QStringLiteral("3"));
    EXPECT_EQ(window_->lblEUTIndicator->text(), QStringLiteral("ABORTED"));
    // The second end did come: its box was shown last.
    ASSERT_FALSE(Shown().isEmpty());
    EXPECT_TRUE(Shown().last().prompt.startsWith(QLatin1String(ends.second.box))) << Shown().last().prompt.toStdString();
    EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, RunFirstEnd,
                         ::testing::Values(TwoEnds{kClientsStop, kSyncSignalMissing},
                                           TwoEnds{kClientsStop, kCoilVoltageVaried},
                                           TwoEnds{kNoCurrentReading, kSyncSignalMissing},
                                           TwoEnds{kNoCurrentReading, kCoilVoltageVaried}));

} // namespace
