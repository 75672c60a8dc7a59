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
#include "vantor/model/CTime.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"

#include <QComboBox>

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
    PreviewRedrawEnabled = false;
    CurrentTest->Flush();
    if (Pulse1)
        CurrentTest->SetPulseType(Pulse1->cmbPulseList->currentText());
    // The selected entry's own position in the system, not its place in the
    // list: types the list leaves out would shift every later one.
    const QVariant selected = SelectedTestTypePosition();
    if (!selected.isValid())
        throw VbError(9);
    const int type = selected.toInt();
    LoadInstrumentVariations(type);
    LoadTimeModes(type);
    LoadGeneralParameters(type);
    ApplyDefaultTimes();
    if (GetMember(SystemItem(type), QStringLiteral("NumberOfSpecials")).toInt() > 0) {
        CreateCoilSpecialObject();
    } else {
        if (Pulse1) {
            AddTestEditorControls(Pulse1);
            if (QWidget* holder = NamedControl<QWidget>(Pulse1, QStringLiteral("picCoilHolder")))
                holder->hide();
        }
        CurrentTest->SpecialObject = nullptr;
    }
    BuildVariationTabs();
    LoadSequenceFrames();
    FillTimeModeLists();
    SetMainCaption(CurrentTest->TestName());
    PreviewRedrawEnabled = true;
    TestChanged = false;
}
