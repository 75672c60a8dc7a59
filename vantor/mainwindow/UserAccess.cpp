/*
 * Gates the main window's edit, save and run controls by the rights that a user access server
 * reports as a bit mask. InitialiseUserAccessManager creates the server when the layer is switched
 * on in the settings; ApplyUserRights then queries it and passes the answer to one setter per
 * group, which keeps it in a flag and sets a gate on the group's controls. The Check functions
 * apply the rights again before they answer from that flag, so a call can show a message or end
 * the program. With the layer off, suppressed on the command line or without a server, they answer
 * true.
 */
#include "vantor/mainwindow/UserAccess.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DisabledControls.h"
#include "vantor/editor/EditorHooks.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/model/CEngine.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/base/Globals.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <optional>

namespace {

// The editor applies the user rights through its hook.
const bool editorHooksSet = [] {
    // Set while the program's statics are initialised, so no start-up code has to register it; the
    // constant exists only to run this initialiser.
    EditorHooks().ApplyUserRights = [] { ApplyUserRights(); };
    return true;
}();

constexpr int kEditBit = 1;
constexpr int kSaveBit = 2;
constexpr int kRunBit = 4;
// In two's complement -1 has all bits set (-1 & 2 is 2), so it must be recognised before a mask is
// applied, or it would read as every right.
constexpr int kNotLoggedOn = -1;

// What each group was last set to; the groups start enabled.
bool editAllowed = true;
bool saveAllowed = true;
bool runAllowed = true;

bool LayerSwitchedOn()
{
    // Case does not matter, but any text other than TRUE leaves the layer off.
    return ReadIniString(SettingsFileName, QStringLiteral("GENERAL"), QStringLiteral("UAM")).toUpper() ==
           QLatin1String("TRUE");
}

bool RightsSuppressed()
{
    return CommandLine.toUpper().contains(QLatin1String("NOUAM"));
}

// The user's rights for this product, or nothing when the query failed.
std::optional<qint32> AskRights()
{
    if (!UserAccessServer)
        return std::nullopt;
    try {
        const QVariant rights = automation::CallByName(UserAccessServer.get(), QStringLiteral("GetRights"),
                                                       automation::CallType::Method, {ProductCode});
        // The server may answer with a number or with text; both end as a long.
        if (numtext::IsNumberValue(rights))
            return numtext::ToLong(rights.toDouble());
        return numtext::ToLong(rights.toString());
    } catch (const VbError&) {
        // Callers take the empty result as no right, never as permission.
        return std::nullopt;
    }
}

// The gate the rights hold on each control of their groups; the running
// test holds its own, so neither undoes the other.
constexpr const char* kRightsGate = "rights";

// The control arrays of the edit group and the first element of each that
// belongs to it; elements made at run time belong to it as well.
struct GroupArray {
    const char* name;
    int from;
};
constexpr GroupArray kEditArrays[] = {{"SeqFrame", 0}, {"SeqSpin", 0}, {"txtInitialValue", 1},
                                      {"txtFinalValue", 1}, {"txtStepValue", 1}};

// Set once the rights have been applied: from then on a new element of an
// edit array takes the edit group's state when it is made.
bool editGroupApplied = false;

// True for SeqSpin with index 0, false for txtStepValue with index 0, since that array counts from
// 1.
bool InEditArray(const QString& name, int index)
{
    for (const GroupArray& array : kEditArrays)
        if (name == QLatin1String(array.name) && index >= array.from)
            return true;
    return false;
}

void WatchNewEditElements(Pulse1Form* form)
{
    // A QPointer turns null when its form is destroyed, so a later form is watched too, while
    // repeated calls for the same form add no second watcher.
    static QPointer<Pulse1Form> watched;
    if (watched == form)
        return;
    watched = form;
    WatchControlElements(form, [](QWidget* element, const QString& name, int index) {
        // Reads the flag when the element is made, not when the watch began, so the element
        // follows the latest rights.
        if (editGroupApplied && InEditArray(name, index))
            ui::SetGate(element, kRightsGate, editAllowed);
    });
}

void SetEditGroup(bool enabled)
{
    // Both flags are set before the watch starts, because its callback reads them.
    editAllowed = enabled;
    editGroupApplied = true;
    Pulse1Form* form = TouchPulse1();
    WatchNewEditElements(form);
    for (QWidget* control : std::initializer_list<QWidget*>{
             form->Tab1, form->txtDuration, form->txtInitialWarmup, form->txtStepDuration, form->txtStepDelay,
             form->spnTestDuration, form->spnStepDuration, form->spnDelay, form->cmbTestDurationMode,
             form->cmbStepDurationMode, form->DelayMode})
        ui::SetGate(control, kRightsGate, enabled);
    // The elements the window keeps, and those the editor made since.
    for (QFrame* frame : form->SeqFrame)
        ui::SetGate(frame, kRightsGate, enabled);
    for (QSpinBox* spin : form->SeqSpin)
        ui::SetGate(spin, kRightsGate, enabled);
    // The limit of 1 repeats the start index in kEditArrays; change both together.
    for (const auto* boxes : {&form->txtInitialValue, &form->txtFinalValue, &form->txtStepValue})
        for (auto element = boxes->constBegin(); element != boxes->constEnd(); ++element)
            if (element.key() >= 1)
                ui::SetGate(element.value(), kRightsGate, enabled);
    // Splits an object name into array and index: txtStepValue_12 gives txtStepValue and 12. This
    // finds elements that exist as child widgets but are missing from the form's own containers.
    const QRegularExpression element(QStringLiteral("^([A-Za-z]+)_(\\d+)$"));
    for (QWidget* control : form->findChildren<QWidget*>(element)) {
        const QRegularExpressionMatch match = element.match(control->objectName());
        if (InEditArray(match.captured(1), match.captured(2).toInt()))
            ui::SetGate(control, kRightsGate, enabled);
    }
}

void SetSaveGroup(bool enabled)
{
    saveAllowed = enabled;
    Pulse1Form* form = TouchPulse1();
    ui::SetGate(form->mnuSave, kRightsGate, enabled);
    ui::SetGate(form->mnuSaveAs, kRightsGate, enabled);
}

void SetRunGroup(bool enabled)
{
    runAllowed = enabled;
    Pulse1Form* form = TouchPulse1();
    ui::SetGate(form->cmdGOButton, kRightsGate, enabled);
    ui::SetGate(form->cmdSinglePulse, kRightsGate, enabled);
    ui::SetGate(form->cmdStepPulse, kRightsGate, enabled);
    for (QLabel* picture : form->imgEutStatus)
        ui::SetGate(picture, kRightsGate, enabled);
}

// Asks the server anew for each group, so a full ApplyUserRights makes five queries. With rights 5
// (1 + 4), edit and run are enabled and save is disabled; a failed query disables the group.
void ApplyGroup(int bit, void (*setGroup)(bool))
{
    const std::optional<qint32> rights = AskRights();
    setGroup(rights && (*rights & bit) != 0);
}

// A running or paused test is stopped and the bench put safe before the
// program ends for want of rights.
void EndForNoRights(bool runWentOn)
{
    if (runWentOn && ActiveEngine)
        SkipOnError([] { ActiveEngine->StopTest(); });
    // Each step skips its own errors, so a failed stop still lets the bench be put safe and the
    // program end.
    SkipOnError([] {
        if (ApplicationHooks().PutBenchSafe)
            ApplicationHooks().PutBenchSafe();
    });
    if (ApplicationHooks().EndProgram)
        ApplicationHooks().EndProgram(0);
}

} // namespace

