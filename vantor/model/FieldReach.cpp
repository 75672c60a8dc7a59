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

QString FieldBeyondReach(const CTestInfo& test, bool continuous, std::optional<double> sourceMaxCurrent)
{
    const std::shared_ptr<CCoil> own = test.SpecialObject;
    const QString id = QStringLiteral("FIELD");
    if (!own || !test.IsMultiParam(id))
        return QString();
    const auto parameter = test.Item(id);
    const std::shared_ptr<CVariation> field = parameter && parameter->Count() >= 1 ? parameter->Item(1) : nullptr;
    if (!field)
        return QString();
    std::shared_ptr<CCoil> coil = own;
    const int count = CoilList ? CoilList->Count() : 0;
    for (int k = 1; k <= count; ++k)
        if (CoilList->Item(k)->CoilName() == own->CoilName()) {
            coil = CoilList->Item(k);
            break;
        }
    const std::optional<double> limit = FieldLimit(*coil, own->CoilFactor(), continuous, sourceMaxCurrent);
    return limit ? FieldBeyondReach(*field, *limit, own->CoilName()) : QString();
}
