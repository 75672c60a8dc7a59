/*
 * Builds the test editor's tab control, coil panel and time rows in code, and connects the
 * engine's coil hooks to them. Each builder asks for a control by object name, and a new one is
 * made only when that name is not found in the window, so the whole build can run again at any
 * time. EditorTab1 and EditorCombo rely on this: they run the build first and then look the
 * control up, so callers need no set-up call of their own. The hooks reach the main window through
 * the global Pulse1 at the moment they are called.
 */
#include "vantor/editor/TestEditorControls.h"

#include "platform/ui/SelectionClick.h"
#include "platform/ui/Twips.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CCoils.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/editor/CoilFields.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/Globals.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// The search covers the whole window, not just `parent`, so a control that already exists
// elsewhere is returned with its own parent and geometry untouched. Only a new control gets the
// name, which is what the next call finds it by. Its Qt parent owns it; callers must not delete
// it.
template <typename Control>
Control* Once(QWidget* parent, const QString& name, const QRect& place)
{
    QWidget* window = parent->window();
    if (auto* existing = NamedControl<Control>(window, name))
        return existing;
    auto* control = new Control(parent);
    control->setObjectName(name);
    control->setGeometry(place);
    return control;
}

QLabel* OnceLabel(QWidget* parent, const QString& name, const QString& caption, const QRect& place)
{
    // Must be asked before Once, which would make the label and so hide the difference. An
    // existing label keeps the text it has now, even if it was changed after the build.
    const bool existed = NamedControl<QLabel>(parent->window(), name) != nullptr;
    QLabel* label = Once<QLabel>(parent, name, place);
    if (!existed) {
        label->setTextFormat(Qt::PlainText);
        label->setText(caption);
    }
    return label;
}

void AddCoilPanel(QTabWidget* tab)
{
    // Taken before the holder is made, so that only a new panel is hidden. Without it, a later
    // lookup through EditorCombo would run the build again and hide a panel that SetVisible had
    // just shown.
    const bool existed = NamedControl<QFrame>(tab->window(), QStringLiteral("picCoilHolder")) != nullptr;
    auto* holder = Once<QFrame>(tab, QStringLiteral("picCoilHolder"), TwipsRect(100, 500, 6600, 2400));
    OnceLabel(holder, QStringLiteral("lblCoil_0"), QStringLiteral("Coil Name"), TwipsRect(120, 180, 1800, 285));
    Once<QComboBox>(holder, QStringLiteral("cmbName"), TwipsRect(2040, 150, 3600, 315));
    OnceLabel(holder, QStringLiteral("lblCoil_1"), QStringLiteral("Description"), TwipsRect(120, 660, 1800, 285));
    Once<QLineEdit>(holder, QStringLiteral("txtDescription"), TwipsRect(2040, 630, 4200, 315));
    OnceLabel(holder, QStringLiteral("lblCoil_2"), QStringLiteral("Coil Factor"), TwipsRect(120, 1140, 1800, 285));
    Once<QLineEdit>(holder, QStringLiteral("txtCoilFactor"), TwipsRect(2040, 1110, 1500, 315));
    OnceLabel(holder, QStringLiteral("lblCoil_3"), QStringLiteral("Switch Setting"), TwipsRect(120, 1620, 1800, 285));
    Once<QLineEdit>(holder, QStringLiteral("txtSwitchSetting"), TwipsRect(2040, 1590, 1500, 315));
    if (!existed)
        holder->hide();
}

