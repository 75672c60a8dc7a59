/*
 * Runs the whole configuration, from the setup parameters to the main window, against a simulated
 * AC switch and AC source. RefreshMainWindow() asks the instruments set to live for their
 * identity, stores a key for the combination found and loads that system into the test-type list,
 * the New menu and the setup panel. The tests vary which instruments are live and how they answer,
 * then check each of these places. Setup parameters, links and the main window are global, so the
 * settings must be in place before a refresh starts.
 */
#include "ConfigFixture.h"
#include "platform/clock/Clock.h"
#include "platform/gpib/SimulatedGpibBus.h"
#include "sim/GpibAttachment.h"
#include "sim/PtyLink.h"
#include "sim/SimACSource.h"
#include "sim/SimACSwitch.h"
#include "tests/support/FastClock.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/config/SystemControls.h"
#include "vantor/config/configureTavo.h"
#include "vantor/links/CCommunications.h"
#include "vantor/config/ReconfigureSystem.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/forms/StatusBarPanel.h"
#include "vantor/base/ShellRoutines.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include "tests/support/LookPath.h"

namespace {

// The Clicks the test-type list has run so far.
int PulseListClicks()
{
    // The count runs on over several configurations, so tests compare it with a value taken
    // beforehand instead of expecting a fixed number.
    return Pulse1->cmbPulseList->findChild<QObject*>(QStringLiteral("SelectionClick"))->property("Clicks").toInt();
}

using configtest::ConfigTest;
using configtest::WriteSettingsFile;

// The whole configuration against the simulated switch (GPIB address 5) and
// source (address 6), with the shipped definitions.
class Detection : public ConfigTest {
protected:
    // Prepares a system with both instruments live on the GPIB bus. Tests change single parameters
    // from there before they start a configuration.
    void SetUp() override
    {
        ConfigTest::SetUp();
        // A path already set in the environment wins; otherwise the directory of the test program
        // is used.
        if (qEnvironmentVariableIsEmpty("VANTOR_SERVER_PATH"))
            qputenv("VANTOR_SERVER_PATH", QCoreApplication::applicationDirPath().toUtf8());
        // The base SetUp removes the settings files, so the definitions can only be written after
        // it has run.
        WriteSettingsFile("CONFTAVO.INI", configtest::ShippedDefinitions());
        WriteSettingsFile("SOURCES.INI", "[SOURCES]\nAC SOURCE 3000=3,SINGLE\n[GENERAL]\n");
        switchLink = std::make_unique<sim::GpibAttachment>(bus.bus(), 5, simSwitch);
        sourceLink = std::make_unique<sim::GpibAttachment>(bus.bus(), 6, simSource);
        SetupParameters = std::make_shared<CSetupParameters>();
        // Each row holds a key, its value and its group. The addresses 5 and 6 have to match those
        // the simulators are attached to above. Port 9 matters once a test switches the source to
        // RS232.
        const char* settings[][3] = {
            {"AC_SWITCH_MODE", "LIVE", "OPTIONS"},
            {"AC_SOURCE_MODE", "LIVE", "OPTIONS"},
            {"COMMUNICATIONS_OPTION_NON_LIVE", "LAST LIVE", "OPTIONS"},
            {"TXRXLOG", "0", "OPTIONS"},
            {"ACSWITCH_INTERFACE_TYPE", "IEEE", "ACSWITCH_COMMUNICATIONS"},
            {"ACSWITCH_ADDRESS", "5", "ACSWITCH_COMMUNICATIONS"},
            {"ACSWITCH_PORT", "2", "ACSWITCH_COMMUNICATIONS"},
            {"ACSWITCH_BAUDRATE", "9600", "ACSWITCH_COMMUNICATIONS"},
            {"ACSWITCH_STOPBITS", "10", "ACSWITCH_COMMUNICATIONS"},
            {"ACSWITCH_DATABITS", "8", "ACSWITCH_COMMUNICATIONS"},
            {"ACSWITCH_PARITY", "0", "ACSWITCH_COMMUNICATIONS"},
            {"ACSOURCE_INTERFACE_TYPE", "IEEE", "ACSOURCE_COMMUNICATIONS"},
            {"ACSOURCE_ADDRESS", "6", "ACSOURCE_COMMUNICATIONS"},
            {"ACSOURCE_PORT", "9", "ACSOURCE_COMMUNICATIONS"},
            {"ACSOURCE_BAUDRATE", "9600", "ACSOURCE_COMMUNICATIONS"},
            {"ACSOURCE_STOPBITS", "10", "ACSOURCE_COMMUNICATIONS"},
            {"ACSOURCE_DATABITS", "8", "ACSOURCE_COMMUNICATIONS"},
            {"ACSOURCE_PARITY", "0", "ACSOURCE_COMMUNICATIONS"},
        };
        for (const auto& s : settings)
            SetupParameters->Add(QString::fromLatin1(s[0]), QString::fromLatin1(s[1]), QString::fromLatin1(s[2]));
        LoadPulse1();
    }
    void TearDown() override
    {
        // The links go first, while the setup parameters, the bus and the simulated instruments
        // still exist. The last two are members and outlive TearDown.
        Communications.reset();
        SetupParameters.reset();
        ConfigTest::TearDown();
    }
    // Changes a parameter that SetUp has added. It takes effect with the next configuration, not
    // at once.
    void Set(const char* key, const char* value) { SetupParameters->Item(QString::fromLatin1(key))->SetValue(QString::fromLatin1(value)); }

