// Oscilloscope read-outs over the simulated GPIB bus: a Tektronix "WAVF?"
// capture (with its progress window) and a LeCroy inspect read-out of 10,000
// and 100,000 points. Points per second should stay level as the count
// grows: the split takes time in proportion to the reply's length.
#include "bench/BenchMain.h"

#include "driverlib/scopes/CLeCroy.h"
#include "driverlib/scopes/CTektronixTDS620B.h"
#include "platform/gpib/SimulatedGpibBus.h"
#include "sim/GpibAttachment.h"
#include "sim/SimLeCroyScope.h"
#include "sim/SimTektronixScope.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Each benchmark puts a simulated scope on its own simulated bus at this address, loads it with a
// generated waveform and times the driver's read-outs of it. The attachment and the driver's
// initialise call both take the number from here, so the two stay in step.
constexpr int kAddress = 7;

sim::SimScopeWaveform Waveform(int count)
{
    sim::SimScopeWaveform waveform;
    // Cycles through the 255 values -127 to 127: i = 0 gives -127, i = 254 gives 127 and i = 255
    // starts again at -127.
    for (int i = 0; i < count; ++i)
        waveform.samples.append((i % 255) - 127);
    return waveform;
}

void BM_TektronixReadOut(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    // Destruction runs in reverse order, so the driver goes first, and the attachment goes before
    // the scope and bus it was built on.
    gpib::ScopedSimulatedGpibBus bus;
    sim::SimTektronixScope scope;
    sim::GpibAttachment attachment(bus.bus(), kAddress, scope);
    scope.SetWaveform(Waveform(count));
    CTektronixTDS620B driver;
    driver.QuickInitialise(QStringLiteral("IEEE"), QString::number(kAddress), false, false);
    // Kept across passes, so the size check also fails if a read-out adds to the last one: at
    // 10,000 points a second pass would leave 20,002 entries, not 10,001.
    QStringList values;
    for (auto _ : state) {
        QString stop = QStringLiteral("0");
        QString format;
        double fX = 0;
        double fY = 0;
        double offset = 0;
        driver.QuickGetWaveform(QStringLiteral("CH1"), QStringLiteral("ASCII"), QStringLiteral("1"),
                                QStringLiteral("1"), stop, values, fX, fY, format, offset);
        if (values.size() != count + 1)
            state.SkipWithError("read-out incomplete");
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetComplexityN(count);
}

void BM_LeCroyReadOut(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    gpib::ScopedSimulatedGpibBus bus;
    sim::SimLeCroyScope scope;
    sim::GpibAttachment attachment(bus.bus(), kAddress, scope);
    sim::SimScopeWaveform waveform = Waveform(count);
    // Scales the samples to -0.127 to 0.127, and must come before the waveform is handed to the
    // scope.
    for (double& sample : waveform.samples)
        sample /= 1000;
    scope.SetWaveform(waveform);
    CLeCroy driver;
    driver.QuickInitialise(QStringLiteral("IEEE"), QString::number(kAddress), false, false);
    QStringList values;
    for (auto _ : state) {
        QString stop;
        QString format;
        double fX = 0;
        double fY = 0;
        double offset = 0;
        driver.QuickGetWaveform(QStringLiteral("CH1"), QStringLiteral("ASCII"), QStringLiteral("1"),
                                QStringLiteral("1"), stop, values, fX, fY, format, offset);
        // The list holds one entry more than the points, so index count is its last. The size test
        // comes first because at() needs a valid index.
        if (values.size() != count + 1 || values.at(count).isEmpty())
            state.SkipWithError("read-out incomplete");
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetComplexityN(count);
}

} // namespace

// Complexity() without an argument picks the best-fitting curve itself, from the sizes given to
// SetComplexityN.
BENCHMARK(BM_TektronixReadOut)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity();
BENCHMARK(BM_LeCroyReadOut)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity();

int main(int argc, char** argv)
{
    return benchmain::Run(argc, argv);
}
