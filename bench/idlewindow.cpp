// The program as the operator starts it (vantor on vantor-simbench, as
// tools/run.sh does), each figure beside a bare Qt window whose status bar
// shows a clock ticking each second (bench/BareWindow.h): the floor that any
// window with such a clock costs. Both run at the same time on the same
// display and are measured over the same seconds, so both meet the same
// load of the machine. Each benchmark gives the program's processor share
// (program_share_%), the bare window's (bare_window_share_%) and their ratio:
//  - BM_IdleProgramBesideABareWindow: the program left alone after its
//    start-up (idle_ratio, held to 1.5);
//  - BM_ACDipsRunBesideABareWindow: a whole run of the AC dips fixture
//    (tests/fixtures/remote/ACDIPS_REMOTE.PLS cut to one pass of its six
//    steps), loaded and run by an automation client over the session bus,
//    from TestRun to its answer (run_ratio, held to 2).
// The program runs on the display of this benchmark: offscreen unless
// QT_QPA_PLATFORM says otherwise (bench/README.md runs them under Xvfb).
#include "BareWindow.h"
#include "BenchMain.h"
#include "ProcessCpu.h"

#include "platform/profile/Profile.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

namespace {

using benchmain::ProcessCpuSeconds;

const QString kService = QStringLiteral("Vantor.Remotecontrol");
const QString kPath = QStringLiteral("/Remotecontrol");

// The program is at rest once its start-up recorded the system it found.
bool WaitForStartUp(QProcess& program, const QString& home, int milliseconds)
{
    const QString settings = QDir(home).filePath(QStringLiteral("VANTOR.INI"));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < milliseconds && program.state() != QProcess::NotRunning) {
        if (platform::profile::ReadValue(settings, QStringLiteral("System_Configuration"), QStringLiteral("System"))
                .contains(QLatin1String("AC SWITCH")))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// vantor-simbench, the program on it with a settings folder of its own, and
// the bare window, started in that order and stopped in the reverse.
class ProgramBesideABareWindow {
public:
    ProgramBesideABareWindow()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VANTOR_HOME"), home_.path());
        if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("VANTOR_GPIB_LIBRARY"), QStringLiteral("none"));
        environment.remove(QStringLiteral("VANTOR_SERVER_PATH"));
        const QString bin = QCoreApplication::applicationDirPath();
        for (QProcess* process : {&simbench_, &program_}) {
            process->setProcessEnvironment(environment);
            process->setProcessChannelMode(QProcess::MergedChannels);
        }
        simbench_.start(QDir(bin).filePath(QStringLiteral("vantor-simbench")), {});
        if (!benchmain::WaitForOutput(simbench_, "vantor-simbench: ready", 30000)) {
            failure_ = "vantor-simbench did not get ready";
            return;
        }
        program_.start(QDir(bin).filePath(QStringLiteral("vantor")), {});
        bare_ = std::make_unique<benchmain::BareWindow>();
        if (!WaitForStartUp(program_, home_.path(), 60000))
            failure_ = "the program did not start";
        else if (!bare_->Ready())
            failure_ = "the bare window did not start";
    }
    ~ProgramBesideABareWindow()
    {
        bare_.reset();
        benchmain::Stop(program_);
        benchmain::Stop(simbench_);
    }

    // Why the start failed; null when all runs.
    const char* Failure() const { return failure_; }
    QString Home() const { return home_.path(); }
    double ProgramCpu() const { return ProcessCpuSeconds(program_.processId()); }
    double BareCpu() const { return bare_->CpuSeconds(); }

    // Reads what the simulated bench and the program wrote: the simulated
    // bench logs every line it exchanges, and once the pipe is full it
    // stops in its log's write and answers the program no more.
    void Drain()
    {
        for (QProcess* process : {&simbench_, &program_}) {
            process->waitForReadyRead(0);
            process->readAll();
        }
    }

private:
    QTemporaryDir home_;
    QProcess simbench_;
    QProcess program_;
    std::unique_ptr<benchmain::BareWindow> bare_;
    const char* failure_ = nullptr;
};

// The processor times of both over a stretch of time.
struct Shares {
    double program = 0;
    double bare = 0;
    double wall = 0;

    void Report(benchmark::State& state, const char* ratioName) const
    {
        state.counters["program_share_%"] = wall > 0 ? 100.0 * program / wall : 0;
        state.counters["bare_window_share_%"] = wall > 0 ? 100.0 * bare / wall : 0;
        state.counters[ratioName] = bare > 0 ? program / bare : 0;
        state.counters["seconds"] = wall;
    }
};

