// The power-magnetics routines of the PulseEdFunctions module.
#include "vantor/model/PulseEdFunctions.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/links/InstrumentErrors.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/base/Globals.h"

namespace {

// Takes the lowest range that holds the voltage, its end included: with 150 and 300, 150 V gives
// 150 and 151 V gives 300. Above both it reports error 3 and returns -1, which callers must tell
// from a range. low must be the smaller one.
qint16 RangeFor(float voltage, qint16 low, qint16 high)
{
    if (voltage <= low)
        return low;
    if (voltage <= high)
        return high;
    ShowPowerMagneticsError(3, numtext::PlainSingleText(voltage));
    return -1;
}

} // namespace

// The current is the field over the coil factor: a field of 100 with a factor of 50 gives 2. A
// text holding "curr" in any case picks the current value, any other the run value. Raises 91
// without a test or coil, 5 without the field's entry and 11 for a factor that reads as 0.
double CoilCurrentFromField(const QString& which)
{
    if (!CurrentTest)
        throw VbError(91);
    const auto field = CurrentTest->Item(QStringLiteral("FIELD"))->Item(QStringLiteral("FIELD"));
    if (!field)
        throw VbError(5);
    const QString value = which.toUpper().contains(QLatin1String("CURR")) ? field->CurrValue() : field->RunValue();
    const std::shared_ptr<CCoil> coil = CurrentTest->SpecialObject;
    if (!coil)
        throw VbError(91);
    const double factor = numtext::Val(coil->CoilFactor());
    if (factor == 0)
        throw VbError(11);
    return numtext::Val(value) / factor;
}

void ShowTargetCoilCurrent(const QString& which)
{
    // Both start at 0, so that a reading that fails leaves 0 and the display goes on.
    double current = 0, tolerance = 0;
    SkipOnError([&] { current = CoilCurrentFromField(which); });
    SkipOnError([&] {
        tolerance = numtext::ToDouble(CurrentTest->GenParamItem(QStringLiteral("TOLERANCE"))->Value());
    });
    const double low = (100 - tolerance) * current / 100;
    const double high = (100 + tolerance) * current / 100;
    KnobScale scale;
    scale.value = current;
    // The scale reaches 1 percent past the tolerance band: a current of 2 with a tolerance of 5
    // gives a band of 1.9 to 2.1 and a scale of 1.881 to 2.121.
    scale.minimum = low - low / 100;
    scale.maximum = high + high / 100;
    scale.valuePair1 = high;
    scale.valuePair2 = low;
    scale.pointer2 = low;
    scale.pointer3 = high;
    if (EngineWindowHooks().SetKnobScale)
        EngineWindowHooks().SetKnobScale(scale);
    enginewindow::SetCaption(QStringLiteral("lblInfo_0"), QStringLiteral("Target Coil Current :  "));
    enginewindow::SetCaption(QStringLiteral("lblInfo_1"), numtext::Format(current, QStringLiteral("###.#####")));
}

qint16 SelectMagneticsVoltageRange(float voltage) { return RangeFor(voltage, 150, 300); }

qint16 SelectMagneticsVoltageRangeDC(float voltage) { return RangeFor(voltage, 200, 400); }