    QStringList Entries() const
    {
        QStringList entries;
        for (int i = 0; i < Pulse1->cmbPulseList->count(); ++i)
            entries << Pulse1->cmbPulseList->itemText(i);
        return entries;
    }
    QStringList VisibleMenu() const
    {
        QStringList captions;
        // Collects the captions in the order of the element indexes and leaves out hidden entries,
        // so a test can compare what the user would see in the New menu.
        for (int index : NewPulseElements(Pulse1))
            if (NewPulseElement(Pulse1, index)->isVisible())
                captions << NewPulseElement(Pulse1, index)->text();
        return captions;
    }
    QString StoredKey() const
    {
        return platform::profile::ReadValue("VANTOR.INI", "System_Configuration", "System");
    }

    platform::ScopedVirtualClock clock;
    gpib::ScopedSimulatedGpibBus bus;
    sim::SimACSwitch simSwitch;
    sim::SimACSource simSource;
    // Members are destroyed in reverse order, so the attachments go before the bus and the
    // instruments they refer to. Keep them declared last.
    std::unique_ptr<sim::GpibAttachment> switchLink;
    std::unique_ptr<sim::GpibAttachment> sourceLink;
};

TEST_F(Detection, BothInstrumentsAnswer)
{
    const int clicksBefore = PulseListClicks();
    EXPECT_TRUE(RefreshMainWindow());
    EXPECT_EQ(StoredKey(), "SOURCE_AND_AC SWITCH 3");
    EXPECT_EQ(system_->SystemType(), "System Live");
    EXPECT_EQ(SetupConfigPanel(Pulse1)->text(), "System Live");
    // With both instruments there are nine test types. The switch alone gives four and the source
    // alone five, as the tests below show.
    EXPECT_EQ(Entries(), (QStringList{"AC VOLTAGE DIPS", "AC VOLTAGE DIPS (STANDARD STEP)",
                                      "AC VOLTAGE SHORT INTERRUPTIONS", "AC VOLTAGE DIPS (PHASE TO PHASE)",
                                      "DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "AC VOLTAGE VARIATIONS",
                                      "DC VOLTAGE VARIATIONS", "POWER MAGNETICS CONTINUOUS",
                                      "POWER MAGNETICS BURST"}));
    for (int i = 0; i < Pulse1->cmbPulseList->count(); ++i)
        EXPECT_EQ(Pulse1->cmbPulseList->itemData(i).toInt(), i + 1);
    EXPECT_EQ(Pulse1->cmbPulseList->currentIndex(), 0);
    // Filling nine entries must run the list's Click once, for the final selection, and not once
    // for each entry.
    ASSERT_EQ(PulseListClicks() - clicksBefore, 1);
    EXPECT_EQ(VisibleMenu(), (QStringList{"AC VOLTAGE DIPS", "VOLTAGE DIPS STANDARD STEP",
                                          "AC VOLTAGE SHORT INTERRUPTIONS", "PHASE TO PHASE",
                                          "DC VOLTAGE DIPS", "AC VOLTAGE VARIATIONS", "DC VOLTAGE VARIATIONS",
                                          "POWER MAGNETICS CONTINOUS", "POWER MAGNETICS BURST"}));
    EXPECT_TRUE(CommunicationsOpen);
    Pulse1->grab().save(testsupport::LookPath(QStringLiteral("Pulse1-configured.png")));
    // Both instruments were asked who they are.
    EXPECT_TRUE(simSwitch.Received().contains("*IDN?"));
    EXPECT_TRUE(simSource.Received().contains("*IDN?"));
}

TEST_F(Detection, SourceOnlyOverAPseudoTerminal)
{
    // Takes the fixture's virtual clock out of use, since a pseudo-terminal delivers its data in
    // real time.
    platform::SetClock(nullptr);
    // The drivers' fixed waits cost nothing; each reply over the
    // pseudo-terminal keeps its whole read timeout in real time, however
    // busy the machine.
    testsupport::SkipWaitsClock skipping;
    testsupport::ScopedClock useSkipping(skipping);
    sim::SimACSource ptySource;
    sim::PtyLink link(ptySource);
    ASSERT_TRUE(link.IsOpen()) << link.ErrorText().toStdString();
    // Maps COM9 to the slave end of the pseudo-terminal. The name has to agree with ACSOURCE_PORT,
    // which SetUp sets to 9, and the entry must exist before the link is opened.
    ASSERT_TRUE(platform::profile::WriteString("PORTS", "COM9", link.SlavePath(), "SERIAL.INI"));
    Set("AC_SWITCH_MODE", "NON-LIVE");
    Set("ACSOURCE_INTERFACE_TYPE", "RS232");
    EXPECT_TRUE(RefreshMainWindow());
    EXPECT_EQ(StoredKey(), "SOURCE");
    EXPECT_EQ(system_->SystemType(), "AC Source Live");
    EXPECT_EQ(Entries(), (QStringList{"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "AC VOLTAGE VARIATIONS",
                                      "DC VOLTAGE VARIATIONS", "POWER MAGNETICS CONTINUOUS",
                                      "POWER MAGNETICS BURST"}));
    EXPECT_TRUE(ptySource.Received().contains("*IDN?"));
    // A switch set to non-live must not even be asked for its identity.
    EXPECT_FALSE(simSwitch.Received().contains("*IDN?"));
}

TEST_F(Detection, NeitherLiveLoadsTheDemoSystem)
{
    Set("AC_SWITCH_MODE", "NON-LIVE");
    // "no" has the same effect as "NON-LIVE" here: the source is left alone.
    Set("AC_SOURCE_MODE", "no");
    EXPECT_TRUE(RefreshMainWindow());
    EXPECT_EQ(StoredKey(), "DEMO");
    EXPECT_EQ(system_->SystemType(), "Non Live");
    EXPECT_EQ(SetupConfigPanel(Pulse1)->text(), "Non Live");
    EXPECT_EQ(system_->Count(), 9);
    EXPECT_EQ(Pulse1->cmbPulseList->count(), 9);
    EXPECT_FALSE(CommunicationsOpen);
    // The demo system offers all nine test types without a byte being sent to either instrument.
    EXPECT_TRUE(simSwitch.Received().isEmpty());
    EXPECT_TRUE(simSource.Received().isEmpty());
}

TEST_F(Detection, SwitchAloneAndASwitchThatIsAnotherInstrument)
{
    Set("AC_SOURCE_MODE", "NON-LIVE");
    EXPECT_TRUE(RefreshMainWindow());
    EXPECT_EQ(StoredKey(), "AC SWITCH 3");
    EXPECT_EQ(system_->SystemType(), "AC Switch Live");
    EXPECT_EQ(Entries().size(), 4);

    // A switch that answers as another instrument is left out of the key.
    Set("AC_SOURCE_MODE", "LIVE");
    // The switch still answers, but its identity names an AC source. The refresh must still
    // succeed, with the five test types of the source alone.
    simSwitch.SetIdentity("Harlund,AC Source 9,SN1,HW1,FW1");
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK); // the driver's wrong-instrument box
    EXPECT_TRUE(RefreshMainWindow());
    EXPECT_EQ(StoredKey(), "SOURCE");
    EXPECT_EQ(system_->SystemType(), "AC Source Live");
    EXPECT_EQ(Entries().size(), 5);
}

