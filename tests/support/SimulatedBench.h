#pragma once

#include "platform/automation/Automation.h"
#include "platform/profile/Profile.h"
#include "sim/PtyLink.h"
#include "sim/SimACSource.h"
#include "sim/SimACSwitch.h"
#include "sim/SimCoil.h"
#include "tests/support/FastClock.h"

#include <gtest/gtest.h>

namespace testsupport {

// The simulated bench of the program's start-up, as vantor-simbench serves
// it: the AC switch and the AC source, loaded with the bench's field coil and
// taking its measurement time, on pseudo-terminals. The drivers' fixed waits cost nothing; every
// reply keeps its whole read timeout in real time, so a busy machine cannot
// make a link time out.
// A fixture takes it as a base after its own, so the links and the clock live
// as long as the test.
struct SimulatedBench {
    // `pace` above 0 runs the bench's time that many times faster than real
    // time instead, for the tests that watch whole runs of seconds-long steps;
    // a reply still has its whole read timeout in real time.
    explicit SimulatedBench(int pace = 0)
        : fast(pace > 0 ? pace : 1, FastClock::Replies::RealTime)
        , useClock(pace > 0 ? static_cast<platform::Clock&>(fast) : static_cast<platform::Clock&>(skipping))
    {
        acSource.SetCoil(coil);
        acSource.SetMeasurementTime(sim::SimACSource::kMeasurementMs);
        SkipReplyDelays(skipping);
    }

    // The instruments' own delays before a reply (the source's measurement
    // time) end at once on `clock` too, the clock moved on by them.
    void SkipReplyDelays(SkipWaitsClock& clock) const
    {
        clock.replyDue = [this] {
            const qint64 switchAt = acSwitch.NextOutputAt();
            const qint64 sourceAt = acSource.NextOutputAt();
            return switchAt < 0 ? sourceAt : sourceAt < 0 ? switchAt : qMin(switchAt, sourceAt);
        };
        SettleLinks(clock);
    }

    // A wait for a reply on `clock` first lets both links hand over what
    // they carry, the clock standing still (see SkipWaitsClock::settle).
    // A link still busy past the bound is left to real time, as before.
    void SettleLinks(SkipWaitsClock& clock) const
    {
        clock.settle = [this] {
            constexpr int kBoundMs = 2000;
            switchLink.WaitForRepliesGiven(kBoundMs);
            sourceLink.WaitForRepliesGiven(kBoundMs);
        };
    }

    // Maps the ports the default settings name (switch 2, source 1) to the
    // two links in SERIAL.INI of the settings directory in use.
    bool MapBenchPorts() const
    {
        return switchLink.IsOpen() && sourceLink.IsOpen() &&
               platform::profile::WriteString(QStringLiteral("PORTS"), QStringLiteral("COM2"), switchLink.SlavePath(),
                                              QStringLiteral("SERIAL.INI")) &&
               platform::profile::WriteString(QStringLiteral("PORTS"), QStringLiteral("COM1"), sourceLink.SlavePath(),
                                              QStringLiteral("SERIAL.INI"));
    }

    SkipWaitsClock skipping;
    FastClock fast;
    ScopedClock useClock;
    sim::SimACSwitch acSwitch;
    sim::SimACSource acSource;
    std::shared_ptr<sim::SimCoil> coil = sim::SimCoil::BenchCoil();
    sim::PtyLink switchLink{acSwitch};
    sim::PtyLink sourceLink{acSource};
};

// What the program has sent the instrument since `from`, up to now: the
// program asks the instrument for its errors through its own link (the
// instrument's `driver`) and has the answer. The instrument takes its lines
// in order, so every line sent before the question has reached it, however
// busy the machine. The question is left out.
inline QList<QByteArray> SentUpToNow(QObject* driver, const sim::SimInstrument& instrument, qsizetype from)
{
    automation::CallByName(driver, QStringLiteral("CheckForInstrumentError"), automation::CallType::Method, {false});
    QList<QByteArray> lines = instrument.Received().mid(from);
    if (lines.isEmpty() || !lines.last().endsWith("ERR?")) {
        ADD_FAILURE() << "the instrument never had the question for its errors";
        return lines;
    }
    lines.removeLast();
    return lines;
}

} // namespace testsupport
