#include "ProgramOnTheBench.h"

#include "platform/ui/Dialogs.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTime.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/base/frmProgress.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest/QTest>

namespace {

// The seconds of a time as the record and the window write it
// ("hhhh:mm:ss"); -1 for anything else.
double SecondsOf(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{4}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return -1;
    return match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60 + match.captured(3).toInt();
}

// Whether the run waits in its delay between steps, whose progress window
// shows instead of the run's own elapsed time.
bool InTheDelay()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<frmProgress*>(top))
            if (window->isVisible() && window->lblWarmup->text() == QLatin1String("Delay Between Steps in Progress"))
                return true;
    return false;
}

// A run of each kind of engine on the simulated bench, stopped by the
// operator well into a delay between its steps: the run's record keeps the time it ran until the
// stop, while the window's elapsed time goes back to nought for the next
// run.
class RecordedRunTime : public benchtest::ProgramOnTheBench, public ::testing::WithParamInterface<const char*> {
protected:
    RecordedRunTime()
        : useEventWaits(clock)
    {
        SkipReplyDelays(clock);
    }
    void TearDown() override
    {
        clock.look = nullptr;
        ProgramOnTheBench::TearDown();
    }

    // A time row as the operator sets it: its unit first, then the value.
    static void SetTime(const char* box, const char* modeList, const QString& unit, const QString& value)
    {
        auto* list = Pulse1->findChild<QComboBox*>(QString::fromLatin1(modeList));
        auto* field = Pulse1->findChild<QLineEdit*>(QString::fromLatin1(box));
        ASSERT_TRUE(list && field) << box;
        const int entry = list->findText(unit);
        ASSERT_GE(entry, 0) << modeList << " " << unit.toStdString();
        list->setCurrentIndex(entry);
        field->clear();
        QTest::keyClicks(field, value);
    }

    testsupport::SkipEventWaitsClock clock;
    testsupport::ScopedClock useEventWaits;
};

TEST_P(RecordedRunTime, TheRecordKeepsTheTimeTheRunRan)
{
    SelectType(QString::fromLatin1(GetParam()));
    if (HasFatalFailure())
        return;
    // A run far longer than the moment it is stopped at.
    SetTime("txtDuration", "cmbTestDurationMode", QStringLiteral("Count"), QStringLiteral("100"));
    if (QString::fromLatin1(GetParam()).contains(QLatin1String("POWER")))
        SetTime("txtStepDuration", "cmbStepDurationMode", QStringLiteral("s"), QStringLiteral("5"));
    if (HasFatalFailure())
        return;
    TestTiming->SetStepDelayMode(0);
    TestTiming->SetStepDelay(20);
    TestChanged = false;

    // Ten seconds into the first delay.
    double goAt = 0;
    double delaySeenAt = -1;
    double stopAt = -1;
    clock.look = [&] {
        if (CurrentRunPhase() != RunPhase::UnderWay || !InTheDelay())
            return;
        if (delaySeenAt < 0)
            delaySeenAt = TimerSeconds();
        if (TimerSeconds() - delaySeenAt < 10)
            return;
        clock.look = nullptr;
        stopAt = TimerSeconds();
        cmdStopButton_Click();
    };
    auto& responder = ui::TestResponder::Instance();
    responder.Clear();
    if (QString::fromLatin1(GetParam()).contains(QLatin1String("POWER")))
        responder.QueueMsgBoxResult(ui::vbOK); // the coil's switch position is set
    responder.QueueMsgBoxResult(ui::vbOK);     // "Test stopped by User"
    responder.QueueMsgBoxResult(ui::vbNo);     // "Has the EUT Failed?"
    responder.QueueMsgBoxResult(ui::vbYes);    // the report of the test, with its record
    const int recordsBefore = CurrentReport->Count();
    goAt = TimerSeconds();
    cmdGOButton_Click();
    clock.look = nullptr;
    ASSERT_GT(stopAt, 0) << "the run was never stopped";
    EXPECT_EQ(CurrentTest->Status(), QStringLiteral("ABORTED"));

    ASSERT_EQ(CurrentReport->Count(), recordsBefore + 1);
    const QString recorded = CurrentReport->TestSeq().Item(CurrentReport->Count())->TimeElapsed();
    const double seconds = SecondsOf(recorded);
    // Whole seconds, from a start taken to the whole second a moment
    // after GO.
    EXPECT_NEAR(seconds, stopAt - goAt, 1.5) << recorded.toStdString() << " for " << stopAt - goAt << " s";
    EXPECT_EQ(Pulse1->findChild<QLabel*>(QStringLiteral("TimeGone"))->text(), QStringLiteral("0000:00:00"));
    EXPECT_EQ(responder.Pending(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryEngine, RecordedRunTime,
                         ::testing::Values("POWER MAGNETICS CONTINUOUS", "POWER MAGNETICS BURST", "AC VOLTAGE DIPS",
                                           "AC VOLTAGE SHORT INTERRUPTIONS", "AC VOLTAGE VARIATIONS"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 if (*c != ' ')
                                     name += *c;
                             return name;
                         });

} // namespace
