#include "FaultedSweepBench.h"
#include "InstrumentFreeze.h"
#include "SweepTraffic.h"

#include "platform/ui/Dialogs.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTestInfo.h"

#include <QtTest/QTest>
#include <ostream>

// The stop lines of a run whose source failed to answer, when the source
// is still not answering as they go out, or is back only for the close.
namespace {

using namespace sweeptest;

struct FrozenSourceCase {
    const char* type;
};

void PrintTo(const FrozenSourceCase& c, std::ostream* out) { *out << c.type; }

class StopLinesPastAFault : public FaultedSweepBench {
protected:
    void SetUp() override
    {
        FaultedSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        // A silent source leaves every read unanswered, as its faults do.
        WaitOutReadsOf([this](const QString& instrument) {
            return Instrument(instrument).FaultLeftUnanswered()
                || freeze_.Frozen(Instrument(instrument));
        });
        ui::TestResponder::Instance().SetUnexpectedHandler([this](const ui::DialogRecord& box) {
            boxes_ << box.title + QStringLiteral(": ") + box.prompt.left(70);
            if (acSource.OutputOn())
                boxesWithTheOutputOn_ << boxes_.last();
        });
    }
    void TearDown() override
    {
        freeze_.Release();
        FaultedSweepBench::TearDown();
    }

    // The source stops answering at the first query it gets once its
    // output is on; it still takes every line it is sent, as a source whose
    // front end hangs does.
    void SilenceSourceOnceItsOutputIsOn()
    {
        freeze_.When(acSource, [this](const QByteArray& line) { return acSource.OutputOn() && IsQuery(line); });
    }

    QStringList boxes_;
    QStringList boxesWithTheOutputOn_;
    InstrumentFreeze freeze_{*this};
};

class SourceSilentPastItsBox : public StopLinesPastAFault,
                               public ::testing::WithParamInterface<FrozenSourceCase> {};

// The operator answers the source's "Communications Error" box while the
// source still does not answer: the run's stop lines cannot all reach it,
// and the record says so. Once it answers again, the close-down sends
// them before its safe lines: the output off, the protection as found.
TEST_P(SourceSilentPastItsBox, TheCloseDownSendsTheStopLinesItDidNotGet)
{
    const QString type = QString::fromLatin1(GetParam().type);
    ChooseSmallTest(type);
    if (HasFatalFailure())
        return;
    HealBench();
    acSource.Feed("CURR:PROT:STAT OFF\n");
    acSource.Feed("CURR:PROT:DELAY 1.5\n");
    boxes_.clear();
    transcript->Clear();
    SilenceSourceOnceItsOutputIsOn();
    cmdGOButton_Click();
    ASSERT_TRUE(freeze_.Frozen(acSource)) << "the source's output never went on\n"
                                          << TrafficText(TrafficOf(*transcript));
    EXPECT_EQ(CurrentTest->Status().toStdString(), "ABORTED");
    EXPECT_TRUE(benchtest::RunEndReason().contains(QStringLiteral("The AC source did not get all its stop lines.")))
        << benchtest::RunEndReason().toStdString();
    EXPECT_FALSE(boxesWithTheOutputOn_.isEmpty()) << "no box told the operator of the lost source";

    freeze_.Release();
    transcript->Clear();
    Pulse1->close();
    EXPECT_TRUE(sourceLink.WaitForInputTaken(10000));
    const std::string traffic = TrafficText(TrafficOf(*transcript));
    EXPECT_FALSE(acSource.OutputOn()) << "the source's output was left on\n" << traffic;
    if (IsPowerMagnetics(type)) {
        EXPECT_FALSE(acSource.ProtectionOn()) << "the protection was not put back\n" << traffic;
        EXPECT_DOUBLE_EQ(acSource.ProtectionDelay(), 1.5) << traffic;
    }
    const QList<QByteArray> sourceLines = LinesOf(TrafficOf(*transcript), QStringLiteral("AC source"));
    ASSERT_FALSE(sourceLines.isEmpty()) << traffic;
    EXPECT_EQ(sourceLines.last().toStdString(), ":SYST:LOC") << traffic;
}

INSTANTIATE_TEST_SUITE_P(SourceTypes, SourceSilentPastItsBox,
                         ::testing::Values(FrozenSourceCase{"POWER MAGNETICS CONTINUOUS"},
                                           FrozenSourceCase{"DC VOLTAGE DIPS/SHORT INTERRUPTIONS"},
                                           FrozenSourceCase{"AC VOLTAGE VARIATIONS"}));

} // namespace
