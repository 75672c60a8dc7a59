// Rebuilding the test editor: a new test of a six-variation type, then of a
// two-variation type, alternately (File/New from the test-type list). The
// time per rebuild and the number of widgets under the main window should
// stay flat from the first rebuilds to the two-hundredth: elements are
// reused, and sequence frames are made again only when their number changes.
#include "BenchMain.h"

#include "platform/profile/Profile.h"
#include "vantor/config/AutoConfigRask.h"
#include "vantor/config/CTavoSYSTEM.h"
#include "vantor/config/configureTavo.h"
#include "vantor/editor/NewTestInfo.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/base/Globals.h"

#include <QApplication>
#include <QComboBox>

namespace {

void WriteDefinitions()
{
    QString text = QStringLiteral("[DEMO]\nSTANDARD_TYPES=SIX,SIX VARIATIONS,20,TWO,TWO VARIATIONS,21\n"
                                  "[INSTRUMENT_CONFIGURATION]\n"
                                  "SIX_SETUP=1.00,SIX VARIATIONS,6,0,2,0\n"
                                  "SIX_PARAMETERS=A,1,B,2,C,3,D,4,E,5,F,6\n"
                                  "SIX_GENERAL_PARAMETERS=UNOM,0,FREQUENCY,2\n"
                                  "TWO_SETUP=1.00,TWO VARIATIONS,1,1,0,0\n"
                                  "TWO_PARAMETERS=A,1,P,2\n");
    const QString times = QStringLiteral("Time,s,0,0,s,0,0,1,60,1,7,s,min,1,1,1,60,1,1,min\n");
    for (const char* type : {"SIX", "TWO"})
        for (const char* key : {"_TIME_TESTDURATION=", "_TIME_STEPDURATION=", "_TIME_DELAYBETWEENSTEPS="})
            text += QLatin1String(type) + QLatin1String(key) + times;
    text += QStringLiteral("[SIX VARIATIONS]\n");
    for (const char* p : {"A", "B", "C", "D", "E", "F"})
        text += QStringLiteral("%1_MODES=%1,%1,1,STATE,States,2\n%1=%1,NUMERIC,1,0,100,10,90,10,1,10,V,0\n")
                    .arg(QLatin1String(p));
    text += QStringLiteral("GENERAL_PARAMETERS_UNOM=UNOM,V,230,1,0,300,TEXT\n"
                           "GENERAL_PARAMETERS_FREQUENCY=FREQUENCY,50,60,Hz,50,0,50,60,LIST_COMBO\n"
                           "[TWO VARIATIONS]\nA_MODES=A,A,1\nA=A,NUMERIC,0,0,100,10,90,10,1,10,V,0\n"
                           "P_MODES=STATE,Phases,1\nP_STATE=P,STATE,L1,L2,L3\n");
    platform::profile::ReplaceFileAtomically(DefinitionsFileName, text.toUtf8());
}

int WidgetsUnderPulse1()
{
    return int(Pulse1->findChildren<QWidget*>().size());
}

void BM_RebuildEditor(benchmark::State& state)
{
    WriteDefinitions();
    auto system = std::make_shared<CTavoSYSTEM>();
    ConfiguredSystem = system;
    LoadPulse1();
    LoadStandardTypes(QStringLiteral("DEMO"));
    Pulse1->cmbPulseList->clear();
    FillPulseListAndMenu();
    const auto rebuild = [](int entry) {
        Pulse1->cmbPulseList->setCurrentIndex(entry);
        NewTestInfo(Pulse1->cmbPulseList->currentData().toInt());
    };
    // Warm-up: both types once, so every element both need exists.
    rebuild(0);
    rebuild(1);
    const int widgetsBefore = WidgetsUnderPulse1();
    int entry = 0;
    for (auto _ : state) {
        rebuild(entry);
        entry = 1 - entry;
        QApplication::processEvents(); // what the rebuild posted, as the event loop would
    }
    rebuild(1);
    QApplication::processEvents();
    state.counters["widgets_before"] = widgetsBefore;
    state.counters["widgets_after"] = WidgetsUnderPulse1();
    ConfiguredSystem.reset();
}

} // namespace

BENCHMARK(BM_RebuildEditor)->Iterations(benchmain::Iterations(20))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildEditor)->Iterations(benchmain::Iterations(200))->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchmain::Run(argc, argv);
}
