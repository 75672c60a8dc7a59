#include "ClientsAtTheirWaits.h"

#include "platform/printer/Printer.h"
#include "tests/support/LoggedMessages.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/reports/CReportInfo.h"

#include <QDBusConnection>
#include <QPushButton>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using remotetest::Client;

// A call a client makes, and what it is answered.
struct CallMade {
    QString client;
    QString member;
    QVariantList arguments;
    std::optional<QDBusPendingCall> pending;
};

// Clients' calls made while the program is held in the read of one
// instrument's query: on a thread of their own, as other lab scripts make
// them, each followed by a ping on the caller's own connection, which the
// bus library of the program answers once every earlier message of that
// connection has been handed to the window. Then the held query is
// answered, as a slow instrument answers it.
class CallsInAHeldRead {
public:
    explicit CallsInAHeldRead(sim::SimInstrument& instrument)
        : instrument_(instrument)
    {
    }
    ~CallsInAHeldRead() { Join(); }
    CallsInAHeldRead(const CallsInAHeldRead&) = delete;
    CallsInAHeldRead& operator=(const CallsInAHeldRead&) = delete;

    // Holds the instrument at the first line `holds` takes; `answer` is the
    // reply it gives once the calls are in.
    void At(std::function<bool(const QByteArray&)> holds, QByteArray answer, std::vector<CallMade>* calls)
    {
        calls_ = calls;
        answer_ = std::move(answer);
        instrument_.SetLineLog([this, holds = std::move(holds)](bool sent, const QByteArray& line) {
            if (sent)
                return;
            if (held_) {
                if (++linesAfterHold_ + 1 == backAt_ && answered_) {
                    instrument_.SetSilent(false);
                    back_ = true;
                }
                return;
            }
            if (!holds(line))
                return;
            held_ = true;
            instrument_.SetSilent(true);
            worker_ = std::thread([this] { CallThenAnswer(); });
        });
    }

    // The instrument, once the calls are in, stays silent until it takes
    // the `nth` line counted from the held one (the held one is the first):
    // what it takes before is lost, that line and those after answered.
    void BackAtLine(int nth) { backAt_ = nth; }
    // A key of the window pressed too, after the calls.
    void AlsoPress(std::function<void()> key) { key_ = std::move(key); }

    bool Held() const { return held_; }
    bool Answered() const { return answered_; }
    // Whether the instrument answers again.
    bool Back() const { return back_; }

    void Join()
    {
        instrument_.SetLineLog({});
        if (worker_.joinable())
            worker_.join();
    }

private:
    void CallThenAnswer()
    {
        for (CallMade& call : *calls_) {
            QDBusConnection connection(call.client);
            QDBusMessage message = QDBusMessage::createMethodCall(RemoteControlServiceName, RemoteControlObjectPath,
                                                                  QStringLiteral("Vantor.Remotecontrol"), call.member);
            message.setArguments(call.arguments);
            call.pending = connection.asyncCall(message, 600000);
            const QDBusMessage ping = QDBusMessage::createMethodCall(
                RemoteControlServiceName, RemoteControlObjectPath, QStringLiteral("org.freedesktop.DBus.Peer"),
                QStringLiteral("Ping"));
            connection.call(ping, QDBus::Block, 10000);
        }
        if (key_) {
            QMetaObject::invokeMethod(qApp, key_, Qt::BlockingQueuedConnection);
        }
        if (backAt_ <= 1) {
            instrument_.SetSilent(false);
            if (!answer_.isEmpty())
                instrument_.InjectOutput(answer_);
            back_ = true;
        }
        answered_ = true;
    }

    sim::SimInstrument& instrument_;
    std::vector<CallMade>* calls_ = nullptr;
    QByteArray answer_;
    std::atomic<bool> held_{false};
    std::atomic<bool> answered_{false};
    std::atomic<bool> back_{false};
    int backAt_ = 1;
    std::function<void()> key_;
    int linesAfterHold_ = 0;
    std::thread worker_;
};

class WorkWaitsItsTurn : public remotetest::ClientsAtTheirWaits {
protected:
    void TearDown() override
    {
        acSwitch.SetLineLog({});
        acSwitch.SetSilent(false);
        platform::printer::SetSystemPrinter(nullptr);
        if (CurrentReport)
            CurrentReport->MarkSaved();
        ClientsAtTheirWaits::TearDown();
    }

    // Whether every call has its answer, the window's events served meanwhile.
    bool AllAnswered(const std::vector<CallMade>& calls, int ms = 60000)
    {
        return Until(
            [&] {
                for (const CallMade& call : calls)
                    if (!call.pending || !call.pending->isFinished())
                        return false;
                return true;
            },
            ms);
    }
};

struct HeldLoadCase {
    const char* name;
    const char* work;  // D's call, on the other test
    const char* start; // B's call, made while D's load waits for the switch
};

void PrintTo(const HeldLoadCase& c, std::ostream* out)
{
    *out << c.name;
}

