// A power-magnetics step on the simulated bench in real time: the program's
// Main in process, the AC switch and the AC source (driving the bench's
// field coil) on pseudo-terminals, as vantor-simbench serves them. One pass
// of one step of 10 s (3 s in smoke mode) started with GO. While the engine
// holds the current (from the coil's third reading, the first at the set
// voltage, for the step's time less a second):
//  - cpu_share_%: the processor time of the program's thread, as a share of
//    that time;
//  - process_cpu_share_%: the same for the whole process, the simulated
//    instruments' links included;
//  - readings_per_s: the current measurements the source answered a second.
// BM_IdleAfterTheRunAndItsReport: once such a run has ended and its report
// is shown, the program's thread left alone for 20 s (2 s in smoke mode)
// beside the bare window (bench/BareWindow.h) on the same display:
// program_share_%, bare_window_share_% and their ratio idle_ratio, held to
// 1.5 as the idle program at its start. BM_IdleWithStopLinesOwed: the same
// figures after a run that its silent source ended, with the stop lines it
// did not confirm owed (held to 1.5 too).
#include "bench/BareWindow.h"
#include "bench/BenchMain.h"

#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "sim/PtyLink.h"
#include "sim/SimACSource.h"
#include "sim/SimACSwitch.h"
#include "sim/SimCoil.h"
#include "vantor/base/Globals.h"
#include "vantor/links/OwedLines.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/shell/Main.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <ctime>
#include <memory>

namespace {

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ProcessCpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The simulated bench and the program started on it once for all runs.
struct Bench {
    sim::SimACSwitch acSwitch;
    sim::SimACSource acSource;
    std::shared_ptr<sim::SimCoil> coil = sim::SimCoil::BenchCoil();
    sim::PtyLink switchLink{acSwitch};
    sim::PtyLink sourceLink{acSource};
    std::atomic<int> readings{0};
    bool ready = false;

    Bench()
    {
        acSource.SetCoil(coil);
        acSource.SetMeasurementTime(sim::SimACSource::kMeasurementMs);
        acSource.SetLineLog([this](bool sent, const QByteArray& line) {
            if (!sent && line.toUpper().contains("MEAS:CURR"))
                ++readings;
        });
        platform::profile::WriteString(QStringLiteral("PORTS"), QStringLiteral("COM2"), switchLink.SlavePath(),
                                       QStringLiteral("SERIAL.INI"));
        platform::profile::WriteString(QStringLiteral("PORTS"), QStringLiteral("COM1"), sourceLink.SlavePath(),
                                       QStringLiteral("SERIAL.INI"));
        ready = Main() == 0 && Pulse1 && CommunicationsOpen;
    }
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}

bool SelectType(const QString& text)
{
    const int entry = Pulse1->cmbPulseList->findText(text);
    if (entry < 0)
        return false;
    TestChanged = false;
    Pulse1->cmbPulseList->setCurrentIndex(entry);
    emit Pulse1->cmbPulseList->activated(entry);
    return CurrentTest && CurrentTest->PulseType() == text;
}

// One pass of one power-magnetics step of `stepSeconds`, run with GO as the
// operator runs it; `whileRunning` is looked at every 20 ms, then every
// 250 ms once it returns true. `report` answers the question whether to
// show the report. False when the type is missing.
bool RunAStep(int stepSeconds, int report, const std::function<bool()>& whileRunning)
{
    if (!SelectType(QStringLiteral("POWER MAGNETICS CONTINUOUS")))
        return false;
    TestTiming->SetTestDurationMode(3); // a count of passes
    TestTiming->SetTestDuration(1);
    TestTiming->SetStepDurationMode(0); // seconds
    TestTiming->SetStepDuration(stepSeconds);
    TestTiming->SetStepDelay(0);
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK); // the coil's switch position is set
    ui::TestResponder::Instance().QueueMsgBoxResult(report);   // the report of the test
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (whileRunning())
            look.setInterval(250);
    });
    look.start(20);
    cmdGOButton_Click();
    return true;
}

