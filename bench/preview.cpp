// One redraw of the test preview for a dips test at the run size of the
// graph picture (2880 twips high), from the edited and from the run values:
// the engines redraw it twice after every step, so compare the time with a
// 20 ms mains period.
#include "bench/BenchMain.h"

#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/preview/DrawPulseGraph.h"
#include "vantor/preview/PicPulseGraph.h"
#include "vantor/base/Globals.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void DipsTest()
{
    CurrentTest = std::make_shared<CTestInfo>();
    TestTiming = std::make_shared<CTime>();
    CurrentTest->SetPulseType("AC VOLTAGE DIPS");
    const auto add = [](const char* id, const char* value, const char* final_, const char* units) {
        auto parameter = CurrentTest->AddMultiParam(id, "NUMERIC", id, 1, "0", "1000", value, final_, "1", "",
                                                    value, units);
        parameter->Item(1)->SetRunValue(final_);
    };
    add("VOLTAGE", "40", "70", "%");
    add("ANGLE", "90", "180", "Degrees");
    add("TEVENT", "1", "3", "Periods");
    add("TINTERVAL", "1", "2", "Periods");
    PreviewRedrawEnabled = true;
    PulseGraphPicture()->SetSizeTwips(7500, 2940);
}

void BM_DrawDipsEdited(benchmark::State& state)
{
    DipsTest();
    for (auto _ : state)
        DrawPulseGraph(true, false, 0, false);
}

void BM_DrawDipsRun(benchmark::State& state)
{
    DipsTest();
    qint32 step = 0;
    for (auto _ : state)
        DrawPulseGraph(true, true, ++step, false);
}

} // namespace

BENCHMARK(BM_DrawDipsEdited)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawDipsRun)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return benchmain::Run(argc, argv);
}