class Stretch {
public:
    explicit Stretch(const ProgramBesideABareWindow& bench)
        : bench_(bench), programBefore_(bench.ProgramCpu()), bareBefore_(bench.BareCpu())
    {
        timer_.start();
    }

    // Adds the stretch to `shares`; false when a time could not be read.
    bool End(Shares& shares) const
    {
        const double programAfter = bench_.ProgramCpu();
        const double bareAfter = bench_.BareCpu();
        if (programBefore_ < 0 || bareBefore_ < 0 || programAfter < 0 || bareAfter < 0)
            return false;
        shares.program += programAfter - programBefore_;
        shares.bare += bareAfter - bareBefore_;
        shares.wall += static_cast<double>(timer_.nsecsElapsed()) / 1e9;
        return true;
    }

private:
    const ProgramBesideABareWindow& bench_;
    double programBefore_;
    double bareBefore_;
    QElapsedTimer timer_;
};

void BM_IdleProgramBesideABareWindow(benchmark::State& state)
{
    const int seconds = benchmain::Smoke() ? 1 : static_cast<int>(state.range(0));
    Shares shares;
    for (auto _ : state) {
        ProgramBesideABareWindow bench;
        if (bench.Failure()) {
            state.SkipWithError(bench.Failure());
            return;
        }
        // The start-up's last events settle before the look.
        QThread::msleep(benchmain::Smoke() ? 200 : 2000);
        const Stretch stretch(bench);
        QThread::sleep(static_cast<unsigned long>(seconds));
        if (!stretch.End(shares)) {
            state.SkipWithError("the processor time could not be read");
            return;
        }
    }
    shares.Report(state, "idle_ratio");
}

QDBusMessage Call(const QString& member, const QVariantList& arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, member);
    call.setArguments(arguments);
    return call;
}

bool WaitForServer(int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    while (waited.elapsed() < milliseconds) {
        if (bus && bus->isServiceRegistered(kService).value())
            return true;
        QThread::msleep(100);
    }
    return false;
}

void BM_ACDipsRunBesideABareWindow(benchmark::State& state)
{
    // The fixture lies in the tree (the program in build/bin of it).
    const QString fixture = QDir(QCoreApplication::applicationDirPath())
                                .filePath(QStringLiteral("../../tests/fixtures/remote/ACDIPS_REMOTE.PLS"));
    Shares shares;
    for (auto _ : state) {
        ProgramBesideABareWindow bench;
        if (bench.Failure()) {
            state.SkipWithError(bench.Failure());
            return;
        }
        if (!WaitForServer(30000)) {
            state.SkipWithError("the program's automation server is not on the bus");
            return;
        }
        // One pass of the six steps (the file asks for two).
        const QString test = QDir(bench.Home()).filePath(QStringLiteral("ACDIPS_RUN.PLS"));
        if (!QFile::copy(fixture, test)) {
            state.SkipWithError("the AC dips fixture could not be copied");
            return;
        }
        platform::profile::WriteString(QStringLiteral("Test1 Time Information"), QStringLiteral("TestDuration"),
                                       QStringLiteral("1"), test);
        QDBusConnection bus = QDBusConnection::sessionBus();
        const QDBusMessage loaded = bus.call(Call(QStringLiteral("TestLoadFile"), {test}), QDBus::Block, 60000);
        if (loaded.type() != QDBusMessage::ReplyMessage || !loaded.arguments().value(0).toBool()) {
            state.SkipWithError("the AC dips fixture did not load");
            return;
        }
        QThread::msleep(benchmain::Smoke() ? 200 : 2000);
        const Stretch stretch(bench);
        QDBusPendingCall run = bus.asyncCall(Call(QStringLiteral("TestRun")), 3600 * 1000);
        QElapsedTimer timer;
        timer.start();
        bool stopped = false;
        while (!run.isFinished()) {
            QThread::msleep(100);
            bench.Drain();
            // In smoke mode the run is stopped after its first second.
            if (benchmain::Smoke() && !stopped && timer.elapsed() > 1000) {
                bus.call(Call(QStringLiteral("TestStop")), QDBus::Block, 60000);
                stopped = true;
            }
        }
        if (!stretch.End(shares)) {
            state.SkipWithError("the processor time could not be read");
            return;
        }
        if (!stopped && run.isError()) {
            state.SkipWithError(("the run failed: " + run.error().message()).toUtf8().constData());
            return;
        }
    }
    shares.Report(state, "run_ratio");
}

} // namespace

BENCHMARK(BM_IdleProgramBesideABareWindow)->Arg(60)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ACDipsRunBesideABareWindow)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    int exitCode = 0;
    if (benchmain::RunAsBareWindow(argc, argv, exitCode))
        return exitCode;
    return benchmain::Run(argc, argv, {.widgets = false});
}
