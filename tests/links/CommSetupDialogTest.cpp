/*
 * Drives the communications setup dialog as a user would, and checks what it loads, what each
 * button changes and what reaches the settings file, the settings in memory and the drivers. The
 * drivers live in the global Communications, and the dialog uses whichever one is installed there
 * at the moment of a click, so a test may swap in a FakeDriver after the dialog is built. Settings
 * work the other way round: they have to be set before the dialog is constructed. Tests that need
 * real traffic use the simulated switch and source of LinksBench, while those that press OK
 * replace the global configuration hook.
 */
#include "tests/links/FakeDriver.h"
#include "tests/links/LinksBench.h"

#include "driverlib/acsource/DriverFrame.h"
#include "vantor/config/ReconfigureSystem.h"
#include "vantor/links/InstrumentLinks.h"
#include "vantor/links/frmComm_Setup.h"
#include "vantor/base/ShellRoutines.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include "tests/support/LookPath.h"
#include "tests/support/RunPhases.h"

namespace {

// Reads the file itself, by section and key. linkstest::Setting takes only a key and reports the
// value in memory, so a test that cares about both has to ask both.
QString IniValue(const char* section, const char* key)
{
    return ReadIniString(SettingsFileName, QString::fromLatin1(section), QString::fromLatin1(key));
}

// Gives the whole settings file for before-and-after comparisons. A file that cannot be opened
// reads as empty, so two snapshots also compare equal while there is no file.
QByteArray SettingsBytes()
{
    QFile file(platform::profile::SettingsDirectory() + QStringLiteral("/VANTOR.INI"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns the port number under which the checked button is stored. 0 means that no option is
// checked, which happens when the stored port has no button.
int CheckedPort(const QMap<int, QRadioButton*>& options)
{
    for (auto it = options.begin(); it != options.end(); ++it)
        if (it.value()->isChecked())
            return it.key();
    return 0;
}

// Counts the configurations run while it lives.
struct ConfigurationCounter {
    // The hook is replaced and not chained, so no real configuration runs while the counter lives.
    // The lambda holds this object's address, so the counter must stay where it was built.
    ConfigurationCounter()
        : saved(ConfigureSystemHook)
    {
        ConfigureSystemHook = [this] { ++count; };
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
    ~ConfigurationCounter() { ConfigureSystemHook = saved; }
    std::function<void()> saved;
    int count = 0;
};

} // namespace

// The stored values include two that the dialog has no choice for, a baud rate of 4800 and a
// source port of 9, to fix what it shows then.
TEST_F(LinksBench, TheDialogLoadsTheSettingsOfBothDevices)
{
    // Stop bits are stored in tenths: 15 is shown as 1.5, and 10 stands for 1.
    linkstest::SetSetting("ACSOURCE_STOPBITS", "15");
    // 4800 is not in the list, so the dialog is expected to fall back to the first entry, 9600.
    linkstest::SetSetting("ACSOURCE_BAUDRATE", "4800");
    linkstest::SetSetting("ACSOURCE_DATABITS", "7");
    linkstest::SetSetting("ACSOURCE_PARITY", "1");
    // Port 9 has no radio button, so no source port ends up checked and CheckedPort gives 0.
    linkstest::SetSetting("ACSOURCE_PORT", "9");
    linkstest::SetSetting("ACSOURCE_INTERFACE_TYPE", "RS232");
    linkstest::SetSetting("ACSOURCE_ADDRESS", "12");
    linkstest::SetSetting("ACSWITCH_INTERFACE_TYPE", "IEEE");
    linkstest::SetSetting("ACSWITCH_PORT", "2");
    linkstest::SetSetting("ACSWITCH_ADDRESS", "3");
    frmComm_Setup dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Communications Configuration"));
    EXPECT_EQ(dialog.size(), QSize(368, 397));
    EXPECT_EQ(dialog.cmbStopBits->currentText(), QStringLiteral("1.5"));
    EXPECT_EQ(dialog.cmbBaudrate->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(dialog.cmbDataBits->currentText(), QStringLiteral("7"));
    EXPECT_EQ(dialog.cmbParity->currentText(), QStringLiteral("Odd"));
    EXPECT_EQ(CheckedPort(dialog.optACSourceComm1), 0);
    EXPECT_TRUE(dialog.optACSourceInterface[0]->isChecked());
    // isHidden is asked instead of isVisible because the dialog has not been shown yet. Until then
    // isVisible is false for every child, whatever the interface option did.
    EXPECT_FALSE(dialog.fraACSourceSerial->isHidden());
    EXPECT_TRUE(dialog.fraACSourceAddress->isHidden());
    EXPECT_FALSE(dialog.picRS232Extras->isHidden());
    // The address is loaded although the source uses RS232 and the address frame is hidden, so
    // switching the interface later finds it filled in.
    EXPECT_EQ(dialog.txtACSourceIEEEAddress->text(), QStringLiteral("12"));

    EXPECT_TRUE(dialog.optACSwitchInterface[1]->isChecked());
    EXPECT_TRUE(dialog.fraACSwitchSerial->isHidden());
    EXPECT_FALSE(dialog.fraACSwitchAddress->isHidden());
    EXPECT_EQ(CheckedPort(dialog.optACSwitchComm1), 2);
    EXPECT_EQ(dialog.txtACSwitchIEEEAddress->text(), QStringLiteral("3"));
    // 1275 / 15 gives 85 pixels. The serial frame of one device and the address frame of the other
    // are expected at the same height.
    EXPECT_EQ(dialog.fraACSourceSerial->geometry().top(), 1275 / 15);
    EXPECT_EQ(dialog.fraACSwitchAddress->geometry().top(), 1275 / 15);

    // The lists hold their entries with their values.
    const QStringList baudRates{"9600", "19200", "38400", "57600", "115200", "230400", "460800"};
    for (int i = 0; i < baudRates.size(); ++i)
        EXPECT_EQ(dialog.cmbBaudrate->itemText(i), baudRates.at(i));
    // The item data, not the row number, is what gets saved and sent. Row 1 of the parity list
    // carries 2 while row 2 carries 1, so the two must not be mixed up.
    EXPECT_EQ(dialog.cmbParity->itemData(1).toInt(), 2);
    EXPECT_EQ(dialog.cmbStopBits->itemData(1).toInt(), 15);

    // The interface options switch the frames.
    dialog.optACSourceInterface[1]->click();
    EXPECT_TRUE(dialog.fraACSourceSerial->isHidden());
    EXPECT_FALSE(dialog.fraACSourceAddress->isHidden());
    EXPECT_TRUE(dialog.picRS232Extras->isHidden());
    dialog.optACSwitchInterface[0]->click();
    EXPECT_FALSE(dialog.fraACSwitchSerial->isHidden());
    EXPECT_TRUE(dialog.fraACSwitchAddress->isHidden());

    // Back to the serial interface, so that the saved picture shows the serial frame and its
    // extras.
    dialog.optACSourceInterface[0]->click();
    dialog.show();
    EXPECT_TRUE(dialog.grab().save(testsupport::LookPath(QStringLiteral("frmComm_Setup.png"))));
}

// Each choice is first moved away from its default, so that a default button that skipped one
// would be noticed. The two addresses are the exception to the reset: 17 and 18 must survive it.
TEST_F(LinksBench, DefaultSettingsChangeTheChoicesAndSaveNothing)
{
    frmComm_Setup dialog;
    dialog.optACSourceInterface[1]->click();
    dialog.optACSourceComm1[5]->setChecked(true);
    dialog.cmbBaudrate->setCurrentIndex(3);
    dialog.cmbStopBits->setCurrentIndex(2);
    dialog.cmbDataBits->setCurrentIndex(0);
    dialog.cmbParity->setCurrentIndex(2);
    dialog.txtACSourceIEEEAddress->setText("17");
    dialog.optACSwitchInterface[1]->click();
    dialog.txtACSwitchIEEEAddress->setText("18");
    // Taken after the edits and before the default buttons, so the comparison below covers just
    // what those buttons do.
    const QByteArray before = SettingsBytes();

    dialog.cmdACSourceDefault->click();
    dialog.cmdACSwitchDefault->click();
    EXPECT_TRUE(dialog.optACSourceInterface[0]->isChecked());
    EXPECT_EQ(CheckedPort(dialog.optACSourceComm1), 1);
    EXPECT_EQ(dialog.cmbBaudrate->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(dialog.cmbStopBits->currentText(), QStringLiteral("1"));
    EXPECT_EQ(dialog.cmbDataBits->currentText(), QStringLiteral("8"));
    EXPECT_EQ(dialog.cmbParity->currentText(), QStringLiteral("None"));
    EXPECT_FALSE(dialog.fraACSourceSerial->isHidden());
    EXPECT_FALSE(dialog.picRS232Extras->isHidden());
    EXPECT_TRUE(dialog.optACSwitchInterface[0]->isChecked());
    // The defaults differ by device: port 1 for the source, port 2 for the switch.
    EXPECT_EQ(CheckedPort(dialog.optACSwitchComm1), 2);
    EXPECT_EQ(dialog.txtACSourceIEEEAddress->text(), QStringLiteral("17"));
    EXPECT_EQ(dialog.txtACSwitchIEEEAddress->text(), QStringLiteral("18"));
    EXPECT_EQ(SettingsBytes(), before);
    // The option now shows RS232, yet the setting in memory is still IEEE, because only OK stores
    // the choices.
    EXPECT_EQ(linkstest::Setting("ACSOURCE_INTERFACE_TYPE"), QStringLiteral("IEEE"));
}

// Runs the switch test first with the real driver, to see its lines appear one by one, and then
// with a fake, to see the exact arguments. The source test follows, because it does take its line
// settings from the lists.
TEST_F(LinksBench, ASwitchTestShowsItsLinesAsTheyComeWithTheFixedLineSettings)
{
    frmComm_Setup dialog;
    dialog.show();
    // The source tab's lists do not matter to the switch.
    dialog.cmbBaudrate->setCurrentIndex(4);
    dialog.cmbParity->setCurrentIndex(1);
    dialog.optACSwitchInterface[1]->click();
    // The blanks must not end up in the resource name: the fake below receives GPIB0::3::INSTR.
    dialog.txtACSwitchIEEEAddress->setText(" 3 ");

    // What the dialog showed at each line, seen right after the line came.
    QStringList seen;
    // The signal is connected through the concrete driver class, so the cast has to succeed before
    // anything else makes sense.
    auto* driver = qobject_cast<DriverFrame*>(Communications->mAcSwitch().get());
    ASSERT_NE(driver, nullptr);
    // The slot runs while the driver is still inside its test. It therefore finds the label filled
    // only if the dialog shows each line at once, not if it shows them all at the end.
    QObject::connect(driver, &DriverFrame::ReflectCommsTest, &dialog,
                     [&](int index, const QString& text, int) {
                         seen << QString::number(index) + QLatin1Char(':') +
                                     (dialog.lblMessage.value(index)->text() == text ? QStringLiteral("shown")
                                                                                       : QStringLiteral("missing"));
                     });

    dialog.cmdACSwitchTest->click();
    // 11430 / 15 is 762 pixels. The dialog opens 368 wide and grows to make room for the test
    // messages.
    EXPECT_EQ(dialog.width(), 11430 / 15);
    EXPECT_EQ(dialog.lblTitle->text(), QStringLiteral("AC Switch Test"));
    EXPECT_EQ(seen, (QStringList{"0:shown", "1:shown", "2:shown", "3:shown", "4:shown"}));
    for (int i = 0; i <= 4; ++i) {
        EXPECT_FALSE(dialog.lblMessage.value(i)->text().isEmpty()) << i;
        EXPECT_EQ(ui::ForeColor(dialog.lblMessage.value(i)), 0) << i;
    }
    EXPECT_TRUE(dialog.grab().save(testsupport::LookPath(QStringLiteral("frmComm_Setup-test.png"))));

    // The driver gets the fixed line settings whatever the lists show.
    auto fake = std::make_shared<FakeDriver>();
    // The fake is installed while the dialog is open, and the next click on the test button must
    // reach it instead of the earlier driver.
    Communications->setmAcSwitch(fake);
    dialog.optACSwitchInterface[0]->click();
    dialog.optACSwitchComm1[4]->setChecked(true);
    dialog.cmdACSwitchTest->click();
    dialog.optACSwitchInterface[1]->click();
    dialog.cmdACSwitchTest->click();
    // Port 4 becomes ASRL4::INSTR and address 3 becomes GPIB0::3::INSTR. Both carry 9600,8,10,0
    // although the baud list stands on row 4, which is 115200.
    EXPECT_EQ(fake->calls, (QStringList{"TestCommunications(ASRL4::INSTR,9600,8,10,0,RS232)",
                                        "TestCommunications(GPIB0::3::INSTR,9600,8,10,0,IEEE)"}));
    // The fake reports no lines, so nothing fills the title in again after it was emptied.
    EXPECT_TRUE(dialog.lblTitle->text().isEmpty()); // cleared for each test

    auto source = std::make_shared<FakeDriver>();
    Communications->setmACSource(source);
    dialog.optACSourceInterface[0]->click();
    dialog.cmbStopBits->setCurrentIndex(1);
    // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is switched
    // off for the moment it takes to clear each button.
    for (QRadioButton* option : dialog.optACSourceComm1) {
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
    dialog.cmdACSourceTest->click(); // no port chosen: name and type stay empty
    dialog.optACSourceComm1[7]->setChecked(true);
    dialog.cmdACSourceTest->click();
    // Here the lists count: row 4 gives 115200, stop bits row 1 gives 15 and parity row 1 gives 2.
    // The empty name and type keep their commas, so the remaining arguments stay in place.
    EXPECT_EQ(source->calls, (QStringList{"TestCommunications(,115200,8,15,2,)",
                                          "TestCommunications(ASRL7::INSTR,115200,8,15,2,RS232)"}));
    // After a test, closing without OK would set the links up again from the saved settings. With
    // no Communications there are no drivers to do that for.
    Communications.reset(); // nothing to put back
    dialog.reject();
}

// OK is all or nothing: one bad address on either tab keeps both devices from being saved.
TEST_F(LinksBench, AnAddressOutsideOneTo32WritesNothingAndKeepsTheDialogOpen)
{
    ApplicationLoaded = true;
    struct Case {
        const char* source;
        const char* acSwitch;
        int warnings;
    };
    // There is one warning per bad field, so a row with two bad addresses expects two. Text
    // without a leading number, such as "abc" or an empty field, counts as out of range, as do 0,
    // 33 and -4.
    const Case cases[] = {{"0", "3", 1}, {"33", "3", 1}, {"", "3", 1}, {"12", "0", 1}, {"abc", "", 2}, {"-4", "33", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " / " + c.acSwitch);
        ui::TestResponder::Instance().Clear();
        ConfigurationCounter configurations;
        frmComm_Setup dialog;
        dialog.show();
        dialog.optACSourceInterface[0]->click(); // the address is checked for a serial link too
        dialog.optACSourceComm1[6]->setChecked(true);
        dialog.txtACSourceIEEEAddress->setText(QString::fromLatin1(c.source));
        dialog.txtACSwitchIEEEAddress->setText(QString::fromLatin1(c.acSwitch));
        const QByteArray before = SettingsBytes();
        MarkRunUnderWay();
        // One answer is queued for each message box the click is expected to open.
        for (int i = 0; i < c.warnings; ++i)
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        dialog.cmdOK->click();
        ASSERT_EQ(Shown().size(), c.warnings);
        for (const ui::DialogRecord& shown : Shown()) {
            EXPECT_EQ(shown.title, QStringLiteral("Test Sequnce Error"));
            EXPECT_TRUE(shown.prompt.contains(QStringLiteral("The IEEE address must be between 1 and 32")));
        }
        EXPECT_EQ(SettingsBytes(), before);
        // Option 6 was chosen above, so a stored port of still 1 shows that the choice was not
        // taken over in memory either.
        EXPECT_EQ(linkstest::Setting("ACSOURCE_PORT"), QStringLiteral("1"));
        EXPECT_EQ(configurations.count, 0);
        EXPECT_TRUE(dialog.isVisible());
        // A result of 0 is also the value of QDialog::Rejected, so it is the visibility check
        // before it that proves the dialog stayed open.
        EXPECT_EQ(dialog.result(), 0);
    }
    ApplicationLoaded = false;
}

// Follows one press of OK to every place it must reach: the file, the settings in memory, the
// resource names of both drivers and a single configuration run.
TEST_F(LinksBench, OkWritesBothSectionsAndReconfiguresOnce)
{
    ApplicationLoaded = true;
    auto source = std::make_shared<FakeDriver>();
    auto acSwitch = std::make_shared<FakeDriver>();
    Communications->setmACSource(source);
    Communications->setmAcSwitch(acSwitch);
    ConfigurationCounter configurations;
    frmComm_Setup dialog;
    dialog.show();
    dialog.optACSourceInterface[0]->click();
    dialog.optACSourceComm1[4]->setChecked(true);
    dialog.cmbBaudrate->setCurrentIndex(2);
    dialog.cmbStopBits->setCurrentIndex(1);
    dialog.cmbDataBits->setCurrentIndex(0);
    dialog.cmbParity->setCurrentIndex(2);
    // Only the leading number counts, so "5abc" passes the range check as 5 and is saved as 5.
    dialog.txtACSourceIEEEAddress->setText(QStringLiteral("5abc"));
    dialog.optACSwitchInterface[1]->click();
    // The switch is set to IEEE, yet its port choice is still expected to be saved as 3.
    dialog.optACSwitchComm1[3]->setChecked(true);
    // 32 is the highest address accepted.
    dialog.txtACSwitchIEEEAddress->setText(QStringLiteral("32"));
    dialog.cmdOK->click();

    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(configurations.count, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    // The source rows follow the lists: baud row 2 is 38400, stop bits row 1 is 15, data bits row
    // 0 is 7 and parity row 2 is 1. The switch rows carry its fixed line settings 9600, 10, 8 and
    // 0, for which the dialog offers no choice.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } written[] = {
        {"ACSOURCE_COMMUNICATIONS", "ACSOURCE_INTERFACE_TYPE", "RS232"},
        {"ACSOURCE_COMMUNICATIONS", "ACSOURCE_PORT", "4"},
        {"ACSOURCE_COMMUNICATIONS", "ACSOURCE_ADDRESS", "5"},
        {"ACSOURCE_COMMUNICATIONS", "ACSOURCE_BAUDRATE", "38400"},
        {"ACSOURCE_COMMUNICATIONS", "ACSOURCE_STOPBITS", "15"},
        {"ACSOURCE_COMMUNICATIONS", "ACSOURCE_DATABITS", "7"},
        {"ACSOURCE_COMMUNICATIONS", "ACSOURCE_PARITY", "1"},
        {"ACSWITCH_COMMUNICATIONS", "ACSWITCH_INTERFACE_TYPE", "IEEE"},
        {"ACSWITCH_COMMUNICATIONS", "ACSWITCH_PORT", "3"},
        {"ACSWITCH_COMMUNICATIONS", "ACSWITCH_ADDRESS", "32"},
        {"ACSWITCH_COMMUNICATIONS", "ACSWITCH_BAUDRATE", "9600"},
        {"ACSWITCH_COMMUNICATIONS", "ACSWITCH_STOPBITS", "10"},
        {"ACSWITCH_COMMUNICATIONS", "ACSWITCH_DATABITS", "8"},
        {"ACSWITCH_COMMUNICATIONS", "ACSWITCH_PARITY", "0"},
    };
    // Each value is checked in the file and in memory, and its parameter must belong to the
    // section it was written under. A key under the wrong section would not be found again.
    for (const auto& w : written) {
        EXPECT_EQ(IniValue(w.section, w.key), QString::fromLatin1(w.value)) << w.key;
        EXPECT_EQ(linkstest::Setting(QString::fromLatin1(w.key)), QString::fromLatin1(w.value)) << w.key;
        EXPECT_EQ(SetupParameters->Item(QString::fromLatin1(w.key))->Section(), QString::fromLatin1(w.section));
    }
    // Each driver was told its new resource name before the configuration.
    EXPECT_EQ(source->VISAInstrumentName_, QStringLiteral("ASRL4::INSTR"));
    // The address just entered appears in the name, 32 giving GPIB0::32::INSTR.
    EXPECT_EQ(acSwitch->VISAInstrumentName_, QStringLiteral("GPIB0::32::INSTR"));
    ApplicationLoaded = false;
}

// With no option checked there is no port to save, so OK must leave the stored 12 alone and not
// overwrite it with the 0 that stands for no choice.
TEST_F(LinksBench, AStoredPortWithoutAnOptionStaysAsStored)
{
    linkstest::SetSetting("ACSWITCH_PORT", "12");
    // The value goes into the file as well as into memory, so that overwriting either of them
    // would show.
    ASSERT_TRUE(platform::profile::WriteString("ACSWITCH_COMMUNICATIONS", "ACSWITCH_PORT", "12", SettingsFileName));
    ConfigurationCounter configurations;
    frmComm_Setup dialog;
    EXPECT_EQ(CheckedPort(dialog.optACSwitchComm1), 0);
    dialog.cmdOK->click();
    EXPECT_EQ(IniValue("ACSWITCH_COMMUNICATIONS", "ACSWITCH_PORT"), QStringLiteral("12"));
    EXPECT_EQ(linkstest::Setting("ACSWITCH_PORT"), QStringLiteral("12"));
    EXPECT_EQ(configurations.count, 1);
}

// A test moves the system's own driver to the tested resource; closing the
// dialog without OK puts both links back as the saved settings say.
TEST_F(LinksBench, CancelAfterATestReinitialisesTheDriversFromTheSavedSettings)
{
    OpenSourceCommunications(QStringLiteral("AC SWITCH"));
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    // The drivers are held here so that the checks after Cancel look at the same objects the test
    // moved, not at replacements.
    const auto acSwitch = Communications->mAcSwitch();
    const auto source = Communications->mACSource();
    ASSERT_TRUE(Get(acSwitch, "InstrumentFound").toBool());

    sim::SimACSwitch otherSwitch;
    // A second switch answers at address 9 on the same bus, next to the saved one at address 3. It
    // is declared before its attachment and so outlives it.
    sim::GpibAttachment otherLink(bus.bus(), 9, otherSwitch);
    frmComm_Setup dialog;
    dialog.show();
    dialog.optACSwitchInterface[1]->click();
    dialog.txtACSwitchIEEEAddress->setText(QStringLiteral("9"));
    dialog.cmdACSwitchTest->click();
    EXPECT_FALSE(otherSwitch.Received().isEmpty()); // the test reached the other address
    const QString settingsBefore = QString::fromLatin1(SettingsBytes());

    // Emptied just before Cancel, so whatever arrives afterwards comes from setting the links up
    // again.
    simSwitch.ClearReceived();
    simSource.ClearReceived();
    dialog.cmdCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(QString::fromLatin1(SettingsBytes()), settingsBefore);
    EXPECT_EQ(Get(acSwitch, "VISAInstrumentName").toString(), QStringLiteral("GPIB0::3::INSTR"));
    EXPECT_TRUE(Get(acSwitch, "InstrumentFound").toBool());
    // The source was never tested in this dialog, but it is set up again along with the switch.
    EXPECT_EQ(Get(source, "VISAInstrumentName").toString(), QStringLiteral("GPIB0::1::INSTR"));
    EXPECT_TRUE(Get(source, "InstrumentFound").toBool());
    EXPECT_FALSE(simSwitch.Received().isEmpty()); // opened again at its saved address
    EXPECT_FALSE(simSource.Received().isEmpty());

    // A further command of the system reaches the saved switch, not the tested one.
    otherSwitch.ClearReceived();
    simSwitch.ClearReceived();
    Call(acSwitch, "NAME", {1});
    EXPECT_FALSE(simSwitch.Received().isEmpty());
    EXPECT_TRUE(otherSwitch.Received().isEmpty());
}

// The counterpart of the test above: without a test no driver has moved, so Cancel must not send a
// single line to either instrument.
TEST_F(LinksBench, CancelWithoutATestLeavesTheLinksAlone)
{
    OpenSourceCommunications(QStringLiteral("AC SWITCH"));
    simSwitch.ClearReceived();
    frmComm_Setup dialog;
    dialog.cmdCancel->click();
    EXPECT_TRUE(simSwitch.Received().isEmpty());
    EXPECT_TRUE(simSource.Received().isEmpty());
}

TEST_F(LinksBench, AFailingReconfigurationGivesOneMessageAndTheProgramRunsOn)
{
    ApplicationLoaded = true;
    const auto saved = ConfigureSystemHook;
    // Stands for a configuration that fails in the middle of OK. The error must become a message
    // and must not escape from the click.
    ConfigureSystemHook = [] { throw VbError(429, QStringLiteral("ActiveX component can't create object")); };
    frmComm_Setup dialog;
    dialog.show();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    dialog.cmdOK->click();
    // Exactly one message: the same failure must not be reported again further up.
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().at(0).title, QStringLiteral("System Configuration"));
    EXPECT_TRUE(Shown().at(0).prompt.contains(QStringLiteral("429")));
    EXPECT_TRUE(Shown().at(0).prompt.contains(QStringLiteral("can't create object")));
    EXPECT_TRUE(dialog.cmdCancel->isEnabled());
    // The settings file holds the interface type even though the configuration failed.
    EXPECT_EQ(IniValue("ACSOURCE_COMMUNICATIONS", "ACSOURCE_INTERFACE_TYPE"), QStringLiteral("IEEE"));
    ConfigureSystemHook = saved;
    ApplicationLoaded = false;
}
