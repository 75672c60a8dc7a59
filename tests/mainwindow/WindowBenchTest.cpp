#include "ProgramOnTheBench.h"
#include "SmallTestOnTheBench.h"

#include "platform/automation/Automation.h"
#include "platform/profile/Profile.h"
#include "tests/support/SimulatedBench.h"
#include "vantor/config/configureTavo.h"
#include "vantor/links/CCommunications.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/WindowViews.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CheckTestState.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/base/Texts.h"
#include "vantor/base/ShellRoutines.h"

#include "vantor/base/frmProgress.h"
#include "vantor/mainwindow/WindowViewsListBar.h"
#include "vantor/reports/Report.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <memory>
#include "tests/support/FullDisk.h"
#include "tests/support/LoggedMessages.h"
#include "tests/support/LookPath.h"
#include "tests/support/RunPhases.h"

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
            EXPECT_EQ(testsupport::SentUpToNow(Communications->mACSource().get(), acSource, sourceFrom), QList<QByteArray>{}) << c.value;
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
    EXPECT_EQ(testsupport::SentUpToNow(Communications->mAcSwitch().get(), acSwitch, switchFrom), QList<QByteArray>{});
    EXPECT_EQ(testsupport::SentUpToNow(Communications->mACSource().get(), acSource, sourceFrom), QList<QByteArray>{});
}

TEST_F(WindowOnTheBench, CancelKeepsTheLinksAndSendsNothing)
{
    TestChanged = true;
    const qsizetype switchFrom = acSwitch.Received().size();
    const qsizetype sourceFrom = acSource.Received().size();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbCancel);
    EXPECT_FALSE(Pulse1->close());
    // A close the event loop would finish later has its round first.
    QApplication::processEvents();
    EXPECT_TRUE(Pulse1->isVisible());
    EXPECT_TRUE(CommunicationsOpen);
    ASSERT_TRUE(Communications && Communications->mAcSwitch() && Communications->mACSource());
    EXPECT_TRUE(CurrentTest);
    EXPECT_EQ(testsupport::SentUpToNow(Communications->mAcSwitch().get(), acSwitch, switchFrom), QList<QByteArray>{});
    EXPECT_EQ(testsupport::SentUpToNow(Communications->mACSource().get(), acSource, sourceFrom), QList<QByteArray>{});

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
    // Short steps: the switch runs a step's events in real time.
    benchtest::MakeSmallTest();
    TestTiming->SetTestDuration(2);
    auto& responder = ui::TestResponder::Instance();
    const auto runWhole = [&](const char* which) {
        SCOPED_TRACE(which);
        responder.Clear();
        responder.QueueMsgBoxResult(ui::vbNo); // no report
        const qsizetype switchFrom = acSwitch.Received().size();
        cmdGOButton_Click();
        EXPECT_EQ(CurrentTest->Status(), "PASS");
        EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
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
    // The run serves window events while it goes: Stop is pressed at the
    // first of them once the switch has taken the start of the first step.
    auto armed = std::make_shared<std::atomic<bool>>(true);
    acSwitch.SetLineLog([armed](bool sent, const QByteArray& line) {
        if (!sent && line.trimmed() == ":INIT" && armed->exchange(false))
            QMetaObject::invokeMethod(qApp, [] { cmdStopButton_Click(); }, Qt::QueuedConnection);
    });
    cmdGOButton_Click();
    acSwitch.SetLineLog(nullptr);
    EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
    EXPECT_EQ(acSwitch.Received().mid(switchFrom).count(":INIT"), 1);

    // ...and the runs after it.
    runWhole("after a stopped run");
    runWhole("after a whole run");
}

// Stop pressed while a step-by-step run waits after its first step: what
// the stop sends is the last the instruments hear of the run.
TEST_F(WindowOnTheBench, StopFromAPauseEndsTheTraffic)
{
    // Short steps: the switch runs a step's events in real time.
    benchtest::MakeSmallTest();
    TestTiming->SetTestDuration(2);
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
        if (CurrentRunPhase() != RunPhase::Paused)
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
    EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
    // What a run would still send goes out before GO's call returns; a
    // timer the run left behind has its round too.
    QApplication::processEvents();
    EXPECT_EQ(testsupport::SentUpToNow(Communications->mAcSwitch().get(), acSwitch, switchAfterStop), QList<QByteArray>{});
    EXPECT_EQ(testsupport::SentUpToNow(Communications->mACSource().get(), acSource, sourceAfterStop), QList<QByteArray>{});
}

