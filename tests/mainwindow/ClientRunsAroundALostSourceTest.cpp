#include "FaultedSweepBench.h"
#include "OnShown.h"
#include "RunStartPaths.h"
#include "SweepTraffic.h"
#include "tests/support/LoggedMessages.h"

#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NoOneToAnswer.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/base/frmProgress.h"
#include "vantor/links/CCommunications.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/shell/SystemSignals.h"

#include <QTimer>
#include <QtTest/QTest>
#include <csignal>
#include <functional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

// A client runs power magnetics while the source is lost for a while: the
// run that meets the loss leaves its stop lines owed, and a start while the
// source is still lost is refused. Once it answers again, what it owes goes
// first, from the program's own payment or from the next run's start. That
// run, stopped by the client and its stop lines answered, ends as stopped:
// no communications error, the source's link stays open, and the
// close-down's last line reaches the source.
namespace {

using namespace sweeptest;

// More lines than the runs send: the source stays lost until the test lets
// it go.
constexpr int kLostForAWhile = 100000;

// Where the client's TestStop meets the run after the source's return: in
// the delay after its first step, while the source's answer to a question
// of the run is awaited, or while the run's start still pays what the
// source owes (before anything of the run is sent).
enum class StopAt { Delay, SourceQuestion, OwedLines };

const char* WhereTheStopComes(StopAt stopAt)
{
    switch (stopAt) {
    case StopAt::Delay:
        return "in its delay";
    case StopAt::SourceQuestion:
        return "in a question to the source";
    case StopAt::OwedLines:
        return "in the payment of the owed lines at its start";
    }
    return "";
}

// Who stops the third run: the client's TestStop, or one of the program's
// closes (the client's Quit, the window's close, the system's signal).
enum class Stopper { TestStop, Quit, Close, Signal };

const char* NameOf(Stopper stopper)
{
    switch (stopper) {
    case Stopper::TestStop:
        return "TestStop";
    case Stopper::Quit:
        return "Quit";
    case Stopper::Close:
        return "Close";
    case Stopper::Signal:
        return "Sigterm";
    }
    return "?";
}

bool ProgramCloses(Stopper stopper) { return stopper != Stopper::TestStop; }

struct LossCase {
    // The first run, the source lost in its delay, is stopped by the client
    // there, or goes on and ends at the loss.
    bool stoppedWhileLost;
    // The client's TestRun comes as the source, back, takes the first line
    // of the program's own payment of what it owes, while the late answer
    // after it is awaited; else the operator opens the source's link and
    // the TestRun comes then, its start paying.
    bool startInThePayment;
    StopAt stopAt;
    // The client's call that starts the third run.
    runstart::Start start = runstart::Start::TestRun;
    Stopper stopper = Stopper::TestStop;
    // A start not in the payment comes once the operator has opened the
    // source's link, or right after the source's return, its link still
    // closed: the start's payment opens it.
    bool operatorOpensTheLink = true;
};

void PrintTo(const LossCase& c, std::ostream* out)
{
    *out << (c.stoppedWhileLost ? "the first run stopped while the source is lost" : "the first run ended by the loss")
         << ", the third started " << (c.startInThePayment       ? "in the payment of the owed lines"
                                      : c.operatorOpensTheLink ? "once the link is opened"
                                                               : "right after the source's return")
         << " by " << runstart::NameOf(c.start) << ", stopped by " << NameOf(c.stopper) << " "
         << WhereTheStopComes(c.stopAt);
}

class ClientRunsAroundALostSource : public FaultedSweepBench, public ::testing::WithParamInterface<LossCase> {
protected:
    void SetUp() override
    {
        FaultedSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        WaitOutReadsOfTheLostToo();
    }
    void TearDown() override
    {
        acSource.SetLineLog({});
        acSource.LoseMessages(0, 0);
        // The signal taken is dropped: the next close is no longer the
        // close-down of one.
        CloseDownOnSystemSignals();
        ClosingForTheSystem = false;
        ui::SetNoOneToAnswer(false);
        ResetRemoteControlQuit();
        RemoteControlActive = false;
        FaultedSweepBench::TearDown();
    }

    // The client's start (TestRun unless named): "success", or the error it
    // answered.
    static QString Run(Remotecontrol& client, runstart::Start start = runstart::Start::TestRun)
    {
        try {
            if (start == runstart::Start::TestSingle)
                client.TestSingle();
            else if (start == runstart::Start::TestStepByStep)
                client.TestStepByStep();
            else
                client.TestRun();
        } catch (const VbError& error) {
            return QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
        }
        return QStringLiteral("success");
    }

