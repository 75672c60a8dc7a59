// The numeric fields of a variation page: initial value, final value, step
// and ramp mode.

#include "vantor/editor/EditorVariations.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/ui/Dialogs.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/ValueLimits.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/Texts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <limits>

namespace {

using numtext::Val;

// Moves the numbers typed on a variation page into the test and keeps them within their limits.
// The handlers start from VariationOfPage, which leads from the page number through the page's
// identifier to the parameter and its values. Typing passes the key checks, a Change handler
// stores the text through SetVariationField and refreshes the sequence panel, and leaving an
// initial or final box corrects its value, which stores it again. The ramp mode decides which
// fields show and whether the step box means a step width or a number of steps. Errors end the
// step concerned and do not reach the window's event handling.
const QString kNumeric = QStringLiteral("NUMERIC");

// The largest maximum a field holds; also the open upper end of a number of
// steps when the minimum step is 0.
constexpr double kLargestMaximum = std::numeric_limits<qint32>::max();

// The page's variation, found by the page's identifier.
struct PageVariation {
    QString id;
    std::shared_ptr<CMultiVariations> parameter;
    std::shared_ptr<CVariation> values;
    // Compares the type with its case and needs a parameter, which VariationOfPage guarantees.
    bool Numeric() const { return parameter->VariationType() == kNumeric; }
};

// Both pointers of the result are set: a missing parameter or missing values raise error 91 here,
// so callers use them unchecked.
PageVariation VariationOfPage(int page)
{
    PageVariation v;
    v.id = PageIdentifier(page);
    v.parameter = CurrentTest->Item(v.id);
    if (!v.parameter)
        throw VbError(91);
    // A state list's first state stands in where a numeric field is read.
    if (v.Numeric())
        v.values = v.parameter->Item(v.id);
    else if (v.parameter->Count() > 0)
        v.values = v.parameter->Item(1);
    if (!v.values)
        throw VbError(91);
    return v;
}

// Raises error 9 for a missing box, so it belongs inside a SkipOnError block.
QLineEdit* Box(const char* name, int page)
{
    auto* box = Element<QLineEdit>(Pulse1, QString::fromLatin1(name), page);
    if (!box)
        throw VbError(9);
    return box;
}

QLineEdit* BoxOf(ValueBox box, int page)
{
    switch (box) {
    case ValueBox::Initial:
        return Box("txtInitialValue", page);
    case ValueBox::Final:
        return Box("txtFinalValue", page);
    case ValueBox::Step:
        break;
    }
    return Box("txtStepValue", page);
}

// The upper limit of the initial and final values: 301 for an event time at
// a mains frequency above 50 Hz, else the variation's maximum.
double MaximumOf(const PageVariation& v)
{
    // Matches any identifier that contains TEVENT, not just TEVENT itself.
    if (v.id.toUpper().contains(QLatin1String("TEVENT")) && MainsPeriod() < 0.02)
        return 301;
    return Val(v.values->MaxValue());
}

// The maximum as the checks hold it: a whole number, halves to even.
double WholeMaximum(const PageVariation& v)
{
    // A maximum of 230.5 becomes 230 and 231.5 becomes 232. The cap keeps the result within a
    // 32-bit whole number, up to 2147483647.
    return std::min(numtext::RoundHalfEven(MaximumOf(v)), kLargestMaximum);
}

// What the step box accepts. The zeros stay for a static parameter, mode 0, and for a state list.
struct StepLimits {
    float lowest = 0;
    float highest = 0;
    bool open = false; // no upper limit
};

// Mode 1 limits the width of a step, mode 2 the number of steps. From 0 to 100 with a minimum step
// of 5, mode 1 allows 5 to 100 and mode 2 allows 1 to 100 / 5 = 20.
StepLimits StepLimitsOf(const CVariation& values)
{
    const double span = std::fabs(Val(values.FinalValue()) - Val(values.InitialValueText()));
    const double minimumStep = Val(values.MinStepValue());
    StepLimits limits;
    if (values.Mode() == 1) {
        limits.lowest = float(minimumStep);
        limits.highest = float(span);
    } else if (values.Mode() == 2) {
        limits.lowest = 1;
        // With a minimum step of 0 the division below would have no usable result, so the number
        // of steps is left open and the largest maximum stands in.
        limits.open = minimumStep == 0;
        limits.highest = limits.open ? float(kLargestMaximum) : float(span / minimumStep);
    }
    return limits;
}

QString ShortestForm(double value)
{
    return numtext::PlainText(value);
}

// A parameter that has no place in the test is passed over without an error.
void RefreshPanelOf(const QString& id)
{
    if (const auto position = FindVariationIndex(id))
        RefreshSequencePanel(*position);
}

void ShowValueHint(int page)
{
    const PageVariation v = VariationOfPage(page);
    const float minimum = float(GetMinimumValue(v.id));
    // Up to four decimals for a variation that takes fractions, whole numbers otherwise.
    const QString pattern = v.values->Float() ? QStringLiteral("#######0.####") : QStringLiteral("#######0");
    UpdateStatusMessage(LoadResString(330) + QLatin1Char(' ') + numtext::Format(minimum, pattern) + QLatin1Char(' ')
                        + LoadResString(329) + numtext::SignedSingleText(float(MaximumOf(v))));
}

// Brings the initial or final value into the variation's limits when the
// operator leaves the box; the box's Change then stores the corrected value.
void CorrectValueBox(QLineEdit* box, int page)
{
    SkipOnError([&] {
        const PageVariation v = VariationOfPage(page);
        if (!v.Numeric())
            return;
        const double maximum = WholeMaximum(v);
        // The maximum is applied before the minimum, so if the two contradict each other the
        // minimum wins.
        if (maximum < Val(box->text()))
            box->setText(numtext::PlainText(maximum));
        const float minimum = float(GetMinimumValue(v.id));
        const QString minimumText = numtext::PlainSingleText(minimum);
        const QString upper = v.id.toUpper();
        if (upper == QLatin1String("TEVENT") || upper == QLatin1String("TINTERVAL")) {
            // Here a value equal to the minimum is rewritten too, so the box then shows it in the
            // form of minimumText.
            if (Val(box->text()) <= minimum)
                box->setText(minimumText);
        } else if (minimum > Val(box->text())) {
            box->setText(minimumText);
        }
        // An empty box counts as 0 in the comparisons above, so with a minimum of 0 or below it
        // can get this far and is filled here.
        if (box->text().isEmpty())
            box->setText(minimumText);
    });
    // Stands outside the guarded block so that the hint shown on entry goes away even if the
    // correction failed or did not apply.
    UpdateStatusMessage(QString());
}

// Runs a key check of a value box with the box's limits. The initial and
// final boxes check only numeric ramps and let the window's events run
// before and after the check, keys excepted (they keep their order); the
// step box checks in every case.
template <typename Check>
void CheckValueBox(ValueBox which, int page, Check&& check)
{
    SkipOnError([&] {
        const PageVariation v = VariationOfPage(page);
        QLineEdit* box = BoxOf(which, page);
        // Handled before the numeric test below, since the step box is checked for state lists
        // too; the limits are then 0 to 0.
        if (which == ValueBox::Step) {
            StepLimits limits;
            if (v.Numeric())
                limits = StepLimitsOf(*v.values);
            check(v.values->Float(), limits.lowest, limits.highest, box);
            return;
        }
        if (!v.Numeric())
            return;
        // The limits are worked out before the window's events run, so the check uses them as they
        // stood when the key arrived.
        const float minimum = float(GetMinimumValue(v.id));
        const float maximum = float(WholeMaximum(v));
        ui::DoEventsExceptInput();
        check(v.values->Float(), minimum, maximum, box);
        ui::DoEventsExceptInput();
    });
}

} // namespace