// The operator closes the window while a step-by-step run waits after its
// first step and clicks Yes in the program's own box (the window is active
// again once it closes): the run is stopped as Stop stops it, its end
// handled, and the window closes with the bench put safe.
TEST_F(WindowOnTheBench, ClosingWhilePausedStopsTheRunAndCloses)
{
    // Short steps: the switch runs a step's events in real time.
    benchtest::MakeSmallTest();
    TestTiming->SetTestDuration(2);
    auto& responder = ui::TestResponder::Instance();
    responder.Clear();
    responder.QueueMsgBoxResult(ui::vbNo); // no report
    Pulse1->activateWindow();
    qsizetype switchAtClose = -1;
    QString question;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        if (switchAtClose < 0) {
            if (CurrentRunPhase() != RunPhase::Paused)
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
    EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
    EXPECT_EQ(acSwitch.Received().mid(switchFrom, switchAtClose - switchFrom).count(":INIT"), 1);
    EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 10000));
    const QList<QByteArray> afterClose = Without(Lines(acSwitch, switchAtClose, ":OUTPUT:POWER ACSOURCE"), ":SYST:ERR?");
    EXPECT_EQ(afterClose, (QList<QByteArray>{":ABORT", ":PHASE:ENABLE ALLPH", ":OUTPUT:POWER ACSOURCE"}));
    EXPECT_FALSE(Communications);
}

// GO with the AC source link closed is refused before anything is sent:
// the test is recorded as aborted, with the reason, not as passed.
TEST_F(WindowOnTheBench, ARunWithTheSourceLinkClosedIsNotRecordedAsPassed)
{
    // Short steps: the switch runs a step's events in real time.
    benchtest::MakeSmallTest();
    TestTiming->SetTestDuration(1);
    Pulse1->mnuCCommopenclose.value(1)->trigger();
    ASSERT_FALSE(automation::CallByName(Communications->mACSource().get(), QStringLiteral("InstrumentFound"),
                                        automation::CallType::Get)
                     .toBool());
    auto& responder = ui::TestResponder::Instance();
    responder.Clear();
    responder.QueueMsgBoxResult(ui::vbOK);  // the test was aborted
    responder.QueueMsgBoxResult(ui::vbYes); // the report, please
    const qsizetype sourceFrom = acSource.Received().size();
    const qsizetype switchFrom = acSwitch.Received().size();
    cmdGOButton_Click();
    EXPECT_EQ(acSource.Received().mid(sourceFrom), QList<QByteArray>{});
    EXPECT_EQ(acSwitch.Received().mid(switchFrom), QList<QByteArray>{});
    ASSERT_EQ(CurrentReport->Count(), 1);
    const auto recorded = CurrentReport->TestSeq().Item(1);
    EXPECT_EQ(recorded->Status(), "ABORTED");
    // The report view folds the comments into the description.
    EXPECT_TRUE(recorded->Description().endsWith("The test cannot run: the AC source link is closed."))
        << recorded->Description().toStdString();
    ReportChanged = false;
    Pulse1->ShowTestEditorView();
}

// The progress window of the delay between steps, while it shows.
frmProgress* ShownDelayWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<frmProgress*>(top))
            if (window->isVisible() && window->lblWarmup->text() == QLatin1String("Delay Between Steps in Progress"))
                return window;
    return nullptr;
}

// Whether the window system keeps `upper` above `lower`, by what the program
// tells it: a window stays above the window it belongs to (its transient
// parent, up the chain), and one kept on top of everything above every
// window that is not.
bool KeptAbove(QWidget* upper, QWidget* lower)
{
    QWindow* up = upper->windowHandle();
    QWindow* low = lower->windowHandle();
    if (!up || !low)
        return false;
    const auto onTop = [](QWindow* w) { return w->flags().testFlag(Qt::WindowStaysOnTopHint); };
    if (onTop(up) != onTop(low))
        return onTop(up);
    for (QWindow* owner = up->transientParent(); owner; owner = owner->transientParent())
        if (owner == low)
            return true;
    return false;
}

