#include "SerialTestSupport.h"

#include "driverlib/transport/CIEEE.h"
#include "driverlib/transport/CRS232.h"
#include "driverlib/transport/CRS232Pexa.h"
#include "platform/serial/SerialPortControl.h"
#include "platform/serial/WorkBesideWaits.h"

#include <QTimer>
#include <cmath>
#include <functional>
#include <thread>

using namespace transporttest;

namespace {

// The waits and reads of the serial transports: on the virtual clock each
// ends exactly at its deadline when nothing comes, at once when its input
// is there, and none of them serves a window event.
class TransportWaitsTest : public SerialFixture {
protected:
    void SetUp() override
    {
        SerialFixture::SetUp();
        serial.VisaInit();
        pexa.VisaInit();
        QVariant session;
        int index = 1;
        ASSERT_EQ(serial.VISAInstrumentInit(Resource(kPort), session, index).toInt(), 0);
        sesn = session;
        QVariant unused;
        serial.SetTimeout(unused, 300);
        pexa.SetTimeout(unused, 300);
    }

    // Puts bytes into the port's input and waits (real time) until the
    // control sees them.
    void Arrive(const QByteArray& bytes)
    {
        const int expected = serialtx::Port(1).InBufferCount() + static_cast<int>(bytes.size());
        instrument.InjectOutput(bytes);
        QElapsedTimer timer;
        timer.start();
        while (serialtx::Port(1).InBufferCount() < expected && timer.elapsed() < 30000)
            QThread::msleep(1);
        ASSERT_EQ(serialtx::Port(1).InBufferCount(), expected);
    }

    // Runs `wait` on the virtual clock with an event queued: the virtual
    // milliseconds it took; `served` tells whether the event ran inside.
    qint64 Measure(const std::function<void()>& wait, bool* served)
    {
        platform::ScopedVirtualClock time;
        bool handled = false;
        QTimer::singleShot(0, [&] { handled = true; });
        const qint64 start = time.clock().NowMilliseconds();
        wait();
        const qint64 elapsed = time.clock().NowMilliseconds() - start;
        *served = handled;
        QCoreApplication::processEvents();
        return elapsed;
    }

