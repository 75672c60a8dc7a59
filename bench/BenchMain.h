#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QtGlobal>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <vector>

// The main of every benchmark program: the application object, a private
// home folder, then Google Benchmark with its command line.
namespace benchmain {

// Smoke mode (VANTOR_BENCH_SMOKE set, as tools/bench-smoke.sh does): every
// benchmark runs its fewest repetitions, only to show that it finishes.
// Read from the environment, so the registrations can use it too.
inline bool Smoke()
{
    return !qEnvironmentVariableIsEmpty("VANTOR_BENCH_SMOKE");
}

// A benchmark's fixed number of iterations; one in smoke mode.
inline int Iterations(int count)
{
    return Smoke() ? 1 : count;
}

struct Options {
    // Windows are made (offscreen); else a console application.
    bool widgets = true;
    // VANTOR_HOME in a temporary folder, so no run sees another's files.
    bool privateHome = true;
    // Automation servers are looked up beside the program unless
    // VANTOR_SERVER_PATH says otherwise.
    bool serversBesideProgram = false;
    // Run once the application exists, before the benchmarks.
    std::function<void()> beforeRun = {};
    // Run after the benchmarks.
    std::function<void()> afterRun = {};
};

inline int Run(int argc, char** argv, const Options& options = {})
{
    // Windows are made offscreen unless the command line's environment
    // names a display (an X server: QT_QPA_PLATFORM=xcb).
    if (options.widgets && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (options.privateHome)
        qputenv("VANTOR_HOME", home.path().toUtf8());
    if (options.serversBesideProgram && qgetenv("VANTOR_SERVER_PATH").isEmpty())
        qputenv("VANTOR_SERVER_PATH", QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath().toUtf8());
    std::unique_ptr<QCoreApplication> app;
    if (options.widgets)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    if (options.beforeRun)
        options.beforeRun();
    // Smoke mode: one iteration of those that choose their own number; a
    // --benchmark_min_time of the command line still wins.
    std::vector<char*> args(argv, argv + argc);
    char smokeTime[] = "--benchmark_min_time=0.000001";
    if (Smoke())
        args.insert(args.begin() + 1, smokeTime);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (options.afterRun)
        options.afterRun();
    return 0;
}

} // namespace benchmain
