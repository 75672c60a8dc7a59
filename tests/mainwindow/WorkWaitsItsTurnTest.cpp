#include "ClientsAtTheirWaits.h"

#include "platform/printer/Printer.h"
#include "platform/ui/Dialogs.h"
#include "vantor/config/SystemControls.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/forms/StatusBarPanel.h"
#include "tests/support/LoggedMessages.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/reports/CReportInfo.h"

#include <QDBusConnection>
#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <algorithm>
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
                if (back_ && !loseAgainAt_.isEmpty() && line == loseAgainAt_) {
                    loseAgainAt_.clear();
                    instrument_.SetSilent(true);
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
    // A key of the window pressed too, after the calls (before them with
    // `first`).
    void AlsoPress(std::function<void()> key, bool first = false)
    {
        key_ = std::move(key);
        keyFirst_ = first;
    }

    // Once back, the instrument is lost again from the first `line` on.
    void LoseAgainAt(QByteArray line) { loseAgainAt_ = std::move(line); }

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
        if (key_ && keyFirst_)
            QMetaObject::invokeMethod(qApp, key_, Qt::BlockingQueuedConnection);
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
        if (key_ && !keyFirst_)
            QMetaObject::invokeMethod(qApp, key_, Qt::BlockingQueuedConnection);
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
    bool keyFirst_ = false;
    QByteArray loseAgainAt_;
    int linesAfterHold_ = 0;
    std::thread worker_;
};