void InitialiseUserAccessManager()
{
    if (!LayerSwitchedOn())
        return;
    // A failed creation is passed over here; ApplyUserRights then finds no server and reports it.
    SkipOnError([] { UserAccessServer = automation::CreateObject(QStringLiteral("Dorvam32.uamserver")); });
    ApplyUserRights();
}

void ApplyUserRights()
{
    if (RightsSuppressed() || !LayerSwitchedOn())
        return;
    if (!UserAccessServer) {
        if (!UamMissingReported) {
            // Set before the box opens, so the message comes once per program run even if rights
            // are applied again meanwhile.
            UamMissingReported = true;
            ShowUserAccessMessage(3);
        }
        return;
    }
    const std::optional<qint32> first = AskRights();
    // A failed query is treated like zero rights: message 1 ends the program.
    if (!first || *first == 0) {
        ShowUserAccessMessage(1);
        return;
    }
    const std::optional<qint32> second = AskRights();
    if (!second || *second == kNotLoggedOn) {
        ShowUserAccessMessage(2);
        // All three groups are disabled, but the program stays open so that the user can log on; a
        // later call with rights enables them again.
        SetEditGroup(false);
        SetSaveGroup(false);
        SetRunGroup(false);
        return;
    }
    ApplyEditRights();
    ApplySaveRights();
    ApplyRunRights();
}

void ApplyEditRights() { ApplyGroup(kEditBit, SetEditGroup); }
void ApplySaveRights() { ApplyGroup(kSaveBit, SetSaveGroup); }
void ApplyRunRights() { ApplyGroup(kRunBit, SetRunGroup); }

void ShowUserAccessMessage(int number, const QString& unused)
{
    Q_UNUSED(unused);
    QString text;
    switch (number) {
    case 1:
        text = QStringLiteral("Error No 1 : No Rights Assigned\r\r"
                              "You do not have any rights to use this software.\r"
                              "Please contact your administrator.\r"
                              "The software will now shut down.");
        break;
    case 2:
        text = QStringLiteral("Error No 1 : User Not Logged On\r\r"
                              "You have not logged on to use this software.\r"
                              "Please login before using this software.");
        break;
    case 3:
        text = QStringLiteral("Error No 1 : User Access Manager not Available\r\r"
                              "Cannot find User Access Manager\r"
                              "Please re-install the software if you want to enable this feature\r"
                              "The software will continue without User Access Manger functionality enabled");
        break;
    default:
        // An unknown number shows nothing and leaves the run's state alone.
        return;
    }
    ui::MsgBox(text, ui::vbOKOnly + ui::vbInformation, QStringLiteral("User Access Manager"));
    // Read before MarkRunStopped, so that EndForNoRights still learns whether a test was under way
    // and the engine needs stopping.
    const bool runWentOn = RunGoingOn();
    MarkRunStopped();
    if (number == 1)
        EndForNoRights(runWentOn);
}

namespace {

// Takes the flag by reference because ApplyUserRights may change it during the call; a copy would
// answer with the rights from before the query.
bool CheckGroup(const bool& allowed)
{
    if (RightsSuppressed() || !LayerSwitchedOn() || !UserAccessServer) {
        // Still called here so that a missing server gets reported; in the other two cases it
        // returns at once.
        ApplyUserRights();
        return true;
    }
    ApplyUserRights();
    // Ending for want of rights leaves the group flags as they were, so the flag alone could still
    // say yes.
    const bool ended = ApplicationHooks().ProgramEnded && ApplicationHooks().ProgramEnded();
    return !ended && allowed;
}

} // namespace

bool CheckEditRights() { return CheckGroup(editAllowed); }
bool CheckSaveRights() { return CheckGroup(saveAllowed); }
bool CheckRunRights() { return CheckGroup(runAllowed); }
