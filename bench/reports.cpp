// Loading results logs into the report grid and writing a report's log:
// both are expected to grow linearly with the number of rows (compare 5,000
// and 20,000 rows). Opening a log of 100,000 rows in the shown report view,
// painted, should take well under a second.
// Opening a report file of 1,000 to 32,767 header rows (the most its count
// holds): the time grows with the rows (counters header_rows, us_per_row).
// Showing a test whose description is one line of 256 K to 12 M characters
// in the shown report view, painted: the time grows with the length, not
// with its square (counter ns_per_char).
#include "bench/BenchMain.h"

#include "vantor/base/CSetupParameters.h"
#include "vantor/base/Globals.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/InitReportInfo.h"
#include "vantor/reports/Report.h"
#include "vantor/reports/ReportFile.h"
#include "vantor/reports/ReportView.h"
#include "vantor/reports/ResultsLog.h"

#include <QApplication>
#include <QElapsedTimer>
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

void BM_OpenReportOfHeaderRows(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    SetupParameters = std::make_shared<CSetupParameters>();
    InitReportInfo();
    for (int i = CurrentReport->ReportHeaders().Count() + 1; i <= rows; ++i) {
        CurrentReport->AddHeaderParam(QStringLiteral("Header %1").arg(i));
        CurrentReport->ReportHeaders().Item(i)->SetValue(QStringLiteral("value %1").arg(i));
    }
    const QString path = dir.filePath(QStringLiteral("rows%1.rpf").arg(rows));
    if (!WriteReportFile(path)) {
        state.SkipWithError("the report could not be written");
        return;
    }
    Report& view = Report::View();
    view.resize(800, 600);
    view.show();
    qint64 ns = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!LoadReportFile(path)) {
            state.SkipWithError("the report did not open");
            return;
        }
        ns += timer.nsecsElapsed();
    }
    view.hide();
    state.SetComplexityN(rows);
    state.counters["header_rows"] = ReportRowCounts.HeaderRows;
    state.counters["us_per_row"] = static_cast<double>(ns) / 1e3 / (static_cast<double>(state.iterations()) * rows);
}

void BM_ShowOneLineDescription(benchmark::State& state)
{
    const qsizetype length = state.range(0);
    SetupParameters = std::make_shared<CSetupParameters>();
    InitReportInfo();
    CurrentReport->AddTestToReport();
    Report& view = Report::View();
    view.resize(800, 600);
    view.show();
    qint64 ns = 0;
    bool odd = false;
    for (auto _ : state) {
        // Another text each time, so the box shows it anew.
        odd = !odd;
        CurrentReport->TestSeq().Item(1)->SetDescription(QString(length, QLatin1Char(odd ? 'x' : 'y')));
        QElapsedTimer timer;
        timer.start();
        ShowReportPage();
        view.repaint();
        ns += timer.nsecsElapsed();
    }
    view.hide();
    state.SetComplexityN(length);
    state.counters["ns_per_char"] = static_cast<double>(ns) / (static_cast<double>(state.iterations()) * length);
}

} // namespace

BENCHMARK(BM_ShowOneLineDescription)->Arg(256 * 1024)->Arg(1024 * 1024)->Arg(4 * 1024 * 1024)->Arg(12 * 1024 * 1024)
    ->Iterations(benchmain::Iterations(3))->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity(benchmark::oN);
BENCHMARK(BM_OpenReportOfHeaderRows)->Arg(1000)->Arg(8000)->Arg(32767)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Complexity(benchmark::oN);
BENCHMARK(BM_OpenLogInShownView)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadResultsGrid)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SaveFullReportLog)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

int main(int argc, char** argv)
{
    return benchmain::Run(argc, argv);
}