// The run-control panel's time rows: field and mode list of the test
// duration, step duration, delay between steps and initial warm-up.
void AddTimeRows(QWidget* picPulse)
{
    // The rows lie on this frame, so their positions below count from its corner and not from that
    // of picPulse.
    auto* panel = Once<QFrame>(picPulse, QStringLiteral("fraRunTimeControl"), TwipsRect(7140, 60, 4200, 2400));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    struct Row {
        const char* label;
        const char* caption;
        const char* field;
        const char* list;
        const char* spin;
    };
    const Row rows[] = {
        {"Label6", "Test Duration", "txtDuration", "cmbTestDurationMode", "spnTestDuration"},
        {"Label8", "Step Duration", "txtStepDuration", "cmbStepDurationMode", "spnStepDuration"},
        {"Label10", "Delay", "txtStepDelay", "DelayMode", "spnDelay"},
        {"lblInitialWarmup", "Initial Warmup Time", "txtInitialWarmup", "cmbInitialWarmup", "spnInitialWarmup"},
    };
    // Row tops are 120, 660, 1200 and 1740 twips; the last fields end at 2055, inside the frame's
    // 2400. A fifth row would start at 2280 and no longer fit.
    int top = 120;
    for (const Row& row : rows) {
        // The mode list stands for its row here: if it was there before, the row's visibility is
        // left as it is now.
        const bool existed = NamedControl<QComboBox>(panel->window(), QString::fromLatin1(row.list)) != nullptr;
        QWidget* controls[] = {
            OnceLabel(panel, QString::fromLatin1(row.label), QString::fromLatin1(row.caption),
                      TwipsRect(90, top + 30, 1800, 285)),
            Once<QLineEdit>(panel, QString::fromLatin1(row.field), TwipsRect(1920, top, 600, 315)),
            Once<QSpinBox>(panel, QString::fromLatin1(row.spin), TwipsRect(2520, top, 240, 315)),
            Once<QComboBox>(panel, QString::fromLatin1(row.list), TwipsRect(2820, top, 1260, 315)),
        };
        // The warm-up row starts hidden; the builder shows it for test types
        // that have warm-up modes.
        if (!existed && QLatin1String(row.list) == QLatin1String("cmbInitialWarmup"))
            for (QWidget* control : controls)
                control->hide();
        top += 540;
    }
}

// The coil routines reach the panel through the engine hooks; the window
// provides them when nothing else did.
void ProvideCoilHooks()
{
    EngineHooks& hooks = EngineWindowHooks();
    // Each hook is filled only when empty. That keeps a hook set elsewhere, and it also means that
    // a running hook is not replaced when its call to EditorCombo comes back through this
    // function.
    if (!hooks.SetVisible)
        hooks.SetVisible = [](const QString& control, bool visible) {
            if (QWidget* widget = Pulse1 ? NamedControl<QWidget>(Pulse1, control) : nullptr)
                widget->setVisible(visible);
        };
    if (!hooks.FillCoilNames)
        hooks.FillCoilNames = [](const QStringList& names) {
            QComboBox* list = EditorCombo("cmbName");
            if (!list)
                return;
            list->clear();
            // The entry data is the coil number counted from 1, so entry 0 carries 1.
            for (int k = 0; k < names.size(); ++k)
                list->addItem(names[k], k + 1);
            ui::ShowNoChoice(list);
        };
    // Choosing entry k runs the list's Click, which makes coil k + 1 the
    // test's coil, shows its fields and fits FIELD to it.
    if (!hooks.SelectCoilName)
        hooks.SelectCoilName = [](int entry) {
            // An entry outside the list is ignored, so a stale index does not clear the present
            // choice.
            if (QComboBox* list = EditorCombo("cmbName"); list && entry >= 0 && entry < list->count())
                list->setCurrentIndex(entry);
        };
}

} // namespace

void AddTestEditorControls(Pulse1Form* form)
{
    if (!form)
        return;
    QWidget* picPulse = form->picPulse;
    auto* tab = Once<QTabWidget>(picPulse, QStringLiteral("Tab1"), TwipsRect(60, 60, 7020, 4620));
    // The tab control lies over the run display: beside a short strip of
    // tabs it must hide what lies below, not let it show through.
    tab->setAutoFillBackground(true);
    AddCoilPanel(tab);
    AddTimeRows(picPulse);
    ProvideCoilHooks();
}

QTabWidget* EditorTab1()
{
    if (!Pulse1)
        return nullptr;
    // Builds whatever is still lacking, so the lookup below also works as the first use of the
    // editor.
    AddTestEditorControls(Pulse1);
    return NamedControl<QTabWidget>(Pulse1, QStringLiteral("Tab1"));
}

QComboBox* EditorCombo(const char* name)
{
    if (!Pulse1)
        return nullptr;
    AddTestEditorControls(Pulse1);
    return NamedControl<QComboBox>(Pulse1, QString::fromLatin1(name));
}
