/*
 * Wires the editor window's controls to the handlers that act on them. The build adds the
 * step-count panel where the window lacks one, then connects the time rows, the general page and
 * the test-type and coil lists, and last registers two redisplay callbacks. Text and selection
 * signals run their handler through RunHandler, while focus, key and mouse events go through
 * RouteFieldEvents. The closures hold a row, or an array name and index, and the handlers find
 * their control again from that. A second build of the same form would add the signal connections
 * twice, so one handler would run twice per change.
 */
#include "platform/ui/SelectionClick.h"
#include "platform/ui/Twips.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/editor/EditorValidation.h"
#include "vantor/editor/EditorValidationEvents.h"
#include "vantor/editor/GeneralPageDesign.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/RefreshNewFileInformation.h"
#include "vantor/base/Globals.h"
#include "vantor/base/Texts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

// These names are also the prefixes of the elements' object names: element 3 of the first array is
// "txtGeneral_3".
const QString kGeneralArrays[] = {QStringLiteral("txtGeneral"), QStringLiteral("cmbEditGeneral"),
                                  QStringLiteral("cmbListGeneral")};

// The number of steps below the sequence frames, where the window's layout
// puts it (the frames' drawing area ends 600 twips above the holder's foot).
void AddSurgesPanel(Pulse1Form* form)
{
    // A window without the holder gets the panel on picPulse itself, and the height below is then
    // taken from there.
    auto* holder = NamedControl<QWidget>(form, QStringLiteral("VariationHolder"));
    if (!holder)
        holder = form->picPulse;
    // The height is in pixels, at 15 twips each. A holder of 400 pixels gives 6000 twips, so the
    // frames end at 5400 and top is 5480, 80 twips below them. It is worked out once, from the
    // height at build time.
    const int top = holder->height() * 15 - 600 + 80;
    auto* caption = NamedControl<QWidget>(form, QStringLiteral("lblTotalSteps"));
    if (!caption) {
        auto* label = new QLabel(holder);
        caption = label;
        label->setTextFormat(Qt::PlainText);
        label->setText(LoadResString(43));
        caption->setObjectName(QStringLiteral("lblTotalSteps"));
        caption->setGeometry(TwipsRect(120, top + 30, 1800, 255));
    }
    auto* surges = NamedControl<QWidget>(form, QStringLiteral("pnlNumSurges"));
    if (!surges) {
        auto* panel = new QLabel(holder);
        surges = panel;
        // DisplayTimeSurgeInfo finds the panel by this name and writes its "text" property, so the
        // name must stay the same in both places.
        panel->setObjectName(QStringLiteral("pnlNumSurges"));
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setAlignment(Qt::AlignCenter);
        panel->setGeometry(TwipsRect(1980, top, 1200, 315));
    }
    // Brings both to the front of their siblings, which could otherwise cover them.
    caption->raise();
    surges->raise();
}

// A spin button raises one event per arrow: it rests at 0 between -1 and 1,
// and each step away from 0 is taken as the arrow and undone.
void ConnectSpin(QSpinBox* spin, TimeRow row)
{
    if (!spin)
        return;
    {
        // Blocked so that bringing the spin to rest is not reported as a step to a listener
        // already connected.
        const QSignalBlocker quiet(spin);
        spin->setRange(-1, 1);
        spin->setValue(0);
        spin->setWrapping(false);
    }
    QObject::connect(spin, &QSpinBox::valueChanged, spin, [spin, row](int value) {
        if (value == 0)
            return;
        {
            // The spin goes back to 0 before the handler runs, so it is at rest even if the
            // handler fails. Left at 1, the top of its range, a second press of the up arrow would
            // change no value and raise no signal. The blocker keeps the reset from raising
            // valueChanged again.
            const QSignalBlocker quiet(spin);
            spin->setValue(0);
        }
        RunHandler([&] {
            if (value > 0)
                TimeRow_SpinUp(row);
            else
                TimeRow_SpinDown(row);
        });
    });
}

void ConnectTimeRows(Pulse1Form* form)
{
    // One entry per row, with the object names of its controls. A control the form does not have
    // is passed over, and the rest of its row is still connected.
    const struct {
        TimeRow row;
        const char* box;
        const char* spin;
        const char* modeList;
    } rows[] = {{TimeRow::TestDuration, "txtDuration", "spnTestDuration", "cmbTestDurationMode"},
                {TimeRow::StepDuration, "txtStepDuration", "spnStepDuration", "cmbStepDurationMode"},
                {TimeRow::Delay, "txtStepDelay", "spnDelay", "DelayMode"},
                {TimeRow::InitialWarmup, "txtInitialWarmup", "spnInitialWarmup", "cmbInitialWarmup"}};
    for (const auto& design : rows) {
        const TimeRow row = design.row;
        if (auto* box = NamedControl<QLineEdit>(form, QString::fromLatin1(design.box))) {
            SetTypingMaxLength(box, 5);
            // textChanged also follows setText, not just typing, so spinning, clamping and
            // redisplaying a box run TimeRow_Change as well whenever the text really differs.
            QObject::connect(box, &QLineEdit::textChanged, box, [row] { RunHandler([row] { TimeRow_Change(row); }); });
            FieldEvents events;
            events.GotFocus = [row] { TimeRow_GotFocus(row); };
            events.LostFocus = [row] { TimeRow_LostFocus(row); };
            events.KeyPress = [row](int& key) { TimeRow_KeyPress(row, key); };
            events.KeyUp = [row] { TimeRow_KeyUp(row); };
            RouteFieldEvents(box, events);
        }
        ConnectSpin(NamedControl<QSpinBox>(form, QString::fromLatin1(design.spin)), row);
        if (auto* list = NamedControl<QComboBox>(form, QString::fromLatin1(design.modeList))) {
            ui::OnSelectionClick(list, [row] { RunHandler([row] { TimeMode_Click(row); }); });
            // For the two duration mode lists this stays empty, and the router then calls nothing
            // for them.
            FieldEvents events;
            if (row == TimeRow::Delay)
                events.LostFocus = [] { DelayMode_LostFocus(); };
            if (row == TimeRow::InitialWarmup) {
                // The warm-up list takes its keys as the warm-up box does.
                events.GotFocus = [] { cmbInitialWarmup_GotFocus(); };
                events.KeyPress = [](int& key) { TimeRow_KeyPress(TimeRow::InitialWarmup, key); };
                events.KeyUp = [] { TimeRow_KeyUp(TimeRow::InitialWarmup); };
            }
            RouteFieldEvents(list, events);
        }
    }
}