// What a real question looked like when it came up over the delay window.
struct SeenQuestion {
    QString text;
    bool modal = false;      // the application's modal window
    bool active = false;     // the active window, which takes the keys
    bool overDelay = false;  // the delay window showed and the question was kept above it
    bool clicked = false;    // the button was there and the click reached it
};

// Lets the program's boxes show for real while it lives, and answers each
// with a mouse click on the given button, in order, noting what it saw.
class RealQuestions {
public:
    RealQuestions(QList<SeenQuestion>& seen, QList<QMessageBox::StandardButton> presses)
        : seen_(seen)
        , presses_(std::move(presses))
    {
        ui::TestResponder::Instance().Uninstall();
        QObject::connect(&poll_, &QTimer::timeout, [this] { AnswerTheBoxShown(); });
        poll_.start(10);
    }
    ~RealQuestions()
    {
        poll_.stop();
        ui::TestResponder::Instance().Install();
        EXPECT_TRUE(presses_.isEmpty()) << presses_.size() << " questions did not come";
    }

private:
    void AnswerTheBoxShown()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            activation_.invalidate();
            return;
        }
        // The window system activates a shown window a moment later: give
        // it seconds before noting the box as not active.
        if (!activation_.isValid())
            activation_.start();
        if (QApplication::activeWindow() != box && !activation_.hasExpired(5000))
            return;
        activation_.invalidate();
        SeenQuestion seen;
        seen.text = box->text();
        seen.modal = true;
        seen.active = QApplication::activeWindow() == box;
        frmProgress* delay = ShownDelayWindow();
        seen.overDelay = delay && KeptAbove(box, delay);
        if (delay && seen_.isEmpty()) {
            delay->grab().save(testsupport::LookPath(QStringLiteral("delay_window.png")));
            box->grab().save(testsupport::LookPath(QStringLiteral("first_question.png")));
        }
        // An unexpected box is closed as an operator would, and noted.
        const QMessageBox::StandardButton press = presses_.isEmpty() ? QMessageBox::Cancel : presses_.takeFirst();
        QAbstractButton* button = box->button(press);
        seen.clicked = button != nullptr;
        seen_.append(seen);
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            box->reject();
    }

    QList<SeenQuestion>& seen_;
    QList<QMessageBox::StandardButton> presses_;
    QTimer poll_;
    QElapsedTimer activation_;
};

// The window's close and Stop, pressed while the run waits out the delay
// between its steps: each question comes above the delay window, is the
// active window, and a click on its button answers it.
TEST_F(WindowOnAFastBench, QuestionsDuringTheStepDelayComeAboveTheDelayWindowAndTakeTheMouse)
{
    // Short steps: the switch runs a step's events in real time.
    benchtest::MakeSmallTest();
    TestTiming->SetTestDuration(2);
    TestTiming->SetStepDelayMode(0);
    TestTiming->SetStepDelay(600);
    auto& responder = ui::TestResponder::Instance();
    responder.Clear();
    QList<SeenQuestion> seen;
    bool delayStillShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!ShownDelayWindow())
            return;
        watch.stop();
        // The operator works in the main window; the delay window never
        // takes the focus.
        Pulse1->activateWindow();
        QApplication::processEvents();
        {
            // Closing the window asks first; No keeps the run going.
            RealQuestions questions(seen, {QMessageBox::No});
            Pulse1->close();
        }
        delayStillShown = ShownDelayWindow() != nullptr && CurrentRunPhase() == RunPhase::UnderWay;
        {
            RealQuestions questions(seen, {QMessageBox::Ok, QMessageBox::No, QMessageBox::No});
            cmdStopButton_Click();
        }
    });
    watch.start(5);
    cmdGOButton_Click();

    EXPECT_TRUE(delayStillShown);
    const QStringList expected{QStringLiteral("A test is running. Stop it and exit?"),
                               QStringLiteral("Test stopped by User"), QStringLiteral("Has the EUT Failed?"),
                               LoadResString(461)};
    ASSERT_EQ(seen.size(), expected.size());
    for (int i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(expected.at(i).toStdString());
        EXPECT_EQ(seen[i].text, expected.at(i));
        EXPECT_TRUE(seen[i].modal);
        EXPECT_TRUE(seen[i].active);
        EXPECT_TRUE(seen[i].overDelay);
        EXPECT_TRUE(seen[i].clicked);
    }
    // The clicks answered: the window stayed, the EUT did not fail, and the
    // report was declined.
    EXPECT_TRUE(Pulse1->isVisible());
    EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
    EXPECT_NE(CurrentTest->Status(), LoadResString(353));
    EXPECT_EQ(CurrentReport->Count(), 0);
    EXPECT_TRUE(responder.Shown().isEmpty());
    EXPECT_EQ(ShownDelayWindow(), nullptr);
}

