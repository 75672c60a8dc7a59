// The operator's choice of what a varied parameter runs through: the mode
// options of a page (numeric or state definition), the state lists of a
// state page and the voltage-variation lists.

#include "vantor/editor/EditorVariations.h"

#include "platform/profile/IniRoutines.h"
#include "common/VbError.h"
#include "platform/ui/Dialogs.h"
#include "vantor/config/MembersByName.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/editor/InstrumentVariations.h"
#include "vantor/editor/VariationPageValues.h"
#include "vantor/editor/VariationPages.h"
#include "vantor/model/SelectedPulseId.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/StateLists.h"
#include "vantor/editor/ValueLimits.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/base/Globals.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Turns the operator's choices into changes of CurrentTest. An option click replaces the parameter
// by the one its other definition describes and rebuilds or refills the page, while the Add,
// Remove and Clear All handlers edit a selected list and then hand the whole list to the test.
// TestEditorBuilding ties the option handlers together: it stops optMode_Click from re-entering,
// and SwitchDefinition leaves it up as the sign that the test was touched, for optMode_Click to
// refresh the sequence and lower it.
int ElementIndex(const QObject* control)
{
    return control->objectName().section(QLatin1Char('_'), -1).toInt();
}

QRadioButton* Option(int index)
{
    return Element<QRadioButton>(Pulse1, QStringLiteral("optMode"), index);
}

// The index just below the page's pair of options. Page p holds the pair
// optMode(3p) and optMode(3p + 1), as the builder lays them out.
int OptionPairBase(int clicked)
{
    // For page 2 with options 6 and 7, both give 5: 6 is divisible by 3, so 6 - 1, and 7 is not,
    // so 7 - 2. The pair is then base + 1 and base + 2.
    return clicked % 3 == 0 ? clicked - 1 : clicked - 2;
}

// Puts the selection back on the option the parameter was shown with,
// without starting the handler again.
void RestoreOptionChoice(int clicked, qint16 shown)
{
    const int base = OptionPairBase(clicked);
    // Used when the stored choice is not one of this pair, such as 0 for none recorded. With 7
    // clicked on page 2 the base is 5 and the other option is 6.
    const int other = clicked == base + 1 ? base + 2 : base + 1;
    QRadioButton* previous = Option(shown == base + 1 || shown == base + 2 ? shown : other);
    if (!previous || previous == Option(clicked))
        return;
    const bool building = TestEditorBuilding;
    // Checking the option raises optMode_Click, which returns while this flag is up. The earlier
    // value is put back afterwards instead of false, so a build in progress stays marked.
    TestEditorBuilding = true;
    previous->setChecked(true);
    TestEditorBuilding = building;
}

// The name of the first mode of parameter `parameter` of test type `type`.
QString FirstModeName(int type, int parameter)
{
    // Walks from the test type to its parameter and on to that parameter's first mode, by member
    // name. A missing link raises error 91, which ends the switch before the test is touched.
    QObject* item = CallMember(SystemItem(type), QStringLiteral("Item"), {parameter}).value<QObject*>();
    QObject* mode = item ? CallMember(item, QStringLiteral("Item"), {1}).value<QObject*>() : nullptr;
    if (!mode)
        throw VbError(91);
    return GetMember(mode, QStringLiteral("ModeName")).toString();
}

// A definition that can take the parameter's place: a list whose first
// entry names the parameter.
bool DefinitionFound(const QString& section, const QString& definitionKey, const QString& identifier)
{
    // The comma is required: an entry starting with "TEVENT," fits the identifier tevent, a bare
    // TEVENT does not.
    const QString definition = ReadIniString(DefinitionsFileName, section, definitionKey);
    return definition.contains(QLatin1Char(','))
           && definition.section(QLatin1Char(','), 0, 0).compare(identifier, Qt::CaseInsensitive) == 0;
}

