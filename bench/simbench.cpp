// The simulated bench as tools/run.sh starts it (vantor-simbench, beside the
// benchmark): the processor time it takes over 30 seconds while nobody talks
// to its instruments, as a share of that time (counter cpu_share_%). Its
// links sleep until the program writes or a reply is due, so the share
// should be next to nothing.
#include "BenchMain.h"
#include "ProcessCpu.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <unistd.h>

namespace {

using benchmain::ProcessCpuSeconds;

void BM_IdleSimulatedBench(benchmark::State& state)
{
    const int seconds = benchmain::Smoke() ? 1 : static_cast<int>(state.range(0));
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QProcess simbench;
        simbench.setProcessChannelMode(QProcess::MergedChannels);
        simbench.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vantor-simbench")), {});
        QByteArray output;
        while (!output.contains("vantor-simbench: ready") && simbench.waitForReadyRead(10000))
            output += simbench.readAll();
        if (!output.contains("vantor-simbench: ready")) {
            state.SkipWithError("vantor-simbench did not get ready");
            return;
        }
        const double before = ProcessCpuSeconds(simbench.processId());
        QElapsedTimer timer;
        timer.start();
        ::sleep(static_cast<unsigned>(seconds));
        const double after = ProcessCpuSeconds(simbench.processId());
        wall += static_cast<double>(timer.nsecsElapsed()) / 1e9;
        simbench.terminate();
        simbench.waitForFinished(10000);
        if (before < 0 || after < 0) {
            state.SkipWithError("the processor time of vantor-simbench could not be read");
            return;
        }
        cpu += after - before;
    }
    state.counters["cpu_share_%"] = wall > 0 ? 100.0 * cpu / wall : 0;
    state.counters["seconds"] = wall;
}

} // namespace

BENCHMARK(BM_IdleSimulatedBench)->Arg(30)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    return benchmain::Run(argc, argv, {.widgets = false});
}
