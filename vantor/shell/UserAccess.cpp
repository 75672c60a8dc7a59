/*
 * Limits what a user may edit, save and run, by rights asked from an external user access server.
 * ApplyUserRights queries the server and takes one bit of the answer per group, enabling or
 * disabling the matching main window controls and recording the outcome in a flag; the check
 * functions refresh those flags before they answer. The settings file switches the layer on, and
 * the command line can suppress it. A user with no rights is told so, then a test under way is
 * stopped, the bench put safe and the program ended.
 */
#include "vantor/shell/UserAccess.h"

#include "common/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "platform/ui/Dialogs.h"
#include "vantor/engines/CEngine.h"
#include "vantor/mainwindow/CloseDownSystem.h"
#include "vantor/mainwindow/Pulse1.h"
#include "vantor/shell/Globals.h"
#include "vantor/shell/Main.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <optional>

namespace {

constexpr int kEditBit = 1;
constexpr int kSaveBit = 2;
constexpr int kRunBit = 4;
constexpr int kNotLoggedOn = -1;

// What each group was last set to; the groups start enabled.
bool editAllowed = true;
bool saveAllowed = true;
bool runAllowed = true;

// Any value other than TRUE, in whatever letter case, leaves the layer off.
bool LayerSwitchedOn()
{
    return ReadIniString(SettingsFileName, QStringLiteral("GENERAL"), QStringLiteral("UAM")).toUpper() ==
           QLatin1String("TRUE");
}

// Matches anywhere in the command line and in any letter case, so "/nouam" counts too.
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
        // The server may answer with a number or with text; both end up as a 32-bit value whose
        // bits are tested later.
        if (numtext::IsNumberValue(rights))
            return numtext::ToLong(rights.toDouble());
        return numtext::ToLong(rights.toString());
    } catch (const VbError&) {
        return std::nullopt;
    }
}

template <typename Control>
void Enable(Control* control, bool enabled)
{
    if (control)
        control->setEnabled(enabled);
}

void SetEditGroup(bool enabled)
{
    editAllowed = enabled;
    Pulse1Form* form = TouchPulse1();
    Enable(form->Tab1, enabled);
    for (QWidget* control : std::initializer_list<QWidget*>{
             form->txtDuration, form->txtInitialWarmup, form->txtStepDuration, form->txtStepDelay,
             form->spnTestDuration, form->spnStepDuration, form->spnDelay, form->cmbTestDurationMode,
             form->cmbStepDurationMode, form->DelayMode})
        Enable(control, enabled);
    for (QFrame* frame : form->SeqFrame)
        Enable(frame, enabled);
    for (QSpinBox* spin : form->SeqSpin)
        Enable(spin, enabled);
    // Element 0 of each array is passed over and keeps its state.
    for (const auto* boxes : {&form->txtInitialValue, &form->txtFinalValue, &form->txtStepValue})
        for (auto element = boxes->constBegin(); element != boxes->constEnd(); ++element)
            if (element.key() >= 1)
                Enable(element.value(), enabled);
}

void SetSaveGroup(bool enabled)
{
    saveAllowed = enabled;
    Pulse1Form* form = TouchPulse1();
    Enable(form->mnuSave, enabled);
    Enable(form->mnuSaveAs, enabled);
}

void SetRunGroup(bool enabled)
{
    runAllowed = enabled;
    Pulse1Form* form = TouchPulse1();
    Enable(form->cmdGOButton, enabled);
    Enable(form->cmdSinglePulse, enabled);
    Enable(form->cmdStepPulse, enabled);
    for (QLabel* picture : form->imgEutStatus)
        Enable(picture, enabled);
}

// Asks the server afresh for each group, and a failed query disables the group. Rights of 5 (1 +
// 4) allow editing and running but not saving.
void ApplyGroup(int bit, void (*setGroup)(bool))
{
    const std::optional<qint32> rights = AskRights();
    setGroup(rights && (*rights & bit) != 0);
}

// A running or paused test is stopped and the bench put safe before the
// program ends for want of rights.
void EndForNoRights(int runState)
{
    if ((runState == 1 || runState == 4) && ActiveEngine)
        SkipOnError([] { ActiveEngine->StopTest(); });
    // Each step skips its own errors, so a StopTest that fails cannot keep the bench from being
    // put safe or the program from ending.
    SkipOnError([] { PutBenchSafe(); });
    EndProgram(0);
}

} // namespace

void InitialiseUserAccessManager()
{
    if (!LayerSwitchedOn())
        return;
    // An error here is skipped, because ApplyUserRights itself reports a null server and lets the
    // program go on.
    SkipOnError([] { UserAccessServer = automation::CreateObject(QStringLiteral("Dorvam32.uamserver")); });
    ApplyUserRights();
}

void ApplyUserRights()
{
    if (RightsSuppressed() || !LayerSwitchedOn())
        return;
    if (!UserAccessServer) {
        // The message comes up once; later calls return quietly and leave the groups as they are.
        if (!UamMissingReported) {
            UamMissingReported = true;
            ShowUserAccessMessage(3);
        }
        return;
    }
    const std::optional<qint32> first = AskRights();
    // A failed query counts as no rights, and message 1 ends the program. The return matters when
    // EndProgramHook has been replaced and control comes back. Not logged on (-1) is not zero, so
    // it passes on to the next test.
    if (!first || *first == 0) {
        ShowUserAccessMessage(1);
        return;
    }
    const std::optional<qint32> second = AskRights();
    // This must come before the groups are applied: -1 has every bit set, so the bit tests would
    // grant all three rights. Here the program stays open with the groups disabled.
    if (!second || *second == kNotLoggedOn) {
        ShowUserAccessMessage(2);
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

// Numbers 1 to 3 show a box and set RunState to 0, and 1 then ends the program; other numbers
// return before anything changes.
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
        return;
    }
    ui::MsgBox(text, ui::vbOKOnly + ui::vbInformation, QStringLiteral("User Access Manager"));
    // Kept before the reset, since EndForNoRights decides by the old state whether a test has to
    // be stopped.
    const int runState = RunState;
    RunState = 0;
    if (number == 1)
        EndForNoRights(runState);
}

namespace {

// Takes the flag by reference because ApplyUserRights may change it during the call; a copy would
// answer with the rights from before the refresh.
bool CheckGroup(const bool& allowed)
{
    if (RightsSuppressed() || !LayerSwitchedOn() || !UserAccessServer) {
        ApplyUserRights();
        return true;
    }
    ApplyUserRights();
    // EndProgram returns when its hook has been replaced, so an ended program must refuse here
    // whatever the flag says.
    return !ProgramEnded && allowed;
}

} // namespace

bool CheckEditRights() { return CheckGroup(editAllowed); }
bool CheckSaveRights() { return CheckGroup(saveAllowed); }
bool CheckRunRights() { return CheckGroup(runAllowed); }
