/*
 * Checks values of the test before it is run: one value against its limits, the event and interval
 * pair against whole periods, and the Mesk pulse times against the repetition interval. The values
 * come from the variations of CurrentTest as text and are turned into numbers here. Times of the
 * TEVENT and TINTERVAL pair are compared in mains periods, whatever unit they were entered in. A
 * failed check changes no value; it only returns false, in two of the three functions after
 * showing a warning.
 */
#include "vantor/editor/ValidationChecks.h"

#include "common/NumberText.h"
#include "vantor/links/InstrumentErrors.h"
#include "vantor/editor/OwnVariationEntry.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/base/Globals.h"

#include <QComboBox>
#include <cmath>

namespace {

using numtext::Val;

const QString kCR = QStringLiteral("\r");

// The numbers of the messages: the invariant form (" .5") and the locale's
// general form ("0.5").
QString Invariant(double value) { return numtext::SignedText(value); }
QString Local(double value) { return numtext::PlainText(value); }

// Static: the initial value; a ramp: the smaller (or larger) of its ends.
double RampEnd(const CVariation& entry, bool larger)
{
    // For a static entry the final value is ignored, whatever text it still holds.
    const double initial = Val(entry.InitialValueText());
    if (entry.Mode() == 0)
        return initial;
    const double final = Val(entry.FinalValue());
    return larger ? std::max(initial, final) : std::min(initial, final);
}

} // namespace

bool ValidateEventTiming(float value, int variationIndex, const QString& fieldLabel, float minimum)
{
    const auto parameter = CurrentTest->Item(variationIndex);
    const QString id = parameter->VariationID();
    // The caller supplies the limit. For most variations falling below it ends the check with a
    // message, while TEVENT and TINTERVAL are explained as a pair, because the limit of one
    // depends on the other.
    if (value < minimum) {
        const QString upperId = id.toUpper();
        if (upperId != QLatin1String("TINTERVAL") && upperId != QLatin1String("TEVENT")) {
            ShowTestSetupWarning(1, id + QStringLiteral(" : ") + fieldLabel + numtext::SignedSingleText(value) +
                                        kCR + QStringLiteral("This should at least be ") +
                                        numtext::PlainSingleText(minimum));
            return false;
        }
        const QString label = fieldLabel.toUpper();
        const bool final = label.contains(QLatin1String("FINAL"));
        // Only the labels of the two ends are judged as a pair. A step value of TEVENT or
        // TINTERVAL that lies below the minimum goes on to the multiple check.
        if (final || label.contains(QLatin1String("INITIAL"))) {
            const auto tEvent = OwnVariationEntry(QStringLiteral("TEVENT"));
            const auto tInterval = OwnVariationEntry(QStringLiteral("TINTERVAL"));
            // Without its partner the pair cannot be judged.
            if (!tEvent || !tInterval)
                return true;
            // The message shows the same end of both partners: final with final, otherwise the
            // current values. With 0.5 and 1 periods it reads as a sum of 1.5, short of the 2
            // required.
            const double event = ConvertTimeToPeriods(QStringLiteral("TEVENT"),
                                                      final ? tEvent->FinalValue() : tEvent->CurrValue());
            const double interval = ConvertTimeToPeriods(QStringLiteral("TINTERVAL"),
                                                         final ? tInterval->FinalValue() : tInterval->CurrValue());
            ShowTestSetupWarning(6, QStringLiteral("TEvent + TInterval >= 2 periods ") + kCR + Local(event) +
                                        QStringLiteral(" + ") + Local(interval) + QStringLiteral(" = ") +
                                        Invariant(event + interval));
            return false;
        }
    }
    const QString minimumStep = parameter->Item(1)->MinStepValue();
    const double step = Val(minimumStep);
    // Steps of 1 or less are not checked. Above 1 the rounded divisor is at least 1, so fmod never
    // divides by zero.
    if (step > 1) {
        // Both numbers are rounded to whole ones first, halves to the even neighbour. With a step
        // of 5, 15 passes, while 12.5 is tested as 12, leaves 2 and is refused.
        const double whole = numtext::RoundHalfEven(value);
        const double divisor = numtext::RoundHalfEven(step);
        if (std::fmod(whole, divisor) != 0) {
            ShowTestSetupWarning(1, id + QStringLiteral(" : ") + fieldLabel + numtext::SignedSingleText(value) +
                                        kCR + QStringLiteral("This value can only be multiples of ") + minimumStep);
            return false;
        }
    }
    return true;
}

bool ValidateTEvent_TInterval(const QString& tEventValue, const QString& tEventLabel, const QString& tIntervalValue,
                              const QString& tIntervalLabel)
{
    Q_UNUSED(tEventLabel);
    Q_UNUSED(tIntervalLabel);
    if (!FindVariationIndex(QStringLiteral("TEVENT")) || !FindVariationIndex(QStringLiteral("TINTERVAL")))
        return true;
    // Single precision drops tiny conversion errors, so a sum of 1.00000000001 counts as 1 and
    // passes.
    const float event = float(ConvertTimeToPeriods(QStringLiteral("TEVENT"), tEventValue));
    const float interval = float(ConvertTimeToPeriods(QStringLiteral("TINTERVAL"), tIntervalValue));
    const float sum = event + interval;
    // A whole sum equals its own ceiling: 0.5 + 1.5 = 2 passes, 0.5 + 1 = 1.5 is compared with 2
    // and fails.
    return sum == std::ceil(sum);
}

bool ValidatePNWMesk()
{
    const QString type = Pulse1 ? Pulse1->cmbPulseList->currentText().toUpper() : QString();
    if (!type.contains(QLatin1String("MESK")) || !type.contains(QLatin1String("TRANSITION")))
        return true;
    const auto rate = OwnVariationEntry(IntervalVariationId());
    const auto t1 = OwnVariationEntry(QStringLiteral("T1"));
    const auto t2 = OwnVariationEntry(QStringLiteral("T2"));
    const auto t3 = OwnVariationEntry(QStringLiteral("T3"));
    if (!rate || !t1 || !t2 || !t3)
        return true;
    // The worst case is tested: the shortest interval against the longest times, even if they
    // never occur in the same step. An interval ramp from 100 to 50 with T1 from 10 to 20, T2 at
    // 10 and T3 at 25 gives 55 against 50 and fails, though the start values would fit.
    const double interval = RampEnd(*rate, false);
    const double a = RampEnd(*t1, true);
    const double b = RampEnd(*t2, true);
    const double c = RampEnd(*t3, true);
    const double sum = a + b + c;
    // A sum that exactly fills the interval is accepted.
    if (sum > interval) {
        ShowTestSetupWarning(4, QStringLiteral("RepRate = ") + Local(interval) + kCR + QStringLiteral("T1 + T2 + T3 ->  ") +
                                    Local(a) + QStringLiteral("  +  ") + Local(b) + QStringLiteral("  +  ") + Local(c) +
                                    QStringLiteral(" = ") + Invariant(sum) + kCR);
        return false;
    }
    return true;
}
