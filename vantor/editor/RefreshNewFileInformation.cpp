/*
 * Brings the whole editor in line with CurrentTest by running direct display calls and optional
 * callbacks in one fixed sequence. The callbacks live in a single RedisplaySteps object that
 * EditorRedisplaySteps hands out by reference, so a step set there takes part in every later
 * refresh.
 */
#include "vantor/editor/RefreshNewFileInformation.h"

#include "vantor/forms/ControlArray.h"
#include "vantor/config/MembersByName.h"
#include "vantor/editor/CoilFields.h"
#include "vantor/forms/ControlElementIndex.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/reports/Report.h"
#include "vantor/editor/StateLists.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"

RedisplaySteps& EditorRedisplaySteps()
{
    static RedisplaySteps steps;
    return steps;
}

namespace {

void Run(const std::function<void()>& step)
{
    // Calling an empty std::function throws std::bad_function_call, so an unset step has to be
    // tested first.
    if (step)
        step();
}

} // namespace

void RefreshNewFileInformation()
{
    const ControlElementIndex elements(Pulse1);
    const RedisplaySteps& steps = EditorRedisplaySteps();
    DisplaySpecialObject();
    Run(steps.DisplayGeneralValues);
    Run(steps.DisplayTimeValuesinGUI);
    Run(steps.DisplayVariationValues);
    DisplayVoltageVariationsValues();
    if (SystemText(QStringLiteral("CouplerExists")) == QLatin1String("YES"))
        DisplayCouplingValues();
    // update() only queues a repaint; the sequence area is drawn once control returns to the event
    // loop.
    if (QWidget* lines = Pulse1 ? NamedControl<QWidget>(Pulse1, QStringLiteral("Lines")) : nullptr)
        lines->update();
    CalcTime();
    Run(steps.PulseScreenRefresh);
    if (Pulse1)
        Pulse1->unsetCursor();
    // The editor is refreshed also while the report shows (the window's
    // activation, a coil chosen anew): the title then names the report.
    if (!Pulse1 || !Pulse1->Report || Pulse1->Report->isHidden())
        SetMainCaption(CurrentTest->TestName());
}

void DisplayCouplingValues() {}
