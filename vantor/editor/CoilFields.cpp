/*
 * Keeps the current test's coil, the coil database and the limits of the FIELD entry in agreement.
 * CoilOutsideDatabase finds a difference without changing anything, FitCoilToDatabase reports and
 * removes it, and DisplaySpecialObject runs that before it fits FIELD. The limit itself is worked
 * out by FieldLimit from the coil, its factor, the test type and the source's current. Positions
 * in CoilList count from 1, entries of cmbName from 0.
 */
#include "vantor/editor/CoilFields.h"

#include "vantor/forms/ControlArray.h"
#include "common/NumberText.h"
#include "vantor/config/MembersByName.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CCoils.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/InstrumentErrors.h"
#include "vantor/editor/OwnVariationEntry.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/FieldReach.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/base/Globals.h"

#include <QComboBox>
#include <QLineEdit>
#include <cmath>
#include <optional>

namespace {

// Upper case, so that the search for "POWER" matches however the list spells it. Without the
// window the text is empty, which Continuous takes as not continuous.
QString SelectedTypeName()
{
    return Pulse1 ? Pulse1->cmbPulseList->currentText().toUpper() : QString();
}

void SelectCoilEntry(int entry)
{
    if (auto* list = Pulse1 ? NamedControl<QComboBox>(Pulse1, QStringLiteral("cmbName")) : nullptr)
        list->setCurrentIndex(entry);
}

void SetField(const char* name, const QString& text)
{
    if (auto* field = Pulse1 ? NamedControl<QLineEdit>(Pulse1, QString::fromLatin1(name)) : nullptr) {
        field->setText(text);
        field->setCursorPosition(0);
    }
}

// The source's maximum current while its link is open; nothing when the
// link is closed or the source gives no number.
std::optional<double> SourceMaxCurrent()
{
    const std::shared_ptr<CCommunications> links = Communications;
    const std::shared_ptr<QObject> source = links ? links->mACSource() : nullptr;
    if (!CommunicationsOpen || !source)
        return std::nullopt;
    const QString text = GetMember(source.get(), QStringLiteral("MaxCurrent")).toString();
    if (!numtext::IsNumeric(text))
        return std::nullopt;
    return numtext::ToDouble(text);
}

// The position in CoilList of the coil of that name (exact case); 0 when the
// database holds none.
int CoilPosition(const QString& name)
{
    // A missing list counts as an empty one. Positions start at 1, which leaves 0 free to mean
    // "not found"; of two coils with one name the first is taken.
    const int count = CoilList ? CoilList->Count() : 0;
    for (int k = 1; k <= count; ++k)
        if (CoilList->Item(k)->CoilName() == name)
            return k;
    return 0;
}

// Whether FIELD's limits are the coil's continuous ones for a test of that
// type.
bool Continuous(const QString& type)
{
    return type.toUpper().contains(QLatin1String("CONTINUOUS"));
}

const QString kCoilSection = QStringLiteral("Test1 Special Parameter Information");

} // namespace

void ShowCoilFields(const CCoil& coil)
{
    SetField("txtDescription", coil.Description());
    SetField("txtCoilFactor", coil.CoilFactor());
    SetField("txtSwitchSetting", coil.SwitchSetting());
}

void DisplaySpecialObject()
{
    const std::shared_ptr<CCoil> coil = CurrentTest ? CurrentTest->SpecialObject : nullptr;
    if (!coil)
        return;
    // k describes the coil the test came with: the local pointer still holds that coil after
    // FitCoilToDatabase has put another in its place, so k stays 0 for a missing coil and leads to
    // the second half of this function.
    const int k = CoilPosition(coil->CoilName());
    const bool fitted = FitCoilToDatabase(*CurrentTest);
    if (k > 0) {
        // A coil factor just taken from the database leaves FIELD as it is.
        if (!fitted)
            ChecktheFieldData(k);
        SelectCoilEntry(k - 1);
        return;
    }
    // With k at 0, "not fitted" means that CoilList is missing or empty. There is then no first
    // coil to show, and ChecktheFieldData, which needs the list, must not be called.
    if (!fitted)
        return;
    // Read again from the test, because the local pointer still holds the coil that was replaced.
    ShowCoilFields(*CurrentTest->SpecialObject);
    ChecktheFieldData(1);
    if (SelectedTypeName().contains(QLatin1String("POWER")))
        ShowTargetCoilCurrent(QStringLiteral("CURR"));
}

