#include "ProgramOnTheBench.h"

#include "platform/automation/Automation.h"
#include "platform/profile/Profile.h"
#include "tests/support/SimulatedBench.h"
#include "vantor/config/configureTavo.h"
#include "vantor/links/CCommunications.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/WindowViews.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/base/Texts.h"
#include "vantor/base/ShellRoutines.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>

namespace {

class WindowOnTheBench : public benchtest::ProgramOnTheBench {
protected:
    explicit WindowOnTheBench(int pace = 0)
        : ProgramOnTheBench(pace)
    {
    }

    // Waits for the lines that want no reply to come through.
    static QList<QByteArray> Lines(const sim::SimInstrument& instrument, qsizetype from, const QByteArray& last)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return instrument.Received().mid(from).contains(last); }, 5000)) << last.data();
        return instrument.Received().mid(from);
    }
    static QList<QByteArray> Without(QList<QByteArray> lines, const QByteArray& query)
    {
        lines.removeAll(query);
        return lines;
    }
    void SetExitingConditions(const QString& value)
    {
        if (!CurrentTest->IsGenParam(QStringLiteral("EXITING CONDITIONS")))
            CurrentTest->AddGenParam(QStringLiteral("EXITING CONDITIONS"), QString());
        CurrentTest->GenParamItem(QStringLiteral("EXITING CONDITIONS"))->SetValue(value);
    }

};

TEST_F(WindowOnTheBench, ExitingConditionsSetSwitchAndSource)
{
    const struct {
        const char* value;
        QByteArray output;  // the switch's output line, empty: none
        QByteArray source;  // the source's output line, empty: none
    } cases[] = {{"MAINS", ":OUTPUT:POWER MAINS", ":OUTP 0"},
                 {"No Power", ":OUTPUT:POWER ALLOFF", ":OUTP 0"},
                 {"NO MAINS", ":OUTPUT:POWER MAINS", ":OUTP 0"},
                 {"ACSOURCE", ":OUTPUT:POWER ACSOURCE", ":OUTP 1;*WAI"},
                 {"XYZ", "", ""}};
    for (const auto& c : cases) {
        SetExitingConditions(QString::fromLatin1(c.value));
        const qsizetype switchFrom = acSwitch.Received().size();
        const qsizetype sourceFrom = acSource.Received().size();
        SetACSwitchExitingConditions();
        const QList<QByteArray> switchLines =
            Without(Lines(acSwitch, switchFrom, c.output.isEmpty() ? ":PHASE:ENABLE ALLPH" : c.output), ":SYST:ERR?");
        QList<QByteArray> expected{":PHASE:ENABLE ALLPH"};
        if (!c.output.isEmpty())
            expected << c.output;
        EXPECT_EQ(switchLines, expected) << c.value;
        if (c.source.isEmpty()) {
            QTest::qWait(50);
            EXPECT_TRUE(acSource.Received().mid(sourceFrom).isEmpty()) << c.value;
        } else {
            const QList<QByteArray> sourceLines = Lines(acSource, sourceFrom, c.source);
            ASSERT_FALSE(sourceLines.isEmpty()) << c.value;
            EXPECT_EQ(sourceLines.first(), c.source) << c.value;
        }
    }
}

TEST_F(WindowOnTheBench, NoExitingConditionsSendNothing)
{
    ASSERT_FALSE(CurrentTest->IsGenParam(QStringLiteral("EXITING CONDITIONS")));
    const qsizetype switchFrom = acSwitch.Received().size();
    const qsizetype sourceFrom = acSource.Received().size();
    SetACSwitchExitingConditions();
    QTest::qWait(50);
    EXPECT_TRUE(acSwitch.Received().mid(switchFrom).isEmpty());
    EXPECT_TRUE(acSource.Received().mid(sourceFrom).isEmpty());
}

TEST_F(WindowOnTheBench, CancelKeepsTheLinksAndSendsNothing)
{
    TestChanged = true;
    const qsizetype switchFrom = acSwitch.Received().size();
    const qsizetype sourceFrom = acSource.Received().size();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbCancel);
    EXPECT_FALSE(Pulse1->close());
    QTest::qWait(50);
    EXPECT_TRUE(Pulse1->isVisible());
    EXPECT_TRUE(CommunicationsOpen);
    EXPECT_TRUE(Communications && Communications->mAcSwitch() && Communications->mACSource());
    EXPECT_TRUE(CurrentTest);
    EXPECT_TRUE(acSwitch.Received().mid(switchFrom).isEmpty());
    EXPECT_TRUE(acSource.Received().mid(sourceFrom).isEmpty());

    // Closed from the File menu, answered No: the bench is put safe.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbNo);
    mnuExit_Click();
    const QList<QByteArray> lines = Without(Lines(acSwitch, switchFrom, ":OUTPUT:POWER ACSOURCE"), ":SYST:ERR?");
    EXPECT_EQ(lines.value(0), ":PHASE:ENABLE ALLPH");
    EXPECT_EQ(lines.value(1), ":OUTPUT:POWER ACSOURCE");
    EXPECT_FALSE(Pulse1->isVisible());
    EXPECT_FALSE(Communications);
}