class WorkWaitsItsTurn : public remotetest::ClientsAtTheirWaits {
protected:
    void TearDown() override
    {
        ResetRemoteControlQuit();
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

// While client A's run waits in its first step, clients B, C and D start
// work (a load, a printout, a run or a single step), two or three at once,
// with the operator's GO among them: each is refused at once, answered
// while the run still waits there, with the reason; the run goes on and A
// is answered that it passed, with the test it started.
TEST_F(WorkWaitsItsTurn, WorkStartedInARunsStepIsRefusedAtOnce)
{
    const QString running = QStringLiteral("Error 5: The test was not started: a test is running.");
    const QString loadRefused =
        QStringLiteral("Error 5: A test is running: the file DIPS_REMOTE.PLS can be loaded when the test has ended.");
    const QString printoutRefused =
        QStringLiteral("Error 5: A test is running: the file DIPS_REMOTE.PLS can be printed when the test has ended.");
    const struct {
        const char* member;
        const char* file;
        QString answer;
    } kinds[] = {
        {"TestLoadFile", "DIPS_REMOTE.PLS", loadRefused},
        {"TestPrintTestSetup", "DIPS_REMOTE.PLS", printoutRefused},
        {"TestRun", nullptr, running},
        {"TestSingle", nullptr, running},
    };
    Client a(QStringLiteral("a"));
    Client b(QStringLiteral("b"));
    Client cc(QStringLiteral("c"));
    Client d(QStringLiteral("d"));
    Client* const others[] = {&b, &cc, &d};
    ASSERT_TRUE(a.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    const std::shared_ptr<CTestInfo> test = CurrentTest;
    for (int together : {2, 3}) {
        for (int first = 0; first < 4; ++first) {
            SCOPED_TRACE(std::to_string(together) + " at once, from " + kinds[first].member);
            std::vector<QDBusPendingCall> calls;
            std::vector<QString> expected;
            bool allAnsweredInTheStep = false;
            int goStarted = 0;
            InTheRun([&] {
                for (int i = 0; i < together; ++i) {
                    const auto& kind = kinds[(first + i) % 4];
                    calls.push_back(others[i]->AsyncCall(QString::fromLatin1(kind.member),
                        kind.file ? QVariantList{QString::fromLatin1(kind.file)} : QVariantList{}));
                    expected.push_back(kind.answer);
                }
                const int startsBefore = acSwitch.Starts();
                Pulse1->cmdGOButton->click();
                goStarted = acSwitch.Starts() - startsBefore;
                allAnsweredInTheStep = Until([&] {
                    return std::all_of(calls.begin(), calls.end(), [](const QDBusPendingCall& call) { return call.isFinished(); });
                }) && RunUnderWay();
            });
            EXPECT_EQ(Run(a), "success");
            clock.look = nullptr;
            EXPECT_TRUE(allAnsweredInTheStep) << "a call waited for the run's end";
            EXPECT_EQ(goStarted, 0) << "the operator's GO started a run inside the run";
            for (size_t i = 0; i < calls.size(); ++i)
                EXPECT_EQ(AnswerOf(QDBusPendingReply<>(calls[i]).reply()), expected[i]);
            EXPECT_TRUE(CurrentTest == test) << "a load replaced the test during the run";
            EXPECT_EQ(a.Get(QStringLiteral("TestStatus")).toString().toStdString(), "PASS");
        }
    }
}

struct HeldLoadCase {
    const char* name;
    const char* work;  // D's call, on the other test
    // B's call, or the operator's GO key, made while D's load waits for the
    // switch: pressed on the greyed window ("GO"), or reaching its slot
    // all the same ("GO reached").
    const char* start;
    // The line, counted from D's query (the first), at which the switch
    // answers again: 1, none lost.
    int backAt;
    // What the switch receives from D's query on, up to the run's first
    // line.
    const char* lines[4];
    // How many runs of the AC test reach the switch (":POWER:SOURCE THREE").
    int acRuns;
};

void PrintTo(const HeldLoadCase& c, std::ostream* out)
{
    *out << c.name;
}

// The load's query, its own error query, then the run's first line; a
// query lost is sent again. The window is greyed while a client's load goes
// on: the operator's GO then starts nothing, in the load or after it; a GO
// that reaches its slot all the same runs once the load has returned.
const HeldLoadCase kHeldLoadCases[] = {
    {"LoadThenRun", "TestLoadFile", "TestRun", 1, {":MEASURE:FREQUENCY?", ":SYST:ERR?", ":POWER:SOURCE THREE"}, 1},
    {"LoadThenSingle", "TestLoadFile", "TestSingle", 1, {":MEASURE:FREQUENCY?", ":SYST:ERR?", ":POWER:SOURCE THREE"}, 1},
    {"PrintThenRun", "TestPrintTestSetup", "TestRun", 1, {":MEASURE:FREQUENCY?", ":SYST:ERR?", ":POWER:SOURCE THREE"}, 1},
    {"PrintThenSingle", "TestPrintTestSetup", "TestSingle", 1,
     {":MEASURE:FREQUENCY?", ":SYST:ERR?", ":POWER:SOURCE THREE"}, 1},
    {"LoadLostOnceThenGo", "TestLoadFile", "GO", 2, {":MEASURE:FREQUENCY?", ":MEASURE:FREQUENCY?", ":SYST:ERR?"}, 0},
    {"PrintLostOnceThenGo", "TestPrintTestSetup", "GO", 2, {":MEASURE:FREQUENCY?", ":MEASURE:FREQUENCY?", ":SYST:ERR?"},
     0},
    {"LoadLostOnceThenGoReachesItsSlot", "TestLoadFile", "GO reached", 2,
     {":MEASURE:FREQUENCY?", ":MEASURE:FREQUENCY?", ":SYST:ERR?", ":POWER:SOURCE THREE"}, 1},
};

class HeldLoad : public WorkWaitsItsTurn, public ::testing::WithParamInterface<HeldLoadCase> {};

// Client D loads (or prints) the AC dips test while the DC dips test is in
// the window; its load asks the switch for the mains frequency, and the
// switch takes its time to answer, or loses the query and answers it sent
// again. Meanwhile client B starts a run (or a single step), or the
// operator presses GO, and then client C loads the DC test again. D's load
// goes on to its end with nothing of a run among its lines, and D is
// answered what its own load did; B's run then runs the AC test D loaded
// and passes, and C's load comes after the run has ended, not refused as
// during a run. The operator's GO, on the window greyed by D's load,
// starts nothing and is refused nothing; the window is usable again once
// the loads have returned. A GO that reaches its slot inside D's load
// starts nothing there either: its run comes once the load has returned,
// runs the AC test and ends before C's load.
TEST_P(HeldLoad, CallsMadeInALoadsQueryStartOnceItReturnedInTheirOrder)
{
    const HeldLoadCase& c = GetParam();
    const bool go = std::string(c.start).starts_with("GO");
    const bool goReached = std::string(c.start) == "GO reached";
    auto printer = std::make_shared<platform::printer::CapturePrinter>();
    platform::printer::SetSystemPrinter(printer);
    Client b(QStringLiteral("b"));
    Client cc(QStringLiteral("c"));
    Client d(QStringLiteral("d"));
    ASSERT_TRUE(cc.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("DIPS_REMOTE.PLS")}).toBool());

    std::vector<CallMade> inTheRead;
    if (!go)
        inTheRead.push_back({QStringLiteral("b"), QString::fromLatin1(c.start), {}, std::nullopt});
    inTheRead.push_back({QStringLiteral("c"), QStringLiteral("TestLoadFile"), {QStringLiteral("DIPS_REMOTE.PLS")}, std::nullopt});
    CallsInAHeldRead held(acSwitch);
    held.BackAtLine(c.backAt);
    const int startsBefore = acSwitch.Starts();
    std::optional<int> startedInThePress;
    if (go)
        held.AlsoPress(
            [&] {
                if (goReached)
                    emit Pulse1->cmdGOButton->clicked();
                else
                    Pulse1->cmdGOButton->click();
                startedInThePress = acSwitch.Starts() - startsBefore;
            },
            true);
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
    if (go) {
        ASSERT_TRUE(startedInThePress.has_value()) << "GO was not pressed";
        EXPECT_EQ(*startedInThePress, 0) << "the operator's GO started its run inside D's load";
        EXPECT_TRUE(Pulse1->cmdGOButton->isEnabled()) << "the window stayed greyed after the load";
    } else {
        EXPECT_EQ(AnswerOf(QDBusPendingReply<>(*inTheRead[0].pending).reply()), "success");
    }
    EXPECT_EQ(AnswerOf(QDBusPendingReply<>(*inTheRead.back().pending).reply()), "true");
    const QList<QByteArray> lines = acSwitch.Received().mid(switchFrom);
    QList<QByteArray> loadThenRun;
    for (const char* line : c.lines)
        if (line)
            loadThenRun << line;
    EXPECT_EQ(lines.mid(0, loadThenRun.size()), loadThenRun) << lines.join('|').toStdString();
    EXPECT_EQ(lines.count(":POWER:SOURCE THREE"), c.acRuns) << lines.join('|').toStdString();
    ASSERT_TRUE(CurrentTest);
    EXPECT_EQ(CurrentTest->PulseType(), "DC VOLTAGE DIPS/SHORT INTERRUPTIONS");
}

class QuitInAHeldLoad : public WorkWaitsItsTurn, public ::testing::WithParamInterface<const char*> {};

// Client D loads (or prints) the AC dips test, and client B asks the
// program to quit while D's load waits for the switch's mains frequency.
// The program closes once the load has returned; D is answered what its
// own load did, true, and B that the program closed.
TEST_P(QuitInAHeldLoad, LeavesTheLoadItsOwnAnswer)
{
    auto printer = std::make_shared<platform::printer::CapturePrinter>();
    platform::printer::SetSystemPrinter(printer);
    Client b(QStringLiteral("b"));
    Client d(QStringLiteral("d"));
    ASSERT_TRUE(d.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("DIPS_REMOTE.PLS")}).toBool());
    std::vector<CallMade> inTheRead = {{QStringLiteral("b"), QStringLiteral("Quit"), {}, std::nullopt}};
    CallsInAHeldRead held(acSwitch);
    held.At([](const QByteArray& line) { return line == ":MEASURE:FREQUENCY?"; }, "50.00\r\n", &inTheRead);
    std::vector<CallMade> load = {
        {QStringLiteral("d"), QString::fromLatin1(GetParam()), {QStringLiteral("ACDIPS_REMOTE.PLS")}, std::nullopt}};
    load[0].pending = d.AsyncCall(load[0].member, load[0].arguments);
    ASSERT_TRUE(AllAnswered(load)) << "D was not answered";
    ASSERT_TRUE(held.Held()) << "D's work never asked the switch for the frequency";
    ASSERT_TRUE(Until([&] { return held.Answered(); }));
    held.Join();
    ASSERT_TRUE(AllAnswered(inTheRead)) << "B's Quit was not answered";
    EXPECT_EQ(AnswerOf(QDBusPendingReply<>(*load[0].pending).reply()), "true");
    EXPECT_EQ(AnswerOf(QDBusPendingReply<>(*inTheRead[0].pending).reply()), "success");
    EXPECT_FALSE(Pulse1 && Pulse1->isVisible()) << "the program did not close";
}

