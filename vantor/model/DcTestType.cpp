/*
 * Recognises DC tests by their type text and brings their frequency parameter to 0, reporting a
 * differing earlier value.
 */
#include "vantor/model/DcTestType.h"

#include "common/NumberText.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CTestInfo.h"

bool IsDcTestType(const QString& typeText)
{
    const QString type = typeText.toUpper();
    return type.contains(QLatin1String("DC VOLTAGE DIPS/SHORT INTERRUPTIONS")) ||
           type.contains(QLatin1String("DC VOLTAGE VARIATIONS"));
}

std::optional<QString> PutDcFrequency(CTestInfo& test)
{
    const QString name = QStringLiteral("FREQUENCY");
    if (!IsDcTestType(test.PulseType()) || !test.IsGenParam(name))
        return std::nullopt;
    CGenParam& frequency = *test.GenParamItem(name);
    const QString zero = QStringLiteral("0");
    // Kept before the overwrite, because the result reports it.
    const QString held = frequency.Value();
    frequency.SetValue(zero);
    frequency.SetMinValue(zero);
    frequency.SetMaxValue(zero);
    // The offered list is rebuilt only when it is not already the single entry 0.
    if (frequency.Count() != 1 || frequency.Item(1)->Value() != zero) {
        while (frequency.Count() > 0)
            frequency.Remove(QVariant(1));
        frequency.Add(zero, zero);
    }
    // The numeric test is needed because an empty text also reads 0, yet must be reported.
    if (numtext::IsNumeric(held) && numtext::Val(held) == 0)
        return std::nullopt;
    return held.trimmed();
}
