/*
 * Drives the AC source by member name, through the driver that Communications holds. One function
 * picks the lowest output range that holds a voltage. The other checks the current test's values
 * first and only then sends mode, range, voltage and frequency, in that order. A missing driver
 * raises error 91, while a bad test value or too high a voltage ends in a message and a failure
 * result.
 */
#include "vantor/links/SourceOutput.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "platform/ui/Dialogs.h"
#include "vantor/model/SelectedPulseId.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/InstrumentErrors.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/DcTestType.h"
#include "vantor/base/Globals.h"

#include <QStringList>

using automation::CallByName;
using automation::CallType;

namespace {

std::shared_ptr<QObject> Source()
{
    const std::shared_ptr<CCommunications> holder = Communications;
    std::shared_ptr<QObject> source = holder ? holder->mACSource() : nullptr;
    if (!source)
        throw VbError(91);
    return source;
}

// The value of a general parameter of the current test that must be a
// number; a message names what is wrong when it is missing or is not one.
bool NominalValue(const QString& name, const QString& meaning, QString& value)
{
    const std::shared_ptr<CTestInfo> test = CurrentTest;
    const std::shared_ptr<CGenParam> parameter = test && test->IsGenParam(name) ? test->GenParamItem(name) : nullptr;
    QString problem;
    // Absence is tested first, as the numeric check reads the parameter. On either problem `value`
    // keeps what the caller put in it.
    if (!parameter)
        problem = QStringLiteral("The test has no ") + meaning + QStringLiteral(" (") + name + QStringLiteral(").");
    else if (!numtext::IsNumeric(parameter->Value()))
        problem = QStringLiteral("The test's ") + meaning + QStringLiteral(" (") + name + QStringLiteral(") \"") +
                  parameter->Value() + QStringLiteral("\" is not a number.");
    if (problem.isEmpty()) {
        value = parameter->Value();
        return true;
    }
    ui::MsgBox(problem + QStringLiteral("\r\rThe AC source output stays off."), ui::vbOKOnly + ui::vbExclamation,
               QStringLiteral("AC Source"));
    return false;
}

} // namespace

qint16 SelectSourceVoltageRange(float voltage)
{
    const QString model = CallByName(Source().get(), QStringLiteral("Instrumentname"), CallType::Get).toString();
    const bool twoRanges = model.contains(QLatin1String("KYVULVI-45")) || model.contains(QLatin1String("KYVULVI-90")) ||
                           model.contains(QLatin1String("KYVULVI-135"));
    // The lists must stay in rising order, because the first range that holds the voltage wins.
    // 200 V gives 300 with two ranges but 270 with four, and exactly 150 V still fits 150 in both.
    const QList<qint16> ranges = twoRanges ? QList<qint16>{150, 300} : QList<qint16>{135, 150, 270, 300};
    for (qint16 range : ranges)
        if (voltage <= range)
            return range;
    ShowPowerMagneticsError(3, numtext::PlainSingleText(voltage), QString(), QString(), QString());
    return -1;
}

bool SetSourceNominalOutput()
{
    const int type = numtext::ToInteger(numtext::Val(numtext::ValueText(SelectedPulseId())));
    if (type != 12 && type != 20 && type != 21)
        return true;
    // A DC type's output is DC whatever its FREQUENCY holds.
    const bool dc = CurrentTest && IsDcTestType(CurrentTest->PulseType());
    // Stays 0 for a DC type: the condition below then skips FREQUENCY altogether, so a DC test
    // without that parameter is not refused, and no AC mode is sent.
    QString frequency = QStringLiteral("0");
    QString nominal;
    // UNOM is checked first and ends the condition when it fails, so two bad values bring up one
    // message, not two.
    if (!NominalValue(QStringLiteral("UNOM"), QStringLiteral("nominal voltage"), nominal) ||
        (!dc && !NominalValue(QStringLiteral("FREQUENCY"), QStringLiteral("mains frequency"), frequency)))
        return false;
    const std::shared_ptr<QObject> source = Source();
    // A frequency of 0 is a DC output: the source's frequency member sets DC
    // itself, and an AC mode before it would feed a DC EUT with AC.
    if (numtext::ToDouble(frequency) != 0)
        CallByName(source.get(), QStringLiteral("Mode"), CallType::Method, {QStringLiteral("AC")});
    CallByName(source.get(), QStringLiteral("SetVRange"), CallType::Method, {QStringLiteral("300")});
    CallByName(source.get(), QStringLiteral("Voltage"), CallType::Method, {1, 1, nominal});
    CallByName(source.get(), QStringLiteral("Frequency"), CallType::Method, {frequency});
    return true;
}
