/*
 * Runs the system configuration dialog against a settings file written by each test and compares
 * what OK or Cancel leaves in two places, the file and the setup parameters. Load must come before
 * a dialog is built, since the dialog shows the options loaded at that time. OK ends in
 * ConfigureSystemHook, which the fixture points at its own OnConfigure, so a test can count the
 * configurations, make one fail or look at the dialog while one runs. The hook, the drivers and
 * the parameters are globals, so they are set up and taken down around each test.
 */
#include "ShellFixture.h"
#include "common/VbError.h"
#include "platform/profile/Profile.h"
#include "vantor/base/Globals.h"
#include "platform/automation/Automation.h"
#include "vantor/config/CTavoSYSTEM.h"
#include "vantor/config/ReconfigureSystem.h"
#include "vantor/links/CCommunications.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/reports/OptionsSettings.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/shell/frmSystemSetup.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QtTest/QTest>
#include "tests/support/LookPath.h"

namespace {

using shelltest::ShellTest;

// The dialog on loaded options; the reconfiguration that OK runs is
// recorded instead of configuring a bench.
class OptionsDialog : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        savedHook_ = ConfigureSystemHook;
        // The call goes through the virtual OnConfigure, so a derived fixture can change what
        // happens during a configuration without installing a hook of its own.
        ConfigureSystemHook = [this] { OnConfigure(); };
        LoadPulse1();
        // The drivers as the start-up's configuration leaves them (links
        // not opened).
        Communications = std::make_shared<CCommunications>();
        ConfiguredSystem = std::make_shared<CTavoSYSTEM>();
    }
    void TearDown() override
    {
        // The installed hook captures this fixture, and one test's hook captures a local variable
        // too, so it must be gone before the fixture is.
        ConfigureSystemHook = savedHook_;
        Communications.reset();
        ConfiguredSystem.reset();
        SetupParameters.reset();
        ShellTest::TearDown();
    }
    void Load(const QByteArray& settings)
    {
        WriteSettings(settings);
        // A new parameter object for each load keeps values from an earlier one from standing in
        // for keys the new text leaves out. The file must be written first, because
        // LoadOptionsSettings takes the options from it.
        SetupParameters = std::make_shared<CSetupParameters>();
        LoadOptionsSettings();
    }
    // Looks a control up by its object name. EXPECT_NE records a wrong name or type but does not
    // stop the test, and null is still returned, so callers that use the result directly must pass
    // a name that exists.
    template <typename T>
    T* Find(const frmSystemSetup& dialog, const char* name)
    {
        T* control = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    virtual void OnConfigure() { ++configurations; }

    int configurations = 0;
    std::function<void()> savedHook_;
};

