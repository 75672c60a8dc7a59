// Power-quality engines against the simulated AC switch and AC source on the
// simulated GPIB bus: the processor time a step costs when the instruments
// answer at once and take no time (virtual clock), and the processor share
// of the wall time over whole steps on the real clock with replies after
// 5 ms (the waits and polls must sleep, not spin).
#include "bench/BenchMain.h"

#include "platform/automation/Automation.h"
#include "platform/clock/Clock.h"
#include "platform/gpib/SimulatedGpibBus.h"
#include "platform/profile/Profile.h"
#include "sim/GpibAttachment.h"
#include "sim/SimACSource.h"
#include "sim/SimACSwitch.h"
#include "vantor/model/CRunTime.h"
#include "vantor/engines/CTavo_ACSource_Dash11_Engine.h"
#include "vantor/engines/CTavo_Dash11_Engine.h"
#include "vantor/links/CCommunications.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/MainWindowHooks.h"
#include "vantor/base/Globals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <sys/resource.h>

namespace {

double ProcessCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void Value(CTestInfo& test, const QString& id, const QString& value, const QString& units)
{
    test.AddMultiParam(id, "NUMERIC", id, 0, "-1000", "100000", value, value, "1", "", value, units);
}

void General(CTestInfo& test, const QString& name, const QString& value)
{
    test.AddGenParam(name, QString());
    test.GenParamItem(name)->SetValue(value);
}

// A test of type 10 (dips through the switch, whole step) or 12 (dips from
// the source's list), each step `stepSeconds` long.
void MakeTest(int type, int stepSeconds)
{
    const QString text = QStringLiteral("AC VOLTAGE DIPS");
    CurrentTest = std::make_shared<CTestInfo>();
    CurrentTest->Flush();
    CurrentTest->SetPulseType(text);
    CurrentTest->SetPulseId(static_cast<qint16>(type));
    ModelHooks().SelectedTestTypeText = [text] { return text; };
    CTestInfo& test = *CurrentTest;
    Value(test, "VOLTAGE", "40", "%");
    Value(test, "ANGLE", "90", "deg");
    test.AddMultiParam("PHASE SELECTION", "STATE", "ALL", 0, "", "", "", "", "", "", "", "");
    Value(test, type == 10 ? "NUMBER OF EVENTS" : "Number of Events", "1", "");
    Value(test, "TEVENT", "10", "Periods");
    Value(test, "TINTERVAL", QString::number(stepSeconds - 0.2), "sec");
    General(test, "UNOM", "230");
    General(test, "FREQUENCY", "50");
    TestTiming = std::make_shared<CTime>();
    TestTiming->Flush();
    TestTiming->SetTestDurationMode(3);
    TestTiming->SetTestDuration(1);
    TestTiming->SetStepDurationMode(0);
    TestTiming->SetStepDuration(stepSeconds);
    TestRunTime = std::make_shared<CRunTime>();
}

struct Bench {
    explicit Bench(int replyDelayMs)
    {
        platform::profile::WriteString("SOURCES", "AC SOURCE 3000", "3,THREE", "SOURCES.INI");
        source.SetReplyDelay(replyDelayMs);
        acSwitch.SetReplyDelay(replyDelayMs);
        sourceLink = std::make_unique<sim::GpibAttachment>(bus.bus(), 6, source);
        switchLink = std::make_unique<sim::GpibAttachment>(bus.bus(), 5, acSwitch);
        Communications = std::make_shared<CCommunications>();
        Open(Communications->mACSource(), 6);
        Open(Communications->mAcSwitch(), 5);
        RunState = 1;
        RunMode = 1;
    }
    ~Bench()
    {
        Communications.reset();
        ActiveEngine.reset();
        CurrentTest.reset();
        TestTiming.reset();
        TestRunTime.reset();
        ModelHooks().SelectedTestTypeText = nullptr;
        RunState = 0;
    }
    static void Open(const std::shared_ptr<QObject>& driver, int address)
    {
        automation::CallByName(driver.get(), "QuickInitialise", automation::CallType::Method,
                               {QStringLiteral("IEEE"), QString::number(address), true, false});
        automation::CallByName(driver.get(), "NAME", automation::CallType::Method, {1});
    }
    static void Step(CEngine& engine)
    {
        qint32 count = 2;
        bool taken = true;
        engine.ExecuteSingleStep(0, count, taken, 1);
    }

