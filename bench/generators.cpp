// Generator driver cost: the waveform download (10,000 samples) over the
// simulated GPIB bus, the carrier firmware download (64 KiB) over the
// simulated GPIB bus and a pseudo-terminal, and the processor time the 10 s
// erase wait of the carrier download spends (a wait must idle, not spin).
#include "bench/BenchMain.h"

#include "driverlib/generators/KyvQuil.h"
#include "driverlib/transport/CRS232.h"
#include "driverlib/transport/frmCommsControl.h"
#include "platform/clock/Clock.h"
#include "platform/gpib/SimulatedGpibBus.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "sim/GpibAttachment.h"
#include "sim/PtyLink.h"
#include "sim/SimKyvQuil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// RUSAGE_THREAD counts only the calling thread, so work done on other threads stays out of the
// figure. User and system time are summed, since a wait that polls spends much of its time in the
// kernel.
double ThreadCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Real time, run faster, so the erase wait of a download takes half a
// second. Not faster: a read timeout shrinks as much, and on a loaded
// machine a reply over the pseudo-terminal can take longer than a timeout
// of a few milliseconds.
class FastClock : public platform::Clock {
public:
    FastClock() { timer_.start(); }
    // Every real millisecond counts as 20: after 500 ms of real time the clock reads 1000 +
    // 10,000.
    qint64 NowMilliseconds() const override { return 1000 + timer_.nsecsElapsed() * 20 / 1000000; }
    // Sleeps 50 µs for each millisecond asked, the same factor of 20 as NowMilliseconds, so the
    // two must change together. Zero or less is taken as 1, so a polling loop still gives up the
    // processor.
    void Idle(int ms) override { QThread::usleep(static_cast<unsigned long>((ms < 1 ? 1 : ms) * 50)); }

private:
    QElapsedTimer timer_;
};