    CRS232 serial;
    CRS232Pexa pexa;
    CIEEE ieee;
    QVariant sesn;
};

TEST_F(TransportWaitsTest, TimedWaitsLastTheirTimeAndServeNoEvents)
{
    struct Case {
        const char* name;
        int msecs;
        std::function<void(int)> wait;
    };
    const Case cases[] = {
        {"CRS232", 250, [&](int ms) { serial.DoWait(ms, true); }},
        {"CRS232Pexa", 1, [&](int ms) { pexa.DoWait(ms, false); }},
        {"CIEEE", 2000, [&](int ms) {
             qint16 wait = static_cast<qint16>(ms);
             bool unused = true;
             ieee.DoWait(wait, unused);
         }},
        {"CRS232 none", 0, [&](int ms) { serial.DoWait(ms, true); }},
        {"CRS232 negative", -5, [&](int ms) { serial.DoWait(ms, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool served = true;
        EXPECT_EQ(Measure([&] { c.wait(c.msecs); }, &served), qMax(c.msecs, 0));
        EXPECT_FALSE(served);
    }
}

TEST_F(TransportWaitsTest, ReadsEndAtTheirTimeoutWhenNothingComes)
{
    instrument.SetSilent(true);
    struct Case {
        const char* name;
        qint64 elapsed;
        std::function<void()> read;
    };
    const Case cases[] = {
        // Polling goes on while the elapsed time is at most the timeout: the
        // last empty pass starts at 301 and lets its millisecond pass.
        {"VISAQuilRead", 302, [&] {
             QString resource;
             QString readback = QStringLiteral("old");
             EXPECT_EQ(serial.VISAQuilRead(resource, readback, sesn), 2);
             EXPECT_EQ(readback, QString());
         }},
        {"VISADownload (ACK wait)", 302, [&] {
             QByteArray data("DATA");
             QString resource;
             QString buffer;
             EXPECT_EQ(serial.VISADownload(data, resource, sesn, buffer), 21);
         }},
        {"ReadByte", 302, [&] {
             QString collected;
             EXPECT_FALSE(serial.ReadByte(1, 6, collected));
         }},
        // A query read and its two re-sends, each read as long.
        {"VISASend488 (Read)", 3 * 302, [&] {
             QString command = QStringLiteral("LEVEL?\r\n");
             QString resource = Resource(kPort);
             QString reply = QStringLiteral("old");
             EXPECT_EQ(serial.VISASend488(command, resource, sesn, reply).toInt(), 2);
             EXPECT_EQ(reply, QString());
         }},
        // The counted seconds pass 4 at the fourth whole second.
        {"WaitForChar", 4000, [&] { EXPECT_FALSE(pexa.WaitForChar(1, serialtx::kXoff)); }},
        {"VISARead (2 counted seconds)", 2000, [&] {
             int index = 1;
             QString resource;
             double limit = 2;
             QVariant text;
             pexa.VISARead(index, resource, limit, text);
             EXPECT_EQ(text.toString(), QString());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool served = true;
        EXPECT_EQ(Measure(c.read, &served), c.elapsed);
        EXPECT_FALSE(served);
    }
}

TEST_F(TransportWaitsTest, ReadsEndAtOnceWhenTheirInputIsThere)
{
    struct Case {
        const char* name;
        QByteArray input;
        std::function<void()> read;
    };
    const Case cases[] = {
        {"VISAQuilRead", "12\r", [&] {
             QString resource;
             QString readback;
             EXPECT_EQ(serial.VISAQuilRead(resource, readback, sesn), 0);
             EXPECT_EQ(readback, QStringLiteral("12\r"));
         }},
        {"ReadByte", "OK\x06", [&] {
             QString collected;
             EXPECT_TRUE(serial.ReadByte(1, 6, collected));
             EXPECT_EQ(collected, QStringLiteral("OK\x06"));
         }},
        {"WaitForChar", "x\x13", [&] { EXPECT_TRUE(pexa.WaitForChar(1, serialtx::kXoff)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arrive(c.input);
        bool served = true;
        EXPECT_EQ(Measure(c.read, &served), 0);
        EXPECT_FALSE(served);
    }
}

// While a query waits for a silent instrument, the work set beside such
// waits runs once, when the grace is over, from inside the wait; a reply
// that came during that work answers the query at once, its read not
// waited out.
TEST_F(TransportWaitsTest, WorkBesideAReadRunsAfterItsGraceAndTheReplyItBroughtIsTaken)
{
    instrument.SetSilent(true);
    platform::ScopedVirtualClock time;
    const qint64 start = time.clock().NowMilliseconds();
    QList<qint64> ranAt;
    const platform::serial::WorkBesideWaits beside(
        100, [&] { return ranAt.isEmpty(); },
        [&] {
            ranAt << time.clock().NowMilliseconds() - start;
            Arrive("5\r\n");
        });
    QString command = QStringLiteral("LEVEL?\r\n");
    QString resource = Resource(kPort);
    QString reply;
    EXPECT_EQ(serial.VISASend488(command, resource, sesn, reply).toInt(), 0);
    EXPECT_EQ(reply, QStringLiteral("5\r\n"));
    EXPECT_EQ(ranAt, QList<qint64>{100});
    EXPECT_EQ(time.clock().NowMilliseconds() - start, 100);
}

// On the real clock a read sleeps on the port: the reply ends it as soon as
// it is there, long before the timeout.
TEST_F(TransportWaitsTest, RealReadsWakeWhenTheReplyComes)
{
    QVariant unused;
    serial.SetTimeout(unused, 10000);
    instrument.SetReply("LEVEL?", "5");
    instrument.SetReplyDelay(20);
    QElapsedTimer timer;
    timer.start();
    QString command = QStringLiteral("LEVEL?\r\n");
    QString resource = Resource(kPort);
    QString reply;
    EXPECT_EQ(serial.VISASend488(command, resource, sesn, reply).toInt(), 0);
    EXPECT_EQ(reply, QStringLiteral("5\r\n"));
    EXPECT_LT(timer.elapsed(), 10000);

    instrument.SetReplyDelay(0);
    instrument.ExpectDownload(sim::SimInstrument::DownloadAnswer::Ack);
    QByteArray data("DATA");
    QString buffer;
    timer.restart();
    EXPECT_EQ(serial.VISADownload(data, resource, sesn, buffer), 0);
    EXPECT_LT(timer.elapsed(), 10000);
    instrument.EndDownload();
}

// A timeout that leaves no time (negative, not a number) gives one pass and
// no sleep beyond it on the real clock either.
TEST_F(TransportWaitsTest, RealReadWithoutTimeEndsAfterOnePass)
{
    instrument.SetSilent(true);
    for (const double timeout : {-5.0, std::nan("")}) {
        serial.SetTimeoutValue(timeout);
        QElapsedTimer timer;
        timer.start();
        QString resource;
        QString readback;
        EXPECT_EQ(serial.VISAQuilRead(resource, readback, sesn), 2);
        EXPECT_LT(timer.elapsed(), 5000) << timeout;
    }
}

TEST_F(TransportWaitsTest, RealPortWaitSleepsUntilInputAndKeepsItsOrder)
{
    platform::serial::SerialPortControl& port = serialtx::Port(1);
    platform::Clock& clock = platform::CurrentClock();
    std::thread sender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        instrument.InjectOutput("AB");
    });
    const qint64 start = clock.NowMilliseconds();
    port.WaitForInput(start + 10000);
    sender.join();
    EXPECT_LT(clock.NowMilliseconds() - start, 10000);
    // Whatever the port object took in while the event loop ran comes first.
    QCoreApplication::processEvents();
    Arrive("CD");
    EXPECT_EQ(port.Input(), QStringLiteral("ABCD"));

    // Waiting input ends the wait at once; a closed port sleeps to the end.
    Arrive("E");
    const qint64 before = clock.NowMilliseconds();
    port.WaitForInput(before + 10000);
    EXPECT_LT(clock.NowMilliseconds() - before, 10000);
    EXPECT_EQ(port.Input(), QStringLiteral("E"));
    port.SetPortOpen(false);
    const qint64 closedAt = clock.NowMilliseconds();
    port.WaitForInput(closedAt + 20);
    EXPECT_GE(clock.NowMilliseconds() - closedAt, 20);
}

} // namespace
