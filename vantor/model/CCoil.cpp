/*
 * Moves a coil's nine text fields to and from one section of a profile document, and prints four
 * of them. A single table ties each key to its getter and setter; saving, loading and the
 * missing-key check all walk it, so they agree on names and order. The overloads that take a file
 * name only wrap loading, and for saving also writing, around those that take a document. Printing
 * keeps a short list of its own.
 */
#include "vantor/model/CCoil.h"

#include "platform/profile/Profile.h"
#include "vantor/base/PrintHelpers.h"

#include <array>
#include <utility>

namespace {

using Getter = QString (CCoil::*)() const;
using Setter = void (CCoil::*)(const QString&);

struct CoilKey {
    const char* key;
    Getter get;
    Setter set;
};

// The coil's keys in test and report files, in the order they are written.
const std::array<CoilKey, 9>& TestFileKeys()
{
    // The count is part of the type: a tenth row needs 10 here and in the return type. A count
    // above the number of rows would leave null pointers for the loops to call.
    static const std::array<CoilKey, 9> keys{{
        {"Coil_ID", &CCoil::CoilID, &CCoil::SetCoilID},
        {"CoilName", &CCoil::CoilName, &CCoil::SetCoilName},
        {"Description", &CCoil::Description, &CCoil::SetDescription},
        {"CoilFactor", &CCoil::CoilFactor, &CCoil::SetCoilFactor},
        {"MinFieldStrength", &CCoil::MinFieldStrength, &CCoil::SetMinFieldStrength},
        {"MaxContinuousFieldStrength", &CCoil::MaxContinuousFieldStrength,
         &CCoil::SetMaxContinuousFieldStrength},
        {"MaxBurstFieldStrength", &CCoil::MaxBurstFieldStrength, &CCoil::SetMaxBurstFieldStrength},
        {"SwitchSetting", &CCoil::SwitchSetting, &CCoil::SetSwitchSetting},
        {"EstimatedImpedance", &CCoil::EstimatedImpedance, &CCoil::SetEstimatedImpedance},
    }};
    return keys;
}

} // namespace

void CCoil::PrintInfo(platform::printer::Printer* printerObject, qint16 nFileNum, int) const
{
    const std::pair<const char*, QString> lines[] = {
        {"Coil Name : ", coilName_},
        {"Coil Description : ", description_},
        {"Coil Factor : ", coilFactor_},
        {"Switch Setting : ", switchSetting_},
    };
    for (const auto& [label, value] : lines) {
        // The label's tab lies left of the previous value, so each label
        // begins its own line.
        PrintField(printerObject, nFileNum, QString::fromLatin1(label), 7, false, true, 11, false);
        // The longest label has 19 characters, so from 7 it ends at 25 and a value at 32 stays on
        // its line.
        PrintField(printerObject, nFileNum, value, 32, false, false, 11, false);
    }
}

bool CCoil::SaveIni(const QString& fileName, const QString& sectionName, int testNumber,
                    QString* error) const
{
    platform::profile::ProfileDocument document;
    // The whole document is written back below, so without this load the file's other sections
    // would be lost.
    document.Load(fileName);
    SaveIni(document, sectionName, testNumber);
    return document.Save(fileName, error);
}

void CCoil::SaveIni(platform::profile::ProfileDocument& document, const QString& sectionName, int) const
{
    for (const CoilKey& key : TestFileKeys())
        document.SetValue(sectionName, QString::fromLatin1(key.key), (this->*key.get)());
}

void CCoil::LoadIni(const QString& fileName, const QString& sectionName, int testNumber)
{
    platform::profile::ProfileDocument document;
    document.Load(fileName);
    LoadIni(document, sectionName, testNumber);
}

void CCoil::LoadIni(const platform::profile::ProfileDocument& document, const QString& sectionName, int)
{
    // All nine setters run, so no field keeps a value from before the load.
    for (const CoilKey& key : TestFileKeys())
        (this->*key.set)(document.Value(sectionName, QString::fromLatin1(key.key)));
}

QString CCoil::MissingKey(const platform::profile::ProfileDocument& document, const QString& sectionName)
{
    // Only presence counts, in table order: with Coil_ID there but CoilName and Description
    // absent, the answer is CoilName.
    for (const CoilKey& key : TestFileKeys())
        if (!document.Contains(sectionName, QString::fromLatin1(key.key)))
            return QString::fromLatin1(key.key);
    return QString();
}