const HeldLoadCase kHeldLoadCases[] = {
    {"LoadThenRun", "TestLoadFile", "TestRun"},
    {"LoadThenSingle", "TestLoadFile", "TestSingle"},
    {"PrintThenRun", "TestPrintTestSetup", "TestRun"},
    {"PrintThenSingle", "TestPrintTestSetup", "TestSingle"},
};

class HeldLoad : public WorkWaitsItsTurn, public ::testing::WithParamInterface<HeldLoadCase> {};

// Client D loads (or prints) the AC dips test while the DC dips test is in
// the window; its load asks the switch for the mains frequency, and the
// switch takes its time to answer. Meanwhile client B starts a run (or a
// single step) and then client C loads the DC test again. D's load goes on
// to its end with nothing of B's run among its lines, and D is answered
// what its own load did; B's run then runs the AC test D loaded, and C's
// load comes after B's run has ended, not refused as during a run.
TEST_P(HeldLoad, CallsMadeInALoadsQueryStartOnceItReturnedInTheirOrder)
{
    const HeldLoadCase& c = GetParam();
    auto printer = std::make_shared<platform::printer::CapturePrinter>();
    platform::printer::SetSystemPrinter(printer);
    Client b(QStringLiteral("b"));
    Client cc(QStringLiteral("c"));
    Client d(QStringLiteral("d"));
    ASSERT_TRUE(cc.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("DIPS_REMOTE.PLS")}).toBool());

    std::vector<CallMade> inTheRead = {
        {QStringLiteral("b"), QString::fromLatin1(c.start), {}, std::nullopt},
        {QStringLiteral("c"), QStringLiteral("TestLoadFile"), {QStringLiteral("DIPS_REMOTE.PLS")}, std::nullopt},
    };
    CallsInAHeldRead held(acSwitch);
    held.At([](const QByteArray& line) { return line == ":MEASURE:FREQUENCY?"; }, "50.00\r\n", &inTheRead);
    const qsizetype switchFrom = acSwitch.Received().size();
    std::vector<CallMade> first = {
        {QStringLiteral("d"), QString::fromLatin1(c.work), {QStringLiteral("ACDIPS_REMOTE.PLS")}, std::nullopt}};
    first[0].pending = d.AsyncCall(first[0].member, first[0].arguments);
    ASSERT_TRUE(AllAnswered(first)) << "D was not answered";
    ASSERT_TRUE(held.Held()) << "D's work never asked the switch for the frequency";
    ASSERT_TRUE(Until([&] { return held.Answered(); }));
    held.Join();
    ASSERT_TRUE(AllAnswered(inTheRead)) << "B or C was not answered";

    EXPECT_EQ(AnswerOf(QDBusPendingReply<>(*first[0].pending).reply()), "true");
    EXPECT_EQ(AnswerOf(QDBusPendingReply<>(*inTheRead[0].pending).reply()), "success");
    EXPECT_EQ(AnswerOf(QDBusPendingReply<>(*inTheRead[1].pending).reply()), "true");
    // The load's query, its own error query, then the run's first line.
    const QList<QByteArray> lines = acSwitch.Received().mid(switchFrom);
    const QList<QByteArray> loadThenRun = {":MEASURE:FREQUENCY?", ":SYST:ERR?", ":POWER:SOURCE THREE"};
    EXPECT_EQ(lines.mid(0, 3), loadThenRun) << lines.join('|').toStdString();
    ASSERT_TRUE(CurrentTest);
    EXPECT_EQ(CurrentTest->PulseType(), "DC VOLTAGE DIPS/SHORT INTERRUPTIONS");
}

class OwedLinesQuestion : public WorkWaitsItsTurn {
protected:
    void TearDown() override
    {
        ResetRemoteControlQuit();
        WorkWaitsItsTurn::TearDown();
    }

