/*
 * Gives the preview its values from the current test, its timing and the main window's hooks.
 * Reads go down a chain, from panel number to identifier, to parameter, to entry, and Present
 * turns a null object at each link into error 91. Nothing is cached, so a change to the test or
 * the hooks shows at the next read.
 */
#include "vantor/preview/PreviewReads.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/preview/PreviewHooks.h"
#include "vantor/base/Globals.h"

#include <cmath>

PreviewWindowHooks& PreviewHooks()
{
    // One shared instance, made on first use, so hooks set through the returned reference apply to
    // all later reads.
    static PreviewWindowHooks hooks;
    return hooks;
}

namespace preview {

namespace {

template <typename T>
T& Present(const std::shared_ptr<T>& object)
{
    if (!object)
        throw VbError(91);
    // The reference carries no ownership, so the object must stay owned elsewhere while it is
    // used.
    return *object;
}

} // namespace

CTestInfo& Test()
{
    return Present(CurrentTest);
}

CTime& Timing()
{
    return Present(TestTiming);
}

QString TestType()
{
    return Test().PulseType().toUpper();
}

CMultiVariations& Parameter(const QString& identifier)
{
    return Present(Test().Item(identifier));
}

CMultiVariations& ParameterAt(int position)
{
    return Present(Test().Item(position));
}

CVariation& FirstEntry(const CMultiVariations& parameter)
{
    return Present(parameter.Item(1));
}

CVariation& OwnEntry(const QString& identifier)
{
    // The identifier is used twice: to find the parameter, then the entry of the same name inside
    // it.
    return Present(Parameter(identifier).Item(identifier));
}

QString PanelTag(int n)
{
    if (PreviewHooks().IdentifierTag)
        return PreviewHooks().IdentifierTag(n);
    const CTestInfo& test = Test();
    // Without a hook, a test with 3 parameters answers panels 1 to 3, and panel 10 raises error
    // 340. With no parameters, panel 1 still answers "VOLTAGE".
    if (n >= 1 && n <= test.Count())
        return ParameterAt(n).VariationID().toUpper();
    if (n == 1)
        return QStringLiteral("VOLTAGE");
    throw VbError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(n));
}

CMultiVariations& PanelParameter(int n)
{
    return Parameter(PanelTag(n));
}

double PanelRunValue(int n)
{
    return numtext::Val(FirstEntry(PanelParameter(n)).RunValue());
}

int RampSelectorIndex(int n)
{
    if (PreviewHooks().VoltAngleListIndex)
        return PreviewHooks().VoltAngleListIndex(n);
    return FirstEntry(PanelParameter(n)).Mode();
}

double SelectedTypeMaxVoltage()
{
    std::optional<QString> text;
    if (PreviewHooks().SelectedTypeMaxVoltage)
        text = PreviewHooks().SelectedTypeMaxVoltage();
    // Reached both when no hook is set and when the hook returns no value.
    if (!text)
        throw VbError(438);
    return numtext::ToDouble(*text);
}

bool IsNegativePolarity(const QString& polarity)
{
    return polarity.toUpper().contains(QLatin1String("NEGATIVE"));
}

double Divide(double a, double b)
{
    if (b == 0)
        throw VbError(11);
    const double quotient = a / b;
    // Catches overflow, such as 1e308 / 1e-10, and also a NaN operand.
    if (!std::isfinite(quotient))
        throw VbError(6);
    return quotient;
}

} // namespace preview