    bool SourceLinkOpen() const
    {
        return automation::CallByName(Communications->mACSource().get(), QStringLiteral("InstrumentFound"),
                                      automation::CallType::Get)
            .toBool();
    }
};

TEST_P(ClientRunsAroundALostSource, TheStoppedRunAfterItsReturnEndsAsStoppedOnAnOpenLink)
{
    const LossCase c = GetParam();
    const StopAt stopAt = c.stopAt;
    const std::string where = testing::PrintToString(c);
    const QString type = QStringLiteral("POWER MAGNETICS CONTINUOUS");
    ChooseSmallTest(type);
    if (HasFatalFailure())
        return;
    HealBench();
    TestTiming->SetTestDuration(2);
    TestTiming->SetStepDelayMode(0);
    TestTiming->SetStepDelay(600);
    TestChanged = false;
    Remotecontrol client;
    testsupport::LoggedMessages log;

    // Run 1: the source is lost in the delay after its first step.
    {
        bool stoppedThen = false;
        bool lost = false;
        const benchtest::OnShown lostInTheDelay([&](QObject* shown) {
            if (lost || CurrentRunPhase() != RunPhase::UnderWay || !qobject_cast<frmProgress*>(shown))
                return false;
            lost = true;
            acSource.LoseMessages(1, kLostForAWhile);
            if (c.stoppedWhileLost)
                QTimer::singleShot(0, [&] {
                    stoppedThen = true;
                    client.TestStop();
                });
            return true;
        });
        const QString first = Run(client);
        ASSERT_TRUE(lost) << where << ": the first run never came to its delay: " << first.toStdString();
        EXPECT_EQ(stoppedThen, c.stoppedWhileLost) << where;
        EXPECT_NE(first, QStringLiteral("success"));
    }

    // Run 2, the source still lost: refused, nothing of its test sent.
    transcript->Clear();
    const QString refused = Run(client);
    EXPECT_NE(refused, QStringLiteral("success"));
    for (const Sent& one : TrafficOf(*transcript))
        EXPECT_TRUE(IsErrorQuery(one.line)) << "the refused start sent \"" << one.line.toStdString() << "\" to the "
                                            << one.instrument.toStdString();

    // The source answers again, and the program or the run's start sends it
    // what it owes. The client stops that run.
    EXPECT_TRUE(sourceLink.WaitForInputTaken(10000));
    log.Clear();
    transcript->Clear();
    bool stopped = false;
    bool stopAnswered = false;
    const auto stop = [&] {
        if (stopped)
            return;
        stopped = true;
        switch (c.stopper) {
        case Stopper::TestStop:
            client.TestStop();
            break;
        case Stopper::Quit:
            client.Quit();
            break;
        case Stopper::Close:
            Pulse1->close();
            break;
        case Stopper::Signal:
            CloseDownOnSystemSignals();
            ::kill(::getpid(), SIGTERM);
            break;
        }
        stopAnswered = true;
    };
    bool started = false;
    bool answered = false;
    QString third;
    int questionsInTheRun = 0;
    acSource.SetLineLog([&](bool sent, const QByteArray& line) {
        if (sent)
            return;
        if (!started && c.startInThePayment && line == ":SOUR:VOLT 0.0") {
            started = true;
            acSource.SetNextReplyDelays({400});
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    third = Run(client);
                    answered = true;
                },
                Qt::QueuedConnection);
            return;
        }
        // The start pays the owed lines before the run is under way.
        if (stopAt == StopAt::OwedLines && started && !stopped && CurrentRunPhase() != RunPhase::UnderWay
            && line == ":SOUR:VOLT 0.0") {
            acSource.SetNextReplyDelays({400});
            QMetaObject::invokeMethod(qApp, stop, Qt::QueuedConnection);
            return;
        }
        // The run's second question to the source after the lines it owed.
        if (stopAt == StopAt::SourceQuestion && !stopped && IsQuery(line) && CurrentRunPhase() == RunPhase::UnderWay
            && ++questionsInTheRun == 2)
            QMetaObject::invokeMethod(qApp, stop, Qt::QueuedConnection);
    });
    const benchtest::OnShown stopInTheDelay([&](QObject* shown) {
        if (stopAt != StopAt::Delay || CurrentRunPhase() != RunPhase::UnderWay || !qobject_cast<frmProgress*>(shown))
            return false;
        QTimer::singleShot(0, stop);
        return true;
    });
    acSource.LoseMessages(0, 0);
    if (!c.startInThePayment) {
        if (c.operatorOpensTheLink)
            OpenClosedLinks();
        started = true;
        third = Run(client, c.start);
        answered = true;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 60000))
        << "the third run was never answered\n" << log.Messages().join('\n').toStdString();
    acSource.SetLineLog({});
    const std::string traffic = TrafficText(TrafficOf(*transcript));
    const std::string logText = log.Messages().join('\n').toStdString();
    ASSERT_TRUE(stopped) << "the third run was never stopped: " << third.toStdString() << "\n" << traffic << "\n"
                         << logText;

    // Every stop line answered: the run ends as stopped.
    EXPECT_TRUE(third.startsWith(QLatin1String("Error 5: The test was aborted: "))) << third.toStdString();
    EXPECT_FALSE(third.contains(QLatin1String("Communications Error"))) << third.toStdString();
    // A run started in the program's own payment takes it over.
    EXPECT_TRUE(log.Messages().contains(QStringLiteral("Run start: the lines the AC source owed sent again, confirmed")))
        << logText;
    if (!ProgramCloses(c.stopper)) {
        EXPECT_TRUE(log.Messages().contains(QStringLiteral("Stop lines: sent to the AC source"))) << logText;
    }
    for (const QString& line : log.Messages()) {
        EXPECT_FALSE(line.contains(QLatin1String("Communications Error"))) << line.toStdString() << "\n" << logText;
        EXPECT_FALSE(line.contains(QLatin1String("link was closed"))) << line.toStdString() << "\n" << logText;
    }
    EXPECT_FALSE(acSource.OutputOn()) << traffic;
    EXPECT_TRUE(stopAnswered);
    if (c.startInThePayment) {
        // The run started in the wait of the payment's first line pays the
        // rest before its first line (the protection as found), and nothing
        // the last run owed comes after it: its own stop lines end it.
        const QList<QByteArray> toSource = LinesOf(TrafficOf(*transcript), QStringLiteral("AC source"));
        const qsizetype runBegins = toSource.indexOf("CURR:PROT:STAT?");
        ASSERT_GE(runBegins, 0) << traffic;
        QList<QByteArray> paidBefore;
        for (const QByteArray& line : toSource.mid(0, runBegins))
            if (!IsQuery(line) && !IsErrorQuery(line))
                paidBefore << line;
        // The protection is owed once, however the first run ended.
        const QList<QByteArray> owed = {":SOUR:VOLT 0.0", ":OUTP 0", "CURR:PROT:DELAY  .1", "CURR:PROT:STAT OFF"};
        EXPECT_EQ(paidBefore, owed) << traffic;
        // Nothing but questions after the read-back of the protection that
        // ends the run's stop lines.
        const qsizetype readBack = toSource.lastIndexOf("CURR:PROT:DELAY?");
        ASSERT_GE(readBack, runBegins) << traffic;
        for (const QByteArray& line : toSource.mid(readBack))
            EXPECT_TRUE(IsErrorQuery(line) || line == "CURR:PROT:DELAY?")
                << "\"" << line.toStdString() << "\" sent after the run's stop lines\n" << traffic;
    }
    if (ProgramCloses(c.stopper)) {
        // A close met in the payment stops the run before any of its lines,
        // and the program goes at once, its last line reaching the source.
        const QString by = c.stopper == Stopper::Quit    ? QStringLiteral("by the automation client's Quit")
                           : c.stopper == Stopper::Close ? QStringLiteral("by the close of the program")
                                                         : QStringLiteral("by the system's signal to end the program");
        // The close sends them awaiting no reply: the close-down confirms them.
        EXPECT_EQ(third, QStringLiteral("Error 5: The test was aborted: Stopped after step 0 %1. Stop lines: written to "
                                        "the AC source, not yet confirmed.")
                             .arg(by));
        EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 20000)) << traffic << logText;
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return LinesOf(TrafficOf(*transcript), QStringLiteral("AC source")).contains(":SYST:LOC"); },
            10000))
            << TrafficText(TrafficOf(*transcript)) << "\n" << logText;
        if (c.stopper == Stopper::Signal) {
            EXPECT_EQ(endedWith, 128 + SIGTERM);
        }
        const QList<QByteArray> toSource = LinesOf(TrafficOf(*transcript), QStringLiteral("AC source"));
        for (const QByteArray& line : {QByteArray(":OUTP 1"), QByteArray("CURR:PROT:STAT ON")})
            EXPECT_FALSE(toSource.contains(line)) << "the stopped run sent \"" << line.toStdString() << "\"\n"
                                                  << TrafficText(TrafficOf(*transcript));
        // The switch gets the close-down's safe lines only.
        EXPECT_EQ(LinesOf(TrafficOf(*transcript), QStringLiteral("AC switch")),
                  QList<QByteArray>({":PHASE:ENABLE ALLPH", ":SYST:ERR?", ":OUTPUT:POWER ACSOURCE", ":SYST:ERR?"}))
            << TrafficText(TrafficOf(*transcript));
        EXPECT_FALSE(acSource.OutputOn()) << TrafficText(TrafficOf(*transcript));
        return;
    }
    EXPECT_TRUE(SourceLinkOpen());
    if (stopAt == StopAt::OwedLines) {
        // Nothing of the run went out: the owed lines, then the stop lines.
        EXPECT_EQ(third, QStringLiteral("Error 5: The test was aborted: Stopped after step 0 by the automation client."));
        // The operator opens the source's link.
        QList<QByteArray> expected = {"*IDN?",      ":SYST:REM",  "*IDN?",      "VOLT:RANG?", ":SYST:ERR?", ":MODE AC",
                                      ":SYST:ERR?", "VOLT:RANG?", ":SYST:ERR?", ":OUTP?",     ":SYST:ERR?"};
        // The start pays what the source owes, its protection once however
        // the first run ended; the stop comes here.
        expected << ":SYST:ERR?" << ":SOUR:VOLT 0.0" << ":SYST:ERR?" << ":OUTP 0" << ":SYST:ERR?" << ":OUTP?"
                 << ":SYST:ERR?" << "CURR:PROT:DELAY  .1" << ":SYST:ERR?" << "CURR:PROT:STAT OFF" << ":SYST:ERR?";
        // The stop lines, all written before the question that confirms
        // them and the read-backs, and nothing of the run.
        expected << ":SOUR:VOLT 0.0" << ":OUTP 0" << "CURR:PROT:DELAY  .1" << "CURR:PROT:STAT OFF" << ":SYST:ERR?"
                 << ":OUTP?" << ":SYST:ERR?" << "CURR:PROT:STAT?" << ":SYST:ERR?" << "CURR:PROT:DELAY?" << ":SYST:ERR?";
        EXPECT_EQ(LinesOf(TrafficOf(*transcript), QStringLiteral("AC source")), expected) << traffic;
        EXPECT_EQ(LinesOf(TrafficOf(*transcript), QStringLiteral("AC switch")), QList<QByteArray>()) << traffic;
    }

    // The close-down's last line reaches the source.
    log.Clear();
    transcript->Clear();
    Pulse1->close();
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return LinesOf(TrafficOf(*transcript), QStringLiteral("AC source")).contains(":SYST:LOC"); }, 10000))
        << TrafficText(TrafficOf(*transcript)) << "\n" << log.Messages().join('\n').toStdString();
    EXPECT_TRUE(log.Messages().contains(QStringLiteral("Close-down: safe line \":SYST:LOC\" sent to the AC source")))
        << log.Messages().join('\n').toStdString();
}

