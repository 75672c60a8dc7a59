/*
 * Checks the times that simulated devices attach to what they receive and the time a switch stays
 * busy, all on a virtual clock that moves only when told to. Two instruments share one transcript,
 * each under its own label, and their lines land there in the order they were fed.
 */
#include "platform/clock/Clock.h"
#include "sim/SimACSource.h"
#include "sim/SimACSwitch.h"

#include <gtest/gtest.h>

TEST(SimTranscript, LinesOfSeveralInstrumentsInArrivalOrderWithTheirTimes)
{
    platform::ScopedVirtualClock clock;
    clock.clock().SetNow(1000);
    auto transcript = std::make_shared<sim::SimTranscript>();
    sim::SimACSwitch acSwitch;
    sim::SimACSource source;
    acSwitch.SetTranscript(transcript, "SW");
    source.SetTranscript(transcript, "SRC");
    acSwitch.Feed(":TRIG SYNC\r\n");
    clock.clock().Advance(5);
    source.Feed(":OUTP 1;*WAI\n");
    // Fed at 1005 like the source's line before it, so arrival and not time decides the order of
    // these two.
    acSwitch.Feed(":INIT\r\n");
    const auto lines = transcript->Lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0).instrument, "SW");
    EXPECT_EQ(lines.at(0).at, 1000);
    EXPECT_EQ(lines.at(1).instrument, "SRC");
    EXPECT_EQ(lines.at(1).line, QByteArray(":OUTP 1;*WAI"));
    EXPECT_EQ(lines.at(2).at, 1005);
    // Each instrument keeps its own timed lines too.
    EXPECT_EQ(source.TimedReceived().size(), 1);
    EXPECT_EQ(source.TimedReceived().at(0).at, 1005);
}

TEST(SimACSwitch, EventsLastCountTimesIntervalMainsPeriods)
{
    platform::ScopedVirtualClock clock;
    clock.clock().SetNow(0);
    // Four events 25 periods apart last 100 mains periods: 2000 ms at 50 Hz, and 1666.67 ms at 60
    // Hz, rounded up to 1667.
    for (const auto& [frequency, expectedMs] : {std::pair<QByteArray, qint64>{"50.00", 2000}, {"60.00", 1667},
                                               {"", 2000}}) {
        sim::SimACSwitch acSwitch;
        acSwitch.SetFrequencyText(frequency);
        // 4 events, 25 periods apart.
        acSwitch.Feed(":TEST:COUNT 4\r\n:TREP 25\r\n:INIT\r\n");
        // The clock runs on from one case to the next, so each case measures from its own start.
        const qint64 start = clock.clock().NowMilliseconds();
        clock.clock().Advance(expectedMs - 1);
        EXPECT_TRUE(acSwitch.Busy()) << frequency.constData();
        clock.clock().Advance(1);
        EXPECT_FALSE(acSwitch.Busy()) << frequency.constData();
        EXPECT_EQ(clock.clock().NowMilliseconds() - start, expectedMs);
    }
}
