#include "OnShown.h"
#include "SweepTraffic.h"
#include "tests/support/LoggedMessages.h"

#include "driverlib/acsource/DriverFrame.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/NoOneToAnswer.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/base/frmProgress.h"
#include "vantor/links/CCommunications.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/shell/SystemSignals.h"

#include <QApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <csignal>
#include <functional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

// A hung instrument loses what it is sent, from a question of the run on,
// over the stop lines, and is back just before the question that would
// confirm them. Its answer then proves nothing of the lines it lost: they
// go out again and count only once an answer follows them with nothing lost
// between. Every way a run ends, for each instrument that a run's stop
// lines leave safe.
namespace {

using namespace sweeptest;

// How the run ends.
enum class End { Fault, TestStop, Operator, Quit, Signal, Close };

const char* EndName(End end)
{
    switch (end) {
    case End::Fault: return "ItsOwnFault";
    case End::TestStop: return "TestStop";
    case End::Operator: return "OperatorsStop";
    case End::Quit: return "Quit";
    case End::Signal: return "Sigterm";
    case End::Close: return "WindowClose";
    }
    return "";
}

bool ProgramEnds(End end) { return end == End::Quit || end == End::Signal || end == End::Close; }

struct BackCase {
    End end;
    // The type whose run it is; its driving instrument is the one lost.
    const char* type;
};

std::string KindName(const char* type)
{
    const QString name = QString::fromLatin1(type);
    if (IsPowerMagnetics(name))
        return "PowerMagneticsSource";
    return DrivingInstrument(name) == QLatin1String("AC switch") ? "Switch" : "Source";
}

void PrintTo(const BackCase& c, std::ostream* out)
{
    *out << c.type << ", ended by " << EndName(c.end);
}

// The log's words for stop lines that the instrument confirmed.
bool SaysConfirmed(const QString& message, const QString& instrument)
{
    return message == QStringLiteral("Stop lines: sent to the ") + instrument
        || message == QStringLiteral("Close-down: stop lines confirmed by the ") + instrument
        || message.endsWith(QStringLiteral(": the lines the %1 owed sent again, confirmed").arg(instrument));
}

// Where the lost instrument is in its loss.
enum class Loss { Off, Armed, Losing, Back };

class BackBeforeTheConfirmingQuestion : public SweepBench, public ::testing::WithParamInterface<BackCase> {
protected:
    void SetUp() override
    {
        SweepBench::SetUp();
        if (HasFatalFailure())
            return;
        // A read on the lost instrument waits for a question it lost: a run
        // ended by its own fault waits it out; any other end comes in it.
        WaitOutReadsOf([this](const QString& instrument) {
            if (instrument != lostName_ || loss_ != Loss::Losing)
                return false;
            if (GetParam().end == End::Fault)
                return true;
            if (!endPosted_) {
                endPosted_ = true;
                QTimer::singleShot(0, qApp, [this] { endRun_(); });
            }
            return false;
        });
    }
    void TearDown() override
    {
        clock.unanswered = nullptr;
        Instrument(lostName_).SetLinkDropped(false);
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord& record) {
            ADD_FAILURE() << "Unexpected " << record.kind.toStdString() << ": \"" << record.title.toStdString()
                          << "\" / \"" << record.prompt.toStdString() << "\"";
        });
        // The signal taken is dropped: the close below is no longer the
        // close-down of one.
        CloseDownOnSystemSignals();
        ui::SetNoOneToAnswer(false);
        ClosingForTheSystem = false;
        ResetRemoteControlQuit();
        RemoteControlActive = false;
        SweepBench::TearDown();
    }

    sim::PtyLink& LinkOf(const QString& instrument)
    {
        return instrument == QLatin1String("AC switch") ? switchLink : sourceLink;
    }

    // The lost instrument's driver is about to hand `line` over. Armed, it
    // starts losing with it; losing, it is back for the first question
    // after a stop line, once it has taken (and lost) all before it.
    void AtLine(const QByteArray& line)
    {
        if (loss_ == Loss::Armed) {
            EXPECT_TRUE(LinkOf(lostName_).WaitForInputTaken(5000));
            Instrument(lostName_).SetLinkDropped(true);
            loss_ = Loss::Losing;
        }
        if (loss_ != Loss::Losing)
            return;
        if (stopLines_.contains(line))
            stopLineLost_ = true;
        if (stopLineLost_ && line.contains('?')) {
            EXPECT_TRUE(LinkOf(lostName_).WaitForInputTaken(5000));
            backAt_ = transcript->Lines().size();
            Instrument(lostName_).SetLinkDropped(false);
            loss_ = Loss::Back;
            return;
        }
        lostLines_ << line;
    }

    // The lost instrument's lines from the one it came back at on, up to
    // the transcript's `upTo`-th line (all: -1).
    QList<QByteArray> SinceItsReturn(qsizetype upTo = -1) const
    {
        if (backAt_ < 0)
            return {};
        QList<Sent> sent = TrafficOf(*transcript);
        if (upTo >= 0)
            sent = sent.mid(0, upTo);
        return LinesOf(sent.mid(backAt_), lostName_);
    }

    QString lostName_ = QStringLiteral("AC switch");
    // The stop lines the loss covers.
    QList<QByteArray> stopLines_;
    bool endPosted_ = false;
    std::function<void()> endRun_;
    Loss loss_ = Loss::Off;
    bool stopLineLost_ = false;
    // What the instrument lost: the lines its driver wrote while it was lost
    // (its transport's resends aside).
    QList<QByteArray> lostLines_;
    // The transcript's line the instrument came back at; -1 while lost.
    qsizetype backAt_ = -1;
};

