/*
 * Reads the general parameters of a test type from the definitions file and adds them to the
 * current test. The type's instrument identifier leads to a list of name and count pairs, and each
 * pair leads to one definition line. Both texts are consumed field by field through a shared
 * position, so the order of the reads is the file format.
 */
#include "vantor/editor/GeneralParameters.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "vantor/config/MembersByName.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/Globals.h"

void LoadGeneralParameters(int type)
{
    const QString instrumentId = SystemItemText(type, QStringLiteral("InstrumentId"));
    QString list = ReadIniString(DefinitionsFileName, QStringLiteral("INSTRUMENT_CONFIGURATION"),
                                 instrumentId + QStringLiteral("_GENERAL_PARAMETERS"));
    if (list.isEmpty())
        return;
    int position = 0;
    const QString comma = QStringLiteral(",");
    // NextField moves the position past the field it returns, and a position of 0 after a pair
    // ends the list. The body runs at least once, which is why an empty list has to return
    // earlier.
    do {
        const QString name = NextField(list, position, comma);
        const QString count = NextField(list, position, comma);
        // The count is rounded half to even, so a text of 2.5 gives 2 allowed values.
        AddGeneralParameter(type, name, numtext::ToInteger(numtext::RoundHalfEven(numtext::Val(count))));
    } while (position != 0);
}

void AddGeneralParameter(int type, const QString& name, int count)
{
    Q_UNUSED(name);
    const QString section = SystemItemText(type, QStringLiteral("InstrumentName")).toUpper();
    QString definition = ReadIniString(DefinitionsFileName, section, QStringLiteral("GENERAL_PARAMETERS_") + name);
    int position = 0;
    const QString comma = QStringLiteral(",");
    // The name stored in the test is the definition's first field; the name from the list only
    // selects the entry to read.
    const QString ownName = NextField(definition, position, comma);
    // A second parameter of the same name would overwrite the first one's
    // settings: it is left out whole.
    if (CurrentTest->IsGenParam(ownName.trimmed().toUpper()))
        return;
    if (!SkipOnError([&] { CurrentTest->AddGenParam(ownName, QString()); }))
        return;
    // A parameter without a name has no key: it is the one just appended.
    const std::shared_ptr<CGenParam> parameter = ownName.isEmpty()
                                                     ? CurrentTest->GenParamItem(CurrentTest->CountGeneralParameters())
                                                     : CurrentTest->GenParamItem(ownName);
    // The count alone tells where the allowed values stop. For X,A,B,V with count 2, A and B are
    // values and V is the units; a count of 1 would make B the units and shift all later fields.
    for (int k = 1; k <= count; ++k) {
        // Read outside the skipped call, so the position advances even when the value is refused.
        const QString value = NextField(definition, position, comma);
        SkipOnError([&] { parameter->Add(value, value); });
    }
    parameter->SetUnits(NextField(definition, position, comma));
    parameter->SetValue(NextField(definition, position, comma));
    parameter->SetIsFloat(NextField(definition, position, comma));
    parameter->SetMinValue(NextField(definition, position, comma));
    parameter->SetMaxValue(NextField(definition, position, comma));
    parameter->SetInputType(NextField(definition, position, comma));
}
