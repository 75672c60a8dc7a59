/*
 * Checks how long a blocking GPIB read waits: until the reply is there, or until the timeout given
 * to ibdev runs out. Each test puts a device at address 5 of the fixture's simulated bus, opens a
 * descriptor, writes a query and times the read. The first test runs on a virtual clock and can
 * demand exact times. The other two run in real time and only set bounds, with a ten-second
 * timeout that tells a woken read from one that sat it out.
 */
#include "platform/clock/Clock.h"
#include "platform/gpib/Ni488.h"
#include "platform/gpib/SimulatedGpibBus.h"
#include "sim/GpibAttachment.h"
#include "sim/SimInstrument.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace gpib;

namespace {

// A device that answers from a thread of its own and tells the bus when the
// answer is there, as an instrument with its own processor would.
class ThreadedDevice : public GpibDevice {
public:
    explicit ThreadedDevice(SimulatedGpibBus& bus) : bus_(bus) {}
    ~ThreadedDevice() override
    {
        // The worker uses bus_, mutex_ and output_, so it must end before they go; destroying a
        // joinable std::thread would also terminate the program.
        if (worker_.joinable())
            worker_.join();
    }

    bool Present() const override { return true; }
    void Write(const QByteArray&, bool) override
    {
        // Assigning over a thread that is still joinable terminates the program, so one device
        // takes one Write.
        worker_ = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                output_ = "42\n";
            }
            // Comes after the lock is released, so that a reader woken by it can take mutex_ in
            // Read at once.
            bus_.OutputReady();
        });
    }
    // The end flag goes with the last byte only: with max 2, "42\n" gives "42" without it, then
    // "\n" with it. While output_ is empty, the result is no bytes and no end.
    QByteArray Read(int max, int, bool* end) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const QByteArray bytes = output_.left(max);
        output_.remove(0, bytes.size());
        *end = !bytes.isEmpty() && output_.isEmpty();
        return bytes;
    }
    void Clear() override {}
    void SetRemote(bool) override {}

private:
    SimulatedGpibBus& bus_;
    std::thread worker_;
    std::mutex mutex_;
    QByteArray output_;
};

class GpibWaitTest : public ::testing::Test {
protected:
    int Open(int timeoutCode)
    {
        const int ud = ibdev(0, 5, 0, timeoutCode, 1, 0);
        EXPECT_GT(ud, 0);
        return ud;
    }

    // Writes the query and reads its reply on the current clock; the
    // milliseconds the read took.
    qint64 Query(int ud, QByteArray& reply)
    {
        ibwrt(ud, "MEAS?\n", 6);
        platform::Clock& clock = platform::CurrentClock();
        // Taken after the write, so the result covers the read alone.
        const qint64 start = clock.NowMilliseconds();
        ibrd(ud, reply, 100);
        return clock.NowMilliseconds() - start;
    }

    ScopedSimulatedGpibBus bus;
};

TEST_F(GpibWaitTest, VirtualReadEndsAtTheTimeoutOrWhenTheLateReplyIsDue)
{
    platform::ScopedVirtualClock time;
    sim::SimInstrument instrument;
    sim::GpibAttachment attachment(bus.bus(), 5, instrument);
    instrument.SetReply("MEAS?", "7");
    const int ud = Open(T100ms);

    struct Case {
        bool silent;
        int delay;
        qint64 elapsed;
        bool timedOut;
    };
    const Case cases[] = {
        {true, 0, 100, true},
        {false, 40, 40, false},
        {false, 0, 0, false},
    };
    for (const Case& c : cases) {
        instrument.SetSilent(c.silent);
        instrument.SetReplyDelay(c.delay);
        ibwrt(ud, "MEAS?\n", 6);
        bool served = false;
        QTimer::singleShot(0, [&] { served = true; });
        const qint64 start = time.clock().NowMilliseconds();
        QByteArray reply;
        ibrd(ud, reply, 100);
        EXPECT_EQ(time.clock().NowMilliseconds() - start, c.elapsed) << c.delay;
        EXPECT_FALSE(served); // a read runs no window events
        // Lets the zero timer fire while served, which its lambda holds by reference, still
        // exists.
        QCoreApplication::processEvents();
        EXPECT_EQ((ibsta() & TIMO) != 0, c.timedOut) << c.delay;
        EXPECT_EQ(reply, c.timedOut ? QByteArray() : QByteArray("7\n"));
    }
}

TEST_F(GpibWaitTest, RealReadWakesForALateReplyWithoutWaitingOutTheTimeout)
{
    sim::SimInstrument instrument;
    sim::GpibAttachment attachment(bus.bus(), 5, instrument);
    instrument.SetReply("MEAS?", "7");
    instrument.SetReplyDelay(20);
    QByteArray reply;
    const qint64 elapsed = Query(Open(T10s), reply);
    EXPECT_EQ(reply, QByteArray("7\n"));
    EXPECT_FALSE(ibsta() & ERR);
    EXPECT_GE(elapsed, 19); // not before the reply was due (whole milliseconds)
    EXPECT_LT(elapsed, 10000);
}

TEST_F(GpibWaitTest, RealReadWakesWhenTheDevicesThreadAnswers)
{
    ThreadedDevice device(bus.bus());
    bus.bus().Attach(5, &device);
    QByteArray reply;
    const qint64 elapsed = Query(Open(T10s), reply);
    EXPECT_EQ(reply, QByteArray("42\n"));
    EXPECT_TRUE(ibsta() & END);
    EXPECT_LT(elapsed, 10000);
    // The bus was given a pointer to the local device, which dies before the fixture's bus does.
    bus.bus().Detach(5);
}

} // namespace
