/*
 * Builds a new test and fills it for the test type chosen in the main window. NewTestInfo replaces
 * the shared CurrentTest and TestTiming, then can hand over to ResetTestEditor, which prepares the
 * tabs and calls LoadPulseTypeDefinition. That function first loads variations, time modes and
 * general parameters into CurrentTest, and only then builds the tabs, frames and lists that
 * display them. The flags TestEditorBuilding, PreviewRedrawEnabled and TestChanged frame the work.
 */
#include "vantor/editor/NewTestInfo.h"

#include "vantor/forms/ControlArray.h"
#include "common/VbError.h"
#include "vantor/config/MembersByName.h"
#include "vantor/editor/EditorTabs.h"
#include "vantor/editor/GeneralParameters.h"
#include "vantor/editor/InstrumentVariations.h"
#include "vantor/editor/SequenceFrames.h"
#include "vantor/editor/TimeModeLists.h"
#include "vantor/model/CoilDatabase.h"
#include "vantor/model/SelectedPulseId.h"
#include "vantor/forms/ControlElementIndex.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/TestEditorControls.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/DcTestType.h"
#include "platform/ui/Dialogs.h"
#include "vantor/model/CTime.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"

#include <QComboBox>
#include <QSet>

namespace {

// A DC type's definition from an earlier CONFTAVO.INI may give it a mains
// frequency: the test runs at 0 Hz all the same, and the operator hears of
// the definition once.
void TellUnusedDcFrequency(int type)
{
    const std::optional<QString> unused = PutDcFrequency(*CurrentTest);
    if (!unused)
        return;
    // Lives as long as the program, so each definition section is reported once per run;
    // upper-casing makes spellings that differ only in letter case count as one.
    static QSet<QString> told;
    const QString section = SystemItemText(type, QStringLiteral("InstrumentName"));
    if (told.contains(section.toUpper()))
        return;
    told.insert(section.toUpper());
    ui::MsgBox(QStringLiteral("The DC test type \"%1\" runs on DC, at 0 Hz: the FREQUENCY \"%2\" that its line "
                              "GENERAL_PARAMETERS_FREQUENCY of section [%3] in %4 gives is not used.")
                   .arg(CurrentTest->PulseType(), *unused, section, DefinitionsFileName),
               ui::vbOKOnly | ui::vbInformation, ProductName);
}

} // namespace

void NewTestInfo(int reset)
{
    TestEditorBuilding = true;
    CurrentTest = std::make_shared<CTestInfo>();
    TestTiming = std::make_shared<CTime>();
    TestTiming->Flush();
    if (reset != 0) {
        ResetTestEditor();
        TestEditorBuilding = false;
    }
}

void ResetTestEditor()
{
    const ControlElementIndex elements(Pulse1);
    SetupPulseTabs();
    LoadPulseTypeDefinition();
}

void LoadPulseTypeDefinition()
{
    // Preview redraws stay off until the test and its controls agree again, near the end of this
    // function.
    PreviewRedrawEnabled = false;
    CurrentTest->Flush();
    if (Pulse1)
        CurrentTest->SetPulseType(Pulse1->cmbPulseList->currentText());
    // The selected entry's own position in the system, not its place in the
    // list: types the list leaves out would shift every later one.
    const QVariant selected = SelectedTestTypePosition();
    // With no valid selection there is no position to load from; error 9 is Visual Basic's
    // "Subscript out of range".
    if (!selected.isValid())
        throw VbError(9);
    const int type = selected.toInt();
    LoadInstrumentVariations(type);
    LoadTimeModes(type);
    LoadGeneralParameters(type);
    TellUnusedDcFrequency(type);
    ApplyDefaultTimes();
    if (GetMember(SystemItem(type), QStringLiteral("NumberOfSpecials")).toInt() > 0) {
        CreateCoilSpecialObject();
    } else {
        if (Pulse1) {
            AddTestEditorControls(Pulse1);
            if (QWidget* holder = NamedControl<QWidget>(Pulse1, QStringLiteral("picCoilHolder")))
                holder->hide();
        }
        // A type without specials must not keep a coil object, so it is cleared and the coil
        // holder hidden.
        CurrentTest->SpecialObject = nullptr;
    }
    // The tabs and sequence frames are made from the variations in CurrentTest, so this has to
    // follow LoadInstrumentVariations.
    BuildVariationTabs();
    LoadSequenceFrames();
    FillTimeModeLists();
    SetMainCaption(CurrentTest->TestName());
    PreviewRedrawEnabled = true;
    // Cleared last, so that filling the controls does not leave a fresh test marked as changed.
    TestChanged = false;
}
