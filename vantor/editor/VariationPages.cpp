#include "vantor/editor/VariationPages.h"

#include "common/VbError.h"
#include "platform/ui/SelectionClick.h"
#include "vantor/config/MembersByName.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/editor/TabAssignChild.h"
#include "vantor/model/SelectedPulseId.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/TestEditorControls.h"
#include "vantor/editor/ValueLimits.h"
#include "vantor/editor/VariationPageDesign.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/base/Globals.h"
#include "vantor/base/Texts.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

namespace {

QWidget* Load(const char* name, int index)
{
    return LoadControlElement(Pulse1, QString::fromLatin1(name), index);
}

QWidget* Existing(const char* name, int index)
{
    return ControlElement(Pulse1, QString::fromLatin1(name), index);
}

// Moves the controls into the holder, each keeping its place.
void Contain(QWidget* holder, const QList<QWidget*>& controls)
{
    for (QWidget* control : controls)
        if (control && holder && control->parentWidget() != holder) {
            const QPoint place = control->pos();
            control->setParent(holder);
            control->move(place);
            control->hide();
        }
}

void SetCaption(QWidget* control, const QString& caption)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(caption);
}

void SetShown(const QList<QWidget*>& controls, bool shown)
{
    for (QWidget* control : controls)
        if (control)
            control->setVisible(shown);
}

// The option pair from the selected type's parameter `page`: its first two
// modes as captions and Tags, or both hidden with Tags " " when it has fewer
// than two. An option the operator chose stays chosen; with neither chosen
// the first is. Returns whether the pair is offered; nothing is changed when
// no test type is selected.
bool SetupOptionPair(int page, int counter, bool* offered)
{
    auto* first = qobject_cast<QRadioButton*>(Existing("optMode", counter + 1));
    auto* second = qobject_cast<QRadioButton*>(Existing("optMode", counter + 2));
    const QVariant type = SelectedTestTypePosition();
    if (!type.isValid() || !first || !second)
        return false;
    QObject* parameter = nullptr;
    int modes = 2; // a count that cannot be read counts as a pair
    SkipOnError([&] {
        parameter = CallMember(SystemItem(type), QStringLiteral("Item"), {page}).value<QObject*>();
        if (parameter)
            modes = CallMember(parameter, QStringLiteral("Count")).toInt();
    });
    *offered = modes > 1;
    if (modes <= 1) {
        first->hide();
        second->hide();
        first->setProperty("Tag", QStringLiteral(" "));
        second->setProperty("Tag", QStringLiteral(" "));
        return true;
    }
    first->show();
    second->show();
    if (!first->isChecked() && !second->isChecked())
        first->setChecked(true);
    second->move(first->x(), first->y() + first->height() + 100 / 15);
    int k = 1;
    for (QRadioButton* option : {first, second}) {
        SkipOnError([&] {
            QObject* mode = parameter ? CallMember(parameter, QStringLiteral("Item"), {k}).value<QObject*>() : nullptr;
            if (!mode)
                throw VbError(91);
            option->setText(GetMember(mode, QStringLiteral("DisplayName")).toString());
            option->setProperty("Tag", GetMember(mode, QStringLiteral("ModeName")).toString());
        });
        ++k;
    }
    return true;
}

// Hands the holder to its tab page, captions the tab with the variation's
// identifier and names the page in its identifier label's Tag.
void PlaceVariationPage(QWidget* holder, int page, int variation, int left, int top)
{
    QTabWidget* tab = EditorTab1();
    TabAssignChild(tab, holder, page, left, top);
    TabAssignChild(tab, holder, page, left, top);
    SkipOnError([&] {
        const auto item = CurrentTest->Item(variation);
        if (!item)
            throw VbError(9);
        SetTabCaption(tab, page, item->VariationID());
        if (QWidget* identifier = Existing("lblIdentifier", page))
            identifier->setProperty("Tag", item->VariationID().toUpper());
    });
}

// The step fields keep their value in range when they lose the focus.
class StepFieldFocus : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            StepValueLostFocus(watched->objectName().section(QLatin1Char('_'), -1).toInt());
        return false;
    }
};

