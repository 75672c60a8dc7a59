#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

// The main of every benchmark program: the application object, a private
// home folder, then Google Benchmark with its command line.
namespace benchmain {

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
    if (options.widgets)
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (options.afterRun)
        options.afterRun();
    return 0;
}

} // namespace benchmain
