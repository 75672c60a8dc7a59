/*
 * Checks how the rights given by an automation server decide which Pulse1 controls are enabled and
 * which commands may act. The server's answers come from environment variables, so a test sets the
 * variable, drops or replaces UserAccessServer and then applies the rights. The controls form
 * three groups, edit, save and run, and each group is reduced to one number for comparison. The
 * server, the flag for the missing manager and the active engine are globals that the fixture
 * clears after each test.
 */
#include "ShellFixture.h"
#include "platform/automation/Automation.h"
#include "vantor/model/CEngine.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/UserAccess.h"
#include "tests/support/RunPhases.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace {

using shelltest::ShellTest;

// The prompts are compared whole with these texts, so wording, spelling and the bare carriage
// returns must match character for character.
const QString kMessage1 = QStringLiteral(
    "Error No 1 : No Rights Assigned\r\rYou do not have any rights to use this software.\r"
    "Please contact your administrator.\rThe software will now shut down.");
const QString kMessage2 = QStringLiteral("Error No 1 : User Not Logged On\r\r"
                                         "You have not logged on to use this software.\r"
                                         "Please login before using this software.");
const QString kMessage3 = QStringLiteral(
    "Error No 1 : User Access Manager not Available\r\rCannot find User Access Manager\r"
    "Please re-install the software if you want to enable this feature\r"
    "The software will continue without User Access Manger functionality enabled");

class UserRights : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        savedPath_ = qgetenv("VANTOR_SERVER_PATH");
        // The test server's directory goes in front of the saved path; TearDown puts the saved
        // value back.
        qputenv("VANTOR_SERVER_PATH", QByteArray(VANTOR_UAM_SERVER_DIR) + ':' + savedPath_);
        qunsetenv("VANTOR_TEST_UAM_ABSENT");
        UserAccessServer.reset();
        // The flag outlives a test; left true, it would keep the missing manager from being
        // reported in the next one.
        UamMissingReported = false;
        form = LoadPulse1();
        // Loaded elements of the control arrays, as the editor builder adds them.
        form->txtInitialValue.insert(1, new QLineEdit(form->Tab1));
        form->txtFinalValue.insert(1, new QLineEdit(form->Tab1));
        form->txtStepValue.insert(1, new QLineEdit(form->Tab1));
        // Everything starts enabled, so a control found disabled later was disabled by the rights.
        SetAll(true);
    }
    void TearDown() override
    {
        // take() removes the entry before the box is deleted, so the form's arrays hold no pointer
        // to a deleted widget.
        for (auto* boxes : {&form->txtInitialValue, &form->txtFinalValue, &form->txtStepValue})
            delete boxes->take(1);
        UserAccessServer.reset();
        UamMissingReported = false;
        ActiveEngine.reset();
        qunsetenv("VANTOR_TEST_UAM_RIGHTS");
        qunsetenv("VANTOR_TEST_UAM_ABSENT");
        qputenv("VANTOR_SERVER_PATH", savedPath_);
        ShellTest::TearDown();
    }

    // The controls the edit right governs. The entries at index 1 exist only because SetUp
    // inserted them. Tab1 is their parent, so disabling it alone already makes isEnabled() false
    // for these boxes.
    QList<QWidget*> EditGroup() const
    {
        return {form->Tab1, form->txtDuration, form->txtInitialWarmup, form->txtStepDuration, form->txtStepDelay,
                form->spnTestDuration, form->spnStepDuration, form->spnDelay, form->cmbTestDurationMode,
                form->cmbStepDurationMode, form->DelayMode, form->SeqFrame[0], form->SeqSpin[0],
                form->txtInitialValue[1], form->txtFinalValue[1], form->txtStepValue[1]};
    }
    QList<QWidget*> RunGroup() const
    {
        return {form->cmdGOButton, form->cmdSinglePulse, form->cmdStepPulse, form->imgEutStatus[0],
                form->imgEutStatus[1]};
    }
    void SetAll(bool enabled)
    {
        for (QWidget* control : EditGroup() + RunGroup())
            control->setEnabled(enabled);
        form->mnuSave->setEnabled(enabled);
        form->mnuSaveAs->setEnabled(enabled);
    }
    // -1 mixed, 0 all disabled, 1 all enabled.
    static int GroupState(const QList<bool>& states)
    {
        // {true, false} gives -1, which matches neither 0 nor 1 in the tests, so a group that is
        // only partly switched fails.
        if (!states.contains(false))
            return 1;
        return states.contains(true) ? -1 : 0;
    }
    int Edit() const
    {
        QList<bool> states;
        for (QWidget* control : EditGroup())
            states << control->isEnabled();
        return GroupState(states);
    }
    int Save() const { return GroupState({form->mnuSave->isEnabled(), form->mnuSaveAs->isEnabled()}); }
    int Run() const
    {
        QList<bool> states;
        for (QWidget* control : RunGroup())
            states << control->isEnabled();
        return GroupState(states);
    }
    static int ServerCalls() { return UserAccessServer ? UserAccessServer->property("Calls").toInt() : 0; }
    // Writes the value as given, so SwitchOn("FALSE") turns the layer off. It is the only setting
    // written.
    static void SwitchOn(const char* value = "TRUE")
    {
        WriteSettings(QByteArray("[GENERAL]\r\nUAM=") + value + "\r\n");
    }

    Pulse1Form* form = nullptr;

