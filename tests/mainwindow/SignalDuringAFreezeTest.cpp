#include "ClientOnTheSweepBench.h"
#include "InstrumentFreeze.h"
#include "ReportStatuses.h"
#include "tests/support/LoggedMessages.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/NoOneToAnswer.h"
#include "vantor/shell/SystemSignals.h"

#include <QDBusPendingCall>
#include <QDir>
#include <QtTest/QTest>
#include <csignal>
#include <functional>
#include <optional>
#include <ostream>
#include <unistd.h>

namespace {

using namespace sweeptest;

const QByteArray kFirstSafeLine(":PHASE:ENABLE ALLPH");

// One signal: the run returns to its press, stopped, before the close-down
// runs. Two at once (as a second signal, or the close-down's time limit,
// while the run still waits): the close-down cuts the run short, from
// within it.
struct SignalCase {
    int count;
    const char* name;
    const char* type;
    // The instrument that freezes: the one the type's step waits on.
    const char* instrument;
};

void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.name << " (" << c.type << ", the " << c.instrument << " frozen)";
}

// The program on the simulated bench with a client on its bus. An
// instrument freezes in a client's run (it takes lines and answers
// nothing), and the system's SIGTERM comes while the program waits for its
// answer. It stays frozen through the whole close-down.
class SignalDuringAFreeze : public ClientOnTheSweepBench, public ::testing::WithParamInterface<SignalCase> {
protected:
    void SetUp() override
    {
        ClientOnTheSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        WaitOutReadsOf([this](const QString& instrument) { return freeze_.Frozen(Instrument(instrument)); }, looking);
        // The test holds the program's thread while it waits for the
        // client's answer: the last resort, which ends the program when its
        // thread is held past the close-down's limit, waits past every
        // deadline of the test's own, so a close-down that holds the answer
        // back fails the test instead of ending it.
        SetLastResortAfterMs(kLastResortPastTheTestMs);
        ui::TestResponder::Instance().SetUnexpectedHandler([this](const ui::DialogRecord& box) {
            boxes << box.title + QStringLiteral(": ") + box.prompt.left(60);
        });
    }
    void TearDown() override
    {
        freeze_.Release();
        // The signal taken is dropped: the window's close below is no
        // longer the close-down of one.
        CloseDownOnSystemSignals();
        ClosingForTheSystem = false;
        ui::SetNoOneToAnswer(false);
        SetLastResortAfterMs(kCloseDownLimitMs);
        FailOnUnexpectedBoxes();
        ClientOnTheSweepBench::TearDown();
    }

    static constexpr int kCloseDownLimitMs = 10000;
    static constexpr int kLastResortPastTheTestMs = 120000;

    InstrumentFreeze freeze_{*this};
    QStringList boxes;
};

