#include "ClientsAtTheirWaits.h"

#include "platform/printer/Printer.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/reports/CReportInfo.h"

#include <QDBusConnection>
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
            if (sent || held_ || !holds(line))
                return;
            held_ = true;
            instrument_.SetSilent(true);
            worker_ = std::thread([this] { CallThenAnswer(); });
        });
    }

    bool Held() const { return held_; }
    bool Answered() const { return answered_; }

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
        instrument_.SetSilent(false);
        if (!answer_.isEmpty())
            instrument_.InjectOutput(answer_);
        answered_ = true;
    }

    sim::SimInstrument& instrument_;
    std::vector<CallMade>* calls_ = nullptr;
    QByteArray answer_;
    std::atomic<bool> held_{false};
    std::atomic<bool> answered_{false};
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

INSTANTIATE_TEST_SUITE_P(LoadAndPrint, HeldLoad, ::testing::ValuesIn(kHeldLoadCases),
    [](const ::testing::TestParamInfo<HeldLoadCase>& info) { return std::string(info.param.name); });

} // namespace