INSTANTIATE_TEST_SUITE_P(LoadAndPrint, QuitInAHeldLoad, ::testing::Values("TestLoadFile", "TestPrintTestSetup"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

class OwedLinesQuestion : public WorkWaitsItsTurn {
protected:
    // Client A's run of the AC dips test, stopped by B while the switch
    // does not answer: the line that stops it is owed.
    void StopWithTheSwitchLost(Client& a, Client& b)
    {
        EXPECT_TRUE(a.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
        InTheRun([&] {
            acSwitch.SetSilent(true);
            b.Call(QStringLiteral("TestStop"));
        });
        const QString stopped = Run(a);
        clock.look = nullptr;
        EXPECT_TRUE(stopped.startsWith(QLatin1String("Error 5: The test was aborted: Stopped ")))
            << stopped.toStdString();
    }

    // The stop above, made by clients A and B, who stay connected until the
    // test ends.
    void StopWithTheSwitchLost()
    {
        stoppedBy_.push_back(std::make_unique<Client>(QStringLiteral("a")));
        stoppedBy_.push_back(std::make_unique<Client>(QStringLiteral("b")));
        StopWithTheSwitchLost(*stoppedBy_[0], *stoppedBy_[1]);
    }

    void TearDown() override
    {
        stoppedBy_.clear();
        WorkWaitsItsTurn::TearDown();
    }

    // The stop above; the program asks the switch for the owed line again
    // while no run goes on (its next question on the program's clock). The
    // calls are made while that question waits; the switch is back at the
    // `backAt`th line from the question on. What the switch received from
    // the question on, once every call has its answer.
    QList<QByteArray> CallsInTheQuestion(std::vector<CallMade>& calls, int backAt, std::function<void()> key = {},
                                         const std::function<bool()>& workDone = {}, bool keyFirst = false,
                                         const QByteArray& loseAgainAt = {})
    {
        Client a(QStringLiteral("a"));
        Client b(QStringLiteral("b"));
        Client c(QStringLiteral("c"));
        StopWithTheSwitchLost(a, b);
        // The next line the switch gets is the question for what it owes.
        CallsInAHeldRead held(acSwitch);
        held.BackAtLine(backAt);
        held.AlsoPress(std::move(key), keyFirst);
        held.LoseAgainAt(loseAgainAt);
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

private:
    std::vector<std::unique_ptr<Client>> stoppedBy_;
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


// The calls of a table's row, in the order they are made: client, member,
// file (none without).
std::vector<CallMade> CallsOfRow(const char* const (&row)[3][3])
{
    std::vector<CallMade> calls;
    for (const auto& call : row)
        if (call[0])
            calls.push_back({QString::fromLatin1(call[0]), QString::fromLatin1(call[1]),
                             call[2] ? QVariantList{QString::fromLatin1(call[2])} : QVariantList{}, std::nullopt});
    return calls;
}

// What a client asks, or the operator opens, while the question for the
// owed lines waits, and what comes of it.
struct InTheQuestionCase {
    const char* name;
    // Up to three clients' calls, in the order they are made: client,
    // member, file.
    const char* calls[3][3];
    // The file the operator opens with File, Open before the calls; none:
    // no key.
    const char* opened;
    // The box the operator's open shows, if any.
    const char* openBox;
    const char* answers[3];
    // The test type once all is done, and how many AC runs reached the
    // switch (their mains set-up, ":POWER:SOURCE THREE").
    const char* typeAfter;
    int acRuns;
    // The type the operator chooses from the New menu (or from the type
    // list) before the calls; none: no key.
    const char* newType = nullptr;
    bool fromTypeList = false;
};

void PrintTo(const InTheQuestionCase& c, std::ostream* out)
{
    *out << c.name;
}

const char* const kAc = "AC VOLTAGE DIPS";
const char* const kDc = "DC VOLTAGE DIPS/SHORT INTERRUPTIONS";

const InTheQuestionCase kInTheQuestionCases[] = {
    {"LoadThenRun", {{"c", "TestLoadFile", "DIPS_REMOTE.PLS"}, {"b", "TestRun", nullptr}}, nullptr, nullptr,
     {"true", "success"}, kDc, 0},
    {"RunThenLoad", {{"b", "TestRun", nullptr}, {"c", "TestLoadFile", "DIPS_REMOTE.PLS"}}, nullptr, nullptr,
     {"success", "true"}, kDc, 1},
    {"LoadRunPrint",
     {{"c", "TestLoadFile", "DIPS_REMOTE.PLS"}, {"b", "TestRun", nullptr}, {"d", "TestPrintTestSetup", "ACDIPS_REMOTE.PLS"}},
     nullptr, nullptr, {"true", "success", "true"}, kAc, 0},
    {"PrintRunLoad",
     {{"d", "TestPrintTestSetup", "DIPS_REMOTE.PLS"}, {"b", "TestSingle", nullptr}, {"c", "TestLoadFile", "ACDIPS_REMOTE.PLS"}},
     nullptr, nullptr, {"true", "success", "true"}, kAc, 0},
    {"OperatorsOpenThenRun", {{"b", "TestRun", nullptr}}, "DIPS_REMOTE.PLS", nullptr, {"success"}, kDc, 0},
    {"OperatorsRefusedOpenThenRun", {{"b", "TestRun", nullptr}}, "FOREIGN.PLS",
     "The file %1 is not a valid Vantor file", {"success"}, kAc, 1},
    {"OperatorsNewMenu", {}, nullptr, nullptr, {}, kAc, 0, kAc},
    // The stopped run's type is AC dips: the list's choice is another.
    {"OperatorsTypeList", {}, nullptr, nullptr, {}, "AC VOLTAGE SHORT INTERRUPTIONS", 0,
     "AC VOLTAGE SHORT INTERRUPTIONS", true},
};

class WorkInTheQuestion : public OwedLinesQuestion, public ::testing::WithParamInterface<InTheQuestionCase> {};

// Clients' calls that start work, and the operator's File, Open, New or
// choice in the type list, made while the program asks the switch, still
// lost, for the line a stopped run left it owing; the switch is back only after that question's
// read ran out. Each work starts once the work before it returned, in the
// order it came, and its caller is answered then as a plain call is: a
// run pays the owed line first and passes, a load made after a run is not
// refused as during one, and the operator's open shows its dialog only
// once the question returned; a refused open changes nothing. His New of
// a type that asks the switch for the mains frequency makes its test once
// the question returned, paying the owed line before that query.
TEST_P(WorkInTheQuestion, StartsOnceTheWorkBeforeReturnedInTheOrderItCame)
{
    const InTheQuestionCase& c = GetParam();
    auto printer = std::make_shared<platform::printer::CapturePrinter>();
    platform::printer::SetSystemPrinter(printer);
    Client d(QStringLiteral("d"));
    std::vector<CallMade> calls = CallsOfRow(c.calls);
    std::optional<bool> openedInThePress;
    std::optional<bool> madeInThePress;
    std::optional<bool> listShownInThePress;
    std::function<void()> key;
    std::shared_ptr<CTestInfo> testBefore;
    if (c.opened) {
        ui::TestResponder::Instance().QueueFileName(HomeFile(QString::fromLatin1(c.opened)));
        if (c.openBox)
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        key = [&] {
            // The operator goes back to the test editor from the stopped
            // run's report.
            Pulse1->ShowTestEditorView();
            testBefore = CurrentTest;
            const qsizetype shownBefore = Shown().size();
            Pulse1->mnuFile->findChild<QAction*>(QStringLiteral("mnuOpen"))->trigger();
            openedInThePress = Shown().size() != shownBefore;
        };
    }
    if (c.newType) {
        key = [&] {
            testBefore = CurrentTest;
            const int entry = Pulse1->cmbPulseList->findText(QString::fromLatin1(c.newType));
            EXPECT_GE(entry, 0) << c.newType;
            const QString listBefore = Pulse1->cmbPulseList->currentText();
            if (c.fromTypeList)
                Pulse1->cmbPulseList->setCurrentIndex(entry);
            else
                NewPulseElement(Pulse1, entry + 1)->trigger();
            madeInThePress = CurrentTest != testBefore;
            // Until its turn the list shows the type of the test there is.
            if (c.fromTypeList)
                listShownInThePress = Pulse1->cmbPulseList->currentText() == listBefore;
        };
    }
    const qsizetype shownFrom = Shown().size();
    const testsupport::LoggedMessages log;
    // Lost: the question and the first send after it; back at the second.
    const QList<QByteArray> lines = CallsInTheQuestion(
        calls, 3, key,
        [&] {
            return (!c.opened || Shown().size() - shownFrom >= (c.openBox ? 2 : 1))
                && (!c.newType || (madeInThePress && CurrentTest != testBefore));
        },
        true);
    if (HasFatalFailure())
        return;
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(AnswerOf(QDBusPendingReply<>(*calls[i].pending).reply()), c.answers[i])
            << calls[i].member.toStdString() << "\n" << log.Messages().join('\n').toStdString();
    // The first run, or the New of a type that asks the switch, pays what
    // the switch still owes, asking as a run asks.
    const QList<QByteArray> paid = {":SYST:ERR?", ":SYST:ERR?", ":SYST:ERR?", ":ABORT", ":SYST:ERR?"};
    EXPECT_EQ(lines.mid(0, 5), paid) << lines.join('|').toStdString();
    EXPECT_EQ(lines.count(":POWER:SOURCE THREE"), c.acRuns) << lines.join('|').toStdString();
    ASSERT_TRUE(CurrentTest);
    EXPECT_EQ(CurrentTest->PulseType().toStdString(), c.typeAfter);
    if (c.opened) {
        ASSERT_TRUE(openedInThePress.has_value()) << "the operator's key was not pressed";
        EXPECT_FALSE(*openedInThePress) << "the open ran inside the question's wait";
        QStringList shown;
        for (const auto& record : Shown().mid(shownFrom))
            shown << (record.kind == QLatin1String("MsgBox") ? record.prompt : record.title);
        QStringList expected = {QStringLiteral("Load Test")};
        if (c.openBox)
            expected << QString::fromLatin1(c.openBox).arg(HomeFile(QString::fromLatin1(c.opened)));
        EXPECT_EQ(shown, expected);
        if (c.openBox) {
            EXPECT_TRUE(CurrentTest == testBefore) << "the refused open replaced the test";
        }
    }
    if (c.newType) {
        ASSERT_TRUE(madeInThePress.has_value()) << "the operator's key was not pressed";
        EXPECT_FALSE(*madeInThePress) << "the New ran inside the question's wait";
        EXPECT_TRUE(CurrentTest != testBefore) << "the New made no test";
        EXPECT_EQ(lines.value(5), ":MEASURE:FREQUENCY?") << lines.join('|').toStdString();
        EXPECT_EQ(Pulse1->cmbPulseList->currentText().toStdString(), c.newType);
        if (c.fromTypeList) {
            EXPECT_EQ(listShownInThePress, std::optional<bool>(true)) << "the list showed a type with no test";
        }
    }
}

// While the program asks the switch, still lost, for the line a stopped
// run left it owing, client C loads the DC dips test and client D the AC
// dips test, whose type asks the switch for the mains frequency. The switch
// is back for D's load, which sends it the owed line before that query, and
// is lost again at the query. C's load is answered that it loaded; D's that
// it did not, as a plain failed load is: the switch's own error first, then
// the query the switch left unanswered in D's own load, not the question
// for the owed line before it; the DC test stays with its type and
// description. With the switch back, B's run is refused for nothing of that
// question or load: it runs the DC test and passes.
TEST_F(OwedLinesQuestion, ALoadRefusedAfterTheQuestionNamesItsOwnSilenceAndChangesNothing)
{
    std::vector<CallMade> inTheQuestion = {
        {QStringLiteral("c"), QStringLiteral("TestLoadFile"), {QStringLiteral("DIPS_REMOTE.PLS")}, std::nullopt},
        {QStringLiteral("d"), QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}, std::nullopt},
    };
    Client d(QStringLiteral("d"));
    const testsupport::LoggedMessages log;
    // Back at the line after the question, D's query, only to be lost again
    // at once.
    const QList<QByteArray> lines = CallsInTheQuestion(inTheQuestion, 2, {}, {}, false, ":MEASURE:FREQUENCY?");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(AnswerOf(QDBusPendingReply<>(*inTheQuestion[0].pending).reply()), "true");
    const QString refused = AnswerOf(QDBusPendingReply<>(*inTheQuestion[1].pending).reply());
    EXPECT_TRUE(refused.startsWith(
        QLatin1String("Error 5: Communications Error: Error No 2 : AC Switch Communications Error\n")))
        << refused.toStdString();
    EXPECT_TRUE(refused.endsWith(QStringLiteral("The test file ") + HomeFile(QStringLiteral("ACDIPS_REMOTE.PLS"))
                                 + QStringLiteral(" was not loaded: The AC switch did not answer \":MEASURE:FREQUENCY?\" "
                                                  "when the test type was chosen. The test loaded before is kept.")))
        << refused.toStdString();
    EXPECT_FALSE(refused.contains(QLatin1String(":SYST:ERR?"))) << refused.toStdString();
    // The question, then D's load: the owed line with its error query before
    // the type's query, nothing of either load inside the question.
    const QList<QByteArray> questionPaidThenQuery = {":SYST:ERR?", ":SYST:ERR?", ":ABORT", ":SYST:ERR?",
                                                     ":MEASURE:FREQUENCY?"};
    EXPECT_EQ(lines.mid(0, 5), questionPaidThenQuery) << lines.join('|').toStdString();
    ASSERT_TRUE(CurrentTest);
    EXPECT_EQ(CurrentTest->PulseType().toStdString(), kDc);
    EXPECT_EQ(d.Get(QStringLiteral("TestDescription")).toString().toStdString(), "Dips driven by automation\r\n");

    acSwitch.SetSilent(false);
    Client b(QStringLiteral("b"));
    const qsizetype switchFrom = acSwitch.Received().size();
    EXPECT_EQ(Run(b), "success") << log.Messages().join('\n').toStdString();
    EXPECT_EQ(CurrentTest->PulseType().toStdString(), kDc);
    EXPECT_EQ(acSwitch.Received().mid(switchFrom).count(":POWER:SOURCE THREE"), 0);
}

// How the switch that owes the line stopping a run is found when a client's
// load, the operator's File, Open, his New menu or the type list chooses a
// type that asks it for the mains frequency.
enum class ChosenBy { ClientsLoad, OperatorsOpen, NewMenu, TypeList };

struct OwedAtTheLoadCase {
    const char* name;
    bool back;
    ChosenBy chosenBy;
};

void PrintTo(const OwedAtTheLoadCase& c, std::ostream* out)
{
    *out << c.name;
}

const OwedAtTheLoadCase kOwedAtTheLoadCases[] = {
    {"SwitchBack", true, ChosenBy::ClientsLoad},
    {"SwitchStillLost", false, ChosenBy::ClientsLoad},
    {"OperatorsOpenSwitchStillLost", false, ChosenBy::OperatorsOpen},
    {"NewMenuSwitchBack", true, ChosenBy::NewMenu},
    {"NewMenuSwitchStillLost", false, ChosenBy::NewMenu},
    {"TypeListSwitchBack", true, ChosenBy::TypeList},
    {"TypeListSwitchStillLost", false, ChosenBy::TypeList},
};

class OwedAtTheLoad : public OwedLinesQuestion, public ::testing::WithParamInterface<OwedAtTheLoadCase> {};

// Client A's run of the AC dips test is stopped while the switch does not
// answer: the line that stops it is owed. Client C loads the DC dips test,
// which sets up the source alone; then the AC dips type, which asks the
// switch for the mains frequency, is chosen (by C's load of the AC test,
// the operator's File, Open of it, his New menu or the type list) before
// the program asks the switch again on its own. With the switch back, the
// choice sends the owed line first, as a run's start does, and the AC type
// is set up. With the switch still lost, the switch gets nothing but the
// question whether it is back, and the choice changes nothing: a client's
// load is answered as a plain failed load is, the instrument's own error
// first, and the operator is told in a box why; the DC test stays, with its
// type, its entry of the New menu and its description.
TEST_P(OwedAtTheLoad, TheTypesQueryWaitsForTheOwedLines)
{
    const OwedAtTheLoadCase& c = GetParam();
    Client cc(QStringLiteral("c"));
    StopWithTheSwitchLost();
    if (HasFailure())
        return;
    ASSERT_TRUE(cc.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("DIPS_REMOTE.PLS")}).toBool());
    ASSERT_EQ(CurrentTest->PulseType().toStdString(), kDc);
    const std::shared_ptr<CTestInfo> dcTest = CurrentTest;
    const int dcEntry = Pulse1->cmbPulseList->findText(QString::fromLatin1(kDc));
    const int acEntry = Pulse1->cmbPulseList->findText(QString::fromLatin1(kAc));
    ASSERT_GE(dcEntry, 0);
    ASSERT_GE(acEntry, 0);

    acSwitch.SetSilent(!c.back);
    const testsupport::LoggedMessages log;
    const qsizetype switchFrom = acSwitch.Received().size();
    const qsizetype sourceFrom = acSource.Received().size();
    const QString owed = QStringLiteral("The AC switch did not answer when the lines that stop its last run "
                                        "(:ABORT) were sent again before the test type was chosen.");
    const QString notLoaded = QStringLiteral("The test file ") + HomeFile(QStringLiteral("ACDIPS_REMOTE.PLS"))
        + QStringLiteral(" was not loaded: ") + owed + QStringLiteral(" The test loaded before is kept.");
    const QString notMade = QStringLiteral("No new test of the type AC VOLTAGE DIPS was made: ") + owed
        + QStringLiteral(" The test before is kept.");
    QString answer;
    QStringList shown;
    const qsizetype shownFrom = Shown().size();
    if (c.chosenBy == ChosenBy::OperatorsOpen)
        ui::TestResponder::Instance().QueueFileName(HomeFile(QStringLiteral("ACDIPS_REMOTE.PLS")));
    if (!c.back && c.chosenBy != ChosenBy::ClientsLoad)
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    switch (c.chosenBy) {
    case ChosenBy::ClientsLoad:
        answer = AnswerOf(cc.Call(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}));
        break;
    case ChosenBy::OperatorsOpen:
        Pulse1->ShowTestEditorView();
        Pulse1->mnuFile->findChild<QAction*>(QStringLiteral("mnuOpen"))->trigger();
        shown << QStringLiteral("Load Test");
        break;
    case ChosenBy::NewMenu:
        NewPulseElement(Pulse1, acEntry + 1)->trigger();
        break;
    case ChosenBy::TypeList:
        TestChanged = false;
        Pulse1->cmbPulseList->setCurrentIndex(acEntry);
        emit Pulse1->cmbPulseList->activated(acEntry);
        break;
    }
    if (!c.back && c.chosenBy != ChosenBy::ClientsLoad)
        shown << (c.chosenBy == ChosenBy::OperatorsOpen ? notLoaded : notMade);
    QStringList shownNow;
    for (const auto& record : Shown().mid(shownFrom))
        shownNow << (record.kind == QLatin1String("MsgBox") ? record.prompt : record.title);
    EXPECT_EQ(shownNow, shown) << log.Messages().join('\n').toStdString();
    const QList<QByteArray> lines = acSwitch.Received().mid(switchFrom);
    if (c.back) {
        if (c.chosenBy == ChosenBy::ClientsLoad) {
            EXPECT_EQ(answer, "true") << log.Messages().join('\n').toStdString();
        }
        const QList<QByteArray> paidThenMeasured = {":SYST:ERR?", ":ABORT", ":SYST:ERR?", ":MEASURE:FREQUENCY?",
                                                    ":SYST:ERR?"};
        EXPECT_EQ(lines.mid(0, 5), paidThenMeasured) << lines.join('|').toStdString();
        ASSERT_TRUE(CurrentTest);
        EXPECT_EQ(CurrentTest->PulseType().toStdString(), kAc);
        return;
    }
    if (c.chosenBy == ChosenBy::ClientsLoad) {
        EXPECT_TRUE(answer.startsWith(
            QLatin1String("Error 5: Communications Error: Error No 2 : AC Switch Communications Error\n")))
            << answer.toStdString();
        EXPECT_EQ(answer.split(QLatin1Char('\n')).last(), notLoaded);
    }
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.count(":SYST:ERR?"), lines.size()) << lines.join('|').toStdString();
    // Nothing of the AC type was set up, so nothing needs putting back.
    EXPECT_EQ(acSource.Received().mid(sourceFrom), QList<QByteArray>{}) << "the source was set up for the AC type";
    EXPECT_TRUE(CurrentTest == dcTest) << "another test object";
    EXPECT_EQ(CurrentTest->PulseType().toStdString(), kDc);
    EXPECT_EQ(Pulse1->cmbPulseList->currentText().toStdString(), kDc);
    for (int entry : {dcEntry, acEntry})
        EXPECT_EQ(NewPulseElement(Pulse1, entry + 1)->isChecked(), entry == dcEntry) << entry;
    EXPECT_EQ(cc.Get(QStringLiteral("TestDescription")).toString().toStdString(), "Dips driven by automation\r\n");
}