private:
    QByteArray savedPath_;
};

TEST_F(UserRights, RightsFromTheServerByTable)
{
    struct Case {
        const char* rights;
        int message; // 0 none
        int edit, save, run;
        bool ended;
    };
    // The rights are a list of answers, used one per server call. The third to fifth calls decide
    // edit, save and run, so "7,7,fail,7" disables edit alone. In the number, 1 grants edit, 2
    // save and 4 run: 6 lacks edit, 5 lacks save, 3 lacks run, and the extra 8 in 15 changes
    // nothing. A first answer of 0 or a failure ends the program; a bad second answer means not
    // logged on.
    const Case cases[] = {
        {"7", 0, 1, 1, 1, false},
        {"6", 0, 0, 1, 1, false},
        {"5", 0, 1, 0, 1, false},
        {"3", 0, 1, 1, 0, false},
        {"15", 0, 1, 1, 1, false},
        {"7,-1", 2, 0, 0, 0, false},
        {"7,fail", 2, 0, 0, 0, false},
        {"7,7,fail,7", 0, 0, 1, 1, false},
        {"7,7,7,fail,7", 0, 1, 0, 1, false},
        {"7,7,7,7,fail,7", 0, 1, 1, 0, false},
        {"0", 1, 1, 1, 1, true},
        {"fail,7", 1, 1, 1, 1, true},
    };
    SwitchOn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights);
        // The rows share one form and one set of globals, so each starts from enabled controls, an
        // empty record of boxes and a program that has not ended.
        SetAll(true);
        ui::TestResponder::Instance().Clear();
        ProgramEnded = false;
        endedWith = -1;
        qputenv("VANTOR_TEST_UAM_RIGHTS", c.rights);
        // Dropping the server makes the next call create a new one, which starts at the first
        // answer of this row's list.
        UserAccessServer.reset();
        if (c.message)
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        InitialiseUserAccessManager();
        ASSERT_TRUE(UserAccessServer);
        EXPECT_EQ(UserAccessServer->property("LastProduct").toString(), "Tavo");
        EXPECT_EQ(Edit(), c.edit);
        EXPECT_EQ(Save(), c.save);
        EXPECT_EQ(Run(), c.run);
        EXPECT_EQ(ProgramEnded, c.ended);
        // -1 is the value set above and means the program was not ended; an end for lack of rights
        // must pass 0.
        EXPECT_EQ(endedWith, c.ended ? 0 : -1);
        if (c.message) {
            ASSERT_EQ(Shown().size(), 1);
            EXPECT_EQ(Shown()[0].prompt, c.message == 1 ? kMessage1 : kMessage2);
            EXPECT_EQ(Shown()[0].title, "User Access Manager");
            EXPECT_EQ(Shown()[0].buttons, ui::vbOKOnly + ui::vbInformation);
        } else {
            EXPECT_TRUE(Shown().isEmpty());
            // Asked anew at every step: twice, then once per group.
            EXPECT_EQ(ServerCalls(), 5);
        }
    }
}

TEST_F(UserRights, TheSwitchAndTheCommandLine)
{
    struct Case {
        const char* uam; // nullptr: no settings file
        const char* commandLine;
        bool applied;
    };
    // TRUE counts in either case but YES does not, and nouam on the command line wins over the
    // setting, in any case and after other arguments.
    const Case cases[] = {
        {"TRUE", "", true},     {"true", "", true},           {"YES", "", false},
        {"", "", false},        {nullptr, "", false},         {"TRUE", "/DDE nouam", false},
        {"TRUE", "NoUam", false},
    };
    // A right of 1 grants edit only, so applied rights show as save and run disabled while edit
    // stays enabled in both outcomes.
    qputenv("VANTOR_TEST_UAM_RIGHTS", "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.uam ? c.uam : "(none)") + " / " + c.commandLine);
        SetAll(true);
        UserAccessServer.reset();
        if (c.uam)
            SwitchOn(c.uam);
        else
            QFile::remove(platform::profile::ResolvePath(SettingsFileName));
        CommandLine = QString::fromLatin1(c.commandLine);
        InitialiseUserAccessManager();
        EXPECT_EQ(Save(), c.applied ? 0 : 1);
        EXPECT_EQ(Run(), c.applied ? 0 : 1);
        EXPECT_EQ(Edit(), 1);
        EXPECT_TRUE(Shown().isEmpty());
    }
}