// The operator pauses the run while it waits out the delay between its
// steps, then closes the window and answers Yes: the delay ends at once
// (it does not wait out the ten minutes left), the run returns with its end
// handled, and the window closes with the bench put safe.
TEST_F(WindowOnTheBench, ClosingWhilePausedInTheStepDelayStopsTheRunAndCloses)
{
    constexpr qint64 kDelayMs = 600 * 1000;
    // Short steps: the switch runs a step's events in real time.
    benchtest::MakeSmallTest();
    TestTiming->SetTestDuration(2);
    TestTiming->SetStepDelayMode(0);
    TestTiming->SetStepDelay(kDelayMs / 1000);
    auto& responder = ui::TestResponder::Instance();
    responder.Clear();
    responder.QueueMsgBoxResult(ui::vbYes); // stop it and exit
    responder.QueueMsgBoxResult(ui::vbNo);  // no report
    // The run's waits end once the window's events are served: the test
    // looks at the run in each of them, and a delay that went on after the
    // close would be seen there (and would run out its ten minutes at once).
    testsupport::SkipEventWaitsClock clock;
    testsupport::ClockInstead useClock(skipping, clock);
    SettleLinks(clock);
    struct HandlerBack {
        ~HandlerBack() { SetPauseTestHandler([] { PauseTest(); }); }
    } handlerBack;
    qsizetype switchAtClose = -1;
    qint64 leftThePauseAt = -1;
    bool stuckInTheDelay = false;
    // Pause, pressed in the delay between the steps. After the pause the
    // delay looks at the run once more (at most a second later) and ends.
    clock.look = [&] {
        if (leftThePauseAt >= 0)
            stuckInTheDelay = stuckInTheDelay
                || (ShownDelayWindow() && clock.NowMilliseconds() - leftThePauseAt > 5000);
        else if (switchAtClose < 0 && CurrentRunPhase() == RunPhase::UnderWay && ShownDelayWindow())
            cmdPauseButton_Click();
    };
    // The run is held in the pause: the window is closed from there.
    SetPauseTestHandler([&] {
        if (switchAtClose < 0) {
            EXPECT_TRUE(ShownDelayWindow());
            switchAtClose = acSwitch.Received().size();
            QTimer::singleShot(0, Pulse1.data(), [] { Pulse1->close(); });
        }
        PauseTest();
        leftThePauseAt = clock.NowMilliseconds();
    });
    cmdGOButton_Click();
    clock.look = nullptr;
    ASSERT_GE(switchAtClose, 0) << "the run was not paused in the delay between its steps";
    EXPECT_FALSE(stuckInTheDelay) << "the delay went on after the close stopped the run";
    EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
    EXPECT_EQ(acSwitch.Received().mid(switchAtClose).count(":INIT"), 0);
    QStringList asked;
    for (const ui::DialogRecord& shown : responder.Shown())
        asked << shown.prompt;
    EXPECT_EQ(asked, (QStringList{QStringLiteral("A test is running. Stop it and exit?"), LoadResString(461)}));
    EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 10000));
    const QList<QByteArray> afterClose = Without(Lines(acSwitch, switchAtClose, ":OUTPUT:POWER ACSOURCE"), ":SYST:ERR?");
    EXPECT_EQ(afterClose, (QList<QByteArray>{":ABORT", ":PHASE:ENABLE ALLPH", ":OUTPUT:POWER ACSOURCE"}));
    EXPECT_FALSE(Communications);
}

