#include "vantor/model/FieldReach.h"

#include "common/NumberText.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CCoils.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/base/Globals.h"

#include <algorithm>
#include <cmath>

std::optional<double> FieldLimit(const CCoil& coil, const QString& factor, bool continuous,
                                 std::optional<double> sourceMaxCurrent)
{
    const QString maximumText = continuous ? coil.MaxContinuousFieldStrength() : coil.MaxBurstFieldStrength();
    if (!numtext::IsNumeric(maximumText))
        return std::nullopt;
    const double maximum = numtext::RoundHalfEven(numtext::ToDouble(maximumText));
    if (!sourceMaxCurrent)
        return maximum;
    // The field of the most current the source drives on its lowest range,
    // whole amperes, rounded down: rounded up, the limit would ask for a
    // current above it (29 A/m on a coil of 0.87 A/m per ampere is 33.3 A,
    // and the source gives 33), and the run would find no range for it.
    // The small allowance keeps a product that is whole in decimals (100 A
    // of 0.87) from falling below itself in binary.
    const double drive = std::floor(std::trunc(*sourceMaxCurrent * 1000 / 135) * numtext::Val(factor) + 1e-9);
    return std::min(maximum, drive);
}

QString FieldBeyondReach(const CVariation& field, double limit, const QString& coilName)
{
    struct Value {
        const char* key;
        QString text;
    };
    QList<Value> values{{"Initial", field.InitialValueText()}, {"Current", field.CurrValue()},
                        {"Run Value", field.RunValue()}};
    if (field.Mode() != 0)
        values.insert(1, {"Final", field.FinalValue()});
    for (const Value& value : values) {
        if (numtext::Val(value.text) <= limit)
            continue;
        return QStringLiteral("FIELD %1=%2 %3 is above %4 %3, the most the coil \"%5\" reaches with this AC source.")
            .arg(QString::fromLatin1(value.key), value.text.trimmed(), field.Units().trimmed(),
                 numtext::PlainText(limit), coilName);
    }
    return QString();
}

namespace {

// The test's FIELD ramp; null when it has none.
std::shared_ptr<CVariation> FieldOf(const CTestInfo& test)
{
    const QString id = QStringLiteral("FIELD");
    if (!test.IsMultiParam(id))
        return nullptr;
    const auto parameter = test.Item(id);
    return parameter && parameter->Count() >= 1 ? parameter->Item(1) : nullptr;
}

} // namespace

std::optional<double> FieldLimit(const CTestInfo& test, bool continuous, std::optional<double> sourceMaxCurrent)
{
    const std::shared_ptr<CCoil> own = test.SpecialObject;
    if (!own)
        return std::nullopt;
    std::shared_ptr<CCoil> coil = own;
    const int count = CoilList ? CoilList->Count() : 0;
    for (int k = 1; k <= count; ++k)
        if (CoilList->Item(k)->CoilName() == own->CoilName()) {
            coil = CoilList->Item(k);
            break;
        }
    return FieldLimit(*coil, own->CoilFactor(), continuous, sourceMaxCurrent);
}

QString FieldBeyondReach(const CTestInfo& test, bool continuous, std::optional<double> sourceMaxCurrent)
{
    const std::shared_ptr<CVariation> field = FieldOf(test);
    const std::optional<double> limit = field ? FieldLimit(test, continuous, sourceMaxCurrent) : std::nullopt;
    return limit ? FieldBeyondReach(*field, *limit, test.SpecialObject->CoilName()) : QString();
}

QString LowerFieldIntoReach(CTestInfo& test, bool continuous, std::optional<double> sourceMaxCurrent)
{
    const std::shared_ptr<CVariation> field = FieldOf(test);
    const std::optional<double> limit = field ? FieldLimit(test, continuous, sourceMaxCurrent) : std::nullopt;
    if (!limit || FieldBeyondReach(*field, *limit, QString()).isEmpty())
        return QString();
    const QString reach = numtext::PlainText(*limit);
    LowerFieldValues(*field, *limit, reach, reach);
    return reach + QLatin1Char(' ') + field->Units().trimmed();
}

void LowerFieldValues(CVariation& field, double limit, const QString& final, const QString& others)
{
    field.SetMaxValue(numtext::PlainText(limit));
    if (numtext::Val(field.FinalValue()) > limit)
        field.SetFinalValue(final);
    if (numtext::Val(field.InitialValueText()) > limit)
        field.SetInitialValue(others);
    if (numtext::Val(field.CurrValue()) > limit)
        field.SetCurrValue(others);
    if (numtext::Val(field.RunValue()) > limit)
        field.SetRunValue(others);
}