void ReportMissingDefinition(const QString& identifier, const QString& definitionKey)
{
    ui::MsgBox(QStringLiteral("The definition ") + definitionKey + QStringLiteral(" of ") + identifier
                   + QStringLiteral(" is missing from the instrument definitions.") + QLatin1Char('\r')
                   + QStringLiteral("The parameter stays as it was."),
               ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Test Editor"));
}

QString TypeOf(const QString& identifier)
{
    return CurrentTest->Item(identifier)->VariationType().toUpper();
}

// The parameter's page is rebuilt for the definition the option names.
void SwitchDefinition(int clicked)
{
    QRadioButton* option = Option(clicked);
    if (!option || !option->parentWidget())
        throw VbError(9);
    // The option's own index counts options, not pages, so the page number is taken from the name
    // of the widget that holds it.
    const int page = ElementIndex(option->parentWidget());
    const QString key = PageIdentifier(page);
    const int type = SelectedTestTypePosition().toInt();
    const QString instrument = SystemItemText(type, QStringLiteral("InstrumentName"));
    // The page stands for the test type's parameter of the same number; the
    // parameter's place in the test moves when ramps are put first.
    const QString definitionKey = FirstModeName(type, page) == key
                                      ? key
                                      : key + QLatin1Char('_') + option->property("Tag").toString().toUpper();
    // Type and mode are noted here because the parameter is taken out of the test further down.
    const auto before = CurrentTest->Item(key);
    const QString oldType = before->VariationType().toUpper();
    const int oldMode = oldType.contains(QLatin1String("NUMERIC")) ? before->Item(1)->Mode() : 0;
    // The key is the bare identifier if the first mode carries that name, otherwise identifier and
    // option Tag joined: TEVENT with the Tag Period gives TEVENT_PERIOD. Checking it before the
    // removal means a missing definition leaves the test untouched.
    if (!DefinitionFound(instrument, definitionKey, key)) {
        ReportMissingDefinition(key, definitionKey);
        RestoreOptionChoice(clicked, before->Item(1)->OptionMode());
        return;
    }

    // Looks the place up afresh at each call, because a position kept from before the replacement
    // may no longer be right. Error 5 means the parameter is not in the test.
    const auto position = [&key] {
        const auto j = FindVariationIndex(key);
        if (!j)
            throw VbError(5);
        return *j;
    };
    const int shownAt = position();
    // Goes up just before the first change and is not lowered in this function. If a later step
    // fails, optMode_Click still sees the flag, refreshes the sequence and lowers it.
    TestEditorBuilding = true;
    // The old place was read above, since it can no longer be looked up once the parameter is
    // gone.
    CurrentTest->Remove(key);
    ParseVariationDefinitions(type, key, shownAt, definitionKey, instrument);
    const QString newType = TypeOf(key);
    int base = OptionPairBase(clicked);
    // The page's controls are rebuilt just when the type changes. Between two numeric definitions
    // they stay, and the ramp mode chosen before is carried over to the new parameter.
    if (newType != oldType) {
        if (newType.contains(QLatin1String("NUMERIC")))
            BuildNumericVariationPage(page, position(), base);
        else if (newType.contains(QLatin1String("STATE")))
            BuildStateVariationPage(page, position(), base);
    } else if (newType.contains(QLatin1String("NUMERIC"))) {
        CurrentTest->Item(key)->Item(1)->SetMode(oldMode);
    }
    ShowVariationPageValues(page, position(), definitionKey);
    // The choice is recorded on the new parameter, where DisplayNumericPage and a later
    // RestoreOptionChoice read it.
    CurrentTest->Item(key)->Item(1)->SetOptionMode(qint16(clicked));
    ChangeMaxVoltage(QStringLiteral("UNOM"));
    // A period below 0.02 means a mains frequency above 50 Hz; 60 Hz gives about 0.0167. The limit
    // of 301 agrees with the one MaximumOf uses for event times.
    if (definitionKey.toUpper().contains(QLatin1String("TEVENT_PERIOD")) && MainsPeriod() < 0.02
        && CurrentTest->IsMultiParam(QStringLiteral("TEVENT")))
        CurrentTest->Item(QStringLiteral("TEVENT"))->Item(QStringLiteral("TEVENT"))->SetMaxValue(QStringLiteral("301"));
}

// With a page number the list is an array element, without one a single control of the window.
// Null when it is not found, which the handlers test for.
QListWidget* List(const char* name, int page = -1)
{
    if (page >= 0)
        return Element<QListWidget>(Pulse1, QString::fromLatin1(name), page);
    return Pulse1 ? NamedControl<QListWidget>(Pulse1, QString::fromLatin1(name)) : nullptr;
}

void EnableWithList(const QListWidget* list, const QList<QWidget*>& buttons)
{
    for (QWidget* button : buttons)
        if (button)
            button->setEnabled(list->count() > 0);
}

// Appends the selected entries of `from` to `to`; the number appended.
int AppendSelected(const QListWidget* from, QListWidget* to)
{
    int added = 0;
    const int count = from->count();
    // Entries already in the target are not looked for, so adding the same state twice lists it
    // twice.
    for (int k = 0; k < count; ++k)
        if (from->item(k)->isSelected()) {
            to->addItem(from->item(k)->text());
            ++added;
        }
    return added;
}

// Removes the selected entries, last first; the number removed.
int RemoveSelected(QListWidget* list)
{
    int removed = 0;
    // Removing an entry shifts those after it. Going backwards, these have been visited already:
    // with 1 and 2 selected, 2 goes first and 1 keeps its number.
    for (int k = list->count() - 1; k >= 0; --k)
        if (list->item(k)->isSelected()) {
            // takeItem hands the entry over to the caller, so it has to be deleted here.
            delete list->takeItem(k);
            ++removed;
        }
    return removed;
}

// After the operator changed a selected list: its Remove and Clear All
// buttons follow it, and the test takes the list.
void TakeListIntoTest(const QListWidget* list, const QList<QWidget*>& buttons, void (*takeList)(int), int page)
{
    EnableWithList(list, buttons);
    // Set before the list is taken, so the test counts as changed even if taking it fails.
    TestChanged = true;
    SkipOnError([&] { takeList(page); });
    RefreshSequenceScreen();
}

// Gives VariationAddSelectedStates the signature TakeListIntoTest expects; the voltage variations
// have no page number.
void TakeVariations(int)
{
    VariationAddSelectedStates();
}

QList<QWidget*> StateButtons(int page)
{
    return {ControlElement(Pulse1, QStringLiteral("cmdRemoveState"), page),
            ControlElement(Pulse1, QStringLiteral("cmdClearAllStates"), page)};
}

QList<QWidget*> VariationButtons()
{
    return {NamedControl<QPushButton>(Pulse1, QStringLiteral("cmdVariationsRemove")),
            NamedControl<QPushButton>(Pulse1, QStringLiteral("cmdVariationsClearAll"))};
}

} // namespace