// A reconfiguration after start-up that fails part-way gives one message,
// and the program runs on with what it had: the system, the test-type list,
// the New menu, the panel, the stored system key and the links. Here the
// attempt closes the switch (its option now says non-live) and then fails on
// the source, whose link settings are gone: the switch is opened again, and
// the source, which cannot be opened without them, is named in the message
// and shown closed.
TEST_F(Detection, FailingReconfigurationAfterStartUpKeepsTheConfigurationItHad)
{
    EXPECT_TRUE(RefreshMainWindow());
    // A row other than the first, so that a list rebuilt and reset to row 0 would be noticed.
    Pulse1->cmbPulseList->setCurrentIndex(2);
    const QStringList entries = Entries();
    const QStringList menu = VisibleMenu();
    ASSERT_EQ(entries.size(), 9);
    ASSERT_EQ(SetupConfigPanel(Pulse1)->text(), "System Live");
    ASSERT_EQ(StoredKey(), "SOURCE_AND_AC SWITCH 3");

    Set("AC_SWITCH_MODE", "NON-LIVE");
    // Without its interface type the source can be neither configured nor opened again, so the
    // attempt fails after the switch has already been closed.
    SetupParameters->SetupParameters().Remove(QStringLiteral("ACSOURCE_INTERFACE_TYPE"));
    // The first configuration also sent *IDN? to the switch. Remembering the length lets the check
    // below look at later traffic alone.
    const qsizetype switchFrom = simSwitch.Received().size();
    QSignalSpy clicks(Pulse1->cmbPulseList, &QComboBox::activated);
    // Marks the program as started, which is the case this test is about. The flag is global, so
    // it is set back straight after the call.
    ApplicationLoaded = true;
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_FALSE(ReconfigureSystem());
    ApplicationLoaded = false;
    ASSERT_EQ(Shown().size(), 1);
    const QString message = Shown()[0].prompt;
    EXPECT_TRUE(message.contains("Error 5")) << message.toStdString();
    EXPECT_TRUE(message.contains("The program goes on with the configuration it had."));
    EXPECT_TRUE(message.contains("The link to the AC SOURCE could not be opened again")) << message.toStdString();
    // The message names just the link that stayed closed; the switch was opened again and must not
    // appear in it.
    EXPECT_FALSE(message.contains("AC SWITCH")) << message.toStdString();

    // The configured system is still the same object, not an equal copy, so pointers held
    // elsewhere stay good.
    EXPECT_EQ(ConfiguredSystem, system_);
    EXPECT_EQ(system_->Count(), 9);
    EXPECT_EQ(system_->SystemType(), "System Live");
    EXPECT_EQ(Entries(), entries);
    for (int i = 0; i < Pulse1->cmbPulseList->count(); ++i)
        EXPECT_EQ(Pulse1->cmbPulseList->itemData(i).toInt(), i + 1);
    EXPECT_EQ(Pulse1->cmbPulseList->currentIndex(), 2);
    EXPECT_EQ(clicks.size(), 0) << "the test being edited stays";
    EXPECT_EQ(VisibleMenu(), menu);
    EXPECT_EQ(SetupConfigPanel(Pulse1)->text(), "System Live");
    EXPECT_EQ(StoredKey(), "SOURCE_AND_AC SWITCH 3");

    // The switch was closed by the attempt and opened again: it was asked
    // who it is, its driver knows it, and its panel and menu show it open.
    const QList<QByteArray> switchLines = simSwitch.Received().mid(switchFrom);
    EXPECT_TRUE(switchLines.contains("*IDN?"));
    QObject* acSwitch = Communications->mAcSwitch().get();
    EXPECT_TRUE(acSwitch->property("InstrumentFound").toBool());
    EXPECT_EQ(acSwitch->property("Instrumentname").toString(), "AC Switch 3");
    // Picture 2228 shows an open link and 2229 a closed one. The menu entries name the action on
    // offer, so an open link reads "Close" and a closed one "Open".
    EXPECT_EQ(Pulse1->Panel(QStringLiteral("ACSWITCHCOMMS"))->Picture(), 2228);
    EXPECT_EQ(Pulse1->mnuCCommopenclose.value(2)->text(), "&Close AC Switch Communications");
    // The source is shown closed.
    EXPECT_FALSE(Communications->mACSource()->property("InstrumentFound").toBool());
    EXPECT_EQ(Pulse1->Panel(QStringLiteral("ACSOURCECOMMS"))->Picture(), 2229);
    EXPECT_EQ(Pulse1->mnuCCommopenclose.value(1)->text(), "&Open AC Source Communications");
}

