/*
 * Works out limits that depend on other settings of the test and applies some of them to what was
 * entered. GetMinimumValue ties the event and the interval to each other, ChangeMaxVoltage lets
 * the voltage limit follow the nominal voltage, and StepValueLostFocus corrects the step field
 * when the operator leaves it. The limits are computed from the current entries on each call, so
 * they have to be asked for again after a partner value changes.
 */
#include "vantor/editor/ValueLimits.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/model/SelectedPulseId.h"
#include "vantor/editor/OwnVariationEntry.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/forms/StatusBarPanel.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/base/Globals.h"

#include <QLineEdit>
#include <cmath>

namespace {

using numtext::Val;

// The unit is read from the Tag of the option button that the entry's OptionMode points to. An
// empty result matches neither unit below.
QString UnitMode(const CVariation& first)
{
    const QWidget* option = ControlElement(Pulse1, QStringLiteral("optMode"), first.OptionMode());
    return option ? option->property("Tag").toString().toUpper() : QString();
}

} // namespace

double GetMinimumValue(const QString& identifier)
{
    const auto entry = OwnVariationEntry(identifier);
    // A variation missing from the test is an error here, not a limit of 0; callers must be ready
    // for the exception.
    if (!entry)
        throw VbError(5);
    // This pulse takes its own minimum as it stands, without the pair rule.
    if (SelectedPulseId().toInt() == 12)
        return Val(entry->MinValue());
    const float minimum = float(Val(entry->MinValue()));
    const QString upper = identifier.toUpper();
    QString partnerId;
    if (upper == QLatin1String("TEVENT"))
        partnerId = QStringLiteral("TINTERVAL");
    else if (upper == QLatin1String("TINTERVAL"))
        partnerId = QStringLiteral("TEVENT");
    else
        return minimum;
    const auto partner = OwnVariationEntry(partnerId);
    if (!partner)
        return minimum;
    const QString mode = UnitMode(*CurrentTest->Item(*FindVariationIndex(identifier))->Item(1));
    float bound = 0;
    // Event and interval together must last at least 2 periods, so the partner leaves the rest: at
    // 0.5 periods the bound is 1.5, at 3 periods it is -1 and the entry's own minimum wins. In
    // time units the same rule uses twice the mains period.
    if (mode == QLatin1String("PERIOD"))
        bound = float(2 - ConvertTimeToPeriods(partnerId, partner->CurrValue()));
    else if (mode == QLatin1String("TIME"))
        bound = float(2 * MainsPeriod() - ConvertPeriodsToTime(partnerId, partner->CurrValue()));
    return bound > minimum ? bound : minimum;
}

void ChangeMaxVoltage(const QString& name)
{
    // Both parameters are confirmed to be in the test before they are fetched below.
    if (name.toUpper() != QLatin1String("UNOM") || !CurrentTest->IsGenParam(QStringLiteral("UNOM"))
        || !CurrentTest->IsMultiParam(QStringLiteral("VOLTAGE")))
        return;
    const auto voltage = CurrentTest->Item(QStringLiteral("VOLTAGE"))->Item(1);
    const QString units = voltage->Units();
    const QString nominalText = CurrentTest->GenParamItem(QStringLiteral("UNOM"))->Value();
    // An empty or non-numeric nominal voltage gives no limit to follow.
    if (!numtext::IsNumeric(nominalText))
        return;
    const double nominal = numtext::ToDouble(nominalText);
    if (units.contains(QLatin1Char('V'))) {
        // 120 % of nominal, capped at 300: 230 gives 276, while 400 gives 480 and is cut to 300.
        voltage->SetMaxValue(numtext::PlainText(nominal / 100 * 120));
        if (Val(voltage->MaxValue()) > 300)
            voltage->SetMaxValue(QStringLiteral("300"));
    } else if (units.contains(QLatin1Char('%'))) {
        // The same cap as a percentage: a nominal of 400 allows 75 %. At 250 the 120 % is exactly
        // 300, so the two cases meet there.
        voltage->SetMaxValue(nominal > 250 ? numtext::PlainText(300 / nominal * 100) : QStringLiteral("120"));
    }
}

void StepValueLostFocus(int index)
{
    const QWidget* identifier = ControlElement(Pulse1, QStringLiteral("lblIdentifier"), index);
    auto* field = Element<QLineEdit>(Pulse1, QStringLiteral("txtStepValue"), index);
    const auto entry = identifier ? OwnVariationEntry(identifier->property("Tag").toString()) : nullptr;
    if (field && entry) {
        const double span = std::fabs(Val(entry->FinalValue()) - Val(entry->InitialValueText()));
        const double minimumStep = Val(entry->MinStepValue());
        float lowest = 0;
        float highest = 0;
        bool bounded = true;
        // In mode 1 the field holds a step size, in mode 2 a number of steps. From 10 to 50 with a
        // minimum step of 5 the size may be 5 to 40 and the number 1 to 8.
        if (entry->Mode() == 1) {
            lowest = float(minimumStep);
            highest = float(span);
        } else if (entry->Mode() == 2) {
            lowest = 1;
            // A minimum step of 0 sets no upper limit on the number of steps.
            bounded = minimumStep != 0;
            highest = bounded ? float(span / minimumStep) : 0;
        }
        // When the span is smaller than the minimum step, the lower limit wins: a span of 3 with a
        // minimum step of 5 leaves only 5.
        if (highest < lowest)
            highest = lowest;
        if (bounded && Val(field->text()) > highest)
            field->setText(numtext::PlainSingleText(highest));
        if (Val(field->text()) < lowest)
            field->setText(numtext::PlainSingleText(lowest));
    }
    // Clears the status text even when no field or entry was found.
    UpdateStatusMessage(QString());
}

void UpdateStatusMessage(const QString& message)
{
    if (Pulse1)
        if (StatusBarPanel* panel = Pulse1->Panel(1))
            panel->SetText(message);
}