// The reverse of IdentifiertoIndex. A page without a label raises error 9, where the other
// direction answers 0.
QString PageIdentifier(int page)
{
    const QWidget* label = ControlElement(Pulse1, QStringLiteral("lblIdentifier"), page);
    if (!label)
        throw VbError(9);
    return label->property("Tag").toString();
}

void SetVariationField(const QString& identifier, const QString& field, const QString& value)
{
    const auto parameter = CurrentTest->Item(identifier);
    // The values are looked up by the parameter's own identifier, as VariationOfPage does for
    // numeric parameters; the handlers here test for a numeric type before calling.
    const auto values = parameter->Item(identifier);
    // Field names are matched without regard to case, so Initial and CURRENT both work. An unknown
    // name changes nothing.
    const QString name = field.toUpper();
    if (name == QLatin1String("MODE"))
        values->SetMode(numtext::ToInteger(Val(value)));
    else if (name == QLatin1String("INITIAL"))
        values->SetInitialValue(value);
    else if (name == QLatin1String("FINAL"))
        values->SetFinalValue(value);
    else if (name == QLatin1String("STEP"))
        values->SetStepValue(value);
    else if (name == QLatin1String("CURRENT"))
        values->SetCurrValue(value);
    else if (name == QLatin1String("NUMSTEPS"))
        values->SetNumSteps(value);
    else if (name == QLatin1String("FAIL"))
        values->SetFailValue(value);
}