// A click on an entry of the list bar, as the operator makes it.
void ClickListBar(const char* key)
{
    auto* bar = Pulse1->findChild<WindowListBar*>(QStringLiteral("SSListBar1"));
    ASSERT_NE(bar, nullptr);
    QListWidgetItem* item = bar->Item(QString::fromLatin1(key));
    ASSERT_NE(item, nullptr) << key;
    QListWidget* list = item->listWidget();
    bar->setCurrentWidget(list);
    QApplication::processEvents();
    const QRect place = list->visualItemRect(item);
    ASSERT_FALSE(place.isEmpty()) << key;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
}

// After a run whose report the operator asked for, the test editor's entry
// of the list bar asks before it empties the report: Cancel (or a save
// that writes nothing) keeps the report and its view, Yes saves it and
// then empties it, No empties it.
TEST_F(WindowOnAFastBench, TheTestEditorEntryAsksBeforeItThrowsARunsReportAway)
{
    // Short steps: the switch runs a step's events in real time.
    benchtest::MakeSmallTest();
    TestTiming->SetTestDuration(1);
    TestTiming->SetStepDelay(0);
    auto& responder = ui::TestResponder::Instance();
    const QString question = QStringLiteral("The current report holds test results that have not been saved.\r"
                                            "Do you want to save the current report?");
    Report& view = *Pulse1->Report;
    const auto runWithReport = [&] {
        responder.Clear();
        responder.QueueMsgBoxResult(ui::vbYes); // the report, please
        cmdGOButton_Click();
        ASSERT_EQ(CurrentReport->Count(), 1);
        ASSERT_FALSE(view.isHidden());
    };
    const auto askedOnce = [&] {
        ASSERT_EQ(responder.Shown().size(), 1);
        EXPECT_EQ(responder.Shown()[0].prompt, question);
        EXPECT_EQ(responder.Shown()[0].title, "Report Editor");
        EXPECT_EQ(responder.Shown()[0].buttons, ui::vbYesNoCancel + ui::vbQuestion);
        EXPECT_EQ(responder.Pending(), 0);
    };
    runWithReport();
    const QString status = CurrentReport->TestSeq().Item(1)->Status();
    const QString title = CurrentReport->RepTitle();
    const QString date = CurrentReport->RepDate();
    ASSERT_FALSE(status.isEmpty());
    ASSERT_FALSE(date.isEmpty());

    // Cancel, and Yes with the file dialog cancelled: the report and its view
    // stay, and the report editor's entry still shows the run.
    for (const bool yesThenNoFile : {false, true}) {
        SCOPED_TRACE(yesThenNoFile ? "Yes, no file" : "Cancel");
        responder.Clear();
        responder.QueueMsgBoxResult(yesThenNoFile ? ui::vbYes : ui::vbCancel);
        if (yesThenNoFile)
            responder.QueueFileName(QString());
        ClickListBar("TESTEDITOR");
        if (yesThenNoFile) {
            ASSERT_EQ(responder.Shown().size(), 2);
            responder.Clear();
        } else {
            askedOnce();
        }
        EXPECT_FALSE(view.isHidden());
        EXPECT_TRUE(Pulse1->picPulse->isHidden());
        responder.Clear();
        ClickListBar("REPORTEDITOR");
        EXPECT_TRUE(responder.Shown().isEmpty());
        ASSERT_EQ(CurrentReport->Count(), 1);
        EXPECT_EQ(view.Status->text(), status);
        EXPECT_EQ(view.ReportDate->text(), date);
        EXPECT_EQ(CurrentReport->RepTitle(), title);
    }

    // Yes: saved under the name the operator gives, then emptied.
    const QString file = QDir(platform::profile::SettingsDirectory()).filePath(QStringLiteral("RUN.rpf"));
    responder.Clear();
    responder.QueueMsgBoxResult(ui::vbYes);
    responder.QueueFileName(file);
    ClickListBar("TESTEDITOR");
    ASSERT_EQ(responder.Shown().size(), 2);
    EXPECT_EQ(responder.Shown()[0].prompt, question);
    ASSERT_TRUE(QFileInfo(file).isFile());
    CReportInfo saved;
    saved.LoadIni(file);
    ASSERT_EQ(saved.Count(), 1);
    EXPECT_EQ(saved.TestSeq().Item(1)->Status(), status);
    EXPECT_EQ(saved.RepTitle(), title.trimmed()); // a value is read back without its outer blanks
    EXPECT_EQ(saved.RepDate(), date);
    EXPECT_EQ(CurrentReport->Count(), 0);
    EXPECT_FALSE(Pulse1->picPulse->isHidden());
    EXPECT_TRUE(view.isHidden());

    // Nothing left unsaved: the entry asks nothing.
    responder.Clear();
    ClickListBar("TESTEDITOR");
    EXPECT_TRUE(responder.Shown().isEmpty());

    // No, after another run: emptied, nothing written.
    runWithReport();
    QFile::remove(file);
    responder.Clear();
    responder.QueueMsgBoxResult(ui::vbNo);
    ClickListBar("TESTEDITOR");
    askedOnce();
    EXPECT_EQ(CurrentReport->Count(), 0);
    EXPECT_FALSE(Pulse1->picPulse->isHidden());
    EXPECT_FALSE(QFileInfo::exists(file));
    ReportChanged = false;
}