// Whole runs of the start-up's test: the bench's time runs twenty times
// faster than real time, so three runs end within the test.
class WindowOnAFastBench : public WindowOnTheBench {
protected:
    WindowOnAFastBench()
        : WindowOnTheBench(20)
    {
    }
};

// GO as the operator presses it right after the start-up, and again after a
// run he stopped: each run goes through all its steps on the healthy bench
// and ends PASS, with the switch started once per step.
TEST_F(WindowOnAFastBench, RunsAfterStartUpAndAfterAStoppedRunGoThroughAllTheirSteps)
{
    // Two short steps keep the run brief; nothing else of the start-up's
    // test changes.
    TestTiming->SetTestDuration(2);
    CurrentTest->Item(QStringLiteral("TINTERVAL"))->Item(QStringLiteral("TINTERVAL"))->SetCurrValue(QStringLiteral("1"));
    auto& responder = ui::TestResponder::Instance();
    const auto runWhole = [&](const char* which) {
        SCOPED_TRACE(which);
        responder.Clear();
        responder.QueueMsgBoxResult(ui::vbNo); // no report
        const qsizetype switchFrom = acSwitch.Received().size();
        cmdGOButton_Click();
        EXPECT_EQ(CurrentTest->Status(), "PASS");
        EXPECT_EQ(RunState, 3);
        EXPECT_EQ(acSwitch.Received().mid(switchFrom).count(":INIT"), 2);
        // The step panel ends on the last step run.
        auto* steps = Pulse1->findChild<QWidget*>(QStringLiteral("pnlPulsesExecuted"));
        EXPECT_EQ(steps ? steps->property("text").toString() : QString(), "2");
        EXPECT_EQ(CurrentReport->Count(), 0); // the report was declined
        ASSERT_EQ(responder.Shown().size(), 1);
        EXPECT_EQ(responder.Shown()[0].prompt, LoadResString(461));
    };
    runWhole("right after the start-up");

    // A run stopped in its first step (EUT not failed)...
    responder.Clear();
    responder.QueueMsgBoxResult(ui::vbOK); // "Test stopped by User"
    responder.QueueMsgBoxResult(ui::vbNo); // "Has the EUT Failed?"
    responder.QueueMsgBoxResult(ui::vbNo); // no report
    const qsizetype switchFrom = acSwitch.Received().size();
    // The run serves window events while it goes: a timer presses Stop once
    // the switch has started the first step.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!acSwitch.Received().mid(switchFrom).contains(":INIT"))
            return;
        watch.stop();
        cmdStopButton_Click();
    });
    watch.start(5);
    cmdGOButton_Click();
    EXPECT_EQ(RunState, 3);
    EXPECT_EQ(acSwitch.Received().mid(switchFrom).count(":INIT"), 1);

    // ...and the runs after it.
    runWhole("after a stopped run");
    runWhole("after a whole run");
}