// The initial value and its unit are not in the list, as they apply to a static parameter as well.
// Controls the page does not have are skipped.
void DynamicGUI(int page, bool visible)
{
    for (const char* name : {"txtFinalValue", "txtStepValue", "lblFinal", "lblFinalUnit", "lblStep"})
        if (QWidget* control = ControlElement(Pulse1, QString::fromLatin1(name), page))
            control->setVisible(visible);
}

// While the editor is being built the boxes are filled from the test and
// nothing is written back.
void txtInitialValue_Change(int page)
{
    if (TestEditorBuilding)
        return;
    // Any failure ends the handler where it happened, the test unchanged.
    SkipOnError([&] {
        // While a page is being filled with EditorReady down, the value is not stored and the
        // panel not refreshed, but the test is still marked as changed.
        if (EditorReady) {
            const PageVariation v = VariationOfPage(page);
            if (v.Numeric()) {
                // Goes through a number, so what is stored is numeric whatever the box holds: 12x
                // is stored as 12 and an empty box as 0.
                const QString value = ShortestForm(Val(Box("txtInitialValue", page)->text()));
                SetVariationField(v.id, QStringLiteral("Initial"), value);
                // The current value follows the initial one, so the parameter stands at the start
                // of its ramp after an edit.
                SetVariationField(v.id, QStringLiteral("CURRENT"), value);
            }
            RefreshPanelOf(v.id);
        }
        TestChanged = true;
    });
}

void txtFinalValue_Change(int page)
{
    if (TestEditorBuilding)
        return;
    SkipOnError([&] {
        const PageVariation v = VariationOfPage(page);
        if (v.Numeric())
            SetVariationField(v.id, QStringLiteral("Final"), ShortestForm(Val(Box("txtFinalValue", page)->text())));
        // The flag is down just for the panel refresh. RefreshSequencePanel keeps its errors to
        // itself, so a parameter without a frame does not stop the flag from going up again.
        PreviewRedrawEnabled = false;
        RefreshPanelOf(v.id);
        PreviewRedrawEnabled = true;
        TestChanged = true;
    });
}

void txtStepValue_Change(int page)
{
    if (TestEditorBuilding)
        return;
    SkipOnError([&] {
        const PageVariation v = VariationOfPage(page);
        const QString text = Box("txtStepValue", page)->text();
        if (v.Numeric()) {
            // The mode decides where the number goes: 1 stores the step, 2 the number of steps. In
            // mode 0 nothing is stored, though the test is still marked as changed.
            if (v.values->Mode() == 1)
                SetVariationField(v.id, QStringLiteral("Step"), text);
            else if (v.values->Mode() == 2)
                SetVariationField(v.id, QStringLiteral("NumSteps"), numtext::SignedText(Val(text)));
        }
        RefreshPanelOf(v.id);
        TestChanged = true;
    });
}

void txtInitialValue_GotFocus(int page)
{
    SkipOnError([&] { ShowValueHint(page); });
}

void txtFinalValue_GotFocus(int page)
{
    SkipOnError([&] { ShowValueHint(page); });
}