    gpib::ScopedSimulatedGpibBus bus;
    sim::SimACSource source{sim::SimACSource::Model{"AC SOURCE 3000", 3, 3.0, true}};
    sim::SimACSwitch acSwitch;
    std::unique_ptr<sim::GpibAttachment> sourceLink;
    std::unique_ptr<sim::GpibAttachment> switchLink;
};

// The engine of the type, made the active one (the test model hands the
// run values to it).
std::shared_ptr<CEngine> EngineFor(int type)
{
    if (type == 10)
        ActiveEngine = std::make_shared<CTavo_Dash11_Engine>();
    else
        ActiveEngine = std::make_shared<CTavo_ACSource_Dash11_Engine>();
    return ActiveEngine;
}

// Instruments that answer at once and take no time: what is left is the
// program's own work per step.
void BM_StepOverhead(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    platform::ScopedVirtualClock clock;
    Bench bench(0);
    bench.acSwitch.SetTimeScale(0);
    bench.source.SetTimeScale(0);
    // Events and lists that end as they start have still taken their length
    // on the program's clock: a step is judged by it.
    const auto took = [&clock](qint64 ms) { clock.clock().SetNow(clock.clock().NowMilliseconds() + ms); };
    bench.acSwitch.OnInstantEventsEnd(took);
    bench.source.OnInstantListEnd(took);
    bench.source.SetArmDelay(0);
    MakeTest(type, 1);
    auto engine = EngineFor(type);
    Bench::Step(*engine); // the range is set once
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state)
        Bench::Step(*engine);
    const double cpu = ProcessCpuSeconds() - cpuStart;
    state.counters["cpu_ms_per_step"] = cpu * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StepOverhead)->Arg(10)->Arg(12)->Unit(benchmark::kMillisecond);

// Whole steps on the real clock with replies after 5 ms: the processor share
// of the wall time.
void BM_CpuShareOfRealSteps(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    const int seconds = static_cast<int>(state.range(1));
    Bench bench(5);
    MakeTest(type, seconds);
    auto engine = EngineFor(type);
    Bench::Step(*engine);
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = ProcessCpuSeconds();
        Bench::Step(*engine);
        cpu += ProcessCpuSeconds() - cpuStart;
        wall += timer.nsecsElapsed() / 1e9;
    }
    state.counters["cpu_share_percent"] = wall > 0 ? cpu / wall * 100 : 0;
    state.counters["wall_s_per_step"] = wall / static_cast<double>(state.iterations());
}
// The ten-second steps are left out in smoke mode.
void RealStepArguments(benchmark::internal::Benchmark* b)
{
    for (const int seconds : {1, 10}) {
        if (seconds > 1 && benchmain::Smoke())
            break;
        b->Args({10, seconds});
        b->Args({12, seconds});
    }
}
BENCHMARK(BM_CpuShareOfRealSteps)
    ->Apply(RealStepArguments)
    ->Iterations(benchmain::Iterations(2))
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// A source's list against the switch's events, each a whole step of the same
// length on the real clock with instruments that answer at once: the list's
// wait asks the source as the switch's poll asks the switch, so the processor
// share of the list's step is held to 1.5 times the switch step's, the same
// window carrying a run's traffic (`list_to_switch_ratio`).
void BM_ListWaitBesideTheSwitchPoll(benchmark::State& state)
{
    const int seconds = benchmain::Smoke() ? 3 : 10;
    const int types[] = {10, 12};
    double cpu[2] = {0, 0};
    double wall[2] = {0, 0};
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            Bench bench(0);
            MakeTest(types[i], seconds);
            auto engine = EngineFor(types[i]);
            Bench::Step(*engine); // the range is set once
            QElapsedTimer timer;
            timer.start();
            const double cpuStart = ProcessCpuSeconds();
            Bench::Step(*engine);
            cpu[i] += ProcessCpuSeconds() - cpuStart;
            wall[i] += timer.nsecsElapsed() / 1e9;
        }
    }
    const double switchShare = wall[0] > 0 ? cpu[0] / wall[0] * 100 : 0;
    const double listShare = wall[1] > 0 ? cpu[1] / wall[1] * 100 : 0;
    state.counters["switch_step_cpu_share_percent"] = switchShare;
    state.counters["list_step_cpu_share_percent"] = listShare;
    state.counters["list_to_switch_ratio"] = switchShare > 0 ? listShare / switchShare : 0;
}
BENCHMARK(BM_ListWaitBesideTheSwitchPoll)
    ->Iterations(benchmain::Iterations(2))
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return benchmain::Run(argc, argv);
}
