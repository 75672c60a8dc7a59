#include "vantor/model/CoilDatabase.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CCoils.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/Globals.h"

#include <QStringList>

void LoadCoils()
{
    CoilList = std::make_shared<CCoils>();
    // A file that is there and cannot be read would show as no coils at all.
    const QString refusal = platform::profile::ReadRefusal(CoilsFileName);
    if (!refusal.isEmpty()) {
        ui::MsgBox(QStringLiteral("The coils file %1 (%2) cannot be read: %3.\nNo coil is offered until it can be read.")
                       .arg(CoilsFileName, platform::profile::ResolvePath(CoilsFileName), refusal),
                   ui::vbExclamation | ui::vbOKOnly, ProductName);
        return;
    }
    const QString total = ReadIniString(CoilsFileName, QStringLiteral("GENERAL"), QStringLiteral("TOTAL_NUMBER_OF_COILS"));
    // Each coil is a section of the file: a count beyond the sections there
    // are is damaged (millions of empty coils, or an overflow), and is cut to them.
    const double sections = static_cast<double>(platform::profile::SectionNames(CoilsFileName).size());
    const qint32 count = numtext::ToLong(qMin(numtext::RoundHalfEven(numtext::Val(total)), sections));
    for (qint32 n = 1; n <= count; ++n)
        LoadCoil(n);
}

void LoadCoil(int n)
{
    const QString section = QStringLiteral("COILS") + QString::number(n);
    const auto read = [&](const char* key) { return ReadIniString(CoilsFileName, section, QString::fromLatin1(key)); };
    const QString coilID = read("COIL_ID");
    const QString coilName = read("COILNAME");
    const QString description = read("DESCRIPTION");
    const QString coilFactor = read("COIL_FACTOR");
    const QString minField = read("MIN_FIELD_STRENGTH");
    const QString maxContinuous = read("MAX_CONTINUOUS_FIELD_STRENGTH");
    const QString maxBurst = read("MAX_BURST_FIELD_STRENGTH");
    const QString switchSetting = read("SWITCH_SETTING");
    const QString impedance = read("ESTIMATED_IMPEDANCE");
    CoilList->Add(impedance, switchSetting, minField, maxBurst, maxContinuous, coilFactor, description, coilName,
                  coilID, QString());
}

void FillCoilNameList()
{
    QStringList names;
    const int count = CoilList ? CoilList->Count() : 0;
    for (int k = 1; k <= count; ++k)
        names.append(CoilList->Item(k)->CoilName());
    enginewindow::SetVisible(QStringLiteral("picCoilHolder"), true);
    if (EngineWindowHooks().FillCoilNames)
        EngineWindowHooks().FillCoilNames(names);
    // An empty list has no first entry: the test keeps its coil.
    if (count == 0)
        return;
    if (EngineWindowHooks().SelectCoilName) {
        EngineWindowHooks().SelectCoilName(0);
    } else if (CurrentTest) {
        // Without the window the selection's one lasting effect remains:
        // the first coil becomes the test's coil.
        CurrentTest->SpecialObject = CoilList->Item(1);
    }
}

void CreateCoilSpecialObject()
{
    if (CurrentTest)
        CurrentTest->SpecialObject = std::make_shared<CCoil>();
    LoadCoils();
    FillCoilNameList();
}

bool TypeHoldsCoil(const QString& pulseType)
{
    return pulseType.toUpper().contains(QLatin1String("POWER MAGNETICS"));
}
