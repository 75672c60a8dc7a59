/*
 * Tests the simulated AC source on its own, without a driver or a link: command lines go in as
 * text, and replies, queued errors and the simulator's state are compared. Most tests go through
 * Ask, which feeds a line, idles until the reply is due and takes it, and NextError, which reads
 * one entry of the error queue. Each test sets a virtual clock first, so idling and advancing cost
 * no real time and the limits can be checked to the millisecond. Where the delay itself is under
 * test, lines are fed directly, because Ask would wait the delay out.
 */
#include "common/NumberText.h"
#include "platform/clock/Clock.h"
#include "sim/SimACSource.h"

#include <gtest/gtest.h>

namespace {

// Sends one line the way a link hands it to the instrument and waits, as a
// link does, until the reply is there (a measurement takes its time);
// returns the reply without its terminator (empty: none).
QByteArray Ask(sim::SimACSource& source, const QByteArray& line)
{
    source.Feed(line + "\n");
    // Read after the feed, since it is the line just fed that sets when a reply is due.
    const qint64 at = source.NextOutputAt();
    const qint64 now = platform::CurrentClock().NowMilliseconds();
    // Just a reply still to come is waited for: due at 1100 with the clock at 1000 idles 100 ms,
    // and a time already reached idles not at all.
    if (at > now)
        platform::CurrentClock().Idle(int(at - now));
    QByteArray reply = source.TakeOutput(4096);
    if (reply.endsWith('\n'))
        reply.chop(1);
    return reply;
}

QByteArray NextError(sim::SimACSource& source)
{
    // The reply is a number, a comma and a text, of which the number is kept. Reading removes the
    // entry, and "0" means that the queue is empty.
    return Ask(source, ":SYST:ERR?").split(',').value(0);
}

} // namespace

TEST(SimACSource, IdentityRangesAndPairs)
{
    platform::ScopedVirtualClock clock;
    sim::SimACSource source;
    EXPECT_EQ(Ask(source, "*IDN?"), QByteArray("Harlund,AC SOURCE 3000,SN2001,FW2.10"));
    EXPECT_EQ(Ask(source, "VOLT:RANG?"), QByteArray("300"));
    Ask(source, "VOLT:RANG 135"); // not in the 150/300 pair
    EXPECT_EQ(NextError(source), QByteArray("-222"));
    // The pair has to change first: the same "VOLT:RANG 135" that was refused above is then
    // accepted.
    Ask(source, "VOLT:RANG:PAIR 135/270");
    Ask(source, "VOLT:RANG 135");
    EXPECT_EQ(Ask(source, "VOLT:RANG?"), QByteArray("135"));
    EXPECT_EQ(NextError(source), QByteArray("0"));

    source.SetModel(sim::SimACSource::SinglePhaseKyvulvi());
    Ask(source, "VOLT:RANG:PAIR 150/300"); // fixed pairs: no such command
    EXPECT_EQ(NextError(source), QByteArray("-113"));
    Ask(source, "VOLT:RANG 150");
    EXPECT_EQ(source.Range(), 150);
    Ask(source, "INST:COUP NONE"); // single-phase: no phase commands
    EXPECT_EQ(NextError(source), QByteArray("-113"));
}

TEST(SimACSource, OutputVoltageModeAndPhases)
{
    platform::ScopedVirtualClock clock;
    sim::SimACSource source(sim::SimACSource::ThreePhaseKyvulvi());
    Ask(source, ":SOUR:VOLT 230.0");
    Ask(source, ":OUTP 1;*WAI");
    EXPECT_EQ(Ask(source, ":OUTP?"), QByteArray("1"));
    EXPECT_EQ(Ask(source, ":MEAS:VOLT?"), QByteArray("230.00"));
    // The 230 V set before this line stays on phase 1. Once the phases are uncoupled and phase 2
    // is selected, the 100 V and the 120 degrees go to phase 2.
    Ask(source, "INST:COUP NONE");
    Ask(source, "INST:NSEL  2");
    EXPECT_EQ(Ask(source, "INST:SEL?"), QByteArray("2"));
    Ask(source, ":SOUR:VOLT 100.0");
    Ask(source, ":PHAS 120");
    EXPECT_DOUBLE_EQ(source.Voltage(1), 230);
    EXPECT_DOUBLE_EQ(source.Voltage(2), 100);
    EXPECT_DOUBLE_EQ(source.PhaseAngle(2), 120);
    Ask(source, ":SOUR:VOLT 400.0"); // above the 300 V range
    EXPECT_EQ(NextError(source), QByteArray("-222"));
    Ask(source, ":MODE DC");
    EXPECT_EQ(Ask(source, ":MODE?"), QByteArray("DC"));
    Ask(source, ":FREQ  60");
    EXPECT_DOUBLE_EQ(source.Frequency(), 60);
    Ask(source, "FREQ:MODE SENS");
    EXPECT_EQ(source.FrequencyMode(), QStringLiteral("SENS"));
    Ask(source, "BOGUS:HEADER 1");
    EXPECT_EQ(NextError(source), QByteArray("-113"));
    // The queue is empty after one -113, so the mode and frequency lines before the unknown header
    // left no error behind.
    EXPECT_EQ(NextError(source), QByteArray("0"));
}

