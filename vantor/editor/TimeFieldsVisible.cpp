/*
 * Shows and hides the rows of the run-control panel, four controls at a time. The test and step
 * duration functions first look at the name of the type selected in cmbPulseList, which can
 * override the caller's wish; the other two pass the wish straight on. Nothing is remembered
 * between calls, so after a change of type the functions must be called again for the rows to
 * follow it.
 */
#include "vantor/editor/TimeFieldsVisible.h"

#include "vantor/forms/ControlArray.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/TestEditorControls.h"
#include "vantor/base/Globals.h"

#include <QComboBox>
#include <QStringList>

namespace {

enum class Forced { Hidden, Visible, AsAsked };

// Upper case, because the searches below are case-sensitive. Without a main window the name is
// empty and forces nothing.
QString SelectedTypeName()
{
    return Pulse1 ? Pulse1->cmbPulseList->currentText().toUpper() : QString();
}

bool IsDipsType(const QString& name)
{
    return name.contains(QLatin1String("DIPS")) || name.contains(QLatin1String("INTERRUPTION"));
}

void SetRowVisible(const QStringList& controls, bool visible)
{
    if (!Pulse1)
        return;
    // The controls must exist before they can be shown or hidden; a name that is still not found
    // is skipped.
    AddTestEditorControls(Pulse1);
    for (const QString& name : controls)
        if (QWidget* control = NamedControl<QWidget>(Pulse1, name))
            control->setVisible(visible);
}

bool Resolve(Forced forced, bool show)
{
    return forced == Forced::AsAsked ? show : forced == Forced::Visible;
}

} // namespace

void TestDurationVisible(bool show)
{
    const QString name = SelectedTypeName();
    const Forced forced = IsDipsType(name) || name.contains(QLatin1String("POWER")) ? Forced::Hidden : Forced::AsAsked;
    SetRowVisible({QStringLiteral("cmbTestDurationMode"), QStringLiteral("txtDuration"),
                   QStringLiteral("spnTestDuration"), QStringLiteral("Label6")},
                  Resolve(forced, show));
}

void StepDurationVisible(bool show)
{
    const QString name = SelectedTypeName();
    Forced forced = Forced::AsAsked;
    // Dips are tested first, so a name holding both DIPS and POWER hides the row.
    if (IsDipsType(name))
        forced = Forced::Hidden;
    else if (name.contains(QLatin1String("POWER")))
        forced = Forced::Visible;
    SetRowVisible({QStringLiteral("cmbStepDurationMode"), QStringLiteral("txtStepDuration"),
                   QStringLiteral("spnStepDuration"), QStringLiteral("Label8")},
                  Resolve(forced, show));
}

void InitialWarmupVisible(bool show)
{
    SetRowVisible({QStringLiteral("cmbInitialWarmup"), QStringLiteral("txtInitialWarmup"),
                   QStringLiteral("spnInitialWarmup"), QStringLiteral("lblInitialWarmup")},
                  show);
}

void DelayVisible(bool show)
{
    SetRowVisible({QStringLiteral("DelayMode"), QStringLiteral("txtStepDelay"), QStringLiteral("spnDelay"),
                   QStringLiteral("Label10")},
                  show);
}