std::vector<LossCase> Cases()
{
    std::vector<LossCase> cases;
    for (const bool stoppedWhileLost : {false, true})
        for (const bool startInThePayment : {false, true})
            for (const StopAt stopAt : {StopAt::Delay, StopAt::SourceQuestion})
                cases.push_back({stoppedWhileLost, startInThePayment, stopAt});
    // Only a start once the link is opened pays the owed lines itself.
    for (const bool stoppedWhileLost : {false, true})
        for (const runstart::Start start :
             {runstart::Start::TestRun, runstart::Start::TestSingle, runstart::Start::TestStepByStep})
            cases.push_back({stoppedWhileLost, false, StopAt::OwedLines, start});
    for (const Stopper stopper : {Stopper::Quit, Stopper::Close, Stopper::Signal})
        cases.push_back({false, false, StopAt::OwedLines, runstart::Start::TestRun, stopper});
    // Right after the return, the link the loss closed still closed: the
    // start pays as the program's own retry would, and runs.
    for (const bool stoppedWhileLost : {false, true})
        for (const StopAt stopAt : {StopAt::Delay, StopAt::SourceQuestion})
            cases.push_back({stoppedWhileLost, false, stopAt, runstart::Start::TestRun, Stopper::TestStop, false});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Losses, ClientRunsAroundALostSource, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<LossCase>& info) {
                             return std::string(info.param.stoppedWhileLost ? "StoppedWhileLost" : "EndedByTheLoss")
                                 + (info.param.startInThePayment     ? "_StartInThePayment"
                                    : info.param.operatorOpensTheLink ? "_StartOnceTheLinkIsOpened"
                                                                      : "_StartRightAfterTheReturn")
                                 + (info.param.stopAt == StopAt::Delay            ? "_StopInTheDelay"
                                        : info.param.stopAt == StopAt::SourceQuestion ? "_StopInASourceQuestion"
                                                                                      : "_StopInThePaymentAtTheStart")
                                 + (info.param.start == runstart::Start::TestRun ? "" : std::string("_By") + runstart::NameOf(info.param.start))
                                 + (info.param.stopper == Stopper::TestStop ? "" : std::string("_") + NameOf(info.param.stopper));
                         });

} // namespace
