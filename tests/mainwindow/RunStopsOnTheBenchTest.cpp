#include "ProgramOnTheBench.h"

#include "common/NumberText.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/base/frmProgress.h"
#include "vantor/editor/EditorVariations.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/CTime.h"
#include "vantor/reports/ReportFile.h"
#include "tests/support/RunPhases.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <ostream>

namespace {

using Lines = QList<QByteArray>;

// Where in a run of three steps it is stopped: during step k's events, or
// in the delay after step k.
struct StopPoint {
    const char* name;
    int step;
    bool inDelay;
    int stepsDone; // whole steps before the stop
};

const StopPoint kPoints[] = {{"step 1", 1, false, 0}, {"delay after step 1", 1, true, 1}, {"step 2", 2, false, 1},
                             {"delay after step 2", 2, true, 2}, {"step 3", 3, false, 2}};

bool InDelay()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<frmProgress*>(top))
            if (window->isVisible() && window->lblWarmup->text() == QLatin1String("Delay Between Steps in Progress"))
                return true;
    return false;
}

// A voltage dips test of three steps, 0 %, 20 % and 40 %, each followed by
// a delay of two seconds, on the simulated bench. The run's time moves by
// its waits alone, so the test stops it in the wait it names, however busy
// the machine.
class RunStopsOnTheBench : public benchtest::ProgramOnTheBench {
protected:
    RunStopsOnTheBench()
        : useEventWaits(clock)
    {
        SkipReplyDelays(clock);
    }
    void TearDown() override
    {
        clock.look = nullptr;
        ProgramOnTheBench::TearDown();
    }

    void SetUp() override
    {
        ProgramOnTheBench::SetUp();
        SelectType(QStringLiteral("AC VOLTAGE DIPS"));
        const QString id = QStringLiteral("VOLTAGE");
        auto* mode = qobject_cast<QComboBox*>(ControlElement(Pulse1, QStringLiteral("cmbVoltAngle"), IdentifiertoIndex(id)));
        ASSERT_NE(mode, nullptr);
        mode->setCurrentIndex(1);
        for (const auto& [box, value] : {std::pair{"txtInitialValue", "0"}, {"txtFinalValue", "40"}, {"txtStepValue", "20"}}) {
            auto* edit = qobject_cast<QLineEdit*>(ControlElement(Pulse1, QString::fromLatin1(box), IdentifiertoIndex(id)));
            ASSERT_NE(edit, nullptr) << box;
            edit->clear();
            QTest::keyClicks(edit, QString::fromLatin1(value));
        }
        // Short steps: one event each, one second apart.
        for (const char* short_ : {"TINTERVAL", "Number of Events"}) {
            const QString name = QString::fromLatin1(short_);
            const auto entry = CurrentTest->Item(name)->Item(name);
            entry->SetInitialValue(QStringLiteral("1"));
            entry->SetCurrValue(QStringLiteral("1"));
        }
        TestTiming->SetTestDurationMode(3);
        TestTiming->SetTestDuration(1);
        TestTiming->SetStepDelayMode(0);
        TestTiming->SetStepDelay(2);
        TestChanged = false;
    }

    // What the instruments were told, without the queries a run repeats as
    // long as an instrument is busy.
    Lines Commands(qsizetype switchFrom, qsizetype sourceFrom) const
    {
        Lines lines;
        for (const QByteArray& line : acSwitch.Received().mid(switchFrom))
            if (!line.endsWith('?'))
                lines << "switch " + line;
        for (const QByteArray& line : acSource.Received().mid(sourceFrom))
            if (!line.endsWith('?'))
                lines << "source " + line;
        return lines;
    }

