// The program at rest: started on the simulated bench (vantor-simbench, as
// tools/run.sh starts it) and left alone, beside a bare Qt window whose
// status bar shows a clock of hours, minutes and seconds ticking each second,
// the floor that any window with such a clock costs. Both run at the same
// time and are measured over the same seconds, so both meet the same load of
// the machine. The counters give each one's processor share
// (program_share_%, bare_window_share_%) and their ratio (idle_ratio), which
// is held to 1.5.
//
// The bare window is this program itself, started with --bare-window.
#include "BenchMain.h"
#include "ProcessCpu.h"

#include "platform/profile/Profile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

using benchmain::ProcessCpuSeconds;

const char kBareWindowArgument[] = "--bare-window";

// A main window of the program's size with a status bar whose clock shows
// the time each second, and nothing else.
int BareWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    auto* clock = new QLabel;
    window.statusBar()->addPermanentWidget(clock);
    window.resize(14040 / 15, 8115 / 15);
    QTimer tick;
    tick.setInterval(1000);
    QObject::connect(&tick, &QTimer::timeout, clock,
                     [clock] { clock->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); });
    window.show();
    tick.start();
    QTimer::singleShot(0, [] {
        std::printf("bare window: ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}

// Reads a process's output until it holds `mark` or the deadline passes.
bool WaitForOutput(QProcess& process, const QByteArray& mark, int milliseconds)
{
    QByteArray output;
    QElapsedTimer waited;
    waited.start();
    while (!output.contains(mark) && waited.elapsed() < milliseconds &&
           process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(200);
        output += process.readAll();
    }
    return output.contains(mark);
}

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

void Stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

void BM_IdleProgramBesideABareWindow(benchmark::State& state)
{
    const int seconds = benchmain::Smoke() ? 1 : static_cast<int>(state.range(0));
    const QString bin = QCoreApplication::applicationDirPath();
    double programCpu = 0;
    double bareCpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VANTOR_HOME"), home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("VANTOR_GPIB_LIBRARY"), QStringLiteral("none"));
        environment.remove(QStringLiteral("VANTOR_SERVER_PATH"));

        QProcess simbench;
        QProcess program;
        QProcess bare;
        for (QProcess* process : {&simbench, &program, &bare}) {
            process->setProcessEnvironment(environment);
            process->setProcessChannelMode(QProcess::MergedChannels);
        }
        simbench.start(QDir(bin).filePath(QStringLiteral("vantor-simbench")), {});
        if (!WaitForOutput(simbench, "vantor-simbench: ready", 30000)) {
            state.SkipWithError("vantor-simbench did not get ready");
            return;
        }
        program.start(QDir(bin).filePath(QStringLiteral("vantor")), {});
        bare.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kBareWindowArgument)});
        const bool started = WaitForStartUp(program, home.path(), 60000);
        const bool bareReady = WaitForOutput(bare, "bare window: ready", 30000);
        if (!started || !bareReady) {
            for (QProcess* process : {&bare, &program, &simbench})
                Stop(*process);
            state.SkipWithError(started ? "the bare window did not start" : "the program did not start");
            return;
        }
        // The start-up's last events settle before the look.
        QThread::msleep(benchmain::Smoke() ? 200 : 2000);

        const double programBefore = ProcessCpuSeconds(program.processId());
        const double bareBefore = ProcessCpuSeconds(bare.processId());
        QElapsedTimer timer;
        timer.start();
        QThread::sleep(static_cast<unsigned long>(seconds));
        const double programAfter = ProcessCpuSeconds(program.processId());
        const double bareAfter = ProcessCpuSeconds(bare.processId());
        wall += static_cast<double>(timer.nsecsElapsed()) / 1e9;
        for (QProcess* process : {&bare, &program, &simbench})
            Stop(*process);
        if (programBefore < 0 || programAfter < 0 || bareBefore < 0 || bareAfter < 0) {
            state.SkipWithError("the processor time could not be read");
            return;
        }
        programCpu += programAfter - programBefore;
        bareCpu += bareAfter - bareBefore;
    }
    state.counters["program_share_%"] = wall > 0 ? 100.0 * programCpu / wall : 0;
    state.counters["bare_window_share_%"] = wall > 0 ? 100.0 * bareCpu / wall : 0;
    state.counters["idle_ratio"] = bareCpu > 0 ? programCpu / bareCpu : 0;
    state.counters["seconds"] = wall;
}

} // namespace

BENCHMARK(BM_IdleProgramBesideABareWindow)->Arg(60)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kBareWindowArgument) == 0)
        return BareWindow(argc, argv);
    return benchmain::Run(argc, argv, {.widgets = false});
}