void txtStepValue_GotFocus(int page)
{
    SkipOnError([&] {
        const PageVariation v = VariationOfPage(page);
        const StepLimits limits = StepLimitsOf(*v.values);
        // The open limit is written from the double constant, because a float cannot hold
        // 2147483647 and would show 2147483648.
        const QString highest = limits.open ? numtext::SignedText(kLargestMaximum)
                                            : numtext::SignedSingleText(limits.highest);
        UpdateStatusMessage(LoadResString(330) + numtext::SignedSingleText(limits.lowest) + QLatin1Char(' ')
                            + LoadResString(329) + highest);
    });
}

void txtInitialValue_LostFocus(int page)
{
    if (auto* box = Element<QLineEdit>(Pulse1, QStringLiteral("txtInitialValue"), page))
        CorrectValueBox(box, page);
}

void txtFinalValue_LostFocus(int page)
{
    if (auto* box = Element<QLineEdit>(Pulse1, QStringLiteral("txtFinalValue"), page))
        CorrectValueBox(box, page);
}

// The filter changes the caller's keyAscii through the reference. If the check is not reached, as
// with an initial box of a state list, the code stays as it was and the key is accepted.
void ValueBox_KeyPress(ValueBox which, int page, int& keyAscii)
{
    CheckValueBox(which, page, [&keyAscii](bool decimals, float lowest, float highest, QLineEdit* box) {
        NumericKeyFilter(keyAscii, decimals, lowest, highest, box);
    });
}

// Runs on the key's release, when the box already contains the typed character and its whole value
// can be compared.
void ValueBox_KeyUp(ValueBox which, int page)
{
    CheckValueBox(which, page, [](bool decimals, float lowest, float highest, QLineEdit* box) {
        CheckMaxValue(decimals, lowest, highest, box);
    });
}

void cmbVoltAngle_Click(int page)
{
    // Keeps selections made while a page is built or filled from being stored as the operator's
    // choice.
    if (TestEditorBuilding || !EditorReady)
        return;
    TestChanged = true;
    SkipOnError([&] {
        const PageVariation v = VariationOfPage(page);
        if (!v.Numeric())
            return;
        auto* list = Element<QComboBox>(Pulse1, QStringLiteral("cmbVoltAngle"), page);
        if (!list)
            throw VbError(9);
        // Reads the step box when called, so mode 0 does not need the box to exist.
        const auto stepBoxNumber = [&] { return ShortestForm(Val(Box("txtStepValue", page)->text())); };
        auto* stepUnit = Element<QLabel>(Pulse1, QStringLiteral("lblStep"), page);
        // The position in the list is the mode number. With no selection the index is -1, and mode
        // and fields stay as they are.
        switch (list->currentIndex()) {
        case 0:
            // The step and the number of steps stay stored; their fields are just hidden.
            SetVariationField(v.id, QStringLiteral("Mode"), QStringLiteral("0"));
            DynamicGUI(page, false);
            break;
        case 1:
            SetVariationField(v.id, QStringLiteral("Mode"), QStringLiteral("1"));
            SetVariationField(v.id, QStringLiteral("Step"), stepBoxNumber());
            DynamicGUI(page, true);
            if (stepUnit)
                stepUnit->setText(v.values->Units().trimmed());
            break;
        case 2:
            SetVariationField(v.id, QStringLiteral("Mode"), QStringLiteral("2"));
            // The box keeps its number when the mode changes, but its meaning changes: a 5 that
            // was a step width in mode 1 is stored here as 5 steps.
            SetVariationField(v.id, QStringLiteral("NumSteps"), stepBoxNumber());
            DynamicGUI(page, true);
            if (stepUnit)
                stepUnit->setText(QStringLiteral("Steps"));
            break;
        default:
            break;
        }
    });
    // Outside the guard, so the sequence is redrawn even if a step above failed.
    RefreshSequenceScreen();
}

void cmbVoltAngle_GotFocus(int page)
{
    SkipOnError([&] {
        const PageVariation v = VariationOfPage(page);
        if (v.Numeric())
            UpdateStatusMessage(QStringLiteral("For no ramping of ") + v.parameter->VariationID()
                                + QStringLiteral(" select Static. For ramping select Linear or Number."));
    });
}

// Takes away the hint that GotFocus put in the status line.
void cmbVoltAngle_LostFocus(int)
{
    UpdateStatusMessage(QString());
}
