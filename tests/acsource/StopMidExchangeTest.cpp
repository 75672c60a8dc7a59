#include "ACSRCTest.h"

#include "common/VbError.h"
#include "platform/profile/Profile.h"
#include "sim/PtyLink.h"
#include "tests/support/FastClock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <optional>
#include <ostream>

namespace {

// The client's side of the driver's gate: once stopped, every line (and
// wait) is refused with the stop as its reason. The stop is an event of
// the program: it is served when the program next lets its events run.
class StoppableClient : public QObject {
public:
    bool stopped = false;
    QStringList refused;

    void Asked(const QString& line, QString& refusal)
    {
        if (!stopped)
            return;
        refusal = QStringLiteral("The test was stopped by the operator.");
        if (!line.isEmpty())
            refused << line;
    }
    // A stop that arrives now, from any thread.
    void PostStop()
    {
        QMetaObject::invokeMethod(this, [this] { stopped = true; }, Qt::QueuedConnection);
    }
};

enum class Transport { Serial, Gpib };

struct MidExchangeCase {
    const char* name;
    Transport transport;
    int target; // the source's n-th line of the list send
    const char* line;
    const char* next; // the first line the stop keeps back
};

void PrintTo(const MidExchangeCase& c, std::ostream* out)
{
    *out << c.name << " (" << (c.transport == Transport::Serial ? "serial" : "GPIB") << ", line " << c.target << " \""
         << c.line << "\", the stop keeps back \"" << c.next << "\")";
}

// The source's list of a dip, with the error query after each command:
// "*CLS", then ":SOUR:VOLT 230", ":SYST:ERR?", "TRIG:SYNC:SOURCE PHASE", ...
const MidExchangeCase kCases[] = {
    // A query keeps the exchange open until the source answers: the stop
    // comes while the source holds it, on either transport.
    {"SerialQuery", Transport::Serial, 9, ":SYST:ERR?", "FREQ:MODE LIST"},
    {"GpibQuery", Transport::Gpib, 9, ":SYST:ERR?", "FREQ:MODE LIST"},
    // On GPIB the source takes a command within the exchange.
    {"GpibCommand", Transport::Gpib, 8, "VOLT:MODE LIST", ":SYST:ERR?"},
};

class StopMidExchange : public ::testing::TestWithParam<MidExchangeCase> {
protected:
    void SetUp() override
    {
        ui::TestResponder::Instance().Clear();
        ASSERT_TRUE(platform::profile::WriteString("SOURCES", "AC SOURCE 3000", "3,SINGLE", "SOURCES.INI"));
        ASSERT_TRUE(platform::profile::WriteString("GENERAL", "SLOW_DOWN", "0", "SOURCES.INI"));
    }

    testsupport::SkipWaitsClock clock;
    testsupport::ScopedClock useClock{clock};
    sim::SimACSource source;
};

// A stop that arrives while the source holds a line of the list takes
// effect when that exchange ends: the line's exchange is whole (a query
// gets its reply, the link stays sound), and not one line more goes out,
// neither the rest of the list nor its start, "INIT:IMM". The driver's
// call ends at once, at the first line kept back.
TEST_P(StopMidExchange, TheExchangeEndsAndNothingFollows)
{
    const MidExchangeCase c = GetParam();
    std::optional<gpib::ScopedSimulatedGpibBus> bus;
    std::optional<sim::GpibAttachment> onTheBus;
    std::optional<sim::PtyLink> pty;
    if (c.transport == Transport::Gpib) {
        bus.emplace();
        onTheBus.emplace(bus->bus(), 7, source);
    } else {
        pty.emplace(source);
        ASSERT_TRUE(pty->IsOpen()) << pty->ErrorText().toStdString();
        ASSERT_TRUE(platform::profile::WriteString("PORTS", "COM9", pty->SlavePath(), "SERIAL.INI"));
    }
    ACSRC driver;
    StoppableClient client;
    QObject::connect(&driver, &DriverFrame::LineGate, &client, &StoppableClient::Asked, Qt::DirectConnection);
    if (c.transport == Transport::Gpib)
        driver.QuickInitialise(QStringLiteral("IEEE"), QStringLiteral("7"), true, false);
    else
        driver.QuickInitialise(QStringLiteral("RS232"), QStringLiteral("9"), true, false);
    ASSERT_TRUE(driver.InstrumentFound());
    const qsizetype from = source.Received().size();

    std::atomic<int> lines{0};
    source.SetLineLog([&](bool sent, const QByteArray& line) {
        if (!sent && ++lines == c.target) {
            EXPECT_EQ(line.toStdString(), c.line);
            client.PostStop();
        }
    });
    const qint64 start = clock.NowMilliseconds();
    QString ended;
    try {
        driver.VoltageDips(QStringLiteral("230"), QStringLiteral("92"), QStringLiteral("2"), QStringLiteral("0.02"),
                           QStringLiteral("3"), QStringLiteral("50"), QStringLiteral(" 90"));
    } catch (const VbError& error) {
        ended = QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
    }
    source.SetLineLog({});
    // The call ended at the first line kept back, with the stop as its reason.
    EXPECT_EQ(ended.toStdString(), "Error 5: The test was stopped by the operator.");

    const QList<QByteArray> got = source.Received().mid(from);
    ASSERT_EQ(got.size(), c.target) << got.join(" | ").toStdString();
    EXPECT_EQ(got.last().toStdString(), c.line);
    EXPECT_TRUE(client.stopped);
    ASSERT_FALSE(client.refused.isEmpty());
    EXPECT_EQ(client.refused.first().toStdString(), c.next) << client.refused.join(" | ").toStdString();
    EXPECT_EQ(client.refused.size(), 1) << client.refused.join(" | ").toStdString();
    EXPECT_EQ(source.ListStarts(), 0);
    // The link is sound and nothing failed: a refused line is no fault.
    EXPECT_TRUE(driver.InstrumentFound());
    EXPECT_EQ(driver.VisaErrorCode(), 0);
    EXPECT_TRUE(driver.TakeRefusedCommand().isEmpty());
    EXPECT_TRUE(driver.TakeUnansweredQuery().isEmpty());
    // The list's settling waits after the stop were not waited.
    EXPECT_LT(clock.NowMilliseconds() - start, 500);
}

INSTANTIATE_TEST_SUITE_P(BothTransports, StopMidExchange, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MidExchangeCase>& info) { return std::string(info.param.name); });

} // namespace