void optMode_Click(int index)
{
    if (TestEditorBuilding || !EditorReady)
        return;
    SkipOnError([&] { SwitchDefinition(index); });
    // Still false if the definition was missing or an earlier check failed, and then there is
    // nothing to refresh.
    if (TestEditorBuilding) {
        RefreshSequenceScreen();
        TestEditorBuilding = false;
    }
}

void cmdAddState_Click(int page)
{
    QListWidget* states = List("lstStates", page);
    QListWidget* selected = List("lstSelectedStates", page);
    // With nothing selected the handler ends here, and the test is not marked as changed.
    if (!Pulse1 || !states || !selected || AppendSelected(states, selected) == 0)
        return;
    TakeListIntoTest(selected, StateButtons(page), AddSelectedStates, page);
}

void cmdClearAllStates_Click(int page)
{
    QListWidget* selected = List("lstSelectedStates", page);
    if (!Pulse1 || !selected)
        return;
    selected->clear();
    SkipOnError([&] { AddSelectedStates(page); });
    RefreshSequenceScreen();
    // The list is empty by now, so this disables Remove and Clear All.
    EnableWithList(selected, StateButtons(page));
    TestChanged = true;
}

void cmdRemoveState_Click(int page)
{
    QListWidget* selected = List("lstSelectedStates", page);
    if (!Pulse1 || !selected || RemoveSelected(selected) == 0)
        return;
    TakeListIntoTest(selected, StateButtons(page), AddSelectedStates, page);
}

void cmdVariationsAdd_Click()
{
    QListWidget* options = List("lstVariationOptions");
    QListWidget* selected = List("lstSelectedVariations");
    if (!options || !selected || AppendSelected(options, selected) == 0)
        return;
    TakeListIntoTest(selected, VariationButtons(), TakeVariations, 0);
}

void cmdVariationsRemove_Click()
{
    QListWidget* selected = List("lstSelectedVariations");
    if (!selected || RemoveSelected(selected) == 0)
        return;
    TakeListIntoTest(selected, VariationButtons(), TakeVariations, 0);
}

void cmdVariationsClearAll_Click()
{
    QListWidget* selected = List("lstSelectedVariations");
    if (!selected)
        return;
    selected->clear();
    // The emptied list is taken first, then the default variation of the pulse chosen in the list
    // is added. Each has its own guard, so a failure in the first does not hold back the second.
    SkipOnError([] { VariationAddSelectedStates(); });
    SkipOnError([] { AddDefaultVariation(Pulse1->cmbPulseList->currentData().toInt()); });
    RefreshSequenceScreen();
    EnableWithList(selected, VariationButtons());
    TestChanged = true;
}
