// The variation pages of the editor: finding a page by identifier, showing
// the test's values on the pages, and connecting the pages' controls (and
// the sequence frames' spin buttons) to their handlers.

#include "vantor/editor/EditorVariations.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/ui/SelectionClick.h"
#include "platform/ui/SpinButton.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/RefreshNewFileInformation.h"
#include "vantor/editor/EditorHooks.h"
#include "vantor/editor/StateLists.h"
#include "vantor/editor/VariationPageDesign.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Links the variation pages to the test in both directions. BuildEditorVariationControls attaches
// handlers to the controls that exist and watches for those added later; a control is recognised
// by its object name, an array name and an index joined by an underscore, and a property marks it
// once it is connected. DisplayVariationValues carries the values of CurrentTest to the pages, and
// IdentifiertoIndex finds the page for a parameter. Numeric pages are filled with EditorReady
// down, and the flag goes up again before the ramp mode is selected, because the mode's click
// handler has to run then.
QString ArrayName(const QObject* control)
{
    return control->objectName().section(QLatin1Char('_'), 0, -2);
}

// The number after the last underscore: txtInitialValue_3 gives 3. A name that does not end in a
// number gives 0.
int ArrayIndex(const QObject* control)
{
    return control->objectName().section(QLatin1Char('_'), -1).toInt();
}

