// Serial transport cost: query exchanges over a pseudo-terminal at 115200
// baud, and the processor time a read spends waiting for a reply that never
// comes (the read loops must idle, not spin).
#include "driverlib/transport/CRS232.h"
#include "driverlib/transport/CRS232Routines.h"
#include "platform/profile/Profile.h"
#include "platform/serial/SerialPortControl.h"
#include "sim/PtyLink.h"
#include "sim/SimInstrument.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

double ThreadCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Bench {
    Bench()
        : link(instrument)
    {
        instrument.SetSplitAtAnyOf("\r\n");
        instrument.SetReplyTerminator("\r\n");
        instrument.SetReply("MEAS?", "1.234");
        platform::profile::WriteString("PORTS", "COM3", link.SlavePath(), "SERIAL.INI");
        transport.VisaInit();
        transport.VISASetRS232(1, 115200, 0, 10, 8);
        QVariant session;
        int index = 1;
        transport.VISAInstrumentInit("ASRL3::INSTR", session, index);
        sesn = session;
    }
    ~Bench() { serialtx::InstrumentClose(1); }

    int Query()
    {
        QString command = QStringLiteral("MEAS?\r\n");
        QString resource = QStringLiteral("ASRL3::INSTR");
        return transport.VISASend(command, resource, sesn, reply).toInt();
    }

    sim::SimInstrument instrument;
    sim::PtyLink link;
    CRS232 transport;
    QVariant sesn;
    QString reply;
};

void BM_QueryExchange(benchmark::State& state)
{
    Bench bench;
    int failures = 0;
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state)
        failures += bench.Query() != 0 || bench.reply != QStringLiteral("1.234\r\n");
    const double cpu = ThreadCpuSeconds() - cpuStart;
    state.counters["cpu_us_per_exchange"] = cpu * 1e6 / static_cast<double>(state.iterations());
    state.counters["failures"] = failures;
}
BENCHMARK(BM_QueryExchange)->Iterations(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReadTimeoutWithoutReply(benchmark::State& state)
{
    Bench bench;
    bench.instrument.SetSilent(true);
    QVariant unused;
    bench.transport.SetTimeout(unused, 1000);
    double cpu = 0;
    for (auto _ : state) {
        QString resource;
        QString readback;
        const double before = ThreadCpuSeconds();
        const int result = bench.transport.VISAQuilRead(resource, readback, bench.sesn);
        cpu += ThreadCpuSeconds() - before;
        if (result != 2)
            state.SkipWithError("the read did not time out");
    }
    state.counters["cpu_percent_of_timeout"] = cpu * 100.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReadTimeoutWithoutReply)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("VANTOR_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
