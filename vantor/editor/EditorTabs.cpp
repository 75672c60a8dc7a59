/*
 * Lays out the editor's tab control for a test. SetupPulseTabs puts captions, states and a few
 * controls into a fixed start; BuildVariationTabs then sizes the control, hides the last build's
 * holders, has each variation's page built and adds the coils page last. LoadedVariationPages
 * carries the page count from one build to the next, so it may change only after the old holders
 * are hidden.
 */
#include "vantor/editor/EditorTabs.h"

#include "common/VbError.h"
#include "vantor/config/MembersByName.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/editor/GeneralParametersPage.h"
#include "vantor/editor/TabAssignChild.h"
#include "vantor/editor/VariationPages.h"
#include "vantor/model/SelectedPulseId.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/TestEditorControls.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/Globals.h"
#include "vantor/base/Texts.h"

#include <QTabWidget>

int LoadedVariationPages = 0;

namespace {

void HideControl(const char* name)
{
    if (Pulse1)
        if (QWidget* control = NamedControl<QWidget>(Pulse1, QString::fromLatin1(name)))
            control->hide();
}

// No selected type counts as no specials, and so does a NumberOfSpecials that does not convert to
// a number, since toInt then gives 0.
bool TypeHasSpecials()
{
    const QVariant type = SelectedTestTypePosition();
    if (!type.isValid())
        return false;
    return GetMember(SystemItem(type), QStringLiteral("NumberOfSpecials")).toInt() > 0;
}

} // namespace

void SetupPulseTabs()
{
    QTabWidget* tab = EditorTab1();
    if (!tab)
        return;
    HideControl("picVariationHolder");
    HideControl("optThreeD");
    HideControl("optOneD");
    if (Pulse1)
        if (QWidget* options = NamedControl<QWidget>(Pulse1, QStringLiteral("picGenOptions1")))
            options->move(options->x(), 45 / 15);
    tab->setProperty("TabsPerRow", 4);
    SetTabCaption(tab, 0, LoadResString(28));
    SetTabState(tab, 0, 0);
    SetTabCaption(tab, 1, QStringLiteral("Voltage"));
    SetTabState(tab, 1, 0);
    SetTabCaption(tab, 2, LoadResString(30));
    SetTabState(tab, 2, 0);
    SetTabCaption(tab, 3, QStringLiteral("Polarity"));
    SetTabState(tab, 3, 0);
    for (int page = 4; page <= 7; ++page)
        SetTabState(tab, page, 1);
    if (tab->count() > 0)
        tab->setCurrentIndex(0);
}

void BuildVariationTabs()
{
    QTabWidget* tab = EditorTab1();
    if (!tab || !CurrentTest)
        return;
    bool specials = false;
    // If the lookup fails, specials stays false and the test opens without a coils page instead of
    // not at all.
    SkipOnError([&] { specials = TypeHasSpecials(); });
    const int count = CurrentTest->Count();
    // One page more than the variations for the general parameters, and one more for the coils: 3
    // variations with specials give 5 tabs, numbered 0 to 4, with the coils on 4.
    SetTabCount(tab, count + (specials ? 2 : 1));
    // Runs to the previous build's count, not the new one: going from 5 variations to 2 must also
    // hide holders 3 to 5.
    for (int i = 2; i <= LoadedVariationPages; ++i) {
        if (QWidget* holder = ControlElement(Pulse1, QStringLiteral("picVariationNumeric"), i))
            holder->hide();
        if (QWidget* holder = ControlElement(Pulse1, QStringLiteral("picStateHolder"), i))
            holder->hide();
    }
    int counter = 2;
    for (int i = 1; i <= count; ++i) {
        // Errors are skipped for each variation on its own, so one that fails does not keep the
        // later pages from being built.
        SkipOnError([&] {
            const QString type = CurrentTest->Item(i)->VariationType().toUpper();
            if (type.contains(QLatin1String("NUMERIC")))
                BuildNumericVariationPage(i, i, counter);
            else if (type.contains(QLatin1String("STATE")))
                BuildStateVariationPage(i, i, counter);
        });
        // Advances even when a page failed or its type matched neither kind, so counter stays i +
        // 1.
        ++counter;
    }
    SkipOnError([] { BuildGeneralParametersPage(); });
    if (specials)
        AssignCoilsTab(count + 1);
    LoadedVariationPages = count;
    tab->setCurrentIndex(0);
    // A new test opens its pages at their tops, wherever the last test's
    // pages were scrolled.
    ScrollPagesToTop(tab);
}

void AssignCoilsTab(int page)
{
    QTabWidget* tab = EditorTab1();
    QWidget* holder = Pulse1 ? NamedControl<QWidget>(Pulse1, QStringLiteral("picCoilHolder")) : nullptr;
    if (!tab || !holder)
        return;
    // isHidden tells whether the panel itself was hidden; isVisible would also be false while a
    // parent is not shown, and the panel would then be hidden by mistake below.
    const bool visible = !holder->isHidden();
    TabAssignChild(tab, holder, page, 100, 500);
    TabAssignChild(tab, holder, page, 100, 500);
    // Whether the panel shows is the build's decision, not the placement's.
    holder->setVisible(visible);
    SetTabCaption(tab, page, QStringLiteral("Coils"));
}
