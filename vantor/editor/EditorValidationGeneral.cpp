#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/ui/Dialogs.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CCoils.h"
#include "vantor/model/SelectedPulseId.h"
#include "vantor/editor/CoilFields.h"
#include "vantor/editor/EditorValidation.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/RefreshNewFileInformation.h"
#include "vantor/editor/EditorHooks.h"
#include "vantor/editor/ValueLimits.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/preview/DrawPulseGraph.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/Texts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

qint16 PulseListClickDepth = 0;

namespace {

using numtext::Val;

const QString kText = QStringLiteral("txtGeneral");
const QString kEditCombo = QStringLiteral("cmbEditGeneral");
const QString kListCombo = QStringLiteral("cmbListGeneral");

QWidget* GeneralControl(const QString& array, int index)
{
    return Pulse1 ? ControlElement(Pulse1, array, index) : nullptr;
}

// The parameter the control's Tag names, or nullptr.
std::shared_ptr<CGenParam> TaggedParameter(const QWidget* control)
{
    if (!control || !CurrentTest)
        return nullptr;
    const QString name = control->property("Tag").toString().toUpper();
    if (!CurrentTest->IsGenParam(name))
        return nullptr;
    return CurrentTest->GenParamItem(name);
}

// The text box that holds what the operator types into the control.
QLineEdit* TypingBox(QWidget* control)
{
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(control);
}

QString ControlText(QWidget* control)
{
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    if (auto* box = qobject_cast<QLineEdit*>(control))
        return box->text();
    return {};
}

void SetControlText(QWidget* control, const QString& text)
{
    if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setEditText(text);
    else if (auto* box = qobject_cast<QLineEdit*>(control))
        box->setText(text);
}

// A parameter whose offered values are words ("Table-top", "Floor-standing")
// holds text: it takes the keys as typed and has no range to keep to.
bool HoldsText(const CGenParam& parameter)
{
    for (int j = 1; j <= parameter.Count(); ++j) {
        const QString value = parameter.Item(j)->Value().trimmed();
        if (!value.isEmpty() && !numtext::IsNumeric(value))
            return true;
    }
    return false;
}

// The parameter the control's Tag names when it holds a number, else nullptr.
std::shared_ptr<CGenParam> TaggedNumber(const QWidget* control)
{
    std::shared_ptr<CGenParam> parameter = TaggedParameter(control);
    return parameter && !HoldsText(*parameter) ? parameter : nullptr;
}

float Minimum(const CGenParam& parameter) { return float(Val(parameter.MinValue())); }
float Maximum(const CGenParam& parameter) { return float(Val(parameter.MaxValue())); }
bool DecimalAllowed(const CGenParam& parameter) { return numtext::RoundHalfEven(Val(parameter.IsFloat())) != 0; }

bool NamesPowerType()
{
    return Pulse1 && Pulse1->cmbPulseList->currentText().toUpper().contains(QLatin1String("POWER"));
}

void RedrawPreview() { DrawPulseGraph(true, false, 0, false); }

// The mains frequency of the AC-source types follows their FREQUENCY, as
// typed, chosen from its list or shown for a new or opened test. A DC
// output (frequency 0) has no period: the mains frequency stays.
void FollowMainsFrequency(const QString& name)
{
    const int type = SelectedPulseId().toInt();
    if ((type != 12 && type != 20 && type != 21) || name != QLatin1String("FREQUENCY"))
        return;
    if (!CurrentTest->IsGenParam(name))
        return;
    const QString value = CurrentTest->GenParamItem(name)->Value();
    SkipOnError([&] {
        if (const float hertz = numtext::ToSingle(value); hertz != 0)
            MainsFrequency = hertz;
    });
}

// The combo boxes store what they show. An emptied list selects nothing,
// and the builder filling a list is no choice of the operator's.
void StoreComboText(const QString& array, int index)
{
    auto* combo = qobject_cast<QComboBox*>(GeneralControl(array, index));
    if (!combo || TestEditorBuilding || (!combo->isEditable() && combo->currentIndex() < 0))
        return;
    if (const std::shared_ptr<CGenParam> parameter = TaggedParameter(combo)) {
        parameter->SetValue(combo->currentText());
        FollowMainsFrequency(parameter->Name().toUpper());
        TestChanged = true;
    }
}

// Writes the text box's text into its parameter: the voltage limit follows
// a nominal voltage and, for power magnetics, the target current is shown
// anew. Only the Change redraws the preview here.
void StoreBoxText(const QString& name, const QString& text, bool change)
{
    if (!CurrentTest->IsGenParam(name))
        return;
    CurrentTest->GenParamItem(name)->SetValue(text);
    if (!text.isEmpty()) {
        ChangeMaxVoltage(name);
        if (change && NamesPowerType())
            ShowTargetCoilCurrent(QStringLiteral("CURR"));
    }
    if (change)
        RedrawPreview();
}

QString RangeHint(const CGenParam& parameter)
{
    return LoadResString(330) + numtext::SignedSingleText(Minimum(parameter)) + QStringLiteral(" ") +
           LoadResString(329) + numtext::SignedSingleText(Maximum(parameter));
}

} // namespace

