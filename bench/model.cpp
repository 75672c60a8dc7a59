// Saving and loading test files of growing size: loading is expected to
// grow linearly with the number of states (compare 5 and 20 parameters).
#include "bench/BenchMain.h"

#include "platform/profile/Profile.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/TestFile.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Every parameter gets the same number of states, so the test grows in proportion to `parameters`:
// with 50 states, 5 parameters make 250 and 20 make 1000.
void Fill(CTestInfo& test, int parameters, int states)
{
    test.Flush();
    test.SetPulseType("AC VOLTAGE DIPS");
    for (int p = 1; p <= parameters; ++p) {
        const QString id = QStringLiteral("PARAMETER %1").arg(p);
        test.AddMultiParam(id, "STATE", "STATE 1", 0, "", "", "", "", "", "", "", "");
        // Starts at 2 because the AddMultiParam call has already named STATE 1.
        for (int s = 2; s <= states; ++s)
            test.Item(id)->Add(QStringLiteral("STATE %1").arg(s), 0, "0", "100", "0", "0", "", "", "0", "V", false);
    }
    test.AddGenParam("UNOM", "V");
}

void BM_SaveTest(benchmark::State& state)
{
    // The directory and the file in it are deleted when the function returns.
    QTemporaryDir dir;
    CTestInfo test;
    Fill(test, static_cast<int>(state.range(0)), 50);
    CTime timing;
    timing.Flush();
    const QString path = dir.filePath("bench.PLS");
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteTestFile(path, test, timing));
    // N is the parameter count; as the states per parameter stay at 50, it is proportional to the
    // total.
    state.SetComplexityN(state.range(0));
}

void BM_LoadTest(benchmark::State& state)
{
    QTemporaryDir dir;
    CTestInfo test;
    Fill(test, static_cast<int>(state.range(0)), 50);
    CTime timing;
    timing.Flush();
    const QString path = dir.filePath("bench.PLS");
    // Written once before the loop, so that only reading is timed.
    WriteTestFile(path, test, timing);
    for (auto _ : state) {
        // Fresh objects keep one pass's contents out of the next; constructing and destroying them
        // counts in the measured time.
        CTestInfo loaded;
        CTime loadedTiming;
        benchmark::DoNotOptimize(ReadTestFile(path, loaded, loadedTiming));
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

// oN fits the times at the three sizes to a straight line through N.
BENCHMARK(BM_SaveTest)->Arg(5)->Arg(10)->Arg(20)->Complexity(benchmark::oN);
BENCHMARK(BM_LoadTest)->Arg(5)->Arg(10)->Arg(20)->Complexity(benchmark::oN);

int main(int argc, char** argv)
{
    return benchmain::Run(argc, argv, {.widgets = false});
}
