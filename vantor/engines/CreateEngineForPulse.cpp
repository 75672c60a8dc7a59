#include "vantor/engines/CreateEngineForPulse.h"

#include "vantor/config/AutoConfigRask.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "vantor/model/CEngine.h"
#include "vantor/model/CRunTime.h"
#include "vantor/engines/EngineDrivers.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/model/SelectedPulseId.h"
#include "vantor/links/InstrumentErrors.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/DcTestType.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"

#include <QHash>
#include <QScopeGuard>
#include <cmath>

using enginedrivers::CallSource;

namespace {

enum class Preparation { MainsSynchronised, FreeRunning, Magnetics };

struct EngineKind {
    const char* className;
    Preparation preparation;
};

QHash<QString, EngineCreator>& Creators()
{
    static QHash<QString, EngineCreator> creators;
    return creators;
}

// The engine of each test-type identifier, and how the source is prepared
// for it: the mains-synchronised types also measure the mains frequency and
// the power-magnetics types get their own run panel.
bool KindOf(qint16 id, EngineKind& kind)
{
    switch (id) {
    case 10:
    case 16:
        kind = {"CTavo_Dash11_Engine", Preparation::MainsSynchronised};
        return true;
    case 11:
        kind = {"CTavo_ShortInterruptions_Engine", Preparation::MainsSynchronised};
        return true;
    case 17:
        kind = {"CTavo_PtoP_Engine", Preparation::MainsSynchronised};
        return true;
    case 12:
    case 20:
    case 21:
        kind = {"CTavo_ACSource_Dash11_Engine", Preparation::FreeRunning};
        return true;
    case 14:
    case 15:
        kind = {"CTavo_PowerMagnetics_Engine", Preparation::Magnetics};
        return true;
    default:
        return false;
    }
}

// The source's current limit: the rating's current in its present range,
// when it reports one.
void SetSourceCurrentLimit()
{
    if (numtext::ToInteger(CallSource(QStringLiteral("GetVRange")).toDouble()) == 0)
        return;
    const double rating = enginedrivers::SourceRating();
    const double limit = std::floor(rating * 1000 / CallSource(QStringLiteral("GetVRange")).toDouble());
    CallSource(QStringLiteral("SetCurrentLimit"), {limit});
}

// Choosing a DC type must not switch a DC output over to AC, not even
// until its first run, whatever frequency the test holds.
QString OutputMode()
{
    return CurrentTest && IsDcTestType(CurrentTest->PulseType()) ? QStringLiteral("DC") : QStringLiteral("AC");
}

void PrepareSource(Preparation preparation)
{
    CallSource(QStringLiteral("MainSync"), {preparation == Preparation::MainsSynchronised});
    CallSource(QStringLiteral("SelectPhase"), {4});
    if (preparation == Preparation::Magnetics) {
        CallSource(QStringLiteral("Voltage"), {1, 1, 0});
        CallSource(QStringLiteral("SelectPhase"), {1});
        return;
    }
    CallSource(QStringLiteral("Mode"), {OutputMode()});
    SetSourceCurrentLimit();
}

// The mains frequency as the AC switch measures it, scaled by the
// ADJUSTMENT_FACTOR percentage of the instrument definitions (99.15 when
// it is missing or 0), into MainsFrequency and the test's "FREQUENCY"
// (when the test has one). Short mains periods widen the TEVENT limit.
void MeasureMainsFrequency()
{
    MainsFrequency = static_cast<float>(numtext::Val(enginedrivers::CallSwitch(QStringLiteral("GetFrequency")).toString()));
    double factor = numtext::Val(ReadIniString(DefinitionsFileName, QStringLiteral("GENERAL"),
                                               QStringLiteral("ADJUSTMENT_FACTOR")));
    if (factor == 0)
        factor = 99.15;
    const bool hasFrequency = CurrentTest && CurrentTest->IsGenParam(QStringLiteral("FREQUENCY"));
    if (MainsFrequency != 0) {
        MainsFrequency = static_cast<float>(MainsFrequency / 100.0 * factor);
        if (hasFrequency)
            CurrentTest->GenParamItem(QStringLiteral("FREQUENCY"))->SetValue(numtext::PlainSingleText(MainsFrequency));
    } else if (hasFrequency) {
        CurrentTest->GenParamItem(QStringLiteral("FREQUENCY"))->SetValue(QStringLiteral("50"));
    }
    if (MainsPeriod() < 0.02 && CurrentTest && CurrentTest->IsMultiParam(QStringLiteral("TEVENT")))
        CurrentTest->Item(QStringLiteral("TEVENT"))->Item(QStringLiteral("TEVENT"))->SetMaxValue(QStringLiteral("301"));
}

void ShowRunPanel(bool powerMagnetics)
{
    using enginewindow::SetVisible;
    SetVisible(QStringLiteral("CWAmps"), powerMagnetics);
    SetVisible(QStringLiteral("picPowerMagneticsInfo"), powerMagnetics);
    SetVisible(QStringLiteral("pnlCurrent"), powerMagnetics);
    SetVisible(QStringLiteral("PicPulseGraph"), !powerMagnetics);
    if (!powerMagnetics) {
        for (const char* control : {"txtStepDuration", "cmbStepDurationMode", "spnStepDuration", "Label8"})
            SetVisible(QString::fromLatin1(control), false);
    }
    SetVisible(QStringLiteral("cmdPauseButton"), false);
    SetVisible(QStringLiteral("cmdSinglePulse"), false);
}

} // namespace