void DisplayGeneralValues()
{
    if (!CurrentTest)
        return;
    int texts = 1;
    int edits = 1;
    int lists = 1;
    for (int i = 1; i <= CurrentTest->CountGeneralParameters(); ++i) {
        const std::shared_ptr<CGenParam> parameter = CurrentTest->GenParamItem(i);
        const QString inputType = parameter->InputType().toUpper();
        if (inputType.contains(QLatin1String("TEXT"))) {
            auto* box = qobject_cast<QLineEdit*>(GeneralControl(kText, texts++));
            SkipOnError([&] {
                if (!box)
                    throw VbError(340);
                if (box->isReadOnly()) {
                    // A display-only value is shown, and kept, whole.
                    const QString whole = QString::number(numtext::ToInteger(parameter->Value()));
                    box->setText(whole);
                    parameter->SetValue(whole);
                } else {
                    box->setText(parameter->Value());
                }
            });
        } else if (inputType.contains(QLatin1String("EDIT_COMBO"))) {
            if (auto* combo = qobject_cast<QComboBox*>(GeneralControl(kEditCombo, edits++)))
                combo->setEditText(parameter->Value());
        } else if (inputType.contains(QLatin1String("LIST_COMBO"))) {
            auto* combo = qobject_cast<QComboBox*>(GeneralControl(kListCombo, lists++));
            const int entry = combo ? combo->findText(parameter->Value()) : -1;
            if (entry >= 0)
                combo->setCurrentIndex(entry);
        }
    }
    FollowMainsFrequency(QStringLiteral("FREQUENCY"));
}

void txtGeneral_Change(int index)
{
    if (TestEditorBuilding || !CurrentTest)
        return;
    auto* box = qobject_cast<QLineEdit*>(GeneralControl(kText, index));
    if (!box)
        return;
    const QString name = box->property("Tag").toString().toUpper();
    StoreBoxText(name, box->text(), true);
    FollowMainsFrequency(name);
    editorwindow::PulseScreenRefresh();
    TestChanged = true;
}

void txtGeneral_Click(int index)
{
    auto* box = qobject_cast<QLineEdit*>(GeneralControl(kText, index));
    if (!box || !CurrentTest)
        return;
    const QString name = box->property("Tag").toString().toUpper();
    StoreBoxText(name, box->text(), false);
    FollowMainsFrequency(name);
    RedrawPreview();
}

void cmbEditGeneral_Change(int index) { StoreComboText(kEditCombo, index); }
void cmbEditGeneral_Click(int index) { StoreComboText(kEditCombo, index); }
void cmbListGeneral_Click(int index) { StoreComboText(kListCombo, index); }

void General_GotFocus(const QString& array, int index)
{
    const std::shared_ptr<CGenParam> parameter = TaggedNumber(GeneralControl(array, index));
    const bool displayOnly = parameter && parameter->InputType().toUpper().contains(QLatin1String("_DISP"));
    if (array == kListCombo || !parameter || displayOnly)
        UpdateStatusMessage(QString());
    else
        UpdateStatusMessage(RangeHint(*parameter));
}

void General_KeyPress(const QString& array, int index, int& keyAscii)
{
    QWidget* control = GeneralControl(array, index);
    const std::shared_ptr<CGenParam> parameter = TaggedNumber(control);
    if (array == kListCombo || !parameter)
        return;
    ui::DoEventsExceptInput();
    NumericKeyFilter(keyAscii, DecimalAllowed(*parameter), Minimum(*parameter), Maximum(*parameter),
                     TypingBox(control));
    ui::DoEventsExceptInput();
}

void General_KeyUp(const QString& array, int index)
{
    QWidget* control = GeneralControl(array, index);
    const std::shared_ptr<CGenParam> parameter = TaggedNumber(control);
    if (array == kListCombo || !parameter)
        return;
    ui::DoEventsExceptInput();
    CheckMaxValue(DecimalAllowed(*parameter), Minimum(*parameter), Maximum(*parameter), TypingBox(control));
    ui::DoEventsExceptInput();
}

void General_LostFocus(const QString& array, int index)
{
    if (array == kListCombo)
        return;
    QWidget* control = GeneralControl(array, index);
    if (const std::shared_ptr<CGenParam> parameter = TaggedNumber(control)) {
        if (Val(ControlText(control)) > Maximum(*parameter))
            SetControlText(control, parameter->MaxValue());
        if (Val(ControlText(control)) < Minimum(*parameter))
            SetControlText(control, parameter->MinValue());
    }
    UpdateStatusMessage(QString());
}

void cmbPulseList_Click()
{
    if (!Pulse1)
        return;
    ++PulseListClickDepth;
    // A Click raised while the New command runs (it may put the former entry
    // back or select the new one) leaves the new test to the outer Click, or
    // to the command itself when the menu started it. The Open command's
    // selection of the file's type does make the new test.
    const bool outer = PulseListClickDepth == 1 && !editorwindow::NewCommandRunning();
    if (outer)
        SkipOnError([] { editorwindow::NewPulse(Pulse1->cmbPulseList->currentIndex() + 1); });
    SkipOnError([] {
        if (Pulse1 && Pulse1->Tab1 && Pulse1->Tab1->count() > 0)
            Pulse1->Tab1->setCurrentIndex(0);
    });
    PulseListClickDepth = outer ? 0 : qint16(PulseListClickDepth - 1);
}

void cmbPulseList_GotFocus() { UpdateStatusMessage(LoadResString(342)); }
void cmbPulseList_LostFocus() { UpdateStatusMessage(QString()); }

void cmbName_Click()
{
    auto* list = Pulse1 ? NamedControl<QComboBox>(Pulse1, QStringLiteral("cmbName")) : nullptr;
    if (list)
        CoilChosen(list->currentIndex() + 1);
}

void CoilChosen(int n)
{
    if (!CoilList || !CurrentTest || n < 1 || n > CoilList->Count())
        return;
    const std::shared_ptr<CCoil> coil = CoilList->Item(n);
    CurrentTest->SpecialObject = coil;
    // Without the window the test's coil is all there is to choose.
    if (!Pulse1)
        return;
    ShowCoilFields(*coil);
    ChecktheFieldData(n);
    if (NamesPowerType())
        ShowTargetCoilCurrent(QStringLiteral("CURR"));
    if (!TestEditorBuilding)
        RefreshNewFileInformation();
}
