// Serial transport cost, measured on one pseudo-terminal pair with a
// simulated instrument that replies at once (115200 baud), and the latency of
// window events inside a wait. Three figures, printed at the end of the run:
//
//  1. CPU time inside a 1-second read timeout with no reply, as a share of
//     the second (BM_ReadTimeoutWithoutReply, cpu_percent_of_timeout);
//     the reads must sleep, not poll: below 0.5 %.
//  2. A query through CRS232 against a bare exchange on the same pair (write
//     the query, block in poll() until the reply line is read), taking turns
//     (BM_QueryExchange, medians): wall time at most 1.5 times the bare one,
//     and under 30 us of CPU per exchange.
//  3. An event posted from another thread during a 1-second
//     WaitMilliseconds is served within 2 ms (BM_EventDuringWait,
//     latency_ms).
#include "bench/BenchMain.h"

#include "driverlib/transport/CRS232.h"
#include "driverlib/transport/CRS232Routines.h"
#include "platform/profile/Profile.h"
#include "platform/serial/SerialPortControl.h"
#include "sim/PtyLink.h"
#include "sim/SimInstrument.h"
#include "vantor/base/ShellRoutines.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <thread>
#include <vector>
#include <time.h>
#include <unistd.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

double ThreadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double SecondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

const QByteArray kQuery = "MEAS?\r\n";
const QByteArray kReply = "1.234\r\n";

// The one pair every serial benchmark of the run uses.
struct Pair {
    Pair()
        : link(instrument)
    {
        instrument.SetSplitAtAnyOf("\r\n");
        instrument.SetReplyTerminator("\r\n");
        instrument.SetReply("MEAS?", "1.234");
        platform::profile::WriteString("PORTS", "COM3", link.SlavePath(), "SERIAL.INI");
    }

    sim::SimInstrument instrument;
    sim::PtyLink link;
};

Pair& ThePair()
{
    static Pair pair;
    return pair;
}

// CRS232 on serial index 1, port 3 (the pair's slave side).
struct Transport {
    Transport()
    {
        ThePair().instrument.SetSilent(false);
        transport.VisaInit();
        transport.VISASetRS232(1, 115200, 0, 10, 8);
        QVariant session;
        int index = 1;
        transport.VISAInstrumentInit("ASRL3::INSTR", session, index);
        sesn = session;
    }
    ~Transport() { serialtx::InstrumentClose(1); }

    int Query()
    {
        QString command = QString::fromLatin1(kQuery);
        QString resource = QStringLiteral("ASRL3::INSTR");
        return transport.VISASend(command, resource, sesn, reply).toInt();
    }

    CRS232 transport;
    QVariant sesn;
    QString reply;
};

struct Figures {
    double bareWallUs = 0;
    double queryWallUs = 0;
    double queryCpuUs = 0;
    double bareCpuUs = 0;
    double timeoutCpuPercent = -1;
    double eventLatencyMs = -1;
};

Figures figures;