// The client that started the run has its answer (error 5, the run
// aborted, and why) before the close-down waits on the frozen instrument,
// and the run's entry is in the client's report by the time the
// close-down's first safe line reaches the switch; the program stands
// still there until the test has looked, so an answer sent only once the
// close-down is over cannot have come.
TEST_P(SignalDuringAFreeze, TheStartIsAnsweredAndTheRunRecordedBeforeTheCloseDownWaitsOnTheFrozenInstrument)
{
    const SignalCase c = GetParam();
    // The clean run: the instrument freezes at the last question of its step.
    const int lastQuery = LastQueryOfACleanRun(QString::fromLatin1(c.type), QString::fromLatin1(c.instrument));
    if (lastQuery == 0)
        return;

    const QString reportFile = HomeFile(QStringLiteral("client.rpf"));
    remotetest::Client client(QStringLiteral("client"));
    ASSERT_EQ(client.Set(QStringLiteral("ReportSaveAfterTest"), true).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(client.Set(QStringLiteral("ReportName"), reportFile).type(), QDBusMessage::ReplyMessage);

    const testsupport::ClockInstead<SweepClock, LookingClock> onTheLookingClock(clock, looking);
    std::optional<QDBusPendingCall> run;
    std::optional<remotetest::AnswerOnItsThread> answer;
    // Once the program has taken the signal, a wait on the frozen
    // instrument before the client has its answer holds the answer back:
    // the program stands still there while the test waits for it.
    int waitsBeforeTheAnswer = 0;
    const std::function<bool(int)> leftUnanswered = looking.unanswered;
    looking.unanswered = [&, leftUnanswered](int fd) {
        const bool left = leftUnanswered(fd);
        if (left && ClosingForTheSystem && waitsBeforeTheAnswer == 0 && answer)
            waitsBeforeTheAnswer += answer->WaitFor(10000) ? 0 : 1;
        return left;
    };
    bool signalled = false;
    bool looked = false;
    QString answerAtTheSafeLine = QStringLiteral("(no answer)");
    QString recordAtTheSafeLine;
    qsizetype switchFrom = 0;
    looking.look = [&](bool) {
        if (!freeze_.Frozen() || looked)
            return;
        if (!signalled) {
            // The program waits for the frozen switch's answer. A signal
            // sent to the process is taken by this thread before the call
            // returns: the program serves them together at its next event.
            signalled = true;
            switchFrom = acSwitch.Received().size();
            CloseDownOnSystemSignals();
            for (int i = 0; i < c.count; ++i)
                ::kill(::getpid(), SIGTERM);
            return;
        }
        EXPECT_TRUE(switchLink.WaitForInputTaken(5000));
        if (!acSwitch.Received().mid(switchFrom).contains(kFirstSafeLine))
            return;
        looked = true;
        // The answer crosses the bus on the client's own thread, while the
        // program stands still here.
        if (answer->WaitFor(10000))
            answerAtTheSafeLine = run->isError() ? run->error().message() : QStringLiteral("success");
        recordAtTheSafeLine = benchtest::StatusesIn(reportFile);
    };
    transcript->Clear();
    freeze_.AtLine(Instrument(QString::fromLatin1(c.instrument)), lastQuery);
    run = client.AsyncCall(QStringLiteral("TestRun"));
    answer.emplace(*run);
    ASSERT_TRUE(QTest::qWaitFor([this] { return endedWith >= 0; }, 30000)) << boxes.join('|').toStdString();
    looking.look = nullptr;
    looking.unanswered = leftUnanswered;
    EXPECT_EQ(waitsBeforeTheAnswer, 0) << "the close-down waited on the frozen " << c.instrument
                                       << " before the client had its answer";
    EXPECT_TRUE(signalled) << "the switch never froze";
    EXPECT_EQ(endedWith, 128 + SIGTERM);
    ASSERT_TRUE(looked) << "the close-down's first safe line never reached the switch\n"
                        << TrafficText(TrafficOf(*transcript));
    EXPECT_TRUE(answerAtTheSafeLine.startsWith(QLatin1String("Error 5: The test was aborted: ")))
        << answerAtTheSafeLine.toStdString();
    EXPECT_EQ(recordAtTheSafeLine.toStdString(), "ABORTED");
    // The one answer the client got is the one it had at the safe line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->isFinished(); }, 10000));
    EXPECT_EQ(run->error().message(), answerAtTheSafeLine);
    // The close-down's lines reached the frozen switch, in order (here the
    // program goes on past its end, and its window's close sends them again).
    EXPECT_TRUE(switchLink.WaitForInputTaken(5000));
    QList<QByteArray> safeLines;
    for (const QByteArray& line : acSwitch.Received().mid(switchFrom))
        if (line == kFirstSafeLine || line == ":OUTPUT:POWER ACSOURCE")
            safeLines << line;
    EXPECT_EQ(safeLines.mid(0, 2), (QList<QByteArray>{kFirstSafeLine, ":OUTPUT:POWER ACSOURCE"}));
}

const SignalCase kSignalCases[] = {
    {1, "OneSignal", "AC VOLTAGE DIPS", "AC switch"},
    {2, "TwoSignals", "AC VOLTAGE DIPS", "AC switch"},
    {1, "OneSignalSourceFrozenInPowerMagnetics", "POWER MAGNETICS CONTINUOUS", "AC source"},
};

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringAFreeze, ::testing::ValuesIn(kSignalCases),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// A second signal comes while the close-down asks the frozen switch whether
// it got the stop line the close wrote: the close-down is cut there. The
// line, written and not confirmed when the cut came, stays owed: the cut
// writes it again before the safe lines, and the log names it first among
// what the switch never confirmed.
class SignalCutsTheCloseDown : public SignalDuringAFreeze {};

TEST_P(SignalCutsTheCloseDown, TheStopLineItCutStaysOwedAndIsNamed)
{
    const SignalCase c = GetParam();
    const int lastQuery = LastQueryOfACleanRun(QString::fromLatin1(c.type), QString::fromLatin1(c.instrument));
    if (lastQuery == 0)
        return;
    const testsupport::ClockInstead<SweepClock, LookingClock> onTheLookingClock(clock, looking);
    const testsupport::LoggedMessages log;
    qsizetype switchFrom = -1;
    bool cut = false;
    looking.look = [&](bool) {
        if (switchFrom >= 0 || !freeze_.Frozen())
            return;
        // The run waits for the frozen switch: the first signal.
        switchFrom = acSwitch.Received().size();
        CloseDownOnSystemSignals();
        ::kill(::getpid(), SIGTERM);
    };
    const std::function<bool(int)> leftUnanswered = looking.unanswered;
    looking.unanswered = [&, leftUnanswered](int fd) {
        const bool left = leftUnanswered(fd);
        // The close-down's question after the stop line: the second one.
        if (left && !cut && ClosingForTheSystem && switchFrom >= 0 && switchLink.WaitForInputTaken(5000)
            && acSwitch.Received().mid(switchFrom).contains(":ABORT")) {
            cut = true;
            ::kill(::getpid(), SIGTERM);
        }
        return left;
    };
    freeze_.AtLine(acSwitch, lastQuery);
    cmdGOButton_Click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return endedWith >= 0; }, 30000)) << boxes.join('|').toStdString();
    looking.look = nullptr;
    looking.unanswered = leftUnanswered;
    ASSERT_TRUE(cut) << "the close-down never asked the frozen switch after its stop line";
    EXPECT_EQ(endedWith, 128 + SIGTERM);
    const QStringList neverSent = log.Messages().filter(QStringLiteral("Close-down: not confirmed by the AC switch"));
    ASSERT_FALSE(neverSent.isEmpty()) << log.Messages().join('\n').toStdString();
    EXPECT_EQ(neverSent.first().toStdString(),
              "Close-down: not confirmed by the AC switch, never sent again: StopTest(1), "
              "SelectPhaseToEnable(1, ALL), SetOutputConds(1, ACSOURCE)")
        << log.Messages().join('\n').toStdString();
    // The frozen switch keeps what it is sent: the stop line went again,
    // before the safe lines.
    EXPECT_TRUE(switchLink.WaitForInputTaken(5000));
    QList<QByteArray> got;
    for (const QByteArray& line : acSwitch.Received().mid(switchFrom))
        if (!IsErrorQuery(line))
            got << line;
    const qsizetype firstSafeLine = got.indexOf(kFirstSafeLine);
    ASSERT_GE(firstSafeLine, 0) << got.join(' ').toStdString();
    EXPECT_EQ(got.mid(0, firstSafeLine).count(":ABORT"), 2) << got.join(' ').toStdString();
}

const SignalCase kCutCases[] = {
    {1, "SwitchFrozenInItsStep", "AC VOLTAGE DIPS", "AC switch"},
};

INSTANTIATE_TEST_SUITE_P(Signals, SignalCutsTheCloseDown, ::testing::ValuesIn(kCutCases),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

} // namespace