// A configuration asked for from inside a running one (an event handled
// while the list fills) completes without harm.
TEST_F(Detection, ConfigurationNestedInAConfiguration)
{
    Set("AC_SWITCH_MODE", "NON-LIVE");
    Set("AC_SOURCE_MODE", "NON-LIVE");
    int nested = 0;
    // Inside the list's Click: the Click has counted itself by then.
    int clicksSeen = PulseListClicks();
    // The index also changes while the list is being emptied and filled. Comparing the click count
    // lets through just the changes that come with a Click.
    QObject::connect(Pulse1->cmbPulseList, &QComboBox::currentIndexChanged, Pulse1, [&] {
        if (PulseListClicks() == clicksSeen)
            return;
        // Brought up to date before the nested call, because the inner run changes the index too
        // and would otherwise be taken for a new Click at once.
        clicksSeen = PulseListClicks();
        // Only the first Click starts another configuration; without this condition each inner run
        // would start the next one without end.
        if (nested++ == 0) {
            EXPECT_TRUE(RefreshMainWindow());
        }
    });
    EXPECT_TRUE(RefreshMainWindow());
    // One Click comes from the outer run and one from the inner run.
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(system_->Count(), 9);
    EXPECT_EQ(StoredKey(), "DEMO");
    // The lambda refers to local variables of this test, so it must be disconnected before they go
    // out of scope.
    QObject::disconnect(Pulse1->cmbPulseList, &QComboBox::currentIndexChanged, Pulse1, nullptr);
}

} // namespace
