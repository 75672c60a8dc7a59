// Loading results logs into the report grid and writing a report's log:
// both are expected to grow linearly with the number of rows (compare 5,000
// and 20,000 rows). Opening a log of 100,000 rows in the shown report view,
// painted, should take well under a second.
#include "bench/BenchMain.h"

#include "vantor/reports/Report.h"
#include "vantor/reports/ResultsLog.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString WriteLog(const QTemporaryDir& dir, int rows)
{
    const QString path = dir.filePath(QStringLiteral("log%1.RRR").arg(rows));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(" 7 \r\n8;10;11;11;11;11;10\r\n"
               "[Time];Frequency;Target Field;Target Current;Actual Current;Actual Voltage;Status\r\n");
    for (int r = 0; r < rows; ++r)
        file.write(QStringLiteral("0:%1;50;30;34.48;34.51;2.15;PASS\r\n").arg(r).toUtf8());
    return path;
}

void BM_LoadResultsGrid(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = WriteLog(dir, static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadResultsGrid(path));
    state.SetComplexityN(state.range(0));
}

void BM_SaveFullReportLog(benchmark::State& state)
{
    QTemporaryDir dir;
    LoadResultsGrid(WriteLog(dir, static_cast<int>(state.range(0))));
    const QString report = dir.filePath(QStringLiteral("REP1.rpf"));
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveFullReportLog(report));
    state.SetComplexityN(state.range(0));
}

void BM_OpenLogInShownView(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = WriteLog(dir, static_cast<int>(state.range(0)));
    Report& view = Report::View();
    view.resize(800, 600);
    view.show();
    view.grdFullReport->show();
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadResultsGrid(path));
        view.grdFullReport->repaint();
    }
    view.hide();
}

} // namespace

BENCHMARK(BM_OpenLogInShownView)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadResultsGrid)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SaveFullReportLog)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

int main(int argc, char** argv)
{
    return benchmain::Run(argc, argv);
}
