// Start-up to ApplicationLoaded on the simulated bench: the simulated AC
// switch and AC source on pseudo-terminals, in real time, the program's
// Main in process. The time spent asleep on the clock (the waits the
// instrument exchanges prescribe and the waits for the instruments' replies)
// is reported apart from the program's own time.
#include "BenchMain.h"
#include "platform/clock/Clock.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "sim/PtyLink.h"
#include "sim/SimACSource.h"
#include "sim/SimACSwitch.h"
#include "vantor/config/AutoConfigRask.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/base/Globals.h"
#include "vantor/shell/Main.h"

#include <QComboBox>
#include <QElapsedTimer>

namespace {

// The real clock, with the time spent sleeping on it counted.
class CountingClock : public platform::Clock {
public:
    explicit CountingClock(platform::Clock& real) : real_(real) {}
    qint64 NowMilliseconds() const override { return real_.NowMilliseconds(); }
    void Idle(int ms) override
    {
        QElapsedTimer timer;
        timer.start();
        real_.Idle(ms);
        asleepNs += timer.nsecsElapsed();
    }
    void SleepUntil(qint64 deadline, const platform::WakeOn& wake) override
    {
        QElapsedTimer timer;
        timer.start();
        real_.SleepUntil(deadline, wake);
        asleepNs += timer.nsecsElapsed();
    }
    qint64 asleepNs = 0;

private:
    platform::Clock& real_;
};

double Milliseconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The test editor's first build on a new main window, as the start-up makes
// it (filling the test-type list makes a new test of the selected type),
// and a later rebuild the same way on the same window.
void FillTheTypeList()
{
    TestChanged = false;
    Pulse1->cmbPulseList->clear();
    FillPulseListAndMenu();
}

void BM_StartUpOnTheSimulatedBench(benchmark::State& state)
{
    sim::SimACSwitch acSwitch;
    sim::SimACSource acSource;
    sim::PtyLink switchLink(acSwitch);
    sim::PtyLink sourceLink(acSource);
    platform::profile::WriteString(QStringLiteral("PORTS"), QStringLiteral("COM2"), switchLink.SlavePath(),
                                   QStringLiteral("SERIAL.INI"));
    platform::profile::WriteString(QStringLiteral("PORTS"), QStringLiteral("COM1"), sourceLink.SlavePath(),
                                   QStringLiteral("SERIAL.INI"));
    CountingClock clock(platform::CurrentClock());
    platform::SetClock(&clock);

    double totalMs = 0;
    double asleepMs = 0;
    double windowMs = 0;
    double firstBuildMs = 0;
    double rebuildMs = 0;
    for (auto _ : state) {
        clock.asleepNs = 0;
        QElapsedTimer timer;
        timer.start();
        Main();
        const qint64 elapsed = timer.nsecsElapsed();
        state.SetIterationTime(static_cast<double>(elapsed) / 1e9);
        totalMs += static_cast<double>(elapsed) / 1e6;
        asleepMs += static_cast<double>(clock.asleepNs) / 1e6;
        if (!ApplicationLoaded)
            state.SkipWithError("the start-up did not complete");
        state.PauseTiming();
        if (Pulse1)
            Pulse1->close();
        delete Pulse1.data();
        windowMs += Milliseconds([] { TouchPulse1(); });
        firstBuildMs += Milliseconds(FillTheTypeList);
        rebuildMs += Milliseconds(FillTheTypeList);
        Pulse1->close();
        delete Pulse1.data();
        ApplicationLoaded = false;
        state.ResumeTiming();
    }
    platform::SetClock(nullptr);
    const double n = static_cast<double>(state.iterations());
    state.counters["total_ms"] = totalMs / n;
    state.counters["instrument_waits_ms"] = asleepMs / n;
    state.counters["own_ms"] = (totalMs - asleepMs) / n;
    state.counters["new_window_ms"] = windowMs / n;
    state.counters["first_build_ms"] = firstBuildMs / n;
    state.counters["rebuild_ms"] = rebuildMs / n;
}

} // namespace

BENCHMARK(BM_StartUpOnTheSimulatedBench)->UseManualTime()->Iterations(benchmain::Iterations(10))->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // A box that nobody can answer must not stop the run.
    return benchmain::Run(argc, argv, {.beforeRun = [] { ui::TestResponder::Instance().Install(); }});
}