    // A whole run by GO, with the report declined: its commands.
    Lines WholeRun()
    {
        const qsizetype switchFrom = acSwitch.Received().size();
        const qsizetype sourceFrom = acSource.Received().size();
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbNo); // no report
        cmdGOButton_Click();
        EXPECT_EQ(CurrentTest->Status(), "PASS");
        EXPECT_EQ(acSwitch.Received().mid(switchFrom).count(":INIT"), 3);
        return Commands(switchFrom, sourceFrom);
    }

    // Runs `stop` in the first wait of the run at the point, where the
    // operator's press would be served.
    void StopAt(const StopPoint& point, qsizetype switchFrom, std::function<void()> stop)
    {
        stopSwitchLines_ = -1;
        const int startsBefore = acSwitch.Starts();
        clock.look = [=, this] {
            const int done = TestRunTime ? TestRunTime->StepsDone() : -1;
            const bool there = point.inDelay ? InDelay() && done == point.step
                                             : acSwitch.Starts() - startsBefore >= point.step && done == point.step - 1;
            if (!there || CurrentRunPhase() != RunPhase::UnderWay)
                return;
            clock.look = nullptr;
            stopSwitchLines_ = acSwitch.Received().size() - switchFrom;
            stop();
        };
    }

    // The run's commands as a fresh run's, told by the first that differs.
    static void ExpectSame(const Lines& run, const Lines& fresh)
    {
        qsizetype at = 0;
        while (at < run.size() && at < fresh.size() && run[at] == fresh[at])
            ++at;
        EXPECT_EQ(run.size(), fresh.size());
        if (at < run.size() || at < fresh.size())
            ADD_FAILURE() << "command " << at << ": " << run.value(at).toStdString() << " instead of "
                          << fresh.value(at).toStdString();
    }

    qsizetype stopSwitchLines_ = -1;
    testsupport::SkipEventWaitsClock clock;
    testsupport::ScopedClock useEventWaits;
};

} // namespace

// The operator's Stop (answered No: the EUT did not fail) and the client's
// TestStop, at every step and in every delay: no run is PASS, the client's
// TestRun answers error 5 with the reason, and the run after it sends what
// a fresh run sends. No one sits at the window of a client's run: its stop
// shows no box, and its TestRun answers with nothing answered.
TEST_F(RunStopsOnTheBench, AStoppedRunIsAbortedAndTheNextRunStartsAfresh)
{
    auto& responder = ui::TestResponder::Instance();
    // A run after a whole run: the first run of the program also selects
    // the source's range, which later runs find selected.
    WholeRun();
    const Lines fresh = WholeRun();
    for (const bool byClient : {false, true}) {
        for (const StopPoint& point : kPoints) {
            SCOPED_TRACE(std::string(byClient ? "TestStop in " : "Stop in ") + point.name);
            responder.Clear();
            const QString reason = QStringLiteral("Stopped after step %1 of 3 %2.")
                                       .arg(point.stepsDone)
                                       .arg(byClient ? "by the automation client" : "by the operator");
            const qsizetype switchFrom = acSwitch.Received().size();
            if (byClient) {
                Remotecontrol client;
                StopAt(point, switchFrom, [&client] { client.TestStop(); });
                QString answer = QStringLiteral("success");
                try {
                    client.TestRun();
                } catch (const VbError& error) {
                    answer = QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
                }
                EXPECT_EQ(answer, QStringLiteral("Error 5: The test was aborted: ") + reason);
                EXPECT_EQ(client.TestStatus(), QStringLiteral("ABORTED"));
                for (const ui::DialogRecord& box : responder.Shown())
                    ADD_FAILURE() << "a box during a client's run: " << box.prompt.toStdString();
            } else {
                responder.QueueMsgBoxResult(ui::vbOK); // "Test stopped by User"
                responder.QueueMsgBoxResult(ui::vbNo); // "Has the EUT Failed?"
                responder.QueueMsgBoxResult(ui::vbNo); // no report
                StopAt(point, switchFrom, [] { cmdStopButton_Click(); });
                cmdGOButton_Click();
                EXPECT_EQ(CurrentTest->Status(), QStringLiteral("ABORTED"));
                EXPECT_EQ(AbortedRunReason(), QStringLiteral("The test was aborted: ") + reason);
            }
            clock.look = nullptr;
            RemoteControlActive = false;
            EXPECT_EQ(Pulse1->lblEUTIndicator->text(), QStringLiteral("ABORTED"));
            EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
            ASSERT_GE(stopSwitchLines_, 0) << "the run never came to the point";
            EXPECT_EQ(acSwitch.Received().mid(switchFrom).count(":INIT"), point.step);
            EXPECT_EQ(responder.Pending(), 0);

            responder.Clear();
            ExpectSame(WholeRun(), fresh);
        }
    }
}

namespace {

// How the program is closed while a client's run is under way.
enum class Close { Window, Quit, Signal };

void PrintTo(Close close, std::ostream* out)
{
    *out << (close == Close::Window ? "the window's close" : close == Close::Quit ? "the client's Quit" : "a signal");
}

class RunClosedOnTheBench : public RunStopsOnTheBench, public ::testing::WithParamInterface<Close> {
protected:
    void TearDown() override
    {
        ClosingForTheSystem = false;
        ResetRemoteControlQuit();
        RemoteControlActive = false;
        RunStopsOnTheBench::TearDown();
    }
};

} // namespace