// A focus change the operator made inside the window; switching to another
// window or opening a popup is no focus change of the editor.
bool EditorFocusChange(const QEvent* event)
{
    const auto reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// Focus and key events of the value boxes and the ramp-mode list. The step
// box's loss of focus is handled where its range is kept.
class NumericFieldEvents : public QObject {
public:
    // Works out from the watched control's name which field and page an event belongs to.
    // Returning true keeps a key from the control; with false the event goes on to it as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QString name = ArrayName(watched);
        const int page = ArrayIndex(watched);
        const bool list = name == QLatin1String("cmbVoltAngle");
        // Step stands for whatever the two names below do not match, the ramp-mode list included.
        // The list flag is therefore tested before the box wherever the two are used together.
        ValueBox box = ValueBox::Step;
        if (name == QLatin1String("txtInitialValue"))
            box = ValueBox::Initial;
        else if (name == QLatin1String("txtFinalValue"))
            box = ValueBox::Final;
        switch (event->type()) {
        case QEvent::FocusIn:
            if (EditorFocusChange(event))
                GotFocus(list, box, page);
            break;
        case QEvent::FocusOut:
            if (EditorFocusChange(event))
                LostFocus(list, box, page);
            break;
        case QEvent::KeyPress: {
            // A key without a character code leaves the switch here and reaches the control
            // unfiltered.
            int keyAscii = KeyAscii(static_cast<QKeyEvent*>(event));
            if (keyAscii == 0)
                break;
            // The ramp-mode list takes no typed characters: only the arrow
            // keys and the mouse move its selection.
            if (list)
                return true;
            // The handler takes keyAscii by reference and sets it to 0 to refuse the key, which
            // the next line turns into swallowing the event.
            ValueBox_KeyPress(box, page, keyAscii);
            return keyAscii == 0;
        }
        case QEvent::KeyRelease: {
            // Tab moves the focus on its press, so its release arrives at the box just entered.
            // Without this exception, tabbing into a box would already check its value.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (!list && key != Qt::Key_Tab && key != Qt::Key_Backtab)
                ValueBox_KeyUp(box, page);
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    static void GotFocus(bool list, ValueBox box, int page)
    {
        if (list)
            cmbVoltAngle_GotFocus(page);
        else if (box == ValueBox::Initial)
            txtInitialValue_GotFocus(page);
        else if (box == ValueBox::Final)
            txtFinalValue_GotFocus(page);
        else
            txtStepValue_GotFocus(page);
    }
    // A step box matches no branch and nothing happens for it here.
    static void LostFocus(bool list, ValueBox box, int page)
    {
        if (list)
            cmbVoltAngle_LostFocus(page);
        else if (box == ValueBox::Initial)
            txtInitialValue_LostFocus(page);
        else if (box == ValueBox::Final)
            txtFinalValue_LostFocus(page);
    }
};

// One filter object serves all the watched controls. It can be shared because it keeps no state
// and reads the field and page from the control of each event.
NumericFieldEvents* FieldEvents()
{
    static auto* events = new NumericFieldEvents();
    return events;
}

// Connects one control to its handlers, once.
void ConnectControl(QWidget* control)
{
    // The property set at the end makes a second call for the same control harmless; a repeated
    // connection would run the handler twice per event.
    if (!control || control->property("VariationHandlers").toBool())
        return;
    const QString name = ArrayName(control);
    const int index = ArrayIndex(control);
    bool connected = true;
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
        // Stays null for a line edit with another name, which is then neither connected nor
        // marked.
        void (*change)(int) = nullptr;
        if (name == QLatin1String("txtInitialValue"))
            change = txtInitialValue_Change;
        else if (name == QLatin1String("txtFinalValue"))
            change = txtFinalValue_Change;
        else if (name == QLatin1String("txtStepValue"))
            change = txtStepValue_Change;
        connected = change != nullptr;
        if (connected) {
            // textChanged is also emitted when code sets the text, so the Change handlers run for
            // values the program fills in as well as for typing. They rely on TestEditorBuilding
            // to tell the two apart.
            QObject::connect(box, &QLineEdit::textChanged, box, [change, index] { change(index); });
            box->installEventFilter(FieldEvents());
        }
    } else if (auto* list = qobject_cast<QComboBox*>(control); list && name == QLatin1String("cmbVoltAngle")) {
        ui::OnSelectionClick(list, [index] { cmbVoltAngle_Click(index); });
        list->installEventFilter(FieldEvents());
    } else if (auto* option = qobject_cast<QRadioButton*>(control); option && name == QLatin1String("optMode")) {
        // Choosing one option of a pair toggles both, one on and one off. Acting on the checked
        // one alone gives a single click per choice.
        QObject::connect(option, &QRadioButton::toggled, option, [index](bool checked) {
            if (checked)
                optMode_Click(index);
        });
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        void (*click)(int) = nullptr;
        if (name == QLatin1String("cmdAddState"))
            click = cmdAddState_Click;
        else if (name == QLatin1String("cmdClearAllStates"))
            click = cmdClearAllStates_Click;
        else if (name == QLatin1String("cmdRemoveState"))
            click = cmdRemoveState_Click;
        connected = click != nullptr;
        if (connected)
            QObject::connect(button, &QPushButton::clicked, button, [click, index] { click(index); });
    } else if (auto* states = qobject_cast<QListWidget*>(control); states && name == QLatin1String("lstStates")) {
        // A double-click acts as the Add button does: it appends all the selected entries of the
        // list, not just the one under the mouse.
        QObject::connect(states, &QListWidget::itemDoubleClicked, states, [index] { cmdAddState_Click(index); });
    } else if (auto* spin = qobject_cast<ui::SpinButton*>(control); spin && name == QLatin1String("SeqSpin")) {
        QObject::connect(spin, &ui::SpinButton::SpunUp, spin, [index] { SeqSpin_SpinUp(index); });
        QObject::connect(spin, &ui::SpinButton::SpunDown, spin, [index] { SeqSpin_SpinDown(index); });
    } else {
        connected = false;
    }
    if (connected)
        control->setProperty("VariationHandlers", true);
}

// The arrays that are looked up for connecting. A new array needs its name here and a branch in
// ConnectControl; with one of the two missing it stays without handlers.
const QStringList& HandledArrays()
{
    static const QStringList names = {"txtInitialValue", "txtFinalValue", "txtStepValue", "cmbVoltAngle",
                                      "optMode",         "cmdAddState",   "cmdClearAllStates", "cmdRemoveState",
                                      "lstStates",       "SeqSpin"};
    return names;
}

void ConnectExistingElements(Pulse1Form* form)
{
    // This runs again for each new page's options: during a build the
    // window's index knows the elements.
    std::vector<QWidget*> indexed;
    // Nothing is connected until the index has answered for all the arrays. One array it cannot
    // supply drops the gathered elements, and the whole window is searched instead.
    bool allIndexed = true;
    for (const QString& array : HandledArrays()) {
        const auto elements = ControlElementIndex::Elements(form, array);
        if (!elements) {
            allIndexed = false;
            break;
        }
        indexed.insert(indexed.end(), elements->begin(), elements->end());
    }
    if (allIndexed) {
        for (QWidget* element : indexed)
            ConnectControl(element);
        return;
    }
    // One pass over the window.
    for (QWidget* element : form->findChildren<QWidget*>()) {
        const QString objectName = element->objectName();
        QStringView array;
        // Lets through names that end in an array index and belong to a handled array. Elements
        // connected on an earlier run are passed over by ConnectControl.
        if (ElementIndex(objectName, &array) >= 0 && HandledArrays().contains(array))
            ConnectControl(element);
    }
}

// The mark sits on the holder and covers all the buttons and lists inside it. They must exist by
// the time the holder is first found here, since later calls return at the mark.
void ConnectVoltageVariationPage(Pulse1Form* form)
{
    auto* page = NamedControl<QWidget>(form, QStringLiteral("picVariationHolder"));
    if (!page || page->property("VariationHandlers").toBool())
        return;
    page->setProperty("VariationHandlers", true);
    const auto connectButton = [form](const char* name, void (*click)()) {
        if (auto* button = NamedControl<QPushButton>(form, QString::fromLatin1(name)))
            QObject::connect(button, &QPushButton::clicked, button, [click] { click(); });
    };
    connectButton("cmdVariationsAdd", cmdVariationsAdd_Click);
    connectButton("cmdVariationsRemove", cmdVariationsRemove_Click);
    connectButton("cmdVariationsClearAll", cmdVariationsClearAll_Click);
    const auto connectList = [form](const char* name, void (*doubleClick)()) {
        if (auto* list = NamedControl<QListWidget>(form, QString::fromLatin1(name)))
            QObject::connect(list, &QListWidget::itemDoubleClicked, list, [doubleClick] { doubleClick(); });
    };
    // The two lists mirror the buttons: a double-click among the options adds, one among the
    // selected variations removes.
    connectList("lstVariationOptions", cmdVariationsAdd_Click);
    connectList("lstSelectedVariations", cmdVariationsRemove_Click);
}

// Raises error 9 for a missing element, so that the step using it is skipped and the callers need
// no null checks.
template <typename Control>
Control* PageControl(const char* name, int page)
{
    auto* control = Element<Control>(Pulse1, QString::fromLatin1(name), page);
    if (!control)
        throw VbError(9);
    return control;
}

void DisplayNumericPage(const QString& id)
{
    // Stays 0 when the lookup fails; the steps below then look for elements numbered 0.
    int page = 0;
    SkipOnError([&] { page = IdentifiertoIndex(id); });
    // With the flag down, optMode_Click returns at once, so checking an option below does not
    // rebuild the page, and txtInitialValue_Change does not write the value back.
    EditorReady = false;
    std::shared_ptr<CVariation> v;
    SkipOnError([&] { v = CurrentTest->Item(id)->Item(1); });
    // Runs one display step on its own, so a missing control or value costs that step and the
    // others still show. Without a variation each step ends with error 91.
    const auto step = [&](auto&& statement) {
        SkipOnError([&] {
            if (!v)
                throw VbError(91);
            statement();
        });
    };
    step([&] {
        // OptionMode holds an index into optMode, not a page number: for page 2 it is 6 or 7. With
        // 0, no choice is recorded and the options stay as they are.
        if (v->OptionMode() > 0)
            PageControl<QRadioButton>("optMode", v->OptionMode())->setChecked(true);
    });
    step([&] { PageControl<QLineEdit>("txtInitialValue", page)->setText(numtext::PlainText(v->InitialValue())); });
    step([&] { PageControl<QLabel>("lblInitialUnit", page)->setText(v->Units()); });
    step([&] { PageControl<QLineEdit>("txtFinalValue", page)->setText(v->FinalValue()); });
    step([&] { PageControl<QLabel>("lblFinalUnit", page)->setText(v->Units()); });
    step([&] {
        // The step box has two meanings: in modes 0 and 1 it shows the step value with its unit,
        // in mode 2 the number of steps. The label for mode 2 is written by cmbVoltAngle_Click.
        if (v->Mode() == 0 || v->Mode() == 1) {
            PageControl<QLineEdit>("txtStepValue", page)->setText(v->StepValue());
            PageControl<QLabel>("lblStep", page)->setText(v->Units());
        } else if (v->Mode() == 2) {
            auto* box = PageControl<QLineEdit>("txtStepValue", page);
            SetTypingMaxLength(box, 0);
            box->setText(v->TotalNumSteps());
        }
    });
    // Must come before the list is set: cmbVoltAngle_Click returns while the flag is down, and the
    // final value and step would keep the visibility of the previous mode.
    EditorReady = true;
    step([&] {
        // A list that already shows the mode raises no click: its page is
        // arranged for that mode and the test stays as it is.
        PageControl<QComboBox>("cmbVoltAngle", page)->setCurrentIndex(v->Mode());
    });
}

void DisplayStatePage(const CMultiVariations& states)
{
    int page = 0;
    SkipOnError([&] { page = IdentifiertoIndex(states.VariationID()); });
    // Leaves the list of a POLARITY parameter, or of one without states, as it stands instead of
    // clearing it.
    if (states.VariationID().toUpper() == QLatin1String("POLARITY") || states.Count() < 1)
        return;
    SkipOnError([&] {
        auto* list = PageControl<QListWidget>("lstSelectedStates", page);
        list->clear();
        // Items of the model count from 1.
        for (int k = 1; k <= states.Count(); ++k)
            AddStateEntry(list, states.Item(k)->Name());
    });
}

} // namespace

void BuildEditorVariationControls(Pulse1Form* form)
{
    if (!form)
        return;
    // Comes first so that the two connecting passes below already find the elements it adds.
    AddVariationPageDesign(form);
    ConnectExistingElements(form);
    ConnectVoltageVariationPage(form);
    // The pages' design elements are made with the first page; each page
    // loads an option pair of its own, so a new option is the moment to
    // take them in.
    WatchControlElements(form, [form](QWidget* element, const QString& name, int) {
        if (HandledArrays().contains(name))
            ConnectControl(element);
        if (name == QLatin1String("optMode")) {
            ConnectExistingElements(form);
            ConnectVoltageVariationPage(form);
        }
    });
    // Hands the redisplay code a pointer to the function, so it can refill the pages through the
    // hook.
    EditorRedisplaySteps().DisplayVariationValues = DisplayVariationValues;
}

// Tries pages 1 to the number of parameters and returns the first match, or 0 when there is no
// test or no match. Just the sought identifier is put in upper case, so a Tag has to be stored in
// upper case to be found: tevent finds the Tag TEVENT.
int IdentifiertoIndex(const QString& identifier)
{
    const QString wanted = identifier.toUpper();
    const int n = CurrentTest ? CurrentTest->Count() : 0;
    for (int i = 1; i <= n; ++i)
        if (const QWidget* label = ControlElement(Pulse1, QStringLiteral("lblIdentifier"), i))
            if (label->property("Tag").toString() == wanted)
                return i;
    return 0;
}

void RefreshSequenceScreen()
{
    SkipOnError([] { editorwindow::PulseScreenRefresh(); });
}

void RefreshSequencePanel(int position)
{
    SkipOnError([position] { editorwindow::ShowCurrValues(position); });
}

void DisplayVariationValues()
{
    if (!CurrentTest)
        return;
    // Selecting a ramp mode puts the active ramps first in the test; the
    // parameters are taken as they stand before the first page is shown,
    // so that each is shown once.
    std::vector<std::shared_ptr<CMultiVariations>> parameters;
    // Copies the pointers, not the parameters, so the loop below shows current values even if the
    // order in the test changes meanwhile. A parameter that cannot be read is left out.
    for (int i = 1; i <= CurrentTest->Count(); ++i)
        SkipOnError([&] { parameters.push_back(CurrentTest->Item(i)); });
    for (const auto& parameter : parameters) {
        if (!parameter)
            continue;
        // The type is compared with its case; a parameter of another type is passed over.
        if (parameter->VariationType() == QLatin1String("NUMERIC"))
            DisplayNumericPage(parameter->VariationID());
        else if (parameter->VariationType() == QLatin1String("STATE"))
            DisplayStatePage(*parameter);
    }
    if (Pulse1)
        Pulse1->update();
}
