#include "vantor/editor/EditorValidation.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/ui/Dialogs.h"
#include "vantor/model/SelectedPulseId.h"
#include "vantor/links/InstrumentErrors.h"
#include "vantor/editor/EditorVariations.h"
#include "vantor/editor/OwnVariationEntry.h"
#include "vantor/editor/EditorHooks.h"
#include "vantor/editor/ValidationChecks.h"
#include "vantor/editor/ValueLimits.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/base/Globals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

using numtext::Val;

const QString kLineBreak = QStringLiteral("\r");
const QString kInitial = QStringLiteral("Initial Value");
const QString kFinal = QStringLiteral("Final Value");
const QString kNumeric = QStringLiteral("NUMERIC");

// The ramp values of a variation's first entry, read by their leading
// numbers.
struct Ramp {
    QString id;
    int mode = 0;
    float start = 0;
    float initial = 0;
    float final = 0;
    float step = 0;
    float minStep = 0;
};

Ramp RampOf(const CMultiVariations& parameter)
{
    const std::shared_ptr<CVariation> first = parameter.Item(1);
    Ramp ramp;
    ramp.id = parameter.VariationID();
    ramp.mode = first->Mode();
    ramp.start = float(Val(first->CurrValue()));
    ramp.initial = float(Val(first->InitialValueText()));
    ramp.final = float(Val(first->FinalValue()));
    ramp.step = float(Val(first->StepValue()));
    ramp.minStep = float(Val(first->MinStepValue()));
    return ramp;
}

bool IsEventTiming(const QString& id)
{
    const QString upper = id.toUpper();
    return upper == QLatin1String("TINTERVAL") || upper == QLatin1String("TEVENT");
}

// One TEVENT/TINTERVAL pair: when the two do not make whole mains periods
// the test's comment says so, after what the operator or client wrote; the validation goes on either way. A pair
// without its partner is not judged.
void CheckEventPair(bool& noted, bool eventFinal, bool intervalFinal)
{
    if (noted)
        return;
    const std::shared_ptr<CVariation> event = OwnVariationEntry(QStringLiteral("TEVENT"));
    const std::shared_ptr<CVariation> interval = OwnVariationEntry(QStringLiteral("TINTERVAL"));
    if (!event || !interval)
        return;
    const QString eventValue = eventFinal ? event->FinalValue() : event->CurrValue();
    const QString intervalValue = intervalFinal ? interval->FinalValue() : interval->CurrValue();
    if (ValidateTEvent_TInterval(eventValue, eventFinal ? kFinal : kInitial, intervalValue,
                                 intervalFinal ? kFinal : kInitial))
        return;
    CurrentTest->AddToComments(QStringLiteral("Due to the fact that Tevent or TInterval are not integral whole periods "
                                            "Tinterval has been rounded down to the nearest whole number."));
    noted = true;
}

bool TimeSettingsGiveSteps()
{
    if (TestTiming->TestDurationMode() == 4)
        return true;
    qint32 repetitions = 0;
    // Times that cannot be worked out give no steps.
    SkipOnError([&] { repetitions = CalculateTestRepetitions(); });
    if (repetitions > 0)
        return true;
    // Too many steps is no zero-step set-up: the operator is told which.
    if (TestRepetitionsBeyondCount())
        ShowTestSetupWarning(1, QStringLiteral("The test has more than %1 steps: fewer passes or steps a pass are "
                                               "needed.")
                                    .arg(std::numeric_limits<qint32>::max()));
    else
        ShowTestSetupWarning(3, QString());
    return false;
}

bool FirstPass()
{
    bool noted = false;
    for (int i = 1; i <= CurrentTest->Count(); ++i) {
        const std::shared_ptr<CMultiVariations> parameter = CurrentTest->Item(i);
        if (parameter->VariationType() != kNumeric)
            continue;
        const Ramp ramp = RampOf(*parameter);
        if (!ValidateEventTiming(ramp.start, i, kInitial, float(GetMinimumValue(ramp.id))))
            return false;
        const bool eventTiming = IsEventTiming(ramp.id);
        if (eventTiming)
            CheckEventPair(noted, false, false);
        if (ramp.mode <= 0)
            continue;
        const std::shared_ptr<CVariation> first = parameter->Item(1);
        if (!ValidateEventTiming(ramp.final, i, kFinal, float(Val(first->MinValue()))))
            return false;
        if (eventTiming) {
            CheckEventPair(noted, false, true);
            CheckEventPair(noted, true, false);
            CheckEventPair(noted, true, true);
        }
        if (ramp.mode != 1)
            continue;
        if (!ValidateEventTiming(ramp.step, i, QStringLiteral("Step Value"), ramp.minStep))
            return false;
        if (ramp.minStep >= 1 && ramp.step != std::trunc(ramp.step)) {
            ShowTestSetupWarning(1, QStringLiteral("The step Value for ") + ramp.id +
                                        QStringLiteral(" should be whole numbers "));
            return false;
        }
    }
    return true;
}

void StepLimitMessage(const QString& id, const char* relation, float limit)
{
    ShowTestSetupWarning(9, QStringLiteral("The ") + id + QStringLiteral(" step value should be ") +
                                QLatin1String(relation) + QStringLiteral(" than ") + numtext::SignedSingleText(limit));
}

