// The sequence frames' spin buttons: a parameter's current value or state
// one step back or on. The model keeps it within its range.

#include "vantor/editor/EditorVariations.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "vantor/editor/EditorHooks.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/base/Globals.h"

namespace {

using numtext::Val;

// The identifier of the parameter at position `index`.
QString ParameterAt(int index)
{
    QString key = editorwindow::GetVariationID(index);
    // An empty identifier from the window falls back to the one held by the test's own variation
    // at that position.
    if (key.isEmpty())
        key = CurrentTest->Item(index)->VariationID();
    return key;
}

void StepCurrentValue(int index, bool up)
{
    SkipOnError([&] {
        const QString key = ParameterAt(index);
        const auto parameter = CurrentTest->Item(key);
        if (parameter->VariationType() == QLatin1String("NUMERIC")) {
            const auto values = parameter->Item(1);
            const double initial = values->InitialValue();
            const double final = Val(values->FinalValue());
            const double step = Val(values->StepValue());
            const double current = Val(values->CurrValue());
            const bool rising = final >= initial;
            // Up moves toward the final value and down toward the initial one, whatever their
            // order. With initial 0, final 10, step 2 and current 4, up gives 6 and down gives 2.
            // With initial 10 and final 0 the range falls, so up gives 2 and down gives 6.
            const double next = (up == rising) ? current + step : current - step;
            const QString text = (!up && !rising) ? numtext::SignedText(next) : numtext::PlainText(next);
            SetVariationField(key, QStringLiteral("Current"), text);
        } else if (parameter->VariationType() == QLatin1String("STATE")) {
            // A state is stepped by its index, so no value text is computed here.
            parameter->SetCurrentStateIndex(parameter->CurrentStateIndex() + (up ? 1 : -1));
        }
    });
    // The refresh and the changed mark stand outside the skipped block, so they follow even a step
    // that ended in an error.
    RefreshSequencePanel(index);
    TestChanged = true;
}

} // namespace

void SeqSpin_SpinDown(int index)
{
    StepCurrentValue(index, false);
}

void SeqSpin_SpinUp(int index)
{
    StepCurrentValue(index, true);
}
