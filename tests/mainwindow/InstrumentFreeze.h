#pragma once

#include "SweepTraffic.h"

#include "sim/SimInstrument.h"
#include "tests/support/SimulatedBench.h"

#include <QByteArray>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace sweeptest {

// One simulated instrument of the bench frozen in a run, as an instrument
// whose front end hangs: from the line the test names on, it takes every
// line it is sent and answers none, until the test lets it go. The line
// that strikes is itself left unanswered: the freeze comes as the
// instrument receives it, on the thread that feeds it. A fixture waits out
// the program's reads of a frozen instrument at once on its clock
// (`SweepBench::WaitOutReadsOf` with `Frozen`).
//
// One instrument at a time; the freeze takes that instrument's line log
// until it is let go.
class InstrumentFreeze {
public:
    explicit InstrumentFreeze(testsupport::SimulatedBench& bench)
        : bench_(bench)
    {
    }
    ~InstrumentFreeze() { LetGo(); }
    InstrumentFreeze(const InstrumentFreeze&) = delete;
    InstrumentFreeze& operator=(const InstrumentFreeze&) = delete;

    // Freezes `instrument` from now on.
    void Now(sim::SimInstrument& instrument)
    {
        Arm(instrument, {});
        instrument.SetSilent(true);
        frozen_ = &instrument;
    }

    // Freezes `instrument` at the first line it receives from now on that
    // `strikes` takes (returns true for); `strikes` is asked on the
    // instrument's thread, under its lock.
    void When(sim::SimInstrument& instrument, std::function<bool(const QByteArray& line)> strikes)
    {
        sim::SimInstrument* frozen = &instrument;
        Arm(instrument, [this, frozen, strikes = std::move(strikes)](bool sent, const QByteArray& line) {
            if (sent || frozen_ || !strikes(line))
                return;
            frozen->SetSilent(true);
            frozen_ = frozen;
        });
    }

    // At the `line`-th line it receives from now on (1 = the next).
    void AtLine(sim::SimInstrument& instrument, int line)
    {
        const auto count = std::make_shared<int>(0);
        When(instrument, [count, line](const QByteArray&) { return ++*count == line; });
    }

    // At the first query it receives from now on, its error query aside.
    void AtFirstQuery(sim::SimInstrument& instrument) { When(instrument, IsQuery); }

    // Whether an instrument is frozen now; whether `instrument` is.
    bool Frozen() const { return frozen_ != nullptr; }
    bool Frozen(const sim::SimInstrument& instrument) const { return frozen_ == &instrument; }

    // The instrument answers again, a freeze still to come is called off.
    // What the program wrote to the bench while the instrument was frozen
    // (the query, its resend) has arrived first, and gone unanswered.
    void Release()
    {
        if (armed_)
            armed_->SetLineLog({});
        // The line log is gone: no freeze can strike from here on.
        if (Frozen()) {
            EXPECT_TRUE(bench_.switchLink.WaitForInputTaken(10000))
                << "the AC switch never got the lines written to it";
            EXPECT_TRUE(bench_.sourceLink.WaitForInputTaken(10000))
                << "the AC source never got the lines written to it";
        }
        LetGo();
    }

private:
    void Arm(sim::SimInstrument& instrument, sim::SimInstrument::LineLog log)
    {
        LetGo();
        armed_ = &instrument;
        armed_->SetLineLog(std::move(log));
    }

    void LetGo()
    {
        if (!armed_)
            return;
        armed_->SetLineLog({});
        armed_->SetSilent(false);
        armed_ = nullptr;
        frozen_ = nullptr;
    }

    testsupport::SimulatedBench& bench_;
    sim::SimInstrument* armed_ = nullptr; // the instrument frozen, or to freeze
    // Set on the instrument's thread as the freeze strikes.
    std::atomic<sim::SimInstrument*> frozen_{nullptr};
};

} // namespace sweeptest
