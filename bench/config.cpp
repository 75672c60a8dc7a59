// Loading the configured system from the instrument definitions: set-ups,
// parameters and modes of N test types (five parameters of three modes
// each). The time is expected to grow linearly with N (compare 25 and 200).
// The types are added to the system directly: a STANDARD_TYPES line is read
// through the 499-character cut, which holds far fewer than 200 types.
#include "bench/BenchMain.h"

#include "platform/profile/Profile.h"
#include "vantor/config/CTavoSYSTEM.h"
#include "vantor/config/configureTavo.h"
#include "vantor/base/Globals.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void WriteDefinitions(int types)
{
    QString text = QStringLiteral("[INSTRUMENT_CONFIGURATION]\n");
    for (int t = 1; t <= types; ++t) {
        text += QStringLiteral("T%1_SETUP=1.00,Test type %1,3,2,1,0\n").arg(t);
        text += QStringLiteral("T%1_PARAMETERS=VOLTAGE,1,TEVENT,2,TINTERVAL,3,ANGLE,4,PHASE,5\n").arg(t);
    }
    for (int t = 1; t <= types; ++t) {
        text += QStringLiteral("[Type %1]\n").arg(t);
        for (const char* parameter : {"VOLTAGE", "TEVENT", "TINTERVAL", "ANGLE", "PHASE"})
            text += QStringLiteral("%1_MODES=NUMERIC,Numeric,1,STATE,States,2,TIME,Time,3\n").arg(QLatin1String(parameter));
    }
    platform::profile::ReplaceFileAtomically(DefinitionsFileName, text.toUtf8());
}

void BM_LoadDefinitions(benchmark::State& state)
{
    const int types = static_cast<int>(state.range(0));
    WriteDefinitions(types);
    auto system = std::make_shared<CTavoSYSTEM>();
    ConfiguredSystem = system;
    for (auto _ : state) {
        system->Flush();
        for (int t = 1; t <= types; ++t)
            system->AddInstrument(QStringLiteral("Type %1").arg(t), QStringLiteral("T%1").arg(t), QStringLiteral("10"));
        LoadInstrumentSetups();
        benchmark::DoNotOptimize(system->Count());
    }
    ConfiguredSystem.reset();
    state.SetComplexityN(types);
}

} // namespace

BENCHMARK(BM_LoadDefinitions)->Arg(25)->Arg(200)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchmain::Run(argc, argv, {.widgets = false});
}