TEST_F(OptionsDialog, OpensWithItsCaptionsAndTheOptions)
{
    // The text mixes set, empty and absent options. The empty AC_SOURCE_MODE comes out as Live,
    // the absent REPORT_PROMPT_AFTER_TEST as checked, the absent SOFTWARE_LANGUAGE as option 1,
    // and " 3" selects instrument language 3 in spite of its blank.
    Load("[OPTIONS]\r\nAC_SWITCH_MODE=NON-LIVE\r\nAC_SOURCE_MODE=\r\nTXRXLOG=1\r\nPRESS_KEYBOARD_TO_STOP=NO\r\n"
         "COMMUNICATIONS_OPTION_NON_LIVE=USER DEFINED\r\nINSTRUMENT_LANGUAGE= 3\r\n"
         "[GENERAL]\r\nCOMPANY_NAME=Example Test House\r\n");
    frmSystemSetup dialog;
    EXPECT_EQ(dialog.windowTitle(), "System Configuration");
    EXPECT_TRUE(dialog.isModal());
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    QTabWidget* tabs = Find<QTabWidget>(dialog, "tabSystemConfig");
    ASSERT_EQ(tabs->count(), 5);
    EXPECT_EQ(tabs->tabText(0), "&General");
    EXPECT_EQ(tabs->tabText(1), "&Communications");
    EXPECT_EQ(tabs->tabText(2), "&Test Operation");
    EXPECT_EQ(tabs->tabText(3), "&Language");
    EXPECT_EQ(tabs->tabText(4), "Power Magnetics");
    EXPECT_FALSE(tabs->isTabEnabled(3));
    EXPECT_EQ(Find<QLabel>(dialog, "lblComms_0")->text(), "Mode");
    EXPECT_EQ(Find<QLabel>(dialog, "lblComms_1")->text(), "Mode");
    EXPECT_EQ(Find<QLabel>(dialog, "lblCompany")->text(), "Company Name");
    EXPECT_EQ(Find<QLineEdit>(dialog, "txtCompanyName")->text(), "Example Test House");
    EXPECT_EQ(Find<QRadioButton>(dialog, "optLive_0")->text(), "Live");
    EXPECT_EQ(Find<QRadioButton>(dialog, "optNonLive_1")->text(), "Non Live");
    EXPECT_EQ(Find<QCheckBox>(dialog, "chkSwitchPosition")->text(), "Prompt user to set Switch Position");
    EXPECT_EQ(Find<QPushButton>(dialog, "Command1")->text(), "OK");
    EXPECT_EQ(Find<QPushButton>(dialog, "Command2")->text(), "Cancel");

    // optNonLive_1 and optLive_0 can be checked together because the index names the group: 1 is
    // the switch mode, 0 the source mode.
    EXPECT_TRUE(Find<QRadioButton>(dialog, "optNonLive_1")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(dialog, "optLive_0")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(dialog, "optUserDefined")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(dialog, "chkTXRXLog")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(dialog, "chkPressKeyToStop")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(dialog, "chkReportPrompt")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(dialog, "optInstrumentLanguage_3")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(dialog, "optSoftwareLanguage_1")->isChecked());
    dialog.show();
    // The Communications page has to be the current one here. On a page that is not showing,
    // isVisible() is false for its children anyway, and the two checks would prove nothing.
    tabs->setCurrentIndex(1);
    EXPECT_FALSE(Find<QFrame>(dialog, "Frame1")->isVisible());
    EXPECT_FALSE(Find<QLabel>(dialog, "Label8")->isVisible());
    dialog.grab().save(testsupport::LookPath(QStringLiteral("frmSystemSetup.png")));
}