void ConnectGeneralElement(QWidget* element, const QString& array, int index)
{
    // The closures copy the array name and index, because they live on after this function has
    // returned.
    FieldEvents events;
    events.GotFocus = [array, index] { General_GotFocus(array, index); };
    events.LostFocus = [array, index] { General_LostFocus(array, index); };
    events.KeyPress = [array, index](int& key) { General_KeyPress(array, index, key); };
    events.KeyUp = [array, index] { General_KeyUp(array, index); };
    if (auto* box = qobject_cast<QLineEdit*>(element)) {
        QObject::connect(box, &QLineEdit::textChanged, box,
                         [index] { RunHandler([index] { txtGeneral_Change(index); }); });
        // Set before the routing call, since the router keeps its own copy of the handlers and
        // would not see a later change.
        events.Click = [index] { txtGeneral_Click(index); };
        RouteFieldEvents(box, events);
        return;
    }
    auto* combo = qobject_cast<QComboBox*>(element);
    if (!combo)
        return;
    if (array == QLatin1String("cmbEditGeneral")) {
        // Choosing an entry of an editable list changes its edit text too, so both handlers may
        // run for one choice; they store the same shown text.
        QObject::connect(combo, &QComboBox::editTextChanged, combo,
                         [index] { RunHandler([index] { cmbEditGeneral_Change(index); }); });
        ui::OnSelectionClick(combo, [index] { RunHandler([index] { cmbEditGeneral_Click(index); }); });
        // The typing part is a line edit of its own, and an event filter sees the events of just
        // the object it is installed on. The same handlers are therefore routed for it here and
        // for the combo box below.
        if (QLineEdit* typing = combo->lineEdit())
            RouteFieldEvents(typing, events);
    } else {
        ui::OnSelectionClick(combo, [index] { RunHandler([index] { cmbListGeneral_Click(index); }); });
    }
    RouteFieldEvents(combo, events);
}

void ConnectGeneralPage(Pulse1Form* form)
{
    // Runs before the search so that elements it adds are found by it.
    AddGeneralPageDesign(form);
    for (const QString& array : kGeneralArrays) {
        // The anchors demand the whole name: "txtGeneral_12" gives index 12, while
        // "txtGeneral_12a" does not match.
        const QRegularExpression pattern(QStringLiteral("^%1_(\\d+)$").arg(array));
        for (QWidget* element : form->findChildren<QWidget*>(pattern))
            ConnectGeneralElement(element, array, pattern.match(element->objectName()).captured(1).toInt());
    }
    // The search above connects the elements that exist now; this callback connects those reported
    // later, by the same function.
    WatchControlElements(form, [](QWidget* element, const QString& name, int index) {
        for (const QString& array : kGeneralArrays)
            if (name == array)
                ConnectGeneralElement(element, array, index);
    });
}

void ConnectLists(Pulse1Form* form)
{
    ui::OnSelectionClick(form->cmbPulseList, [] { RunHandler([] { cmbPulseList_Click(); }); });
    FieldEvents listEvents;
    listEvents.GotFocus = [] { cmbPulseList_GotFocus(); };
    listEvents.LostFocus = [] { cmbPulseList_LostFocus(); };
    RouteFieldEvents(form->cmbPulseList, listEvents);

    if (auto* coils = NamedControl<QComboBox>(form, QStringLiteral("cmbName")))
        ui::OnSelectionClick(coils, [] { RunHandler([] { cmbName_Click(); }); });
}

} // namespace

void BuildEditorGeneralControls(Pulse1Form* form)
{
    if (!form)
        return;
    // Comes before the time rows are connected, because from then on a changed box runs
    // DisplayTimeSurgeInfo, which looks this panel up.
    AddSurgesPanel(form);
    ConnectTimeRows(form);
    ConnectGeneralPage(form);
    ConnectLists(form);
    // Neither closure keeps the form pointer: the two functions look up the window and the current
    // test themselves at each call.
    EditorRedisplaySteps().DisplayGeneralValues = [] { DisplayGeneralValues(); };
    EditorRedisplaySteps().DisplayTimeValuesinGUI = [] { DisplayTimeValuesinGUI(); };
}