TEST(SimACSource, LoadCurrentLimitAndProtection)
{
    platform::ScopedVirtualClock clock;
    sim::SimACSource source; // 3 x 1000 / 300 V = 10 A at most
    Ask(source, ":CURR  11");
    EXPECT_EQ(NextError(source), QByteArray("-222"));
    Ask(source, "SOUR:CURR  4");
    Ask(source, ":SOUR:VOLT 230.0");
    Ask(source, ":OUTP 1");
    source.SetLoadResistance(115); // 2 A
    EXPECT_DOUBLE_EQ(numtext::Val(QString::fromLatin1(Ask(source, ":MEAS:CURR?;*WAI"))), 2.0);
    // 230 V across 23 ohms asks for 10 A, but the limit was set to 4 A. With protection still off
    // the source holds 4 A and stays on.
    source.SetLoadResistance(23); // 10 A wanted: held at the limit
    EXPECT_DOUBLE_EQ(numtext::Val(QString::fromLatin1(Ask(source, ":MEAS:CURR?"))), 4.0);
    // The delay is set before protection is switched on, because the load is already over the
    // limit and switching it on trips the output.
    Ask(source, "CURR:PROT:DELAY  .2");
    Ask(source, "CURR:PROT:STAT ON"); // now it trips
    EXPECT_FALSE(source.OutputOn());
    EXPECT_EQ(source.CurrentLimitTrips(), 1);
    EXPECT_DOUBLE_EQ(source.ProtectionDelay(), 0.2);
    EXPECT_EQ(NextError(source), QByteArray("2"));
    // The trip switched the output off, so the same load now draws nothing.
    EXPECT_DOUBLE_EQ(numtext::Val(QString::fromLatin1(Ask(source, ":MEAS:CURR:DC?"))), 0.0);
}

// A measurement is answered once its measurement time has passed on the
// clock, and one asked for meanwhile starts when the first has ended: the
// program reads the source no faster than the instrument measures.
TEST(SimACSource, MeasurementsTakeTheSourcesMeasurementTime)
{
    platform::ScopedVirtualClock clock;
    platform::VirtualClock& time = clock.clock();
    sim::SimACSource source;
    constexpr int kMeasure = sim::SimACSource::kMeasurementMs;
    static_assert(kMeasure >= 50, "a source measures over several mains periods");
    source.SetMeasurementTime(kMeasure);
    Ask(source, ":SOUR:VOLT 230.0");
    Ask(source, ":OUTP 1");
    source.SetLoadResistance(115); // 2 A

    source.Feed(":MEAS:CURR?;*WAI\n");
    // One millisecond short of the measurement time there must be no output, and the next
    // millisecond has to bring the reply.
    time.Advance(kMeasure - 1);
    EXPECT_FALSE(source.HasOutput());
    time.Advance(1);
    EXPECT_EQ(source.TakeOutput(4096), QByteArray("2.000\n"));

    const qint64 start = time.NowMilliseconds();
    // The voltage is due after one measurement time and the frequency after two. *IDN? measures
    // nothing, but it waits behind them so that replies keep the order of the queries, and it
    // comes out together with the frequency.
    source.Feed(":MEAS:VOLT?\n:MEAS:FREQ?\n*IDN?\n");
    time.Advance(kMeasure);
    EXPECT_EQ(source.TakeOutput(4096), QByteArray("230.00\n"));
    EXPECT_EQ(source.NextOutputAt(), start + 2 * kMeasure);
    time.Advance(kMeasure);
    EXPECT_EQ(source.TakeOutput(4096), QByteArray("50.00\nHarlund,AC SOURCE 3000,SN2001,FW2.10\n"));

    // A query that measures nothing is answered at once.
    source.Feed(":OUTP?\n");
    EXPECT_EQ(source.TakeOutput(4096), QByteArray("1\n"));
    // A measurement time of zero makes the next reading available with no advance of the clock.
    source.SetMeasurementTime(0);
    source.Feed(":MEAS:CURR?\n");
    EXPECT_EQ(source.TakeOutput(4096), QByteArray("2.000\n"));
}