TEST_F(OptionsDialog, OkWithoutChangesWritesTheOptionsAndReconfigures)
{
    Load("[OPTIONS]\r\nAC_SWITCH_MODE=NON-LIVE\r\nCOMMUNICATIONS_OPTION_NON_LIVE=USER DEFINED\r\n");
    frmSystemSetup dialog;
    dialog.show();
    QTest::mouseClick(dialog.Command1, Qt::LeftButton);
    EXPECT_EQ(configurations, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    // One option as OK must leave it, in the file and in the parameters. The two differ for
    // AC_SWITCH_MODE, which is NON_LIVE with an underscore in the file and NON-LIVE with a hyphen
    // in the parameters.
    struct Row {
        const char* key;
        const char* file;
        const char* parameter;
    };
    const Row rows[] = {
        {"AC_SWITCH_MODE", "NON_LIVE", "NON-LIVE"},
        {"AC_SOURCE_MODE", "LIVE", "LIVE"},
        {"COMMUNICATIONS_OPTION_NON_LIVE", "USER DEFINED", "USER DEFINED"},
        {"TXRXLOG", "0", "0"},
        {"PRESS_KEYBOARD_TO_STOP", "YES", "YES"},
        {"REPORT_PROMPT_AFTER_TEST", "YES", "YES"},
        {"GENERATE_FULL_TEST_REPORT", "YES", "YES"},
        {"PROMPT_SWITCH_POSITION", "YES", "YES"},
        {"INSTRUMENT_LANGUAGE", " 1", " 1"},
        {"SOFTWARE_LANGUAGE", " 1", " 1"},
    };
    // Only two of the ten keys were in the loaded text, so the other eight show that OK also
    // writes options still at their defaults, such as TXRXLOG as 0.
    for (const Row& row : rows) {
        // The profile layer reads values trimmed; the file holds the blank.
        EXPECT_EQ(Setting("OPTIONS", row.key), QString::fromLatin1(row.file).trimmed()) << row.key;
        EXPECT_EQ(Parameter(row.key), row.parameter) << row.key;
    }
    const QString file = QString::fromUtf8(
        [] {
            QFile settings(platform::profile::ResolvePath(SettingsFileName));
            settings.open(QIODevice::ReadOnly);
            return settings.readAll();
        }());
    EXPECT_TRUE(file.contains("INSTRUMENT_LANGUAGE= 1")) << file.toStdString();
    EXPECT_TRUE(file.contains("AC_SWITCH_MODE=NON_LIVE"));
    EXPECT_TRUE(Shown().isEmpty());
}

// A configuration that fails after start-up leaves the program on what it
// had: the options asked for are not kept in the settings file or the setup
// parameters for the next start (a key that was not there is not added);
// the same choice is written once a configuration succeeds.
TEST_F(OptionsDialog, AFailedConfigurationPutsTheOptionsBack)
{
    // TXRXLOG is left out on purpose: a successful OK would add it, so its absence later shows
    // that the added keys were taken out again.
    Load("[OPTIONS]\r\nAC_SWITCH_MODE=LIVE\r\nREPORT_PROMPT_AFTER_TEST=YES\r\n");
    const bool loaded = ApplicationLoaded;
    ApplicationLoaded = true;
    // A failing ASSERT returns from the test early; the guard puts the global flag back on that
    // path too.
    const auto restore = qScopeGuard([loaded] { ApplicationLoaded = loaded; });
    bool fail = true;
    // Counts before it throws, so the failed attempt is included: configurations is 1 after the
    // first dialog and 2 after the second.
    ConfigureSystemHook = [&fail, this] {
        OnConfigure();
        if (fail)
            throw VbError(340);
    };
    auto choose = [](frmSystemSetup& dialog) {
        dialog.optNonLive[1]->setChecked(true);
        dialog.findChild<QCheckBox*>(QStringLiteral("chkReportPrompt"))->setChecked(false);
        dialog.show();
        QTest::mouseClick(dialog.Command1, Qt::LeftButton);
    };
    // Queued before the click because the message box opens and is answered inside mouseClick,
    // which returns only when the OK handler is done.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK); // the failure
    {
        frmSystemSetup dialog;
        choose(dialog);
    }
    ASSERT_EQ(configurations, 1);
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown()[0].prompt.contains("The program goes on with the configuration it had."));
    EXPECT_EQ(Setting("OPTIONS", "AC_SWITCH_MODE"), "LIVE");
    EXPECT_EQ(Parameter("AC_SWITCH_MODE"), "LIVE");
    EXPECT_EQ(Setting("OPTIONS", "REPORT_PROMPT_AFTER_TEST"), "YES");
    EXPECT_EQ(Parameter("REPORT_PROMPT_AFTER_TEST"), "YES");
    EXPECT_FALSE(platform::profile::KeyNames(QStringLiteral("OPTIONS"), SettingsFileName)
                     .contains(QStringLiteral("TXRXLOG"), Qt::CaseInsensitive));

    fail = false;
    {
        // A new dialog starts from the restored options, LIVE and YES, so making the same choice
        // again is a real change.
        frmSystemSetup dialog;
        choose(dialog);
    }
    EXPECT_EQ(configurations, 2);
    EXPECT_EQ(Setting("OPTIONS", "AC_SWITCH_MODE"), "NON_LIVE");
    EXPECT_EQ(Parameter("AC_SWITCH_MODE"), "NON-LIVE");
    EXPECT_EQ(Setting("OPTIONS", "REPORT_PROMPT_AFTER_TEST"), "NO");
}

TEST_F(OptionsDialog, ALanguageWithoutAnOptionSelectsNoneAndOkKeepsIt)
{
    Load("[OPTIONS]\r\nINSTRUMENT_LANGUAGE=7\r\nSOFTWARE_LANGUAGE=2\r\nTXRXLOG=0\r\n");
    frmSystemSetup dialog;
    // Instrument language 7 has no button. Software language 2 has one, but it must stay unchecked
    // like the other three.
    for (int n = 1; n <= 4; ++n) {
        EXPECT_FALSE(dialog.optInstrumentLanguage[n]->isChecked()) << n;
        EXPECT_FALSE(dialog.optSoftwareLanguage[n]->isChecked()) << n;
    }
    dialog.show();
    QTest::mouseClick(dialog.Command1, Qt::LeftButton);
    // With no button checked there is no choice to write, so OK must carry the loaded numbers
    // through instead of falling back to 1.
    EXPECT_EQ(Setting("OPTIONS", "INSTRUMENT_LANGUAGE"), "7");
    EXPECT_EQ(Setting("OPTIONS", "SOFTWARE_LANGUAGE"), "2");
    EXPECT_EQ(Parameter("INSTRUMENT_LANGUAGE"), "7");
    EXPECT_EQ(Parameter("SOFTWARE_LANGUAGE"), "2");
    EXPECT_EQ(LanguageOffset, 16);
}