void ChecktheFieldData(int k)
{
    const std::shared_ptr<CCoil> coil = CoilList->Item(k);
    const auto field = OwnVariationEntry(QStringLiteral("FIELD"));
    if (!coil || !field)
        return;
    const bool continuous = Continuous(SelectedTypeName());
    // The limits come from coil k but the factor from the test's own coil; coil k's factor serves
    // when the test has no coil.
    const QString factor = CurrentTest->SpecialObject ? CurrentTest->SpecialObject->CoilFactor() : coil->CoilFactor();
    // A coil maximum that is not a number gives no limit to fit to.
    const std::optional<double> reach = FieldLimit(*coil, factor, continuous, SourceMaxCurrent());
    if (!reach)
        return;
    const double limit = *reach;
    const QString limitText = numtext::PlainText(limit);
    const QString minimum = coil->MinFieldStrength();
    field->SetMaxValue(limitText);
    // Compared as numbers, so a minimum that differs just in its writing, such as "0.10" against
    // "0.1", is not written again.
    if (numtext::Val(field->MinValue()) != numtext::Val(minimum))
        field->SetMinValue(minimum);
    LowerFieldValues(*field, limit, continuous ? limitText : minimum, minimum);
}

QString FieldBeyondReachOf(const CTestInfo& test)
{
    // The type is the test's own, not the window's selection that ChecktheFieldData goes by, so a
    // test can be judged before it is shown.
    return FieldBeyondReach(test, Continuous(test.PulseType()), SourceMaxCurrent());
}

QString LowerFieldIntoReachOf(CTestInfo& test)
{
    return LowerFieldIntoReach(test, Continuous(test.PulseType()), SourceMaxCurrent());
}

QString CoilOutsideDatabase(const CTestInfo& test)
{
    const std::shared_ptr<CCoil> coil = test.SpecialObject;
    if (!coil || !CoilList || CoilList->Count() == 0)
        return QString();
    const int k = CoilPosition(coil->CoilName());
    if (k == 0)
        return QStringLiteral("The coil \"%1\" (key CoilName of section [%2]) is not in the coil database %3.")
            .arg(coil->CoilName(), kCoilSection, CoilsFileName);
    const QString factor = CoilList->Item(k)->CoilFactor();
    // The factors are compared as text: "2.5" and "2.50" count as different, and FitCoilToDatabase
    // then takes over the database's writing.
    if (factor != coil->CoilFactor())
        return QStringLiteral("The coil factor %1 (key CoilFactor of section [%2]) of the coil \"%3\" is not the "
                              "coil database's, %4.")
            .arg(coil->CoilFactor().trimmed(), kCoilSection, coil->CoilName(), factor);
    return QString();
}

bool FitCoilToDatabase(CTestInfo& test)
{
    // A message here also proves that the test has a coil and CoilList at least one, which the
    // pointer uses and Item(1) below rely on.
    if (CoilOutsideDatabase(test).isEmpty())
        return false;
    const std::shared_ptr<CCoil> coil = test.SpecialObject;
    if (const int k = CoilPosition(coil->CoilName()); k > 0) {
        const QString factor = CoilList->Item(k)->CoilFactor();
        // Reported before the change, while the coil still gives its old factor for the message.
        ShowCoilError(2, coil->CoilFactor(), factor);
        coil->SetCoilFactor(factor);
    } else {
        const std::shared_ptr<CCoil> first = CoilList->Item(1);
        ShowCoilError(1, coil->CoilName(), first->CoilName());
        test.SpecialObject = first;
    }
    return true;
}
