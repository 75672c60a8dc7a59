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
    const QString name = coil->CoilName();
    const int count = CoilList ? CoilList->Count() : 0;
    for (int k = 1; k <= count; ++k) {
        const std::shared_ptr<CCoil> candidate = CoilList->Item(k);
        if (candidate->CoilName() == name) {
            if (candidate->CoilFactor() == coil->CoilFactor()) {
                ChecktheFieldData(k);
                SelectCoilEntry(k - 1);
            } else {
                ShowCoilError(2, coil->CoilFactor(), candidate->CoilFactor());
                SelectCoilEntry(k - 1);
                coil->SetCoilFactor(candidate->CoilFactor());
            }
            return;
        }
    }
    if (count == 0)
        return;
    ShowCoilError(1, name);
    const std::shared_ptr<CCoil> first = CoilList->Item(1);
    CurrentTest->SpecialObject = first;
    ShowCoilFields(*first);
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
    const bool continuous = SelectedTypeName().contains(QLatin1String("CONTINUOUS"));
    const QString factor = CurrentTest->SpecialObject ? CurrentTest->SpecialObject->CoilFactor() : coil->CoilFactor();
    // A coil maximum that is not a number gives no limit to fit to.
    const std::optional<double> reach = FieldLimit(*coil, factor, continuous, SourceMaxCurrent());
    if (!reach)
        return;
    const double limit = *reach;
    const QString limitText = numtext::PlainText(limit);
    const QString minimum = coil->MinFieldStrength();
    field->SetMaxValue(limitText);
    if (numtext::Val(field->MinValue()) != numtext::Val(minimum))
        field->SetMinValue(minimum);
    if (numtext::Val(field->FinalValue()) > limit)
        field->SetFinalValue(continuous ? limitText : minimum);
    if (numtext::Val(field->InitialValueText()) > limit)
        field->SetInitialValue(minimum);
    if (numtext::Val(field->CurrValue()) > limit)
        field->SetCurrValue(minimum);
    if (numtext::Val(field->RunValue()) > limit)
        field->SetRunValue(minimum);
}

QString FieldBeyondReachOf(const CTestInfo& test)
{
    return FieldBeyondReach(test, SelectedTypeName().contains(QLatin1String("CONTINUOUS")), SourceMaxCurrent());
}