// The close of the window, the client's Quit and the system's signal (the
// path its handler takes: the close with the system's flag set), in the
// delay after the first step: the run is ABORTED by whoever closed, and the
// client's TestRun says so.
TEST_P(RunClosedOnTheBench, AClosedRunIsAbortedByWhoeverClosed)
{
    const struct {
        Close close;
        const char* who;
    } rows[] = {{Close::Window, "by the close of the program"},
                {Close::Quit, "by the automation client's Quit"},
                {Close::Signal, "by the system's signal to end the program"}};
    const auto& row = rows[static_cast<int>(GetParam())];
    const QString asked = ReportFilePath(QStringLiteral("closed.rpf"));
    Remotecontrol client;
    client.SetReportSaveAfterTest(true);
    client.SetReportName(asked);
    StopAt(kPoints[1], acSwitch.Received().size(), [this, &client] {
        switch (GetParam()) {
        case Close::Window:
            Pulse1->close();
            break;
        case Close::Quit:
            client.Quit();
            break;
        case Close::Signal:
            ClosingForTheSystem = true;
            Pulse1->close();
            break;
        }
    });
    QString answer = QStringLiteral("success");
    try {
        client.TestRun();
    } catch (const VbError& error) {
        answer = QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
    }
    // The close's stop line awaits no reply: the record, written before the
    // close-down asks the switch, says what is known then.
    EXPECT_EQ(answer, QStringLiteral("Error 5: The test was aborted: Stopped after step 1 of 3 %1. Stop lines: written "
                                     "to the AC switch, not yet confirmed.")
                          .arg(row.who));
    EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 5000));
    EXPECT_EQ(CurrentTest ? CurrentTest->Status() : QStringLiteral("ABORTED"), QStringLiteral("ABORTED"));
    EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty());
    // The run's entry is kept where the client asked, however the program
    // was closed, not only in a recovery file.
    QFile report(asked);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << asked.toStdString();
    const QByteArray saved = report.readAll();
    EXPECT_TRUE(saved.contains("ABORTED")) << saved.left(2000).toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("Stopped after step 1 of 3 %1.").arg(row.who).toUtf8()))
        << saved.left(2000).toStdString();
}

std::string CloseName(const ::testing::TestParamInfo<Close>& info)
{
    switch (info.param) {
    case Close::Window:
        return "Window";
    case Close::Quit:
        return "Quit";
    case Close::Signal:
        return "Signal";
    }
    return "Other";
}

INSTANTIATE_TEST_SUITE_P(EveryClose, RunClosedOnTheBench, ::testing::Values(Close::Window, Close::Quit, Close::Signal),
                         CloseName);

// The report of a client's run is saved as the client that started it
// asked, whatever a client that came later asks; a report that could not
// be saved makes that client's TestRun fail, naming the file and why.
TEST_F(RunStopsOnTheBench, TheReportIsSavedAsTheStartingClientAskedOrTheRunSaysWhyNot)
{
    const QString asked = ReportFilePath(QStringLiteral("asked.rpf"));
    const QString later = ReportFilePath(QStringLiteral("later.rpf"));
    const QString unwritable = QStringLiteral("/no/such/folder/asked.rpf");
    for (const QString& name : {asked, unwritable}) {
        SCOPED_TRACE(name.toStdString());
        Remotecontrol first;
        first.SetReportSaveAfterTest(true);
        first.SetReportName(name);
        std::unique_ptr<Remotecontrol> second;
        StopAt(kPoints[2], acSwitch.Received().size(), [&second, &later] {
            second = std::make_unique<Remotecontrol>();
            second->SetReportSaveAfterTest(true);
            second->SetReportName(later);
        });
        ui::TestResponder::Instance().Clear();
        QString answer = QStringLiteral("success");
        try {
            first.TestRun();
        } catch (const VbError& error) {
            answer = QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
        }
        ASSERT_TRUE(second);
        EXPECT_EQ(first.TestStatus(), QStringLiteral("PASS"));
        EXPECT_FALSE(QFile::exists(later));
        if (name == asked) {
            EXPECT_EQ(answer, QStringLiteral("success"));
            EXPECT_TRUE(QFile::exists(asked));
        } else {
            // The reason comes with the answer; no box waits for someone
            // at the window.
            EXPECT_TRUE(answer.startsWith(
                QStringLiteral("Error 5: The test ran, but its report could not be saved as %1 (").arg(unwritable)))
                << answer.toStdString();
            EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty())
                << ui::TestResponder::Instance().Shown().value(0).prompt.toStdString();
        }
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
    }
    RemoteControlActive = false;
}
