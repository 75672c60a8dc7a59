// Typing into a variation page: the time from a digit typed into the first
// page's initial-value box to the test, its sequence panel and the total
// time being up to date, for tests of 5 and 20 varied parameters. Each
// iteration types a digit and then Backspace (two keystrokes, each a full
// pass through the key filter, the maximum check and the Change handler).
#include "BenchMain.h"

#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "vantor/config/AutoConfigRask.h"
#include "vantor/config/CTavoSYSTEM.h"
#include "vantor/config/configureTavo.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/editor/NewTestInfo.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/base/Globals.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

QString TypeKey(int count)
{
    return QStringLiteral("N%1").arg(count);
}

void WriteDefinitions()
{
    QString text = QStringLiteral("[DEMO]\nSTANDARD_TYPES=N5,FIVE RAMPS,30,N20,TWENTY RAMPS,31\n"
                                  "[INSTRUMENT_CONFIGURATION]\n");
    const QString times = QStringLiteral("Time,s,0,0,s,0,0,1,60,1,7,s\n");
    QString pages;
    for (int count : {5, 20}) {
        const QString type = TypeKey(count);
        QString parameters;
        for (int p = 1; p <= count; ++p)
            parameters += QStringLiteral("%1P%2,%2").arg(p == 1 ? QString() : QStringLiteral(",")).arg(p);
        text += type + QStringLiteral("_SETUP=1.00,%1 RAMPS,%2,0,0,0\n").arg(count == 5 ? "FIVE" : "TWENTY").arg(count);
        text += type + QStringLiteral("_PARAMETERS=") + parameters + QLatin1Char('\n');
        for (const char* key : {"_TIME_TESTDURATION=", "_TIME_STEPDURATION=", "_TIME_DELAYBETWEENSTEPS="})
            text += type + QLatin1String(key) + times;
        pages += QStringLiteral("[%1 RAMPS]\n").arg(count == 5 ? "FIVE" : "TWENTY");
        for (int p = 1; p <= count; ++p)
            pages += QStringLiteral("P%1_MODES=P%1,P%1,1\nP%1=P%1,NUMERIC,1,0,30000,10,900,10,1,10,V,0\n").arg(p);
    }
    platform::profile::ReplaceFileAtomically(DefinitionsFileName, (text + pages).toUtf8());
}

void Key(QWidget* box, Qt::Key key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(box, &press);
    QApplication::sendEvent(box, &release);
}

void BM_DigitIntoInitialValue(benchmark::State& state)
{
    const int count = int(state.range(0));
    WriteDefinitions();
    ConfiguredSystem = std::make_shared<CTavoSYSTEM>();
    LoadPulse1();
    LoadStandardTypes(QStringLiteral("DEMO"));
    Pulse1->cmbPulseList->clear();
    // Filling the list makes a new test, which asks to save a changed one:
    // the earlier case's edits are no concern of this one.
    TestChanged = false;
    FillPulseListAndMenu();
    Pulse1->cmbPulseList->setCurrentIndex(count == 5 ? 0 : 1);
    NewTestInfo(Pulse1->cmbPulseList->currentData().toInt());
    EditorReady = true;
    auto* box = Element<QLineEdit>(Pulse1, QStringLiteral("txtInitialValue"), 1);
    if (!box || CurrentTest->Count() != count) {
        state.SkipWithError("the pages were not built");
        return;
    }
    box->setText(QStringLiteral("10"));
    for (auto _ : state) {
        Key(box, Qt::Key_5, QStringLiteral("5"));
        Key(box, Qt::Key_Backspace, QStringLiteral("\b"));
    }
    if (CurrentTest->Item(QStringLiteral("P1"))->Item(1)->InitialValueText() != QLatin1String("10"))
        state.SkipWithError("the typed value did not reach the test");
    state.counters["keystrokes"] = benchmark::Counter(2.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["parameters"] = count;
    ConfiguredSystem.reset();
}

} // namespace

BENCHMARK(BM_DigitIntoInitialValue)->Arg(5)->Arg(20)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Boxes are answered as in the tests: one nobody expects is cancelled.
    return benchmain::Run(argc, argv, {.beforeRun = [] { ui::TestResponder::Instance().Install(); }});
}
