/*
 * Runs the four time rows of the run panel, each a number box with a spin button and a mode list
 * that decides the number's limits. One table gives a row's controls, mode set and setters, so the
 * same functions serve all four rows. A changed box stores its number in TestTiming, has the step
 * count and times worked out again and marks the test as changed. Since setText raises that same
 * change, clamped and spun values are stored along this path too. Leaving a box or choosing a mode
 * brings the number within the limits.
 */
#include "common/NumberText.h"
#include "vantor/forms/ControlArray.h"
#include "common/VbError.h"
#include "platform/ui/DisabledControls.h"
#include "vantor/editor/EditorValidation.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/ValueLimits.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CTimeModes.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/Texts.h"
#include "vantor/editor/EditorHooks.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <limits>
#include <optional>

namespace {

using numtext::Val;

// A continuous test has no duration to type. The box is held off through a
// gate of its own, so a redisplay opens it again only where the user's
// rights, another gate, allow editing.
constexpr const char* kContinuousGate = "continuous";

// Each row's controls, its set of modes and where TestTiming keeps its
// value and mode.
struct RowDesign {
    const char* box;
    const char* modeList;
    // Points to the global variable, not to the set it held when the table was built, so a set
    // assigned later is the one used.
    std::shared_ptr<CTimeModes>* modes;
    void (CTime::*setValue)(const QVariant&);
    void (CTime::*setMode)(const QVariant&);
};

const RowDesign& Design(TimeRow row)
{
    static const RowDesign rows[] = {
        {"txtDuration", "cmbTestDurationMode", &TestDurationModes, &CTime::SetTestDuration,
         &CTime::SetTestDurationMode},
        {"txtStepDuration", "cmbStepDurationMode", &StepDurationModes, &CTime::SetStepDuration,
         &CTime::SetStepDurationMode},
        {"txtStepDelay", "DelayMode", &StepDelayModes, &CTime::SetStepDelay, &CTime::SetStepDelayMode},
        {"txtInitialWarmup", "cmbInitialWarmup", &InitialWarmupModes, &CTime::SetInitialWarmup,
         &CTime::SetInitialWarmupMode}};
    // The enum value is the index, so the entries above must keep the order of TimeRow:
    // TestDuration is 0 and InitialWarmup is 3.
    return rows[int(row)];
}

QLineEdit* Box(TimeRow row)
{
    return Pulse1 ? NamedControl<QLineEdit>(Pulse1, QString::fromLatin1(Design(row).box)) : nullptr;
}

QComboBox* ModeList(TimeRow row)
{
    return Pulse1 ? NamedControl<QComboBox>(Pulse1, QString::fromLatin1(Design(row).modeList)) : nullptr;
}

std::shared_ptr<CTimeModes> ModeSet(TimeRow row) { return *Design(row).modes; }

// Calls the row's setter through a member pointer; TestTiming must be set by then.
void StoreValue(TimeRow row, const QVariant& value) { (TestTiming.get()->*Design(row).setValue)(value); }

void StoreMode(TimeRow row, const QVariant& mode) { (TestTiming.get()->*Design(row).setMode)(mode); }

// The limits of the mode the row's list shows, as stored and as numbers
// (their leading numbers). A list that shows no mode of the row's set
// gives none.
struct Limits {
    // The stored texts are kept beside the numbers because clamping and the range hint show them
    // as they are.
    QString minimumText;
    QString maximumText;
    double minimum = 0;
    double maximum = 0;
};

std::optional<Limits> SelectedLimits(TimeRow row)
{
    const std::shared_ptr<CTimeModes> set = ModeSet(row);
    QComboBox* list = ModeList(row);
    if (!set || !list)
        return std::nullopt;
    std::shared_ptr<CTimeMode> mode;
    // An error from the lookup leaves mode empty, which the next check turns into "no limits".
    SkipOnError([&] { mode = set->Item(list->currentText()); });
    if (!mode)
        return std::nullopt;
    Limits limits;
    limits.minimumText = mode->MinValue().toString();
    limits.maximumText = mode->MaxValue().toString();
    limits.minimum = Val(limits.minimumText);
    limits.maximum = Val(limits.maximumText);
    return limits;
}

double BoxNumber(const QLineEdit* box) { return Val(box->text()); }

// The stored value of a box: its leading number, whole.
void StoreBoxValue(TimeRow row, const QLineEdit* box)
{
    // Rounds halves to the even number: "2.5" is stored as 2 and "3.5" as 4. An empty box counts
    // as 0.
    StoreValue(row, numtext::ToLong(numtext::RoundHalfEven(BoxNumber(box))));
}

void ClampToMaximum(QLineEdit* box, const std::optional<Limits>& limits)
{
    if (limits && BoxNumber(box) > limits->maximum)
        box->setText(limits->maximumText);
}

void ClampToMinimum(QLineEdit* box, const std::optional<Limits>& limits)
{
    if (limits && BoxNumber(box) < limits->minimum)
        box->setText(limits->minimumText);
}

void EmptyToZero(QLineEdit* box)
{
    if (box->text().isEmpty())
        box->setText(QStringLiteral("0"));
}

// Spin values are whole numbers within 32 bits.
double Whole32(double value)
{
    constexpr double low = std::numeric_limits<qint32>::min();
    constexpr double high = std::numeric_limits<qint32>::max();
    // Clamped after rounding, so a huge typed number ends at the 32-bit bound instead of
    // overflowing.
    return std::clamp(numtext::RoundHalfEven(value), low, high);
}

void Spin(TimeRow row, int direction)
{
    if (row != TimeRow::InitialWarmup)
        editorwindow::ApplyUserRights();
    // Mode 4 is the continuous test, whose duration box is held off, so its spin must not change
    // the number either.
    if (row == TimeRow::TestDuration && TestTiming->TestDurationMode() == 4)
        return;
    QLineEdit* box = Box(row);
    if (!box)
        return;
    const std::optional<Limits> limits = SelectedLimits(row);
    double v = Whole32(BoxNumber(box));
    // Only the bound in the direction of the step is checked. With limits 1 to 60, down from 1
    // stays at 1 and up from 60 stays at 60; up from 100 drops to 60, but down from 100 gives 99.
    // Without limits the number moves on by 1 as far as 32 bits allow.
    if (direction < 0)
        v = limits && v - 1 < limits->minimum ? Whole32(limits->minimum) : Whole32(v - 1);
    else
        v = !limits || v + 1 <= limits->maximum ? Whole32(v + 1) : Whole32(limits->maximum);
    // Converted to an integer first, because a double of 1234567 would be written as
    // "1.23457e+06".
    box->setText(QString::number(qint64(v)));
    // At a limit the text may stay the same and raise no change, so the value is stored here as
    // well.
    StoreBoxValue(row, box);
    // Paints the new number at once, before the count and times are worked out.
    box->repaint();
    DisplayTimeSurgeInfo();
}

void ShowRangeHint(TimeRow row)
{
    const std::optional<Limits> limits = SelectedLimits(row);
    // Clears the line, so that no range of another field stays on show.
    if (!limits) {
        UpdateStatusMessage(QString());
        return;
    }
    const QString gap = row == TimeRow::Delay ? QStringLiteral("  ") : QStringLiteral(" ");
    UpdateStatusMessage(LoadResString(330) + gap + limits->minimumText + QStringLiteral(" ") + LoadResString(329) +
                        QStringLiteral(" ") + limits->maximumText);
}

} // namespace