INSTANTIATE_TEST_SUITE_P(SwitchAtTheLoad, OwedAtTheLoad, ::testing::ValuesIn(kOwedAtTheLoadCases),
    [](const ::testing::TestParamInfo<OwedAtTheLoadCase>& info) { return std::string(info.param.name); });

// The type list's choice waits for the switch that owes the line stopping
// the last run: meanwhile the window shows the hourglass and, on its status
// line, what it waits for, naming the line as the switch is sent it. The
// switch still lost, the box says so in the same words, while the list
// shows the test there is; the hourglass and the status line go with the
// wait.
TEST_F(OwedLinesQuestion, TheChoicesWaitIsShownAndNamesTheLineAsTheSwitchIsSentIt)
{
    Client cc(QStringLiteral("c"));
    StopWithTheSwitchLost();
    if (HasFailure())
        return;
    ASSERT_TRUE(cc.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("DIPS_REMOTE.PLS")}).toBool());
    const int acEntry = Pulse1->cmbPulseList->findText(QString::fromLatin1(kAc));
    ASSERT_GE(acEntry, 0);
    acSwitch.SetSilent(true);

    // Looked at in the reads of the question whether the switch is back.
    QString statusInTheWait;
    int cursorInTheWait = -1;
    const std::function<void()> settle = clock.settle;
    clock.settle = [&, settle] {
        if (settle)
            settle();
        if (!statusInTheWait.isEmpty() || QThread::currentThread() != Pulse1->thread()
            || Pulse1->Panel(1)->Text().isEmpty())
            return;
        statusInTheWait = Pulse1->Panel(1)->Text();
        cursorInTheWait = QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : -1;
    };
    QString listAtTheBox;
    QString box;
    ui::TestResponder::Instance().SetUnexpectedHandler([&](const ui::DialogRecord& record) {
        box = record.prompt;
        listAtTheBox = Pulse1->cmbPulseList->currentText();
    });
    TestChanged = false;
    Pulse1->cmbPulseList->setCurrentIndex(acEntry);
    emit Pulse1->cmbPulseList->activated(acEntry);
    clock.settle = settle;
    ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord& record) {
        ADD_FAILURE() << "Unexpected " << record.kind.toStdString() << ": \"" << record.title.toStdString()
                      << "\" / \"" << record.prompt.toStdString() << "\"";
    });

    EXPECT_EQ(statusInTheWait,
              QStringLiteral("Waiting for the AC switch: the lines that stop its last run (:ABORT) are sent again."));
    EXPECT_EQ(cursorInTheWait, int(Qt::WaitCursor));
    EXPECT_EQ(box, QStringLiteral("No new test of the type AC VOLTAGE DIPS was made: The AC switch did not answer "
                                  "when the lines that stop its last run (:ABORT) were sent again before the test "
                                  "type was chosen. The test before is kept."));
    EXPECT_EQ(listAtTheBox.toStdString(), kDc);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Pulse1->Panel(1)->Text(), QString());
    EXPECT_EQ(CurrentTest->PulseType().toStdString(), kDc);
}

