/*
 * Reads the time modes of a test type and carries them into the test and the editor. LoadTimeModes
 * fills the four global sets, ApplyDefaultTimes copies their defaults into TestTiming, and
 * FillTimeModeLists shows the sets in the combo boxes with the stored modes chosen. They build on
 * each other in that order: the lists select by what TestTiming holds at that moment. A missing
 * warm-up set stands for a type without warm-up and is checked for throughout.
 */
#include "vantor/editor/TimeModeLists.h"

#include "vantor/forms/ControlArray.h"
#include "platform/profile/IniRoutines.h"
#include "common/VbError.h"
#include "platform/ui/SelectionClick.h"
#include "vantor/config/MembersByName.h"
#include "vantor/editor/VariationPageValues.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/TestEditorControls.h"
#include "vantor/editor/TimeFieldsVisible.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CTimeModes.h"
#include "vantor/base/Globals.h"

#include <QComboBox>
#include <functional>

namespace {

const QString kConfiguration = QStringLiteral("INSTRUMENT_CONFIGURATION");

QString TimeDefinition(const QString& instrumentId, const char* suffix)
{
    return ReadIniString(DefinitionsFileName, kConfiguration, instrumentId + QLatin1String(suffix));
}

std::shared_ptr<CTimeModes> NewSet(const QString& definition)
{
    auto set = std::make_shared<CTimeModes>();
    ParseTimeModes(*set, definition);
    return set;
}

void FillModeList(const char* listName, const std::shared_ptr<CTimeModes>& set, int storedMode)
{
    // Without a main window or a set the list is left as it is, not emptied.
    QComboBox* list = EditorCombo(listName);
    if (!list || !set)
        return;
    list->clear();
    // The set counts from 1 and the list from 0, so mode k becomes entry k - 1.
    for (int k = 1; k <= set->Count(); ++k) {
        const auto mode = set->Item(k);
        list->addItem(mode->Mode().toString(), mode->ModeID());
    }
    // The stored mode is chosen as the operator would: its Click runs.
    if (storedMode >= 0 && storedMode < list->count()) {
        // Qt selects the first entry by itself when it is added to an empty list, so choosing
        // entry 0 afterwards would be no change and would signal nothing. Clearing the choice
        // first makes position 0 behave like the others.
        ui::ShowNoChoice(list);
        list->setCurrentIndex(storedMode);
    }
}

// One default setting: value from the default mode's record, mode from the
// default order. Nothing changes when the set does not hold its default mode.
void ApplyDefault(const std::shared_ptr<CTimeModes>& set, const std::function<void(const QVariant&)>& setValue,
                  const std::function<void(const QVariant&)>& setMode)
{
    if (!set)
        return;
    // An error while looking up or storing ends this one setting quietly and the other settings
    // still get their defaults. The value goes in before the mode, so a refused value leaves the
    // mode alone too.
    SkipOnError([&] {
        const auto mode = set->Item(set->DefaultMode());
        if (!mode)
            return;
        setValue(mode->DefaultValue());
        // The mode is stored as a position, not as an identifier; FillModeList later uses the same
        // number as the list entry, so order 2 selects the third mode.
        setMode(set->DefaultOrder());
    });
}

} // namespace

void LoadTimeModes(int type)
{
    const QString instrumentId = SystemItemText(type, QStringLiteral("InstrumentId"));
    TestDurationModes = NewSet(TimeDefinition(instrumentId, "_TIME_TESTDURATION"));
    StepDurationModes = NewSet(TimeDefinition(instrumentId, "_TIME_STEPDURATION"));
    StepDelayModes = NewSet(TimeDefinition(instrumentId, "_TIME_DELAYBETWEENSTEPS"));
    const QString warmup = TimeDefinition(instrumentId, "_TIME_INITIAL_WARMUP");
    // Null, not an empty set, marks a type without warm-up; ApplyDefaultTimes and
    // FillTimeModeLists branch on it.
    InitialWarmupModes = warmup.isEmpty() ? nullptr : NewSet(warmup);
}