void TimeRow_Change(TimeRow row)
{
    QLineEdit* box = Box(row);
    if (!box || !TestTiming)
        return;
    if (row != TimeRow::StepDuration)
        editorwindow::ApplyUserRights();
    StoreBoxValue(row, box);
    DisplayTimeSurgeInfo();
    TestChanged = true;
}

void TimeRow_GotFocus(TimeRow row) { ShowRangeHint(row); }

void TimeRow_KeyPress(TimeRow row, int& keyAscii)
{
    // Without a mode the filter gets 0 for both limits; decimals are refused either way.
    const std::optional<Limits> limits = SelectedLimits(row);
    NumericKeyFilter(keyAscii, false, limits ? float(limits->minimum) : 0.0f, limits ? float(limits->maximum) : 0.0f,
                     Box(row));
}

void TimeRow_KeyUp(TimeRow row)
{
    // Without a mode there is no maximum to hold the value to.
    if (const std::optional<Limits> limits = SelectedLimits(row))
        CheckMaxValue(false, float(limits->minimum), float(limits->maximum), Box(row));
}

void TimeRow_LostFocus(TimeRow row)
{
    QLineEdit* box = Box(row);
    if (!box)
        return;
    const std::optional<Limits> limits = SelectedLimits(row);
    // An empty box counts as 0 in the clamps. With a minimum of 1 it becomes "1" in every row.
    // With a minimum of 0 the clamps leave it empty, and then only the delay and warm-up rows fill
    // in "0".
    switch (row) {
    case TimeRow::TestDuration:
    case TimeRow::StepDuration:
        ClampToMaximum(box, limits);
        ClampToMinimum(box, limits);
        break;
    case TimeRow::Delay:
        ClampToMinimum(box, limits);
        EmptyToZero(box);
        ClampToMaximum(box, limits);
        break;
    case TimeRow::InitialWarmup:
        ClampToMaximum(box, limits);
        ClampToMinimum(box, limits);
        EmptyToZero(box);
        break;
    }
    UpdateStatusMessage(QString());
}

