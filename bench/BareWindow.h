#pragma once

// The floor that any window with a status-bar clock costs: a bare Qt main
// window of the program's size whose status bar shows the time of hours,
// minutes and seconds, ticking each second, and nothing else. A benchmark
// starts it as a process of its own (its own program with --bare-window) on
// the same display as what it measures, and weighs both over the same
// seconds, so both meet the same load of the machine and the same X server.
#include "ProcessCpu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace benchmain {

inline const char kBareWindowArgument[] = "--bare-window";

// Reads a process's output until it holds `mark` or the deadline passes.
inline bool WaitForOutput(QProcess& process, const QByteArray& mark, int milliseconds)
{
    QByteArray output;
    QElapsedTimer waited;
    waited.start();
    while (!output.contains(mark) && waited.elapsed() < milliseconds && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(200);
        output += process.readAll();
    }
    return output.contains(mark);
}

inline void Stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

// The bare window's own main: called first in a benchmark's main, it runs
// the window when the program was started as one and returns true.
inline bool RunAsBareWindow(int argc, char** argv, int& exitCode)
{
    if (argc < 2 || std::strcmp(argv[1], kBareWindowArgument) != 0)
        return false;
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
    exitCode = app.exec();
    return true;
}

// The bare window beside a measurement: started on the display this
// process uses, stopped when the object goes.
class BareWindow {
public:
    BareWindow()
    {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kBareWindowArgument)});
        ready_ = WaitForOutput(process_, "bare window: ready", 30000);
    }
    ~BareWindow() { Stop(process_); }
    BareWindow(const BareWindow&) = delete;
    BareWindow& operator=(const BareWindow&) = delete;

    bool Ready() const { return ready_; }
    // Its processor time so far, in seconds; negative when it cannot be read.
    double CpuSeconds() const { return ProcessCpuSeconds(process_.processId()); }

private:
    QProcess process_;
    bool ready_ = false;
};

} // namespace benchmain