TEST_P(BackBeforeTheConfirmingQuestion, ItsStopLinesGoAgainAndCountOnlyOnceItGotThem)
{
    const BackCase c = GetParam();
    const QString type = QString::fromLatin1(c.type);
    const std::string where = testing::PrintToString(c);
    lostName_ = DrivingInstrument(type);
    ChooseSmallTest(type);
    if (HasFatalFailure())
        return;
    TestTiming->SetTestDuration(2);
    TestTiming->SetStepDelayMode(0);
    TestTiming->SetStepDelay(600);
    TestChanged = false;
    const bool isSource = lostName_ == QLatin1String("AC source");
    // The stop lines the loss covers, as written down (the protection a
    // power-magnetics run puts back aside): the read-back of the output is
    // a question, which it comes back at.
    for (const Sent& one : StopLinesOf(type, false))
        if (one.instrument == lostName_ && one.line != ":OUTP?")
            stopLines_ << one.line;
    const QList<QByteArray>& stopLines = stopLines_;
    ASSERT_FALSE(stopLines.isEmpty()) << where;
    auto* const driver = dynamic_cast<DriverFrame*>(isSource ? Communications->mACSource().get()
                                                             : Communications->mAcSwitch().get());
    ASSERT_TRUE(driver) << where;
    // After the program's own gate: a line it refuses does not go out.
    const QMetaObject::Connection gate = QObject::connect(
        driver, &DriverFrame::LineGate, qApp,
        [this](const QString& line, QString& refusal) {
            if (refusal.isEmpty())
                AtLine(line.toLatin1());
        },
        Qt::DirectConnection);
    const auto ungate = qScopeGuard([gate] { QObject::disconnect(gate); });
    transcript->Clear();

    Remotecontrol client;
    testsupport::LoggedMessages log;
    // The log's confirmations, each with the transcript's length as it was
    // written: what the instrument had got by then.
    QMutex confirmedMutex;
    QList<QPair<QString, qsizetype>> confirmations;
    log.SetOnMessage([&](const QString& message) {
        if (!SaysConfirmed(message, lostName_))
            return;
        const qsizetype got = transcript->Lines().size();
        QMutexLocker lock(&confirmedMutex);
        confirmations.append({message, got});
    });
    QStringList boxes;
    auto& responder = ui::TestResponder::Instance();
    responder.Clear();
    responder.SetUnexpectedHandler([&](const ui::DialogRecord& box) {
        if (!box.prompt.startsWith(QLatin1String("Switch Position")))
            boxes << box.title + QStringLiteral(": ") + box.prompt.left(60);
    });
    switch (c.end) {
    case End::Fault:
        break;
    case End::TestStop:
        endRun_ = [&client] { client.TestStop(); };
        break;
    case End::Operator:
        endRun_ = [] { cmdStopButton_Click(); };
        break;
    case End::Quit:
        endRun_ = [&client] { client.Quit(); };
        break;
    case End::Signal:
        endRun_ = [] {
            CloseDownOnSystemSignals();
            ::kill(::getpid(), SIGTERM);
        };
        break;
    case End::Close:
        endRun_ = [] { Pulse1->close(); };
        break;
    }
    // In the delay after the first step the instrument starts losing: the
    // next step's first line is lost, and so is all it is sent until the
    // first question after a stop line.
    const benchtest::OnShown inTheDelay([&](QObject* shown) {
        if (!RunGoingOn() || !qobject_cast<frmProgress*>(shown))
            return false;
        loss_ = Loss::Armed;
        return true;
    });
    // The operator's runs, started with GO: the one its Stop ends, and the
    // one its instrument's fault ends, which shows the operator that fault.
    const bool operatorsRun = c.end == End::Operator || c.end == End::Fault;
    QString answer = QStringLiteral("success");
    if (operatorsRun) {
        if (IsPowerMagnetics(type))
            responder.QueueMsgBoxResult(ui::vbOK); // the switch position
        if (c.end == End::Operator) {
            responder.QueueMsgBoxResult(ui::vbOK); // "Test stopped by User"
            responder.QueueMsgBoxResult(ui::vbNo); // "Has the EUT Failed?"
        } else {
            responder.QueueMsgBoxResult(ui::vbOK); // the communications error
        }
        responder.QueueMsgBoxResult(ui::vbNo); // no report
        cmdGOButton_Click();
        responder.Clear();
    } else {
        try {
            client.TestRun();
        } catch (const VbError& error) {
            answer = QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
        }
    }
    EXPECT_TRUE(c.end == End::Fault || endPosted_) << where << ": the run never waited on the lost question";
    if (!operatorsRun) {
        EXPECT_NE(answer, QStringLiteral("success")) << where;
    }

    // What the instrument gets once it is back: its stop lines again, in
    // their order, and the source's output read back after them.
    const auto settled = [&] {
        const QList<QByteArray> since = SinceItsReturn();
        if (StopAt(since, stopLines) < 0)
            return false;
        if (!isSource)
            return true;
        return since.lastIndexOf(":OUTP?") > since.lastIndexOf(":OUTP 0");
    };
    const bool gotThem = QTest::qWaitFor(settled, 20000);
    if (ProgramEnds(c.end)) {
        EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 20000)) << where;
        if (c.end == End::Signal) {
            EXPECT_EQ(endedWith, 128 + SIGTERM) << where;
        }
    }
    const std::string traffic = TrafficText(TrafficOf(*transcript));
    const std::string logged = log.Messages().join('\n').toStdString();
    const QList<QByteArray>& lostLines = lostLines_;
    std::string lostText;
    for (const QByteArray& line : lostLines)
        lostText += line.toStdString() + "\n";
    const std::string seen = "\nlost while hung:\n" + lostText + "received:\n" + traffic + "log:\n" + logged;
    // The loss covered the stop lines and ended before the question after
    // them.
    ASSERT_GE(backAt_, 0) << where << ": the instrument never came back" << seen;
    EXPECT_TRUE(std::any_of(lostLines.cbegin(), lostLines.cend(),
                            [&](const QByteArray& line) { return stopLines.contains(line); }))
        << where << seen;
    EXPECT_TRUE(gotThem) << where << ": the " << lostName_.toStdString()
                         << " did not get its stop lines (and the output's read-back) once back" << seen;
    if (isSource) {
        EXPECT_FALSE(acSource.OutputOn()) << where << ": the source's output is on" << seen;
    } else {
        EXPECT_FALSE(acSwitch.Busy()) << where << ": the switch still runs its events" << seen;
    }
    // The log says "confirmed" only once the instrument had got the lines
    // it lost.
    QMutexLocker lock(&confirmedMutex);
    for (const auto& [message, got] : confirmations)
        EXPECT_GE(StopAt(SinceItsReturn(got), stopLines), 0)
            << where << ": the log said \"" << message.toStdString() << "\" before the " << lostName_.toStdString()
            << " had its stop lines again" << seen;
    EXPECT_FALSE(confirmations.isEmpty()) << where << ": the log never says the lines were confirmed" << seen;
    // The answer after its return proved nothing of what it lost.
    const QStringList messages = log.Messages();
    EXPECT_TRUE(std::any_of(messages.cbegin(), messages.cend(), [&](const QString& message) {
        return message.contains(QStringLiteral("not confirmed by the ") + lostName_);
    })) << where << ": the log never says the lines it lost were not confirmed" << seen;
    EXPECT_TRUE(boxes.isEmpty()) << where << ": " << boxes.join('|').toStdString();
}

const char* const kTypesOfEachInstrument[] = {
    "AC VOLTAGE DIPS",            // the AC switch
    "AC VOLTAGE VARIATIONS",      // the AC source
    "POWER MAGNETICS CONTINUOUS", // the AC source in a power-magnetics run
};

std::vector<BackCase> BackCases()
{
    std::vector<BackCase> cases;
    for (const End end : {End::Fault, End::TestStop, End::Operator, End::Quit, End::Signal, End::Close})
        for (const char* type : kTypesOfEachInstrument)
            cases.push_back({end, type});
    return cases;
}

std::string BackCaseName(const ::testing::TestParamInfo<BackCase>& info)
{
    return std::string(EndName(info.param.end)) + "_" + KindName(info.param.type);
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, BackBeforeTheConfirmingQuestion, ::testing::ValuesIn(BackCases()), BackCaseName);

} // namespace