// Stop pressed while a step-by-step run waits after its first step: what
// the stop sends is the last the instruments hear of the run.
TEST_F(WindowOnTheBench, StopFromAPauseEndsTheTraffic)
{
    TestTiming->SetTestDuration(2);
    CurrentTest->Item(QStringLiteral("TINTERVAL"))->Item(QStringLiteral("TINTERVAL"))->SetCurrValue(QStringLiteral("1"));
    auto& responder = ui::TestResponder::Instance();
    responder.Clear();
    responder.QueueMsgBoxResult(ui::vbOK); // "Test stopped by User"
    responder.QueueMsgBoxResult(ui::vbNo); // "Has the EUT Failed?"
    responder.QueueMsgBoxResult(ui::vbNo); // no report
    qsizetype switchAfterStop = -1;
    qsizetype sourceAfterStop = -1;
    QString stepShownAtThePause;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (RunState != 4)
            return;
        watch.stop();
        auto* steps = Pulse1->findChild<QWidget*>(QStringLiteral("pnlPulsesExecuted"));
        stepShownAtThePause = steps ? steps->property("text").toString() : QString();
        cmdStopButton_Click();
        switchAfterStop = acSwitch.Received().size();
        sourceAfterStop = acSource.Received().size();
    });
    watch.start(5);
    const qsizetype switchFrom = acSwitch.Received().size();
    cmdStepPulse_Click();
    ASSERT_GE(switchAfterStop, 0) << "the run did not pause after its first step";
    EXPECT_EQ(stepShownAtThePause, "2");
    EXPECT_EQ(acSwitch.Received().mid(switchFrom, switchAfterStop - switchFrom).count(":INIT"), 1);
    EXPECT_EQ(RunState, 3);
    QTest::qWait(300);
    EXPECT_EQ(acSwitch.Received().mid(switchAfterStop), QList<QByteArray>{});
    EXPECT_EQ(acSource.Received().mid(sourceAfterStop), QList<QByteArray>{});
}

// The operator closes the window while a step-by-step run waits after its
// first step and clicks Yes in the program's own box (the window is active
// again once it closes): the run is stopped as Stop stops it, its end
// handled, and the window closes with the bench put safe.
TEST_F(WindowOnTheBench, ClosingWhilePausedStopsTheRunAndCloses)
{
    TestTiming->SetTestDuration(2);
    CurrentTest->Item(QStringLiteral("TINTERVAL"))->Item(QStringLiteral("TINTERVAL"))->SetCurrValue(QStringLiteral("1"));
    auto& responder = ui::TestResponder::Instance();
    responder.Clear();
    responder.QueueMsgBoxResult(ui::vbNo); // no report
    Pulse1->activateWindow();
    qsizetype switchAtClose = -1;
    QString question;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        if (switchAtClose < 0) {
            if (RunState != 4)
                return;
            switchAtClose = acSwitch.Received().size();
            responder.Uninstall();
            QTimer::singleShot(0, Pulse1.data(), [] { Pulse1->close(); });
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        operatorHand.stop();
        question = box->text();
        responder.Install();
        box->button(QMessageBox::Yes)->click();
    });
    operatorHand.start(5);
    const qsizetype switchFrom = acSwitch.Received().size();
    cmdStepPulse_Click();
    responder.Install();
    ASSERT_GE(switchAtClose, 0) << "the run did not pause after its first step";
    EXPECT_EQ(question, "A test is running. Stop it and exit?");
    // The run returned without a Stop press, its end handled.
    EXPECT_EQ(RunState, 3);
    EXPECT_EQ(acSwitch.Received().mid(switchFrom, switchAtClose - switchFrom).count(":INIT"), 1);
    EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 10000));
    const QList<QByteArray> afterClose = Without(Lines(acSwitch, switchAtClose, ":OUTPUT:POWER ACSOURCE"), ":SYST:ERR?");
    EXPECT_EQ(afterClose, (QList<QByteArray>{":ABORT", ":PHASE:ENABLE ALLPH", ":OUTPUT:POWER ACSOURCE"}));
    EXPECT_FALSE(Communications);
}

// GO runs on with the AC source link closed, but the test is not recorded
// as passed: the source did none of it.
TEST_F(WindowOnTheBench, ARunWithTheSourceLinkClosedIsNotRecordedAsPassed)
{
    TestTiming->SetTestDuration(1);
    CurrentTest->Item(QStringLiteral("TINTERVAL"))->Item(QStringLiteral("TINTERVAL"))->SetCurrValue(QStringLiteral("1"));
    Pulse1->mnuCCommopenclose.value(1)->trigger();
    ASSERT_FALSE(automation::CallByName(Communications->mACSource().get(), QStringLiteral("InstrumentFound"),
                                        automation::CallType::Get)
                     .toBool());
    auto& responder = ui::TestResponder::Instance();
    responder.Clear();
    responder.QueueMsgBoxResult(ui::vbYes); // the report, please
    const qsizetype sourceFrom = acSource.Received().size();
    cmdGOButton_Click();
    EXPECT_EQ(acSource.Received().mid(sourceFrom), QList<QByteArray>{});
    ASSERT_EQ(CurrentReport->Count(), 1);
    const auto recorded = CurrentReport->TestSeq().Item(1);
    EXPECT_EQ(recorded->Status(), "ABORTED");
    ReportChanged = false;
    Pulse1->ShowTestEditorView();
}

} // namespace