// The exiting conditions of the AC test that a client's load of the DC
// test leaves, while the switch owes the line stopping the AC test's run:
// whether the switch is back at the load, and what it gets from the load
// on (none: nothing but the questions whether it is back).
struct ExitingAtADcLoadCase {
    const char* name;
    bool back;
    const char* lines[7];
};

void PrintTo(const ExitingAtADcLoadCase& c, std::ostream* out)
{
    *out << c.name;
}

const ExitingAtADcLoadCase kExitingAtADcLoadCases[] = {
    {"SwitchBack", true,
     {":SYST:ERR?", ":ABORT", ":SYST:ERR?", ":PHASE:ENABLE ALLPH", ":SYST:ERR?", ":OUTPUT:POWER MAINS", ":SYST:ERR?"}},
    {"SwitchStillLost", false, {}},
};

class ExitingAtADcLoad : public OwedLinesQuestion, public ::testing::WithParamInterface<ExitingAtADcLoadCase> {};

// Client A's run of the AC dips test, whose exiting conditions put the
// mains on the output, is stopped while the switch does not answer: the
// line that stops it is owed. Client C then loads the DC dips test, which
// sets up the source alone, before the program asks the switch again on its
// own. With the switch back, the owed line goes first, then the exiting
// conditions of the test left. With the switch still lost, it gets no
// exiting condition, only the question whether it is back, and the log
// says why; the DC test is loaded all the same.
TEST_P(ExitingAtADcLoad, TheExitingConditionsWaitForTheOwedLines)
{
    const ExitingAtADcLoadCase& c = GetParam();
    Client cc(QStringLiteral("c"));
    StopWithTheSwitchLost();
    if (HasFailure())
        return;
    const QString exiting = QStringLiteral("EXITING CONDITIONS");
    if (!CurrentTest->IsGenParam(exiting))
        CurrentTest->AddGenParam(exiting, QString());
    CurrentTest->GenParamItem(exiting)->SetValue(QStringLiteral("MAINS"));

    acSwitch.SetSilent(!c.back);
    const testsupport::LoggedMessages log;
    const qsizetype switchFrom = acSwitch.Received().size();
    EXPECT_EQ(AnswerOf(cc.Call(QStringLiteral("TestLoadFile"), {QStringLiteral("DIPS_REMOTE.PLS")})), "true")
        << log.Messages().join('\n').toStdString();
    ASSERT_TRUE(CurrentTest);
    EXPECT_EQ(CurrentTest->PulseType().toStdString(), kDc);
    const QList<QByteArray> lines = acSwitch.Received().mid(switchFrom);
    const QStringList notSet = log.Messages().filter(QStringLiteral(
        "Exiting conditions not set: The AC switch did not answer when the lines that stop its last run "
        "(:ABORT) were sent again before the exiting conditions were set."));
    if (c.back) {
        QList<QByteArray> expected;
        for (const char* line : c.lines)
            if (line)
                expected << line;
        EXPECT_EQ(lines.mid(0, expected.size()), expected) << lines.join('|').toStdString();
        EXPECT_TRUE(notSet.isEmpty()) << log.Messages().join('\n').toStdString();
        return;
    }
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.count(":SYST:ERR?"), lines.size()) << lines.join('|').toStdString();
    EXPECT_FALSE(notSet.isEmpty()) << log.Messages().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OldTestsExitingConditions, ExitingAtADcLoad, ::testing::ValuesIn(kExitingAtADcLoadCases),
    [](const ::testing::TestParamInfo<ExitingAtADcLoadCase>& info) { return std::string(info.param.name); });