    // Client A's run of the AC dips test, stopped by B while the switch
    // does not answer: the line that stops it is owed, and the program asks
    // the switch for it again while no run goes on (its next question on
    // the program's clock). The calls are made while that question waits;
    // the switch is back at the `backAt`th line from the question on. What
    // the switch received from the question on, once every call has its
    // answer.
    QList<QByteArray> CallsInTheQuestion(std::vector<CallMade>& calls, int backAt, std::function<void()> key = {},
                                         const std::function<bool()>& workDone = {})
    {
        Client a(QStringLiteral("a"));
        Client b(QStringLiteral("b"));
        Client c(QStringLiteral("c"));
        EXPECT_TRUE(a.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
        InTheRun([&] {
            acSwitch.SetSilent(true);
            b.Call(QStringLiteral("TestStop"));
        });
        const QString stopped = Run(a);
        clock.look = nullptr;
        EXPECT_TRUE(stopped.startsWith(QLatin1String("Error 5: The test was aborted: Stopped ")))
            << stopped.toStdString();
        // The next line the switch gets is the question for what it owes.
        CallsInAHeldRead held(acSwitch);
        held.BackAtLine(backAt);
        held.AlsoPress(std::move(key));
        const qsizetype switchFrom = acSwitch.Received().size();
        held.At([](const QByteArray&) { return true; }, QByteArray(), &calls);
        clock.Skip(kOwedLinesAskedAgainMs);
        [&] {
            ASSERT_TRUE(Until([&] { return held.Back(); })) << "the question for the owed lines never came";
            held.Join();
            ASSERT_TRUE(AllAnswered(calls)) << "a call made in the question was not answered";
            ASSERT_TRUE(!workDone || Until(workDone, 60000)) << "the work started in the question never ended";
        }();
        return acSwitch.Received().mid(switchFrom);
    }

    // How long after a question the program asks an instrument that owes
    // lines again: its own figure, written down.
    static constexpr qint64 kOwedLinesAskedAgainMs = 2000;
};

// While the program asks the switch, still lost, for the line it owes,
// client C starts a run; the switch is back only after that question's
// read has run out. C's run starts once the question has returned, as a
// plain run: its start asks the switch again, as the run's queries are
// asked (sent again when unanswered), pays the owed line, and the run
// passes.
TEST_F(OwedLinesQuestion, ARunStartedInTheQuestionStartsOnceItReturnedAndPaysAsAPlainRun)
{
    std::vector<CallMade> inTheQuestion = {{QStringLiteral("c"), QStringLiteral("TestRun"), {}, std::nullopt}};
    const testsupport::LoggedMessages log;
    // Lost: the question and the run start's first send; back at its
    // second.
    const QList<QByteArray> lines = CallsInTheQuestion(inTheQuestion, 3);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(AnswerOf(QDBusPendingReply<>(*inTheQuestion[0].pending).reply()), "success")
        << log.Messages().join('\n').toStdString();
    const QList<QByteArray> paidThenRun = {":SYST:ERR?", ":SYST:ERR?", ":SYST:ERR?", ":ABORT", ":SYST:ERR?",
                                           ":POWER:SOURCE THREE"};
    EXPECT_EQ(lines.mid(0, 6), paidThenRun) << lines.join('|').toStdString();
    EXPECT_EQ(log.Messages().filter(QStringLiteral("Run start: the lines the AC switch owed sent again, confirmed")).size(), 1)
        << log.Messages().join('\n').toStdString();
}

// The same with the operator's GO pressed in the question: the run starts
// once the question has returned, pays the owed line as a plain run, and
// passes.
TEST_F(OwedLinesQuestion, TheOperatorsGoInTheQuestionStartsOnceItReturnedAndPaysAsAPlainRun)
{
    std::vector<CallMade> none;
    const testsupport::LoggedMessages log;
    const QList<QByteArray> lines = CallsInTheQuestion(
        none, 3, [] { Pulse1->cmdGOButton->click(); },
        [] { return CurrentRunOutcome().end != RunEnding::None && !RunUnderWay(); });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CurrentRunOutcome().end, RunEnding::Passed) << log.Messages().join('\n').toStdString();
    const QList<QByteArray> paidThenRun = {":SYST:ERR?", ":SYST:ERR?", ":SYST:ERR?", ":ABORT", ":SYST:ERR?",
                                           ":POWER:SOURCE THREE"};
    EXPECT_EQ(lines.mid(0, 6), paidThenRun) << lines.join('|').toStdString();
}

// While the program asks the switch for the line it owes, client C loads a
// test and client B asks the program to quit; the switch is back once the
// calls are in. The Quit ends the question's wait, and the program closes
// once the question has returned, not inside it: its close-down asks the
// switch again and pays the owed line before the safe lines. C's load,
// which waited for its turn, is answered that it was not started.
TEST_F(OwedLinesQuestion, AQuitInTheQuestionClosesOnceItReturnedAndAnswersTheCallsWaiting)
{
    std::vector<CallMade> inTheQuestion = {
        {QStringLiteral("c"), QStringLiteral("TestLoadFile"), {QStringLiteral("DIPS_REMOTE.PLS")}, std::nullopt},
        {QStringLiteral("b"), QStringLiteral("Quit"), {}, std::nullopt},
    };
    const QList<QByteArray> lines = CallsInTheQuestion(inTheQuestion, 1);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(AnswerOf(QDBusPendingReply<>(*inTheQuestion[0].pending).reply()),
              "Error 5: TestLoadFile was not started: the program closes.");
    EXPECT_EQ(AnswerOf(QDBusPendingReply<>(*inTheQuestion[1].pending).reply()), "success");
    EXPECT_FALSE(Pulse1 && Pulse1->isVisible());
    const QList<QByteArray> questionThenCloseDown = {":SYST:ERR?", ":SYST:ERR?", ":ABORT", ":SYST:ERR?",
        ":PHASE:ENABLE ALLPH", ":SYST:ERR?", ":OUTPUT:POWER ACSOURCE", ":SYST:ERR?"};
    EXPECT_EQ(lines, questionThenCloseDown) << lines.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(LoadAndPrint, HeldLoad, ::testing::ValuesIn(kHeldLoadCases),
    [](const ::testing::TestParamInfo<HeldLoadCase>& info) { return std::string(info.param.name); });

} // namespace