// The decimals a value's text shows: "0.25" two, "2E-03" three, "40" none.
int ShownDecimals(const QString& text)
{
    const QString plain = numtext::PlainText(Val(text));
    const qsizetype exponent = plain.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive);
    const QString mantissa = exponent < 0 ? plain : plain.left(exponent);
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    int decimals = point < 0 ? 0 : int(mantissa.size() - point - 1);
    if (exponent >= 0)
        decimals -= plain.mid(exponent + 1).toInt();
    return std::clamp(decimals, 0, 15);
}

// The step, the range and the minimum step of a ramp compared as the operator
// typed them: on the grid of the finest decimal any of its texts shows, so a
// step of 0.2 over 0.3 to 0.5 is the range and not a binary neighbour of it.
struct TypedRamp {
    double scale = 1;
    double step = 0;
    double range = 0;
    double minStep = 0;
};

double OnGrid(double value, double scale) { return std::round(value * scale); }

TypedRamp TypedRampOf(const CMultiVariations& parameter)
{
    const std::shared_ptr<CVariation> first = parameter.Item(1);
    const QString texts[] = {first->InitialValueText(), first->FinalValue(), first->StepValue(),
                             first->MinStepValue()};
    int decimals = 0;
    for (const QString& text : texts)
        decimals = std::max(decimals, ShownDecimals(text));
    TypedRamp ramp;
    ramp.scale = std::pow(10.0, decimals);
    ramp.step = OnGrid(Val(first->StepValue()), ramp.scale);
    ramp.minStep = OnGrid(Val(first->MinStepValue()), ramp.scale);
    ramp.range = OnGrid(std::fabs(Val(first->FinalValue()) - Val(first->InitialValueText())), ramp.scale);
    if (ramp.range == 0)
        ramp.range = ramp.minStep;
    return ramp;
}

bool SecondPass()
{
    for (int i = 1; i <= CurrentTest->Count(); ++i) {
        const std::shared_ptr<CMultiVariations> parameter = CurrentTest->Item(i);
        if (parameter->VariationType() != kNumeric)
            continue;
        const Ramp ramp = RampOf(*parameter);
        if (ramp.mode != 1)
            continue;
        const TypedRamp typed = TypedRampOf(*parameter);
        if (typed.step > typed.range) {
            StepLimitMessage(ramp.id, "less", float(typed.range / typed.scale));
            return false;
        }
        if (typed.step < typed.minStep) {
            StepLimitMessage(ramp.id, "greater", ramp.minStep);
            return false;
        }
    }
    return true;
}

// A Number-mode ramp whose step is no whole multiple of its minimum step:
// offers the number of steps that a multiple gives. True when the operator
// took it (the count is then stored) and the validation may go on.
bool OfferWholeMultiple(const CMultiVariations& parameter, const Ramp& ramp)
{
    const qint16 corrected = numtext::ToInteger(std::floor(ramp.step / ramp.minStep) * ramp.minStep);
    if (corrected == 0) {
        // A step below the minimum step has no multiple to offer.
        StepLimitMessage(ramp.id, "greater", ramp.minStep);
        return false;
    }
    const double count = ramp.final < ramp.initial ? (double(ramp.start) - ramp.final) / corrected
                                                   : (double(ramp.final) - ramp.start) / corrected;
    const QString countText = numtext::SignedText(count);
    const std::shared_ptr<CVariation> first = parameter.Item(1);
    const QString question =
        ramp.id + QStringLiteral(" Number Mode") + kLineBreak + numtext::SignedText(Val(first->NumSteps()) - 1) +
        QStringLiteral(" steps gives a voltage step of ") + first->StepValue() + kLineBreak +
        QStringLiteral("If the number of steps was changed to ") + countText + kLineBreak +
        QStringLiteral("The new voltage step would be ") + QString::number(corrected) + kLineBreak +
        QStringLiteral("Shall I change the step value and continue running the test");
    if (ShowTestSetupWarning(2, question).toInt() != ui::vbYes)
        return false;
    SetVariationField(ramp.id, QStringLiteral("STEP"), countText);
    DisplayVariationValues();
    return true;
}

bool ThirdPass()
{
    for (int i = 1; i <= CurrentTest->Count(); ++i) {
        const std::shared_ptr<CMultiVariations> parameter = CurrentTest->Item(i);
        const Ramp ramp = RampOf(*parameter);
        if (ramp.mode <= 0)
            continue;
        const double divisor = numtext::RoundHalfEven(ramp.minStep);
        const double remainder = divisor == 0 ? 0 : std::fmod(numtext::RoundHalfEven(ramp.step), divisor);
        if (remainder != 0 && ramp.mode == 2 && !OfferWholeMultiple(*parameter, ramp))
            return false;
        if (RunMode == 2)
            editorwindow::ShowRunValues(i);
        else
            editorwindow::ShowCurrValues(i);
    }
    return true;
}

bool ValidateTest()
{
    if (SelectedPulseId().toInt() == 12)
        return true;
    return TimeSettingsGiveSteps() && FirstPass() && SecondPass() && ThirdPass() && ValidatePNWMesk();
}

} // namespace

bool ValidateAllInformation()
{
    if (!CurrentTest || !TestTiming)
        return false;
    bool valid = false;
    // A value that cannot be worked out fails the validation; nothing
    // escapes to the command that asked.
    SkipOnError([&] { valid = ValidateTest(); });
    return valid;
}