// A bare exchange on its own descriptor of the slave side: write the query,
// block in poll() until the reply line is read.
class BareExchange {
public:
    BareExchange()
        : fd_(::open(ThePair().link.SlavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
    }
    ~BareExchange()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool IsOpen() const { return fd_ >= 0; }

    bool Run()
    {
        if (::write(fd_, kQuery.constData(), static_cast<size_t>(kQuery.size())) != kQuery.size())
            return false;
        QByteArray reply;
        while (!reply.endsWith('\n')) {
            pollfd wait {fd_, POLLIN, 0};
            ::poll(&wait, 1, -1);
            char buffer[64];
            const ssize_t count = ::read(fd_, buffer, sizeof buffer);
            if (count > 0)
                reply.append(buffer, count);
        }
        return reply == kReply;
    }

private:
    int fd_;
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The query through the transport and the bare exchange take turns on the
// same pair, so both meet the same load of the machine; the figures are the
// medians of the turns.
void BM_QueryExchange(benchmark::State& state)
{
    Transport bench;
    BareExchange bare;
    if (!bare.IsOpen()) {
        state.SkipWithError("the slave side does not open");
        return;
    }
    int failures = 0;
    std::vector<double> bareUs;
    std::vector<double> queryUs;
    std::vector<double> queryCpuUs;
    std::vector<double> bareCpuUs;
    for (auto _ : state) {
        double cpuStart = ThreadCpuSeconds();
        auto start = SteadyClock::now();
        failures += !bare.Run();
        bareUs.push_back(SecondsSince(start) * 1e6);
        bareCpuUs.push_back((ThreadCpuSeconds() - cpuStart) * 1e6);
        cpuStart = ThreadCpuSeconds();
        start = SteadyClock::now();
        failures += bench.Query() != 0 || bench.reply != QString::fromLatin1(kReply);
        queryUs.push_back(SecondsSince(start) * 1e6);
        queryCpuUs.push_back((ThreadCpuSeconds() - cpuStart) * 1e6);
    }
    figures.bareWallUs = Median(bareUs);
    figures.queryWallUs = Median(queryUs);
    figures.queryCpuUs = Median(queryCpuUs);
    figures.bareCpuUs = Median(bareCpuUs);
    state.counters["bare_wall_us"] = figures.bareWallUs;
    state.counters["query_wall_us"] = figures.queryWallUs;
    state.counters["wall_ratio"] = figures.queryWallUs / figures.bareWallUs;
    state.counters["cpu_us_per_exchange"] = figures.queryCpuUs;
    state.counters["bare_cpu_us"] = figures.bareCpuUs;
    state.counters["failures"] = failures;
}
BENCHMARK(BM_QueryExchange)->Iterations(benchmain::Iterations(2000))->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReadTimeoutWithoutReply(benchmark::State& state)
{
    Transport bench;
    ThePair().instrument.SetSilent(true);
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
    ThePair().instrument.SetSilent(false);
    figures.timeoutCpuPercent = cpu * 100.0 / static_cast<double>(state.iterations());
    state.counters["cpu_percent_of_timeout"] = figures.timeoutCpuPercent;
}
BENCHMARK(BM_ReadTimeoutWithoutReply)->Iterations(benchmain::Iterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();

// An event posted from another thread 300 ms into the wait: the time from
// the post to its handler, the worst of the runs.
void BM_EventDuringWait(benchmark::State& state)
{
    QObject receiver;
    double worstMs = 0;
    for (auto _ : state) {
        std::atomic<long long> postedNs {0};
        double latencyMs = -1;
        std::thread poster([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            postedNs = SteadyClock::now().time_since_epoch().count();
            QMetaObject::invokeMethod(
                &receiver,
                [&] { latencyMs = (SteadyClock::now().time_since_epoch().count() - postedNs.load()) / 1e6; },
                Qt::QueuedConnection);
        });
        WaitMilliseconds(1000);
        poster.join();
        if (latencyMs < 0)
            state.SkipWithError("the event was not served inside the wait");
        worstMs = std::max(worstMs, latencyMs);
    }
    figures.eventLatencyMs = worstMs;
    state.counters["latency_ms"] = worstMs;
}
BENCHMARK(BM_EventDuringWait)->Iterations(benchmain::Iterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintFigures()
{
    const double ratio = figures.bareWallUs > 0 ? figures.queryWallUs / figures.bareWallUs : 0;
    std::printf("\nFigures (one run, one pseudo-terminal pair):\n");
    std::printf("  1. CPU inside a 1 s read timeout without reply: %.3f %% of the second (limit 0.5 %%)\n",
                figures.timeoutCpuPercent);
    std::printf("  2. query exchange (median): %.1f us wall, %.1f us CPU; bare exchange %.1f us wall,"
                " %.1f us CPU; wall ratio %.2f (limits 1.5 and 30 us CPU)\n",
                figures.queryWallUs, figures.queryCpuUs, figures.bareWallUs, figures.bareCpuUs, ratio);
    std::printf("  3. event posted during a 1 s WaitMilliseconds served after %.3f ms (limit 2 ms)\n",
                figures.eventLatencyMs);
}

} // namespace

int main(int argc, char** argv)
{
    return benchmain::Run(argc, argv, {.afterRun = PrintFigures});
}