void TimeRow_SpinDown(TimeRow row) { Spin(row, -1); }
void TimeRow_SpinUp(TimeRow row) { Spin(row, +1); }

void TimeMode_Click(TimeRow row)
{
    QComboBox* list = ModeList(row);
    // An emptied list selects nothing, and the builder filling the lists is
    // no choice of the operator's.
    if (!list || list->currentIndex() < 0 || TestEditorBuilding || !TestTiming)
        return;
    // Until the editor is ready, only the test duration's mode is taken; choices in the other
    // three lists are ignored.
    if (row != TimeRow::TestDuration && !EditorReady)
        return;
    if (row != TimeRow::StepDuration)
        editorwindow::ApplyUserRights();
    // Stored before the clamps, whose setText can already run DisplayTimeSurgeInfo, which reads
    // the test duration mode from TestTiming. The entry's data is stored here, while
    // DisplayTimeValuesinGUI selects by position, so an entry's data must equal its position.
    StoreMode(row, list->currentData());
    if (QLineEdit* box = Box(row)) {
        // Read from the list, so these are the new mode's limits: with a maximum of 24, a box
        // showing 60 becomes 24.
        const std::optional<Limits> limits = SelectedLimits(row);
        ClampToMaximum(box, limits);
        // An empty step duration stays empty; clamped, it would count as 0 and be replaced by a
        // minimum above 0.
        if (row != TimeRow::StepDuration || !box->text().isEmpty())
            ClampToMinimum(box, limits);
    }
    DisplayTimeSurgeInfo();
    TestChanged = true;
}

void DelayMode_LostFocus() { UpdateStatusMessage(QString()); }

void cmbInitialWarmup_GotFocus() { ShowRangeHint(TimeRow::InitialWarmup); }

void DisplayTimeSurgeInfo()
{
    if (!Pulse1 || !TestTiming)
        return;
    // The panel shows its text whatever kind of panel the window made.
    auto* surges = NamedControl<QWidget>(Pulse1, QStringLiteral("pnlNumSurges"));
    QLineEdit* duration = Box(TimeRow::TestDuration);
    if (TestTiming->TestDurationMode() == 4) {
        // A continuous test has no step count to show.
        if (surges)
            surges->setProperty("text", QStringLiteral("---"));
        if (duration)
            ui::SetGate(duration, kContinuousGate, false);
    } else {
        // A count that cannot be worked out leaves no earlier test's count
        // standing: more steps than a count holds are said as such.
        QString shown;
        qint32 repetitions = 0;
        // SkipOnError tells whether the calculation ended without an error. If not, the panel
        // shows "> 2147483647" for too many steps and is emptied for other errors.
        if (SkipOnError([&] { repetitions = CalculateTestRepetitions(); }))
            shown = QString::number(repetitions);
        else if (TestRepetitionsBeyondCount())
            shown = QStringLiteral("> %1").arg(std::numeric_limits<qint32>::max());
        if (surges)
            surges->setProperty("text", shown);
        if (duration)
            ui::SetGate(duration, kContinuousGate, true);
    }
    // Runs for continuous tests too, after the panel and the box's gate are set.
    CalcTime();
}

void DisplayTimeValuesinGUI()
{
    if (!Pulse1 || !TestTiming)
        return;
    // Holds the timing object for the whole redisplay. The four values are read before the first
    // setText, since that raises TimeRow_Change, which writes to TestTiming.
    const std::shared_ptr<CTime> timing = TestTiming;
    const std::pair<TimeRow, qint32> values[] = {{TimeRow::TestDuration, timing->TestDuration()},
                                                 {TimeRow::StepDuration, timing->StepDuration()},
                                                 {TimeRow::Delay, timing->StepDelay()},
                                                 {TimeRow::InitialWarmup, timing->InitialWarmup()}};
    // Each row has its own SkipOnError, so a failure in one does not keep the others from being
    // shown.
    for (const auto& [row, value] : values)
        SkipOnError([&] {
            if (QLineEdit* box = Box(row))
                box->setText(QString::number(value));
        });
    // Each stored mode code is the position of its entry in the row's list.
    const std::pair<TimeRow, qint16> modes[] = {{TimeRow::TestDuration, timing->TestDurationMode()},
                                                {TimeRow::StepDuration, timing->StepDurationMode()},
                                                {TimeRow::InitialWarmup, timing->InitialWarmupMode()},
                                                {TimeRow::Delay, timing->StepDelayMode()}};
    for (const auto& [row, mode] : modes)
        SkipOnError([&] {
            QComboBox* list = ModeList(row);
            // A list of 3 entries takes codes 0 to 2. Code 3, or a missing list, raises an error
            // that ends this row only and leaves the list's selection as it was.
            if (!list || mode < 0 || mode >= list->count())
                throw VbError(380);
            list->setCurrentIndex(mode);
        });
}