// Started by another program ("/DDE") with no client connected, the
// operator's run and a title he typed are in no file: the test editor's
// entry asks no one and keeps them in a recovery file, as a close that asks
// no one does, before it empties the report. Where that file cannot be
// written (every write past 64 bytes fails, as on a full disk), the report
// and its view stay as they were, and the log says why.
TEST_F(WindowOnAFastBench, TheTestEditorEntryStartedByAnotherProgramKeepsARunsReport)
{
    benchtest::MakeSmallTest();
    TestTiming->SetTestDuration(1);
    TestTiming->SetStepDelay(0);
    CommandLine = QStringLiteral("VANTOR /DDE");
    auto& responder = ui::TestResponder::Instance();
    Report& view = *Pulse1->Report;
    const QDir home(platform::profile::SettingsDirectory());
    const auto recovered = [&] {
        return home.entryList({QStringLiteral("Recovered report *.rpf")}, QDir::Files);
    };
    responder.Clear();
    cmdGOButton_Click();
    ASSERT_EQ(CurrentReport->Count(), 1);
    ASSERT_EQ(CurrentReport->TestSeq().Item(1)->Status(), "PASS");
    ClickListBar("REPORTEDITOR");
    ASSERT_FALSE(view.isHidden());
    view.Header->setFocus();
    QTest::keyClicks(view.Header, QStringLiteral("Bench 7"));
    ASSERT_TRUE(CurrentReport->RepTitle().endsWith(QLatin1String("Bench 7")));

    {
        const testsupport::LoggedMessages log;
        {
            const testsupport::FullDisk full;
            ASSERT_TRUE(full.InForce());
            ClickListBar("TESTEDITOR");
        }
        EXPECT_TRUE(responder.Shown().isEmpty());
        EXPECT_TRUE(recovered().isEmpty());
        EXPECT_FALSE(view.isHidden());
        ASSERT_EQ(CurrentReport->Count(), 1);
        EXPECT_EQ(CurrentReport->TestSeq().Item(1)->Status(), "PASS");
        EXPECT_TRUE(CurrentReport->RepTitle().endsWith(QLatin1String("Bench 7")));
        const QString said = QStringLiteral("The report with unsaved results could not be kept in %1/Recovered report ")
                                 .arg(home.path());
        const QStringList lines = log.Messages();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(said); }))
            << lines.join(QLatin1Char('\n')).toStdString();
    }

    const testsupport::LoggedMessages log;
    ClickListBar("TESTEDITOR");
    EXPECT_TRUE(responder.Shown().isEmpty());
    EXPECT_EQ(CurrentReport->Count(), 0);
    EXPECT_TRUE(view.isHidden());
    EXPECT_FALSE(Pulse1->picPulse->isHidden());
    const QStringList files = recovered();
    ASSERT_EQ(files.size(), 1);
    const QString path = home.filePath(files[0]);
    CReportInfo kept;
    kept.LoadIni(path);
    ASSERT_EQ(kept.Count(), 1);
    EXPECT_EQ(kept.TestSeq().Item(1)->Status(), "PASS");
    EXPECT_TRUE(kept.RepTitle().endsWith(QLatin1String("Bench 7")));
    EXPECT_TRUE(log.Messages().contains(QStringLiteral("The report with unsaved results was kept in %1").arg(path)))
        << log.Messages().join(QLatin1Char('\n')).toStdString();
}

} // namespace
