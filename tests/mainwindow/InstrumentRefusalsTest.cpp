#include "ProgramOnTheBench.h"
#include "SmallTestOnTheBench.h"

#include "platform/ui/Dialogs.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/Globals.h"

namespace {

using benchtest::RunEndReason;

// A command an instrument refuses on the simulated bench ends the run
// ABORTED with the instrument's own text, whenever in the run it comes. The
// run's waits that serve the window end at once and the instruments run
// their lists and events in no time: a run takes no longer than its traffic.
class InstrumentRefusals : public benchtest::ProgramOnTheBench {
protected:
    InstrumentRefusals()
        : useEventWaits(clock)
    {
        SkipReplyDelays(clock);
    }
    void PrepareBench() override
    {
        acSource.SetTimeScale(0);
        // A list, or events, that end as they start have taken their length on the
        // program's clock.
        acSource.OnInstantListEnd([this](qint64 ms) { clock.Skip(ms); });
        acSwitch.SetTimeScale(0);
        acSwitch.OnInstantEventsEnd([this](qint64 ms) { clock.Skip(ms); });
    }

    void SetUp() override
    {
        ProgramOnTheBench::SetUp();
        // The boxes of the refusals are looked at in the record.
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord&) {});
    }
    void TearDown() override
    {
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord& record) {
            ADD_FAILURE() << "Unexpected " << record.kind.toStdString() << ": \"" << record.title.toStdString()
                          << "\" / \"" << record.prompt.toStdString() << "\"";
        });
        ProgramOnTheBench::TearDown();
    }

    void Go(const QString& type)
    {
        SelectType(type);
        benchtest::MakeSmallTest();
        ui::TestResponder::Instance().Clear();
        cmdGOButton_Click();
    }

    static bool Shown(const QString& words)
    {
        for (const ui::DialogRecord& record : ui::TestResponder::Instance().Shown())
            if (record.prompt.contains(words))
                return true;
        return false;
    }

    testsupport::SkipEventWaitsClock clock;
    testsupport::ScopedClock useEventWaits;
};

// Without a zero-crossing signal the switch refuses every start: no event
// runs, and the run is not recorded as passed.
TEST_F(InstrumentRefusals, ASwitchWithoutZeroCrossEndsTheRunWithItsText)
{
    acSwitch.SetZeroCrossMissing(true);
    Go(QStringLiteral("AC VOLTAGE DIPS"));
    EXPECT_EQ(acSwitch.Starts(), 0);
    EXPECT_EQ(CurrentTest->Status(), "ABORTED");
    EXPECT_EQ(RunEndReason().toStdString(),
              "The AC switch refused the command \":INIT\": -200,\"Execution error; NO ZEROCROSS SIGNAL DETECTED\"");
    EXPECT_TRUE(Shown(QStringLiteral("No Zero Cross signal Detected")));
    EXPECT_TRUE(Shown(QStringLiteral("The test was aborted")));
    // The switch is stopped, and the start was the last thing it was told.
    QList<QByteArray> toSwitch = acSwitch.Received();
    toSwitch.removeAll(":SYST:ERR?");
    ASSERT_GE(toSwitch.size(), 2);
    EXPECT_EQ(toSwitch.last(), ":ABORT");
    EXPECT_EQ(toSwitch.at(toSwitch.size() - 2), ":INIT");
}

// What the source reports after a step's set-up (a fault while the step
// runs, a value it refused) is not cleared by the next step's set-up: the
// run ends with the source's text.
TEST_F(InstrumentRefusals, ASourceErrorAfterTheSetUpEndsTheRunWithItsText)
{
    const struct {
        const char* type;
        const char* header; // the command after the set-up that gets the error
        int code;
        const char* text;
        const char* comment;
    } cases[] = {
        {"AC VOLTAGE VARIATIONS", "TRIG:STAT?", 3, "Temperature fault",
         "The AC source refused the command \"TRIG:STAT?\": 3,\"Temperature fault\""},
        {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "TRIG:STAT?", 4, "External sync error",
         "The AC source refused the command \"TRIG:STAT?\": 4,\"External sync error\""},
        {"AC VOLTAGE VARIATIONS", "TRIG:STAT?", -222, "Data out of range",
         "The AC source refused the command \"TRIG:STAT?\": -222,\"Data out of range\""},
    };
    for (const auto& c : cases) {
        acSource.InjectErrorOn(c.header, c.code, QString::fromLatin1(c.text));
        Go(QString::fromLatin1(c.type));
        EXPECT_EQ(CurrentTest->Status(), "ABORTED") << c.type << " " << c.code;
        EXPECT_EQ(RunEndReason().toStdString(), c.comment) << c.type;
    }
}

} // namespace