// Work a client or the operator starts while the close-down, after a
// client's Quit or the window's close, waits for the switch's answer to
// its first safe line.
struct InTheCloseDownCase {
    const char* name;
    // Closed by client A's Quit; else by the window's close.
    bool quit;
    // Up to three clients' calls, in the order they are made: client,
    // member, file.
    const char* calls[3][3];
    // The operator's GO pressed after the calls.
    bool go;
};

void PrintTo(const InTheCloseDownCase& c, std::ostream* out)
{
    *out << c.name;
}

const InTheCloseDownCase kInTheCloseDownCases[] = {
    {"QuitThenLoadRunPrintAndGo", true,
     {{"c", "TestLoadFile", "ACDIPS_REMOTE.PLS"}, {"b", "TestRun", nullptr}, {"d", "TestPrintTestSetup", "ACDIPS_REMOTE.PLS"}},
     true},
    {"CloseThenPrintSingleLoadAndGo", false,
     {{"d", "TestPrintTestSetup", "ACDIPS_REMOTE.PLS"}, {"b", "TestSingle", nullptr}, {"c", "TestLoadFile", "ACDIPS_REMOTE.PLS"}},
     true},
    {"QuitThenRunAlone", true, {{"b", "TestRun", nullptr}}, false},
    {"CloseThenGoAlone", false, {}, true},
};