void BM_PowerMagneticsStep(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.ready) {
        state.SkipWithError("the program did not start on the simulated bench");
        return;
    }
    const int stepSeconds = benchmain::Smoke() ? 3 : 10;
    double thread = 0, process = 0, wall = 0;
    int readings = 0;
    for (auto _ : state) {
        // Looked at from the run's own event loop: the holding starts with
        // the coil's third reading (the regression's two and the first at
        // the set voltage).
        QElapsedTimer holding;
        double threadAt = 0, processAt = 0;
        int readingsAt = 0;
        bool measured = false;
        const bool ran = RunAStep(stepSeconds, ui::vbNo, [&] {
            if (!holding.isValid()) {
                if (bench.coil->Readings() < 3)
                    return false;
                holding.start();
                threadAt = ThreadCpuSeconds();
                processAt = ProcessCpuSeconds();
                readingsAt = bench.readings.load();
                return true;
            }
            if (measured || holding.elapsed() < (stepSeconds - 1) * 1000LL)
                return true;
            measured = true;
            thread += ThreadCpuSeconds() - threadAt;
            process += ProcessCpuSeconds() - processAt;
            readings += bench.readings.load() - readingsAt;
            wall += static_cast<double>(holding.nsecsElapsed()) / 1e9;
            return true;
        });
        if (!ran) {
            state.SkipWithError("no power-magnetics test type");
            return;
        }
        if (!measured) {
            state.SkipWithError("the step ended before its current was held");
            return;
        }
    }
    state.counters["cpu_share_%"] = 100.0 * thread / wall;
    state.counters["process_cpu_share_%"] = 100.0 * process / wall;
    state.counters["readings_per_s"] = readings / wall;
    state.counters["held_s"] = wall / static_cast<double>(state.iterations());
}

// Serves the program's events for a while.
void ServeEvents(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The program's thread and the bare window over `seconds` of events served.
struct IdleShares {
    double program = 0;
    double bare = 0;
    double wall = 0;
};

bool MeasureIdle(int seconds, IdleShares& shares)
{
    const benchmain::BareWindow bareWindow;
    if (!bareWindow.Ready())
        return false;
    // The last events settle before the look.
    ServeEvents(2000);
    const double programAt = ThreadCpuSeconds();
    const double bareAt = bareWindow.CpuSeconds();
    QElapsedTimer timer;
    timer.start();
    ServeEvents(seconds * 1000);
    shares.program += ThreadCpuSeconds() - programAt;
    shares.bare += bareWindow.CpuSeconds() - bareAt;
    shares.wall += static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return true;
}

void ReportIdle(benchmark::State& state, const IdleShares& shares)
{
    state.counters["program_share_%"] = 100.0 * shares.program / shares.wall;
    state.counters["bare_window_share_%"] = 100.0 * shares.bare / shares.wall;
    state.counters["idle_ratio"] = shares.bare > 0 ? shares.program / shares.bare : 0;
}

void BM_IdleAfterTheRunAndItsReport(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.ready) {
        state.SkipWithError("the program did not start on the simulated bench");
        return;
    }
    const int seconds = benchmain::Smoke() ? 2 : 20;
    IdleShares shares;
    for (auto _ : state) {
        if (!RunAStep(3, ui::vbYes, [] { return true; })) {
            state.SkipWithError("no power-magnetics test type");
            return;
        }
        if (!MeasureIdle(seconds, shares)) {
            state.SkipWithError("the bare window did not start");
            return;
        }
    }
    ReportIdle(state, shares);
}

// The source stops answering while the step holds its current: the run
// ends on its lost link, and the stop lines it did not confirm stay owed.
// The program then left alone for 20 s (2 s in smoke mode) beside the bare
// window, the source still silent: the program asks it again now and then
// for what it owes. Afterwards the source answers again and gets its lines.
void BM_IdleWithStopLinesOwed(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.ready) {
        state.SkipWithError("the program did not start on the simulated bench");
        return;
    }
    const int seconds = benchmain::Smoke() ? 2 : 20;
    IdleShares shares;
    for (auto _ : state) {
        const bool ran = RunAStep(10, ui::vbNo, [&] {
            if (bench.coil->Readings() < 3)
                return false;
            bench.acSource.SetSilent(true);
            return true;
        });
        if (!ran) {
            state.SkipWithError("no power-magnetics test type");
            return;
        }
        ui::TestResponder::Instance().Clear();
        const bool owed = owedlines::AnyOwed();
        const bool measured = owed && MeasureIdle(seconds, shares);
        bench.acSource.SetSilent(false);
        QElapsedTimer paying;
        paying.start();
        while (owedlines::AnyOwed() && paying.elapsed() < 20000)
            ServeEvents(100);
        if (!owed) {
            state.SkipWithError("the run left no stop lines owed");
            return;
        }
        if (!measured) {
            state.SkipWithError("the bare window did not start");
            return;
        }
    }
    ReportIdle(state, shares);
}

} // namespace

BENCHMARK(BM_PowerMagneticsStep)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleAfterTheRunAndItsReport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleWithStopLinesOwed)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv)
{
    int exitCode = 0;
    if (benchmain::RunAsBareWindow(argc, argv, exitCode))
        return exitCode;
    // A box that nobody can answer must not stop the run.
    return benchmain::Run(argc, argv, {.beforeRun = [] { ui::TestResponder::Instance().Install(); },
                                       .afterRun = [] {
                                           if (Pulse1)
                                               Pulse1->close();
                                       }});
}