TEST(SimACSource, ListRunsArmBusyIdleOnVirtualTime)
{
    platform::ScopedVirtualClock clock;
    sim::SimACSource source;
    source.SetArmDelay(20);
    Ask(source, "INIT:IMM"); // not in list mode
    EXPECT_EQ(NextError(source), QByteArray("-221"));
    for (const char* line : {"VOLT:MODE LIST", "FREQ:MODE LIST", "LIST:VOLT 92,230", "LIST:FREQ 50,50",
                             "LIST:DWELL 0.02,1", "LIST:VOLT:SLEW MAX,MAX", "TRIG:SYNC:SOURCE PHASE",
                             "TRIG:SYNC:PHASE 90", "LIST:COUNT 2", "LIST:STEP AUTO"})
        Ask(source, line);
    // A single read covers the ten lines above, since an error from one of them would still be
    // queued.
    EXPECT_EQ(NextError(source), QByteArray("0"));
    EXPECT_EQ(Ask(source, "TRIG:STAT?"), QByteArray("IDLE"));
    Ask(source, "INIT:IMM");
    EXPECT_EQ(Ask(source, "TRIG:STAT?"), QByteArray("ARM"));
    clock.clock().Advance(20);
    EXPECT_EQ(Ask(source, "TRIG:STAT?"), QByteArray("BUSY"));
    // One pass dwells 0.02 + 1 = 1.02 s and the count is 2, so the run lasts 2040 ms after the arm
    // delay: still BUSY at 2039 and IDLE one millisecond later.
    clock.clock().Advance(2039); // 2 x 1.02 s
    EXPECT_EQ(Ask(source, "TRIG:STAT?"), QByteArray("BUSY"));
    clock.clock().Advance(1);
    EXPECT_EQ(Ask(source, "TRIG:STAT?"), QByteArray("IDLE"));
    EXPECT_EQ(Ask(source, "LIST:VOLT:SLEW?"), QByteArray("MAX,MAX"));

    Ask(source, "INIT:IMM");
    // 20 ms of arming and 80 ms of running, so the abort hits a run under way. An aborted run
    // still counts as a start.
    clock.clock().Advance(100);
    Ask(source, "ABORT");
    EXPECT_EQ(Ask(source, "TRIG:STAT?"), QByteArray("IDLE"));
    EXPECT_EQ(source.ListStarts(), 2);

    // One dwell now faces two voltages and two frequencies. The start is refused with -226 and the
    // number of starts stays at 2.
    Ask(source, "LIST:DWELL 1"); // lists of different lengths
    Ask(source, "INIT:IMM");
    EXPECT_EQ(NextError(source), QByteArray("-226"));
    EXPECT_EQ(source.ListStarts(), 2);
}

TEST(SimACSource, InjectedErrorsAndClear)
{
    platform::ScopedVirtualClock clock;
    sim::SimACSource source;
    source.InjectErrorOn(":OUTP", 3, QStringLiteral("Temperature fault"));
    Ask(source, ":OUTP 0");
    Ask(source, ":OUTP 1"); // once only
    // Two lines matched the injected header, yet one error is queued: the injection is used up by
    // the first match.
    EXPECT_EQ(source.ErrorCount(), 1);
    EXPECT_EQ(NextError(source), QByteArray("3"));
    source.PushError(4, QStringLiteral("External sync"));
    Ask(source, "*CLS");
    EXPECT_EQ(source.ErrorCount(), 0);
    Ask(source, "*RST");
    EXPECT_FALSE(source.OutputOn());
}
