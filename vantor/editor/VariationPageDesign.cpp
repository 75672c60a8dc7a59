/*
 * Makes the design-time controls that the variation pages are copied from: a numeric holder, a
 * state holder and a voltage-variation holder with the controls inside them.
 * AddVariationPageDesign runs the three holder functions in turn and then adds page 1's identifier
 * label. Control creation goes through Design, which looks for the objectName in the whole window
 * first. Both page builders start with this call, so a repeated run must leave controls that exist
 * as they are.
 */
#include "vantor/editor/VariationPageDesign.h"
#include "platform/ui/DesignFonts.h"

#include "platform/ui/Twips.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/TestEditorControls.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

QFont DesignFont()
{
    return ui::DesignFont(QStringLiteral("MS Sans Serif"), 8.25);
}

// Returns the control of that name, or makes it. The search covers the parent's whole window
// because a build moves holders and controls to other parents. For a control that is found, place
// and hidden are ignored, so a page in use keeps its position and visibility.
template <typename Control>
Control* Design(QWidget* parent, const QString& name, const QRect& place, bool hidden = false)
{
    if (auto* existing = NamedControl<Control>(parent->window(), name))
        return existing;
    auto* control = new Control(parent);
    control->setObjectName(name);
    control->setGeometry(place);
    control->setFont(DesignFont());
    // Qt shows a child together with its parent unless the child was hidden explicitly. Without
    // this call the final value and the option pair would appear as soon as their holder is shown.
    if (hidden)
        control->hide();
    return control;
}

QLabel* DesignLabel(QWidget* parent, const QString& name, const QString& caption, const QRect& place,
                    bool hidden = false)
{
    // Has to be asked before Design runs, since afterwards the label exists either way. A repeated
    // run would otherwise put "###" back over the units shown on page 1.
    const bool existed = NamedControl<QLabel>(parent->window(), name) != nullptr;
    QLabel* label = Design<QLabel>(parent, name, place, hidden);
    if (!existed) {
        label->setTextFormat(Qt::PlainText);
        label->setText(caption);
    }
    return label;
}

template <typename Button>
Button* DesignButton(QWidget* parent, const QString& name, const QString& caption, const QRect& place,
                     bool hidden = false)
{
    const bool existed = NamedControl<Button>(parent->window(), name) != nullptr;
    Button* button = Design<Button>(parent, name, place, hidden);
    if (!existed)
        button->setText(caption);
    return button;
}

QLineEdit* DesignBox(QWidget* parent, const QString& name, const QRect& place, bool hidden)
{
    const bool existed = NamedControl<QLineEdit>(parent->window(), name) != nullptr;
    QLineEdit* box = Design<QLineEdit>(parent, name, place, hidden);
    if (!existed)
        SetTypingMaxLength(box, 5);
    return box;
}

// The holder starts at -9000 twips and is 4695 wide, so its right edge lies at -4305, left of the
// tab. Final value, step and option pair start hidden; the page builder shows them when the ramp
// mode or the test type calls for them.
void AddNumericDesign(QTabWidget* tab)
{
    // Off the visible area until a build hands it to its tab page.
    auto* holder = Design<QFrame>(tab, QStringLiteral("picVariationNumeric_1"), TwipsRect(-9000, 600, 4695, 1200), true);
    DesignLabel(holder, "lblInitial_1", "Initial Value", TwipsRect(225, 165, 1095, 195));
    DesignBox(holder, "txtInitialValue_1", TwipsRect(1740, 135, 615, 285), false);
    DesignLabel(holder, "lblInitialUnit_1", "###", TwipsRect(2430, 135, 615, 195));
    DesignLabel(holder, "lblFinal_1", "Final Value", TwipsRect(225, 495, 975, 195), true);
    DesignBox(holder, "txtFinalValue_1", TwipsRect(1740, 450, 615, 285), true);
    DesignLabel(holder, "lblFinalUnit_1", "###", TwipsRect(2430, 495, 660, 195), true);
    Design<QComboBox>(holder, "cmbVoltAngle_1", TwipsRect(225, 810, 1215, 315));
    DesignBox(holder, "txtStepValue_1", TwipsRect(1740, 780, 615, 285), true);
    DesignLabel(holder, "lblStep_1", "###", TwipsRect(2430, 855, 660, 195), true);
    // The first button spans 195 to 435 and the second starts at 195 + 340 = 535, a gap of 100
    // twips. The page builder keeps the same gap when it places a pair.
    for (int index = 1; index <= 2; ++index)
        DesignButton<QRadioButton>(holder, QStringLiteral("optMode_%1").arg(index), "Option1",
                                   TwipsRect(3150, 195 + (index - 1) * 340, 1410, 240), true);
}

