#include "ClientOnTheSweepBench.h"
#include "InstrumentFreeze.h"
#include "tests/support/LoggedMessages.h"

#include "platform/ui/Dialogs.h"
#include "vantor/base/Globals.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/reports/CReportInfo.h"

#include <QTimer>

// The source stops answering in a run the operator started with GO: its
// loss ends the run, and the operator presses Stop while the stop lines wait
// for the lost source. The stop's questions and the run's report entry come
// before those lines are judged; the entry still says that the source did
// not get all its stop lines, as the log does.
namespace {

using namespace sweeptest;

class StopDuringTheStopLines : public ClientOnTheSweepBench {
protected:
    // The clean run's questions are answered as Escape would; the stopped
    // run's are queued.
    void SetUp() override
    {
        ClientOnTheSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord&) {});
    }
    void TearDown() override
    {
        freeze_.Release();
        ClientOnTheSweepBench::TearDown();
    }

    InstrumentFreeze freeze_{*this};
};

TEST_F(StopDuringTheStopLines, TheReportEntrySaysTheStopLinesAreOwed)
{
    if (LastQueryOfACleanRun(QStringLiteral("POWER MAGNETICS CONTINUOUS"), QStringLiteral("AC source")) == 0)
        return;
    const testsupport::ClockInstead<SweepClock, LookingClock> onTheLookingClock(clock, looking);
    // The frozen source's reads are waited out at once until its loss has
    // ended the run; the stop lines' reads then wait in real time, serving
    // the window's events: the operator's Stop is served inside them.
    WaitOutReadsOf(
        [this](const QString& instrument) {
            return freeze_.Frozen(Instrument(instrument)) && CurrentRunOutcome().end == RunEnding::None;
        },
        looking);
    bool stopped = false;
    looking.look = [&](bool) {
        if (!freeze_.Frozen() || CurrentRunOutcome().end == RunEnding::None || stopped)
            return;
        stopped = true;
        QTimer::singleShot(0, [] { cmdStopButton_Click(); });
    };
    ui::TestResponder::Instance().Clear();
    for (const int answer : {ui::vbOK, ui::vbOK, ui::vbNo, ui::vbYes}) // switch position, the stop's notice, the
        ui::TestResponder::Instance().QueueMsgBoxResult(answer);       // EUT not failed, the report kept
    const testsupport::LoggedMessages log;
    const int entriesBefore = CurrentReport ? CurrentReport->Count() : 0;
    // Lost at the run's first question.
    freeze_.AtLine(acSource, 1);
    cmdGOButton_Click();
    looking.look = nullptr;
    ASSERT_TRUE(stopped) << "the source never hung";
    EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);

    const QStringList logged = log.Messages();
    const QStringList owed = logged.filter(QStringLiteral("Stop lines: not confirmed by the AC source, owed: "));
    ASSERT_FALSE(owed.isEmpty()) << logged.join('\n').toStdString();
    ASSERT_TRUE(CurrentReport);
    ASSERT_EQ(CurrentReport->Count(), entriesBefore + 1);
    // The report view, once shown, has folded the entry's comments into its
    // description.
    const auto entry = CurrentReport->TestSeq().Item(CurrentReport->Count());
    const QString comments = entry->Description() + QLatin1Char('\n') + entry->COMMENTS();
    EXPECT_TRUE(comments.contains(QStringLiteral("The AC source did not get all its stop lines. Not confirmed: it did "
                                                 "not answer after them; they go out again once it answers.")))
        << "the entry: " << comments.toStdString() << "\nthe log: " << logged.join('\n').toStdString();
}

} // namespace