// 64 KiB of records of 256 data bytes, type 255 last.
QString CarrierFile(const QTemporaryDir& dir)
{
    QByteArray bytes;
    int type = 1;
    // Each record is 2 + 256 = 258 bytes. The loop still runs at 253 records (65,274 bytes) and
    // stops at 254 (65,532); the closing record's 3 bytes make 65,535.
    while (bytes.size() < 65536 - 258) {
        bytes += char(type);
        // The second byte is one less than the number of data bytes: 255 here for 256, and 0 in
        // the closing record for its single byte.
        bytes += char(255);
        for (int i = 0; i < 256; ++i)
            bytes += char((i * 7 + type) & 0xFF);
        // Types run from 1 to 200 and start again, so no data record carries 255, which marks the
        // end.
        type = type % 200 + 1;
    }
    bytes += char(255);
    bytes += char(0);
    bytes += char(0);
    const QString path = dir.filePath(QStringLiteral("CARRIER.BIN"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    // The file is closed, and its buffer written, as `file` goes at the return. It lasts only as
    // long as the caller's `dir`.
    return path;
}

void BM_SendScopeData_Gpib(benchmark::State& state)
{
    gpib::ScopedSimulatedGpibBus bus;
    sim::SimKyvQuil generator;
    sim::GpibAttachment attachment(bus.bus(), 4, generator);
    KyvQuil driver;
    driver.QuickInitialise(QStringLiteral("IEEE"), QStringLiteral("4"), false, false);
    QStringList samples;
    for (int i = 0; i < 10000; ++i)
        samples << QString::number((i % 2000) - 1000);
    double cpu = 0;
    for (auto _ : state) {
        // Emptied before each pass, so that the size check below cannot be met by samples of an
        // earlier one.
        generator.ClearReceived();
        const double before = ThreadCpuSeconds();
        driver.SendScopeData("1", samples, "2", "0.0001", "16", "0", "0.9999", 1, "DIPS", "5", 0, 0, 1);
        cpu += ThreadCpuSeconds() - before;
        if (generator.Received().size() < 1000)
            state.SkipWithError("the samples did not arrive");
    }
    const double n = static_cast<double>(state.iterations()) * 10000;
    // kIsRate divides n by the elapsed time and kInvert turns the quotient over, which leaves time
    // per sample.
    state.counters["us_per_sample"] = benchmark::Counter(n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cpu_us_per_sample"] = cpu * 1e6 / n;
}
BENCHMARK(BM_SendScopeData_Gpib)->Iterations(benchmain::Iterations(2))->Unit(benchmark::kMillisecond)->UseRealTime();

// Shared by both transports; the caller has connected driver and generator and set the clock.
void RunCarrier(benchmark::State& state, KyvQuil& driver, sim::SimKyvQuil& generator, const QString& path)
{
    double cpu = 0;
    qint64 bytes = QFile(path).size();
    for (auto _ : state) {
        generator.LeaveLoader();
        // Each pass starts with exactly one OK queued for the download's message box; an answer
        // left over from an earlier pass would shift the order.
        ui::TestResponder::Instance().Clear();
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        const double before = ThreadCpuSeconds();
        const bool ok = driver.DownLoadFirmWare(QStringLiteral("1"), path);
        cpu += ThreadCpuSeconds() - before;
        // A reported success is not enough: the generator must hold as many bytes as the whole
        // file, record headers included.
        if (!ok || generator.Loaded().size() != bytes)
            state.SkipWithError("the download failed");
    }
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(bytes);
    state.counters["us_per_byte"] = benchmark::Counter(n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cpu_us_per_byte"] = cpu * 1e6 / n;
}

void BM_CarrierDownload_Gpib(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = CarrierFile(dir);
    FastClock fast;
    // The platform keeps a pointer to this local object. The inner block ends driver and simulator
    // while it is still valid, and the clock is reset before it goes.
    platform::SetClock(&fast);
    {
        gpib::ScopedSimulatedGpibBus bus;
        sim::SimKyvQuil generator;
        sim::GpibAttachment attachment(bus.bus(), 4, generator);
        KyvQuil driver;
        driver.QuickInitialise(QStringLiteral("IEEE"), QStringLiteral("4"), false, false);
        RunCarrier(state, driver, generator, path);
    }
    platform::SetClock(nullptr);
}
BENCHMARK(BM_CarrierDownload_Gpib)->Iterations(benchmain::Iterations(2))->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CarrierDownload_Pty(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = CarrierFile(dir);
    FastClock fast;
    platform::SetClock(&fast);
    {
        sim::SimKyvQuil generator;
        sim::PtyLink link(generator);
        // COM7 must lead to the pseudo-terminal before the driver is initialised on port 7 below.
        platform::profile::WriteString("PORTS", "COM7", link.SlavePath(), "SERIAL.INI");
        KyvQuil driver;
        driver.setBaudrate(QStringLiteral("115200"));
        driver.QuickInitialise(QStringLiteral("RS232"), QStringLiteral("7"), false, false);
        RunCarrier(state, driver, generator, path);
        // The port is reached through a shared instance, not the driver, so it is closed here
        // while the link still exists.
        frmCommsControl::Instance().comRS232(2).SetPortOpen(false);
    }
    platform::SetClock(nullptr);
}
BENCHMARK(BM_CarrierDownload_Pty)->Iterations(benchmain::Iterations(1))->Unit(benchmark::kMillisecond)->UseRealTime();

// The erase wait as the carrier download makes it, on the real clock.
void BM_EraseWaitCpu(benchmark::State& state)
{
    CRS232 transport;
    double cpu = 0;
    for (auto _ : state) {
        const double before = ThreadCpuSeconds();
        // No FastClock is set here, so this takes ten real seconds, in smoke mode too.
        transport.DoWait(10000, false);
        cpu += ThreadCpuSeconds() - before;
    }
    state.counters["cpu_ms_per_10s_wait"] = cpu * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EraseWaitCpu)->Iterations(benchmain::Iterations(1))->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The responder must be installed before the benchmarks, because RunCarrier queues its answers
    // there.
    return benchmain::Run(argc, argv, {.beforeRun = [] { ui::TestResponder::Instance().Install(); }});
}
