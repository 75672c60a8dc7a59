/*
 * Replaces the main window for engine tests by filling the global hooks with functions that write
 * down each request. The calls list keeps the order of most requests as text, while the maps keep
 * the last value per control. Two further helpers write settings files and build their coil
 * sections. Engines reach the recorder only through the hooks, so it must exist before the engine
 * call and stay alive during it.
 */
#include "EngineTestSupport.h"

#include "common/NumberText.h"
#include "vantor/model/CCoils.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "tests/support/RunPhases.h"

#include <QFile>

namespace enginetest {

// The hooks hold a plain pointer to this object, so it must not move while they are installed.
RecordedWindow::RecordedWindow()
{
    auto& h = EngineWindowHooks();
    // The window's start of a run: the run clock and the run state.
    h.StartTest = [this] {
        // This hook also acts, because code after it relies on a started run: it sets the clock
        // and the phase, not just the record.
        calls << QStringLiteral("StartTest");
        if (TestRunTime)
            TestRunTime->SetStartTime(numtext::ToLong(TimerSeconds()));
        MarkRunUnderWay();
    };
    h.KillTemporaryFile = [this] { calls << QStringLiteral("KillTemporaryFile"); };
    h.SetVisible = [this](const QString& c, bool v) {
        visible[c] = v;
        // The bool is written as a number, so showing CWAmps reads "visible CWAmps 1".
        calls << QStringLiteral("visible %1 %2").arg(c).arg(v);
    };
    // A control whose visibility was never set counts as hidden.
    h.IsVisible = [this](const QString& c) { return visible.value(c, false); };
    h.SetEnabled = [this](const QString& c, bool v) {
        enabled[c] = v;
        calls << QStringLiteral("enabled %1 %2").arg(c).arg(v);
    };
    h.SetCaption = [this](const QString& c, const QString& t) {
        caption[c] = t;
        // Both texts are filled in at once, so a percent sign in a caption is not taken for a
        // placeholder.
        calls << QStringLiteral("caption %1 %2").arg(c, t);
    };
    h.SetPicture = [this](const QString& c, int p) {
        picture[c] = p;
        calls << QStringLiteral("picture %1 %2").arg(c).arg(p);
    };
    h.SetInterval = [this](const QString& c, int ms) {
        interval[c] = ms;
        calls << QStringLiteral("interval %1 %2").arg(c).arg(ms);
    };
    h.ShowRunValues = [this](int i) { calls << QStringLiteral("ShowRunValues %1").arg(i); };
    h.SetKnobScale = [this](const KnobScale& s) {
        knobScales << s;
        calls << QStringLiteral("knob scale");
    };
    // Goes only to knobValues; the calls list does not show it.
    h.SetKnobValue = [this](double v) { knobValues << v; };
    h.FillCoilNames = [this](const QStringList& names) {
        coilNames = names;
        // A new list drops the old choice.
        selectedCoil = -1;
        calls << QStringLiteral("FillCoilNames %1").arg(names.join(QLatin1Char('|')));
    };
    // The window's choice of a coil entry: its Click makes that coil the
    // test's.
    h.SelectCoilName = [this](int entry) {
        selectedCoil = entry;
        // Entries count from 0 and coils from 1, so entry 0 takes Item(1). An entry out of range
        // is recorded but leaves the test's coil as it was.
        if (CurrentTest && CoilList && entry >= 0 && entry < CoilList->Count())
            CurrentTest->SpecialObject = CoilList->Item(entry + 1);
    };
    h.DrawPulseGraph = [this](bool, bool, qint32 step, qint16&) {
        calls << QStringLiteral("DrawPulseGraph %1").arg(step);
    };
    ModelHooks().EnableStatusTimer = [this](bool on) {
        statusTimer = on;
        calls << QStringLiteral("status timer %1").arg(on);
    };
}

// Puts whole default sets back, not the hooks found at construction, so two recorders must not
// overlap.
RecordedWindow::~RecordedWindow()
{
    EngineWindowHooks() = EngineHooks();
    ModelHooks() = MainWindowHooks();
}

QStringList RecordedWindow::CallsStartingWith(const QString& prefix) const
{
    QStringList out;
    for (const QString& c : calls)
        if (c.startsWith(prefix))
            out << c;
    return out;
}

void WriteSettingsFile(const QString& name, const QStringList& lines)
{
    // The last line gets its line end too.
    testsupport::WriteBytes(SettingsPath(name), (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

QStringList CoilSection(int n, const QString& id, const QString& name, const QString& factor)
{
    // The id is built into two more values: "7" gives the switch setting S7 and an impedance of
    // 0.7, so it should consist of digits.
    return {QStringLiteral("[COILS%1]").arg(n), "COIL_ID=" + id, "COILNAME=" + name, "DESCRIPTION=about " + name,
            "COIL_FACTOR=" + factor, "MIN_FIELD_STRENGTH=2", "MAX_CONTINUOUS_FIELD_STRENGTH=100",
            "MAX_BURST_FIELD_STRENGTH=1000", "SWITCH_SETTING=S" + id, "ESTIMATED_IMPEDANCE=0." + id};
}

} // namespace enginetest
