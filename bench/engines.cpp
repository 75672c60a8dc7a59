// The engines' waits and their regulation on the real clock:
//  - the processor time a wait takes while it holds a step (WaitSetupTime
//    over 2 s), counts a delay (WaitStepDelay over 3 s) or a run is paused
//    (2 s), as a share of the wall time (counter cpu_share_%; expected well
//    under 1 %);
//  - the processor time per regulation pass of the power-magnetics engine
//    against a simulated source that replies after 5 ms (counter
//    cpu_us_per_reading);
//  - appending a row to a results log of 10 and of 10,000 rows (the time
//    should not grow with the log).
#include "bench/BenchMain.h"

#include "platform/automation/Automation.h"
#include "platform/gpib/SimulatedGpibBus.h"
#include "platform/profile/Profile.h"
#include "sim/GpibAttachment.h"
#include "sim/SimACSource.h"
#include "sim/SimCoil.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CRunTime.h"
#include "vantor/engines/CTavo_PowerMagnetics_Engine.h"
#include "vantor/model/CheckTestState.h"
#include "vantor/model/StepWaits.h"
#include "vantor/model/TemporaryResultsLog.h"
#include "vantor/links/CCommunications.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

double ProcessCpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Runs the wait once per iteration and reports the processor time it took
// as a share of the wall time.
template <typename Wait>
void MeasureShare(benchmark::State& state, Wait wait)
{
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double before = ProcessCpuSeconds();
        wait();
        cpu += ProcessCpuSeconds() - before;
        wall += timer.nsecsElapsed() / 1e9;
    }
    state.counters["cpu_share_%"] = wall > 0 ? cpu / wall * 100 : 0;
    state.counters["wall_s"] = wall / static_cast<double>(state.iterations());
}

void FreshTest()
{
    CurrentTest = std::make_shared<CTestInfo>();
    CurrentTest->Flush();
    TestTiming = std::make_shared<CTime>();
    TestTiming->Flush();
    TestRunTime = std::make_shared<CRunTime>();
    RunState = 1;
}

void BM_WaitSetupTimeHolding2s(benchmark::State& state)
{
    FreshTest();
    CurrentTest->AddGenParam("UNOM", "V");
    CurrentTest->AddGenParam("TINTERVAL", "s");
    CurrentTest->GenParamItem(2)->SetValue("2");
    MeasureShare(state, [] {
        TestRunTime->SetStartSetupTime(TimerSeconds());
        WaitSetupTime();
    });
}

// The program's main window has drawn its texts, plain and bold, long before
// a test runs: the process's first load of the font is not the wait's.
void DrawTheWindowsTexts()
{
    QLabel plain(QStringLiteral("Step Delay 0:00:03"));
    QLabel bold(QStringLiteral("Cancel"));
    QFont font = bold.font();
    font.setBold(true);
    bold.setFont(font);
    plain.grab();
    bold.grab();
}

void BM_WaitStepDelayCounting3s(benchmark::State& state)
{
    DrawTheWindowsTexts();
    FreshTest();
    TestTiming->SetStepDelay(3);
    MeasureShare(state, [] { WaitStepDelay(); });
}

void BM_PausedRun2s(benchmark::State& state)
{
    FreshTest();
    MeasureShare(state, [] {
        RunState = 4;
        QTimer::singleShot(2000, [] { RunState = 1; });
        CheckTestState();
    });
}

void BM_RegulationPassWithRepliesAfter5ms(benchmark::State& state)
{
    gpib::ScopedSimulatedGpibBus bus;
    sim::SimACSource source({"PM SOURCE 5", 1, 5.0, true});
    auto coil = std::make_shared<sim::SimCoil>(1.5, 0.002);
    coil->SetHeating(0.0005, 0.3);
    source.SetCoil(coil);
    source.SetReplyDelay(5);
    sim::GpibAttachment link(bus.bus(), 6, source);
    platform::profile::WriteString("SOURCES", "PM SOURCE 5", "5,SINGLE", "SOURCES.INI");
    platform::profile::WriteString("GENERAL", "ADJUSTMENT_FACTOR", "97", "COILS.INI");
    Communications = std::make_shared<CCommunications>();
    const auto driver = Communications->mACSource();
    automation::CallByName(driver.get(), "QuickInitialise", automation::CallType::Method,
                           {QStringLiteral("IEEE"), QStringLiteral("6"), true, false});
    automation::CallByName(driver.get(), "NAME", automation::CallType::Method, {1});
    SetupParameters = std::make_shared<CSetupParameters>();
    FreshTest();
    TestTiming->SetStepDuration(2);
    CurrentTest->AddMultiParam("FIELD", "NUMERIC", "FIELD", 0, "0", "1000", "3", "3", "1", "", "3", "A/m");
    CurrentTest->AddMultiParam("FREQUENCY", "NUMERIC", "FREQUENCY", 0, "15", "1200", "50", "50", "1", "", "50", "Hz");
    CurrentTest->AddGenParam("TOLERANCE", "%");
    CurrentTest->GenParamItem("TOLERANCE")->SetValue("5");
    auto testCoil = std::make_shared<CCoil>();
    testCoil->SetCoilName("Bench coil");
    testCoil->SetCoilFactor("0.87");
    CurrentTest->SpecialObject = testCoil;
    CTavo_PowerMagnetics_Engine engine;
    double cpu = 0;
    int readings = 0;
    for (auto _ : state) {
        const int before = coil->Readings();
        const double start = ProcessCpuSeconds();
        qint32 count = 1;
        bool taken = false;
        RunState = 1;
        engine.ExecuteSingleStep(0, count, taken, 1);
        cpu += ProcessCpuSeconds() - start;
        readings += coil->Readings() - before;
    }
    state.counters["readings"] = readings;
    state.counters["cpu_us_per_reading"] = readings > 0 ? cpu / readings * 1e6 : 0;
    Communications.reset();
    SetupParameters.reset();
}

void BM_AppendRowToResultsLog(benchmark::State& state)
{
    FreshTest();
    SetupParameters = std::make_shared<CSetupParameters>();
    SetupParameters->Add(QStringLiteral("GENERATE_FULL_TEST_REPORT"), QStringLiteral("YES"), QStringLiteral("OPTIONS"));
    QFile::remove(TemporaryResultsLogPath());
    CTavo_PowerMagnetics_Engine engine;
    for (int64_t i = 0; i < state.range(0); ++i)
        engine.LogResultsToTempFile("1.5", "50", "10", "10.", "9.8765", "20.1234", "OK");
    for (auto _ : state)
        engine.LogResultsToTempFile("1.5", "50", "10", "10.", "9.8765", "20.1234", "OK");
    SetupParameters.reset();
}

} // namespace

BENCHMARK(BM_WaitSetupTimeHolding2s)->Iterations(benchmain::Iterations(1))->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaitStepDelayCounting3s)->Iterations(benchmain::Iterations(2))->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PausedRun2s)->Iterations(benchmain::Iterations(1))->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegulationPassWithRepliesAfter5ms)->Iterations(benchmain::Iterations(1))->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendRowToResultsLog)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return benchmain::Run(argc, argv, {.serversBesideProgram = true});
}