// TX/RX logging reaches the switch driver before the configuration runs,
// and neither button acts while it runs.
class OptionsDialogWithDrivers : public OptionsDialog {
protected:
    // Runs inside the click on OK and samples the dialog and the driver at that moment. A failing
    // ASSERT leaves only this function; the samples then keep their starting values, which the
    // test rejects.
    void OnConfigure() override
    {
        ++configurations;
        auto* transport = Communications->mAcSwitch()->property("mVisa").value<QObject*>();
        ASSERT_NE(transport, nullptr);
        loggingAtConfiguration = automation::CallByName(transport, QStringLiteral("TxRXlogStatus"),
                                                        automation::CallType::Get)
                                     .toBool();
        okEnabled = dialog->Command1->isEnabled();
        cancelEnabled = dialog->Command2->isEnabled();
    }
    // Borrowed pointer to the test's own form; it must be set before OK is clicked, because
    // OnConfigure uses it without a check.
    frmSystemSetup* dialog = nullptr;
    // This and the two flags below start at the opposite of what the test expects, so a
    // configuration that never ran cannot pass.
    bool loggingAtConfiguration = false;
    bool okEnabled = true;
    bool cancelEnabled = true;
};

TEST_F(OptionsDialogWithDrivers, LoggingIsSwitchedOnBeforeTheReconfiguration)
{
    Load("[OPTIONS]\r\nTXRXLOG=0\r\n");
    frmSystemSetup form;
    dialog = &form;
    form.show();
    // The file says 0 and the tick is not saved until OK, so logging found on during the
    // configuration can only come from this dialog.
    form.chkTXRXLog->setChecked(true);
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    EXPECT_EQ(configurations, 1);
    EXPECT_TRUE(loggingAtConfiguration);
    EXPECT_FALSE(okEnabled);
    EXPECT_FALSE(cancelEnabled);
    EXPECT_EQ(Setting("OPTIONS", "TXRXLOG"), "1");
    EXPECT_EQ(Parameter("TXRXLOG"), "1");
    // The buttons are disabled only for the length of the configuration and must work again
    // afterwards.
    EXPECT_TRUE(form.Command1->isEnabled());
    EXPECT_TRUE(form.Command2->isEnabled());
}

TEST_F(OptionsDialog, CancelChangesNothing)
{
    const QByteArray settings = "[OPTIONS]\r\nAC_SWITCH_MODE=LIVE\r\nTXRXLOG=0\r\n[GENERAL]\r\nCOMPANY_NAME=Before\r\n";
    Load(settings);
    frmSystemSetup dialog;
    dialog.show();
    dialog.optNonLive[1]->setChecked(true);
    dialog.chkTXRXLog->setChecked(true);
    dialog.txtCompanyName->setText(QStringLiteral("After"));
    dialog.optInstrumentLanguage[2]->setChecked(true);
    QTest::mouseClick(dialog.Command2, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(configurations, 0);
    QFile file(platform::profile::ResolvePath(SettingsFileName));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, so even rewriting the same values in another layout or adding a
    // default key would fail.
    EXPECT_EQ(file.readAll(), settings);
    EXPECT_EQ(Parameter("AC_SWITCH_MODE"), "LIVE");
    EXPECT_EQ(Parameter("TXRXLOG"), "0");
    // The key was not in the file, so 1 is the default; the button for language 2 that was checked
    // before Cancel must not have reached the parameters.
    EXPECT_EQ(Parameter("INSTRUMENT_LANGUAGE"), "1");

    // Escape does not close it either.
    frmSystemSetup again;
    again.show();
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_TRUE(again.isVisible());
}

} // namespace