class InTheCloseDown : public WorkWaitsItsTurn, public ::testing::WithParamInterface<InTheCloseDownCase> {};

// The DC dips test in the window; the program closes, and while its
// close-down asks the switch to confirm its first safe line, clients load
// or print the AC dips test (whose type asks the switch for the mains
// frequency), start a run or a single step, and the operator presses GO.
// None of it runs inside the close-down, nor after it, as the program ends
// with it: each call is refused as the program closes, the key is logged as
// not done, no page is printed, and the switch gets the close-down's lines
// alone.
TEST_P(InTheCloseDown, WorkStartedThereIsRefusedAsTheProgramClosesAndSendsNothing)
{
    const InTheCloseDownCase& c = GetParam();
    auto printer = std::make_shared<platform::printer::CapturePrinter>();
    platform::printer::SetSystemPrinter(printer);
    Client a(QStringLiteral("a"));
    Client b(QStringLiteral("b"));
    Client cc(QStringLiteral("c"));
    Client d(QStringLiteral("d"));
    ASSERT_TRUE(cc.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("DIPS_REMOTE.PLS")}).toBool());
    std::vector<CallMade> calls = CallsOfRow(c.calls);
    const int startsBefore = acSwitch.Starts();
    CallsInAHeldRead held(acSwitch);
    if (c.go)
        held.AlsoPress([] {
            if (Pulse1)
                Pulse1->cmdGOButton->click();
        });
    held.At(
        [safeLineSent = false](const QByteArray& line) mutable {
            safeLineSent = safeLineSent || line == ":PHASE:ENABLE ALLPH";
            return safeLineSent && line == ":SYST:ERR?";
        },
        "0,\"No error\"\r\n", &calls);
    const qsizetype switchFrom = acSwitch.Received().size();
    const testsupport::LoggedMessages log;
    std::optional<QDBusPendingCall> quit;
    if (c.quit)
        quit = a.AsyncCall(QStringLiteral("Quit"));
    else
        QTimer::singleShot(0, Pulse1.data(), [] { Pulse1->close(); });
    ASSERT_TRUE(Until([&] { return held.Answered(); })) << "the close-down never asked the switch";
    held.Join();
    ASSERT_TRUE(AllAnswered(calls)) << "a call made in the close-down was not answered";
    ASSERT_TRUE(Until([&] { return !Pulse1 || !Pulse1->isVisible(); })) << "the program did not close";
    if (quit) {
        ASSERT_TRUE(Until([&] { return quit->isFinished(); }));
        EXPECT_EQ(AnswerOf(QDBusPendingReply<>(*quit).reply()), "success");
    }
    for (const CallMade& call : calls)
        EXPECT_EQ(AnswerOf(QDBusPendingReply<>(*call.pending).reply()),
                  QStringLiteral("Error 5: %1 was not started: the program closes.").arg(call.member))
            << log.Messages().join('\n').toStdString();
    if (c.go) {
        EXPECT_EQ(log.Messages().filter(QStringLiteral("GO not done: the program closes.")).size(), 1)
            << log.Messages().join('\n').toStdString();
    }
    // The close-down's safe lines and their error queries, nothing else.
    const QList<QByteArray> lines = acSwitch.Received().mid(switchFrom);
    for (const QByteArray& line : lines)
        EXPECT_TRUE(line == ":PHASE:ENABLE ALLPH" || line == ":OUTPUT:POWER ACSOURCE" || line == ":SYST:ERR?")
            << lines.join('|').toStdString();
    EXPECT_EQ(acSwitch.Starts(), startsBefore);
    EXPECT_EQ(printer->PagesStarted(), 0);
}

INSTANTIATE_TEST_SUITE_P(CallsAndKeys, WorkInTheQuestion, ::testing::ValuesIn(kInTheQuestionCases),
    [](const ::testing::TestParamInfo<InTheQuestionCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(CallsAndKeys, InTheCloseDown, ::testing::ValuesIn(kInTheCloseDownCases),
    [](const ::testing::TestParamInfo<InTheCloseDownCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(LoadAndPrint, HeldLoad, ::testing::ValuesIn(kHeldLoadCases),
    [](const ::testing::TestParamInfo<HeldLoadCase>& info) { return std::string(info.param.name); });

} // namespace