void AddStateDesign(QTabWidget* tab)
{
    auto* holder = Design<QFrame>(tab, QStringLiteral("picStateHolder_1"), TwipsRect(-9000, 600, 5115, 1155), true);
    DesignLabel(holder, "lblOptions_1", AvailableStatesCaption(), TwipsRect(240, 30, 1560, 225));
    auto* states = Design<QListWidget>(holder, "lstStates_1", TwipsRect(255, 240, 1695, 645));
    states->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DesignLabel(holder, "lblSelectedStates_1", SelectedStatesCaption(), TwipsRect(2085, 15, 1485, 225));
    auto* selected = Design<QListWidget>(holder, "lstSelectedStates_1", TwipsRect(2070, 240, 1635, 645));
    selected->setSelectionMode(QAbstractItemView::MultiSelection);
    DesignButton<QPushButton>(holder, "cmdAddState_1", "Add", TwipsRect(3900, 195, 795, 255));
    DesignButton<QPushButton>(holder, "cmdClearAllStates_1", "Clear All", TwipsRect(3900, 495, 795, 255));
    DesignButton<QPushButton>(holder, "cmdRemoveState_1", "Remove", TwipsRect(3900, 810, 810, 255), true);
    // Building a page writes its variation's identifier into this Tag. COUPLER is therefore given
    // to a new label alone, or the next build would rename a page already in use.
    const bool existed = NamedControl<QLabel>(tab->window(), QStringLiteral("lblIdentifier_0")) != nullptr;
    QLabel* identifier = DesignLabel(holder, "lblIdentifier_0", "Label12", TwipsRect(4560, 1170, 420, 240), true);
    if (!existed)
        identifier->setProperty("Tag", QStringLiteral("COUPLER"));
}

// The voltage-variation page: available and selected variations.
void AddVoltageVariationDesign(QTabWidget* tab)
{
    auto* holder = Design<QFrame>(tab, QStringLiteral("picVariationHolder"), TwipsRect(-9000, 600, 5115, 1155), true);
    DesignLabel(holder, "lblVariationOptions", "Available Variations", TwipsRect(240, 30, 1560, 225));
    auto* options = Design<QListWidget>(holder, "lstVariationOptions", TwipsRect(255, 240, 1695, 645));
    options->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DesignLabel(holder, "lblSelectedVariations", "Selected Variations", TwipsRect(2085, 15, 1485, 225));
    auto* selected = Design<QListWidget>(holder, "lstSelectedVariations", TwipsRect(2070, 240, 1635, 645));
    selected->setSelectionMode(QAbstractItemView::MultiSelection);
    DesignButton<QPushButton>(holder, "cmdVariationsAdd", "Add", TwipsRect(3900, 195, 795, 255));
    DesignButton<QPushButton>(holder, "cmdVariationsClearAll", "Clear All", TwipsRect(3900, 495, 795, 255));
    DesignButton<QPushButton>(holder, "cmdVariationsRemove", "Remove", TwipsRect(3900, 810, 810, 255));
}

} // namespace

const QString& AvailableStatesCaption()
{
    // The design and later builds of a state page both take the text from here, so a relabelled
    // list gets the same caption back. Being static, the string outlives the call and the returned
    // reference stays valid.
    static const QString caption = QStringLiteral("Available States");
    return caption;
}

const QString& SelectedStatesCaption()
{
    static const QString caption = QStringLiteral("Selected States");
    return caption;
}

void AddVariationPageDesign(Pulse1Form* form)
{
    if (!form)
        return;
    QTabWidget* tab = EditorTab1();
    if (!tab)
        return;
    AddNumericDesign(tab);
    AddStateDesign(tab);
    AddVoltageVariationDesign(tab);
    // Page 1's identifier label lies in the numeric holder at the design.
    if (auto* holder = tab->findChild<QWidget*>(QStringLiteral("picVariationNumeric_1"))) {
        // The holder may sit on a tab page by now, but that page is still inside the tab, so the
        // search above finds it.
        const bool existed = NamedControl<QLabel>(tab->window(), QStringLiteral("lblIdentifier_1")) != nullptr;
        QLabel* identifier = DesignLabel(holder, "lblIdentifier_1", "Label12", TwipsRect(4035, 930, 420, 240), true);
        if (!existed)
            identifier->setProperty("Tag", QStringLiteral("VOLTAGE"));
    }
}
