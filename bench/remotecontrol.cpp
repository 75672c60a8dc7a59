// The automation server on a session bus of its own, the program's Main in
// process on the simulated bench (the AC switch and AC source on
// pseudo-terminals, real time):
//  - the round trip of a TestState property read from a client connection
//    in another thread, while the program is idle, while a dips test runs
//    (counters us_median, us_p90: per read) and while the window's thread
//    is busy, beside a ping (state_to_ping);
//  - the processor time the whole process takes while a test sits paused
//    for a second, as a share of that second (counter cpu_share_%).
#include "bench/BenchMain.h"
#include "tests/mainwindow/RemoteSessionBus.h"

#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "sim/PtyLink.h"
#include "sim/SimACSource.h"
#include "sim/SimACSwitch.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/automation/RemotecontrolServer.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/base/Globals.h"
#include "vantor/model/CTime.h"
#include "vantor/shell/Main.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <thread>
#include <vector>

namespace {

double ProcessCpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The simulated bench and the program started on it once for all runs.
struct Bench {
    sim::SimACSwitch acSwitch;
    sim::SimACSource acSource;
    sim::PtyLink switchLink{acSwitch};
    sim::PtyLink sourceLink{acSource};
    bool ready = false;

    Bench()
    {
        platform::profile::WriteString(QStringLiteral("PORTS"), QStringLiteral("COM2"), switchLink.SlavePath(),
                                       QStringLiteral("SERIAL.INI"));
        platform::profile::WriteString(QStringLiteral("PORTS"), QStringLiteral("COM1"), sourceLink.SlavePath(),
                                       QStringLiteral("SERIAL.INI"));
        ready = remotetest::UsePrivateSessionBus() && Main() == 0 && ApplicationLoaded && RemoteControlServerRegistered();
    }
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}

QDBusMessage TestStateGet()
{
    QDBusMessage get = QDBusMessage::createMethodCall(RemoteControlServiceName, RemoteControlObjectPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({QStringLiteral("Vantor.Remotecontrol"), QStringLiteral("TestState")});
    return get;
}

// A ping of the program's connection, which the bus library answers on its
// own thread whatever the window does.
QDBusMessage Ping()
{
    return QDBusMessage::createMethodCall(RemoteControlServiceName, RemoteControlObjectPath,
                                          QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
}

// `count` rounds of calls from a connection of another thread, each round
// the given calls in turn; the time of each call in microseconds, by its
// place in the round. The program serves them meanwhile.
class BusCalls {
public:
    BusCalls(int count, std::vector<QDBusMessage> round)
        : times_(round.size()), client_([this, count, round] {
              const QString name = QStringLiteral("bench-client");
              {
                  QDBusConnection bus = QDBusConnection::connectToBus(
                      QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")), name);
                  // The first call lets the client in (the server gives it
                  // an object of its own on the window's thread); untimed.
                  bus.call(round.front(), QDBus::Block, 10000);
                  admitted_ = true;
                  for (int i = 0; i < count; ++i) {
                      for (size_t call = 0; call < round.size(); ++call) {
                          QElapsedTimer timer;
                          timer.start();
                          const QDBusMessage reply = bus.call(round[call], QDBus::Block, 10000);
                          if (reply.type() != QDBusMessage::ReplyMessage) {
                              i = count;
                              break;
                          }
                          times_[call].push_back(static_cast<double>(timer.nsecsElapsed()) / 1e3);
                      }
                  }
              }
              QDBusConnection::disconnectFromBus(name);
              done_ = true;
          })
    {
    }
    ~BusCalls() { client_.join(); }
    bool Done() const { return done_; }
    bool Admitted() const { return admitted_; }
    const std::vector<double>& Times(size_t call = 0) const { return times_[call]; }

private:
    std::vector<std::vector<double>> times_;
    std::atomic<bool> admitted_{false};
    std::atomic<bool> done_{false};
    std::thread client_;
};

// `count` TestState reads.
class TestStateReads : public BusCalls {
public:
    explicit TestStateReads(int count)
        : BusCalls(count, {TestStateGet()})
    {
    }
};

void Report(benchmark::State& state, std::vector<double> times, int expected, const std::string& prefix = {})
{
    if (times.size() != static_cast<size_t>(expected)) {
        state.SkipWithError("a TestState read failed");
        return;
    }
    std::sort(times.begin(), times.end());
    state.counters[prefix + "us_median"] = times[times.size() / 2];
    state.counters[prefix + "us_p90"] = times[times.size() * 9 / 10];
}

void BM_TestStateIdle(benchmark::State& state)
{
    if (!TheBench().ready) {
        state.SkipWithError("the program did not start on the simulated bench");
        return;
    }
    constexpr int kReads = 500;
    std::vector<double> all;
    for (auto _ : state) {
        TestStateReads reads(kReads);
        while (!reads.Done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        all.insert(all.end(), reads.Times().begin(), reads.Times().end());
    }
    Report(state, all, kReads * static_cast<int>(state.iterations()));
}

// TestState reads and pings in turn from a client while the window's thread
// is busy and serves no event (as while it loads a large file): the median
// time of each (state_us_median, ping_us_median) and their ratio
// (state_to_ping, held to 1.25).
void BM_TestStateWhileTheWindowIsBusy(benchmark::State& state)
{
    if (!TheBench().ready) {
        state.SkipWithError("the program did not start on the simulated bench");
        return;
    }
    constexpr int kRounds = 300;
    std::vector<double> reads;
    std::vector<double> pings;
    for (auto _ : state) {
        BusCalls calls(kRounds, {TestStateGet(), Ping()});
        while (!calls.Admitted() && !calls.Done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        while (!calls.Done()) {
            // Busy: no event is served until the client is through.
        }
        reads.insert(reads.end(), calls.Times(0).begin(), calls.Times(0).end());
        pings.insert(pings.end(), calls.Times(1).begin(), calls.Times(1).end());
    }
    const int expected = kRounds * static_cast<int>(state.iterations());
    Report(state, reads, expected, "state_");
    Report(state, pings, expected, "ping_");
    if (state.counters["ping_us_median"] > 0)
        state.counters["state_to_ping"] = state.counters["state_us_median"] / state.counters["ping_us_median"];
}

// Runs a test of the current type as an automation client's TestRun does.
// Once it runs, `started` is called; the test is stopped once `finished`
// holds. Both are looked at from a timer, so the run goes on in between.
// `loaded` may change the test once it is loaded.
void DuringARun(benchmark::State& state, const std::function<void()>& started, const std::function<bool()>& finished,
                const std::function<void()>& loaded = {})
{
    Pulse1->ShowTestEditorView();
    Remotecontrol client;
    // A DC dips test through the AC source, the area's test fixture.
    // (the program lies in build/bin of the tree).
    const QString fixture = QDir(QCoreApplication::applicationDirPath())
                                .filePath(QStringLiteral("../../tests/fixtures/remote/DIPS_REMOTE.PLS"));
    if (!client.TestLoadFile(QFileInfo(fixture).absoluteFilePath()).toBool()) {
        state.SkipWithError("the test file did not load");
        return;
    }
    if (loaded)
        loaded();
    bool running = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!running && RunState == 1) {
            running = true;
            // From now on only the end is looked for: a slower look keeps
            // the benchmark's own wake-ups out of what the run costs.
            poll.setInterval(200);
            started();
        } else if (running && finished()) {
            poll.stop();
            // Stopped as the engine notices at its next state check.
            RunState = 0;
        }
    });
    poll.start();
    client.TestRun();
    if (!running)
        state.SkipWithError("the test did not run");
}

void BM_TestStateDuringRun(benchmark::State& state)
{
    if (!TheBench().ready) {
        state.SkipWithError("the program did not start on the simulated bench");
        return;
    }
    constexpr int kReads = 300;
    std::vector<double> all;
    for (auto _ : state) {
        std::unique_ptr<TestStateReads> reads;
        DuringARun(
            state, [&] { reads = std::make_unique<TestStateReads>(kReads); },
            [&] { return reads && reads->Done(); });
        if (reads)
            all.insert(all.end(), reads->Times().begin(), reads->Times().end());
    }
    Report(state, all, kReads * static_cast<int>(state.iterations()));
}

void BM_PausedForASecond(benchmark::State& state)
{
    if (!TheBench().ready) {
        state.SkipWithError("the program did not start on the simulated bench");
        return;
    }
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        bool resumed = false;
        DuringARun(
            state,
            [&] {
                // Paused by the press; the run's own pause wait holds it
                // until the press a second later resumes it.
                cmdPauseButton_Click();
                const double before = ProcessCpuSeconds();
                auto timer = std::make_shared<QElapsedTimer>();
                timer->start();
                QTimer::singleShot(1000, [&, before, timer] {
                    cpu += ProcessCpuSeconds() - before;
                    wall += static_cast<double>(timer->nsecsElapsed()) / 1e9;
                    if (RunState == 4)
                        cmdPauseButton_Click();
                    resumed = true;
                });
            },
            [&] { return resumed; });
    }
    if (wall <= 0) {
        state.SkipWithError("the test did not pause");
        return;
    }
    state.counters["cpu_share_%"] = 100.0 * cpu / wall;
}

// The status tick (tmrStatusBar, every 50 ms while a test runs) called on
// its own while a dips test runs: the time of one tick, the median and 90th
// percentile of 500 (counters us_median, us_p90).
void BM_StatusTickDuringRun(benchmark::State& state)
{
    if (!TheBench().ready) {
        state.SkipWithError("the program did not start on the simulated bench");
        return;
    }
    constexpr int kTicks = 500;
    std::vector<double> all;
    for (auto _ : state) {
        bool done = false;
        DuringARun(
            state,
            [&] {
                for (int i = 0; i < kTicks && RunState != 0; ++i) {
                    QElapsedTimer timer;
                    timer.start();
                    tmrStatusBar_Timer();
                    all.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e3);
                }
                done = true;
            },
            [&] { return done; });
    }
    Report(state, all, kTicks * static_cast<int>(state.iterations()));
}

// A whole run of the DC dips fixture, one pass over its six voltages (six
// steps of 3 s with a delay of 1 s between them), from TestRun to its end:
// the processor time of the whole process, the program and the simulated
// instruments' links, as a share of the run's time (counter cpu_share_%).
// In smoke mode the run is stopped after its first second. An AC dips run
// beside the bare window is bench_idlewindow's.
void BM_WholeRun(benchmark::State& state)
{
    if (!TheBench().ready) {
        state.SkipWithError("the program did not start on the simulated bench");
        return;
    }
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double before = ProcessCpuSeconds();
        DuringARun(
            state, [] {}, [&] { return benchmain::Smoke() && timer.elapsed() > 1000; });
        cpu += ProcessCpuSeconds() - before;
        wall += static_cast<double>(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["cpu_share_%"] = wall > 0 ? 100.0 * cpu / wall : 0;
    state.counters["run_s"] = wall / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(BM_StatusTickDuringRun)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TestStateIdle)->Iterations(benchmain::Iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TestStateWhileTheWindowIsBusy)->Iterations(benchmain::Iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TestStateDuringRun)->Iterations(benchmain::Iterations(2))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PausedForASecond)->Iterations(benchmain::Iterations(2))->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // A box that nobody can answer must not stop the run.
    return benchmain::Run(argc, argv, {.beforeRun = [] { ui::TestResponder::Instance().Install(); },
                                       .afterRun = [] {
                                           UnregisterRemoteControlServer();
                                           if (Pulse1)
                                               Pulse1->close();
                                       }});
}