TEST_F(UserRights, MissingManagerIsReportedOnceEvenWhenATimerAppliesDuringTheBox)
{
    SwitchOn();
    qputenv("VANTOR_TEST_UAM_ABSENT", "1");
    int nestedBoxes = 0;
    auto& responder = ui::TestResponder::Instance();
    // Answers the box from inside and applies the rights again while it is up. The reported flag
    // must therefore be set before the box opens; set afterwards, the nested call would open a
    // second one.
    responder.SetUnexpectedHandler([&](const ui::DialogRecord& record) {
        EXPECT_EQ(record.prompt, kMessage3);
        EXPECT_TRUE(UamMissingReported);
        ++nestedBoxes;
        // A timer tick applying the rights again while the box is up.
        ApplyUserRights();
    });
    InitialiseUserAccessManager();
    ApplyUserRights();
    // The handler above uses nestedBoxes on this test's stack, so it must not stay installed once
    // the test returns.
    FailOnUnexpectedBoxes();
    EXPECT_FALSE(UserAccessServer);
    EXPECT_EQ(nestedBoxes, 1);
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown()[0].title, "User Access Manager");
    // The program runs on without rights: nothing was disabled, and the
    // commands may act.
    EXPECT_EQ(Edit(), 1);
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(CheckRunRights());
    EXPECT_TRUE(CheckSaveRights());
    EXPECT_FALSE(ProgramEnded);
}

TEST_F(UserRights, CommandsCheckTheirGroupBeforeTheyAct)
{
    SwitchOn();
    qputenv("VANTOR_TEST_UAM_RIGHTS", "7");
    InitialiseUserAccessManager();
    EXPECT_TRUE(CheckRunRights());
    EXPECT_TRUE(CheckSaveRights());
    EXPECT_TRUE(CheckEditRights());

    // The rights withdrawn on the server after the buttons were enabled: a
    // press arriving by automation is refused all the same.
    qputenv("VANTOR_TEST_UAM_RIGHTS", "3");
    // A new server object takes up the changed variable. 3 lacks the run right of 4, so the check
    // must refuse and also disable the run controls that were enabled a moment ago.
    UserAccessServer = automation::CreateObject(QStringLiteral("Dorvam32.uamserver"));
    EXPECT_FALSE(CheckRunRights());
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(CheckSaveRights());

    qputenv("VANTOR_TEST_UAM_RIGHTS", "7,7,7,fail");
    UserAccessServer = automation::CreateObject(QStringLiteral("Dorvam32.uamserver"));
    // A failed answer at the save step counts as a refusal.
    EXPECT_FALSE(CheckSaveRights());

    // Without the layer every command may act.
    SwitchOn("FALSE");
    // The same server object is still in place, so the check has to read the switch again each
    // time and not rely on an earlier result.
    EXPECT_TRUE(CheckRunRights());
}

// An engine whose overrides do nothing, except that StopTest counts its calls, so a test can tell
// that a run was stopped and how often.
class RecordingEngine : public CEngine {
public:
    QVariant Run() override { return {}; }
    QVariant InterpretVariationstoCommands(QString, QString) override { return {}; }
    QVariant ExecuteSingleStep(qint32, qint32&, bool&, qint16) override { return {}; }
    QVariant Pause() override { return {}; }
    QVariant StopTest() override
    {
        ++stops;
        return {};
    }
    QVariant LogTheResultsHeader(qint16) override { return {}; }
    QVariant ResumeTest() override { return {}; }
    QVariant InitializeSequence() override { return {}; }
    QVariant Validate() override { return {}; }
    int stops = 0;
};

TEST_F(UserRights, NoRightsDuringARunStopsItAndEnds)
{
    SwitchOn();
    qputenv("VANTOR_TEST_UAM_RIGHTS", "7");
    InitialiseUserAccessManager();
    auto engine = std::make_shared<RecordingEngine>();
    // The engine and the run mark must both be in place before the rights are withdrawn, so that
    // the check meets a run in progress.
    ActiveEngine = engine;
    MarkRunUnderWay();
    qputenv("VANTOR_TEST_UAM_RIGHTS", "0");
    UserAccessServer = automation::CreateObject(QStringLiteral("Dorvam32.uamserver"));
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_FALSE(CheckRunRights());
    // Exactly one stop: the check must end the run before the program ends and must not ask the
    // engine twice.
    EXPECT_EQ(engine->stops, 1);
    EXPECT_TRUE(RunMarkedStopped());
    EXPECT_TRUE(ProgramEnded);
    EXPECT_EQ(endedWith, 0);
    // Only message 1: no save question.
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown()[0].prompt, kMessage1);
}

} // namespace