// Example: "T,A,1,0,A,1,0,1,9,1,5,s" gives set T with default mode A, identifier 1 and order 0,
// then one record with range 1 to 9, step 1, default 5 and units s.
int ParseTimeModes(CTimeModes& set, QString text)
{
    int position = 0;
    const QString comma = QStringLiteral(",");
    set.SetModeName(NextField(text, position, comma));
    set.SetDefaultMode(NextField(text, position, comma));
    const QString defaultModeID = NextField(text, position, comma);
    // The field is read outside the guard, so a bad number costs only this setting and the fields
    // after it still line up.
    SkipOnError([&] { set.SetDefaultModeID(defaultModeID); });
    const QString defaultOrder = NextField(text, position, comma);
    SkipOnError([&] { set.SetDefaultOrder(defaultOrder); });
    // The fields must be read in this order, one statement each, since each call moves `position`
    // on. A position of 0 after a record's units means the text is used up. The body runs at least
    // once, so a definition with only a header still goes through one Add.
    do {
        const QString mode = NextField(text, position, comma);
        const QString modeID = NextField(text, position, comma);
        const QString order = NextField(text, position, comma);
        const QString minimum = NextField(text, position, comma);
        const QString maximum = NextField(text, position, comma);
        const QString step = NextField(text, position, comma);
        const QString defaultValue = NextField(text, position, comma);
        const QString units = NextField(text, position, comma);
        set.Add(mode, modeID, order, minimum, maximum, step, defaultValue, units);
    } while (position != 0);
    return set.Count();
}

void ApplyDefaultTimes()
{
    const std::shared_ptr<CTime> timing = TestTiming;
    ApplyDefault(TestDurationModes, [&](const QVariant& v) { timing->SetTestDuration(v); },
                 [&](const QVariant& v) { timing->SetTestDurationMode(v); });
    ApplyDefault(StepDurationModes, [&](const QVariant& v) { timing->SetStepDuration(v); },
                 [&](const QVariant& v) { timing->SetStepDurationMode(v); });
    ApplyDefault(StepDelayModes, [&](const QVariant& v) { timing->SetStepDelay(v); },
                 [&](const QVariant& v) { timing->SetStepDelayMode(v); });
    if (InitialWarmupModes) {
        ApplyDefault(InitialWarmupModes, [&](const QVariant& v) { timing->SetInitialWarmup(v); },
                     [&](const QVariant& v) { timing->SetInitialWarmupMode(v); });
    } else {
        // Clears what an earlier type with warm-up may have left in the test.
        timing->SetInitialWarmup(0);
        timing->SetInitialWarmupMode(0);
    }
}

void FillTimeModeLists()
{
    FillTestDurationModes();
    FillStepDurationModes();
    FillDelayModes();
    if (InitialWarmupModes) {
        FillInitialWarmupModes();
        InitialWarmupVisible(true);
    } else {
        InitialWarmupVisible(false);
    }
    // Variations count from 1, and each is passed as both the page and the variation number.
    for (int i = 1; i <= CurrentTest->Count(); ++i)
        ShowVariationPageValues(i, i, QString());
}

void FillTestDurationModes()
{
    FillModeList("cmbTestDurationMode", TestDurationModes, TestTiming->TestDurationMode());
}

void FillStepDurationModes()
{
    FillModeList("cmbStepDurationMode", StepDurationModes, TestTiming->StepDurationMode());
}

void FillDelayModes()
{
    FillModeList("DelayMode", StepDelayModes, TestTiming->StepDelayMode());
}

void FillInitialWarmupModes()
{
    if (Pulse1)
        if (QComboBox* list = EditorCombo("cmbInitialWarmup")) {
            // FillModeList returns before clearing when there is no set, so the list is emptied
            // here to keep modes of an earlier type from staying.
            list->clear();
            if (auto* caption = NamedControl<QWidget>(Pulse1, QStringLiteral("lblInitialWarmup")))
                caption->setProperty("text", QStringLiteral("Initial Warmup Time"));
        }
    FillModeList("cmbInitialWarmup", InitialWarmupModes, TestTiming->InitialWarmupMode());
}