bool RegisterEngineClass(const QString& className, EngineCreator creator)
{
    Creators().insert(className, std::move(creator));
    return true;
}

std::shared_ptr<CEngine> CreateEngineByClassName(const QString& className)
{
    const auto it = Creators().constFind(className);
    return it == Creators().constEnd() ? nullptr : it.value()();
}

QString EngineClassForPulseId(qint16 id)
{
    EngineKind kind{};
    // A class not built into the program runs nothing.
    return KindOf(id, kind) && Creators().contains(QString::fromLatin1(kind.className))
               ? QString::fromLatin1(kind.className)
               : QString();
}

bool TypeMeasuresMains(qint16 id)
{
    EngineKind kind{};
    return KindOf(id, kind) && kind.preparation == Preparation::MainsSynchronised;
}

void CreateEngineForPulse()
{
    const QVariant selected = SelectedPulseId();
    const qint16 id = selected.isValid() ? numtext::ToInteger(numtext::Val(selected.toString())) : 0;
    EngineKind kind{};
    // A type no engine here runs gets none: the engine of the type chosen
    // before it would run it as that type.
    std::shared_ptr<CEngine> engine =
        KindOf(id, kind) ? CreateEngineByClassName(QString::fromLatin1(kind.className)) : nullptr;
    if (!engine) {
        ActiveEngine.reset();
        return;
    }
    ActiveEngine = std::move(engine);
    {
        // Kept however the set-up ends: a line it sent may have been refused.
        const auto keep = qScopeGuard([] { enginedrivers::KeepSetUpRefusals(); });
        PrepareSource(kind.preparation);
        if (kind.preparation == Preparation::MainsSynchronised)
            MeasureMainsFrequency();
    }
    const bool magnetics = kind.preparation == Preparation::Magnetics;
    ShowRunPanel(magnetics);
    if (!TestRunTime)
        TestRunTime = std::make_shared<CRunTime>();
    TestRunTime->SetSpecialTimeDelay(magnetics ? 3 : 2);
}

QVariant FetchCurrent() { return {}; }

qint32 QueryPulseCount()
{
    const QString reply = QueryInstrument(QStringLiteral(":DIAG:SUMMARY?"), 0, true);
    // The count follows the first comma of the reply (0 for no reply).
    const qint32 count = ParseValueAfterComma(reply);
    CheckInstrumentError(true);
    return count;
}