void WatchStepField(QWidget* field)
{
    static StepFieldFocus* filter = new StepFieldFocus();
    if (field && !field->property("StepFieldWatched").toBool()) {
        field->installEventFilter(filter);
        field->setProperty("StepFieldWatched", true);
    }
}

} // namespace

void BuildNumericVariationPage(int page, int variation, int& counter)
{
    AddVariationPageDesign(Pulse1);
    QWidget* holder = Load("picVariationNumeric", page);
    QWidget* initialCaption = Load("lblInitial", page);
    QWidget* finalCaption = Load("lblFinal", page);
    auto* rampMode = qobject_cast<QComboBox*>(Load("cmbVoltAngle", page));
    QWidget* initialValue = Load("txtInitialValue", page);
    QWidget* finalValue = Load("txtFinalValue", page);
    QWidget* stepValue = Load("txtStepValue", page);
    WatchStepField(stepValue);
    QWidget* initialUnit = Load("lblInitialUnit", page);
    QWidget* finalUnit = Load("lblFinalUnit", page);
    QWidget* stepUnit = Load("lblStep", page);
    QWidget* identifier = Load("lblIdentifier", page);
    QWidget* firstOption = Load("optMode", counter + 1);
    QWidget* secondOption = Load("optMode", counter + 2);
    Contain(holder, {initialCaption, finalCaption, rampMode, initialValue, finalValue, stepValue, initialUnit,
                     finalUnit, stepUnit, identifier, firstOption, secondOption});

    int mode = 0;
    SkipOnError([&] { mode = CurrentTest->Item(variation)->Item(1)->Mode(); });
    SetShown({Existing("picStateHolder", page)}, false);
    SetShown({holder, initialCaption, initialValue, initialUnit, rampMode}, true);
    SetShown({finalCaption, finalValue, finalUnit, stepValue, stepUnit}, mode != 0);

    bool offered = false;
    if (SetupOptionPair(page, counter, &offered) && offered)
        SkipOnError([&] { CurrentTest->Item(variation)->Item(1)->SetOptionMode(qint16(counter + 1)); });
    PlaceVariationPage(holder, page, variation, 330, 600);
    counter += 2;
    if (rampMode) {
        // The Tag names the page's variation before the list raises anything.
        rampMode->setProperty("Tag", identifier ? identifier->property("Tag") : QVariant());
        rampMode->clear();
        rampMode->addItem(LoadResString(60));
        rampMode->addItem(LoadResString(61));
        ui::ShowNoChoice(rampMode);
        rampMode->setCurrentIndex(0);
    }
}

void BuildStateVariationPage(int page, int variation, int& counter)
{
    AddVariationPageDesign(Pulse1);
    QWidget* holder = Load("picStateHolder", page);
    QWidget* states = Load("lstStates", page);
    QWidget* selected = Load("lstSelectedStates", page);
    QWidget* statesCaption = Load("lblOptions", page);
    QWidget* selectedCaption = Load("lblSelectedStates", page);
    QWidget* add = Load("cmdAddState", page);
    QWidget* clearAll = Load("cmdClearAllStates", page);
    QWidget* remove = Load("cmdRemoveState", page);
    QWidget* identifier = Load("lblIdentifier", page);
    QWidget* firstOption = Load("optMode", counter + 1);
    QWidget* secondOption = Load("optMode", counter + 2);
    Contain(holder, {states, selected, statesCaption, selectedCaption, add, clearAll, remove, identifier, firstOption,
                     secondOption});
    // The lists are captioned afresh for the type being built: page 1's
    // captions may still be another type's (the New command relabels them
    // for one type), and a new page's labels are copies of page 1's.
    SetCaption(statesCaption, AvailableStatesCaption());
    SetCaption(selectedCaption, SelectedStatesCaption());
    SetShown({holder, states, selected, statesCaption, selectedCaption, add, clearAll}, true);
    SetShown({remove, Existing("picVariationNumeric", page)}, false);
    bool offered = false;
    SetupOptionPair(page, counter, &offered);
    PlaceVariationPage(holder, page, variation, 200, 600);
    counter += 2;
}
