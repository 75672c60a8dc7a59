/*
 * Clicks the window's link menu items, status panels and supply pictures while simulated
 * instruments answer, then checks both sides of each click: what the window shows and which lines
 * reached the instrument. A click runs through the window's handlers into the drivers held by
 * `Communications`, and their lines end up in the received logs of `simSource` and `simSwitch`.
 * Those logs keep growing until cleared, so a test clears them just before the click it wants to
 * judge. The tests share the program's globals (`ConfiguredSystem`, `CurrentTest`,
 * `Communications`, the configure hook), which the fixture fills before each test. Message boxes
 * are answered from a queue that must be filled before the click.
 */
#include "tests/links/LinksBench.h"

#include "platform/automation/Automation.h"
#include "platform/profile/Profile.h"
#include "vantor/config/CTavoInstrument.h"
#include "vantor/config/CTavoSYSTEM.h"
#include "vantor/config/ReconfigureSystem.h"
#include "vantor/mainwindow/LinkClicks.h"
#include "vantor/links/InstrumentLinks.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CGenParam.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/mainwindow/UserAccess.h"
#include "tests/support/RunPhases.h"

#include <QTest>

namespace {

// The first of the lines starting with `text`, at or after `from`; -1 if none.
qsizetype IndexOf(const QList<QByteArray>& lines, const char* text, qsizetype from = 0)
{
    // A negative `from` counts as 0, so the -1 of a failed search can be passed straight into the
    // next one. The search includes `from` itself and matches prefixes: ":OUTP 1" also finds
    // ":OUTP 1;*WAI".
    for (qsizetype i = qMax<qsizetype>(from, 0); i < lines.size(); ++i)
        if (lines.at(i).trimmed().startsWith(text))
            return i;
    return -1;
}

} // namespace

// The links bench with a configured system of three test types and the
// system configuration replaced by a counter.
class LinkClicksTest : public LinksBench {
protected:
    void SetUp() override
    {
        LinksBench::SetUp();
        system = std::make_shared<CTavoSYSTEM>();
        // The descriptions are the keys `SelectType` uses later, so a test must repeat them
        // exactly.
        AddType("AC Source Test", "20");
        AddType("AC Voltage Short Interruptions", "10");
        AddType("Power Magnetics", "14");
        system->SetSystemType(QStringLiteral("AC Source and AC Switch"));
        ConfiguredSystem = system;
        savedConfigure = ConfigureSystemHook;
        // The lambda holds this fixture's `this`, so it must not stay installed once the fixture
        // is gone; `TearDown` puts the saved hook back.
        ConfigureSystemHook = [this] { ++configurations; };
        CurrentTest = std::make_shared<CTestInfo>();
    }
    void TearDown() override
    {
        ConfigureSystemHook = savedConfigure;
        LinksBench::TearDown();
    }

    // Enters a type twice: in the configured system and in the window's type list. The list entry
    // takes `Count()` after the add, so the count already includes the new type; swapping the two
    // calls would give the entry the number before it.
    void AddType(const char* description, const char* id)
    {
        const auto type = system->AddInstrument(QString::fromLatin1(description), QString::fromLatin1(id),
                                                QString::fromLatin1(id));
        type->SetPulseDescription(QString::fromLatin1(description));
        linkstest::AddTypeEntry(QString::fromLatin1(description), system->Count());
    }
    static void SelectType(const char* description)
    {
        linkstest::ShowTypeEntry(QString::fromLatin1(description));
    }
    // Sends mouse events to the widget instead of calling its handler, so a disabled widget
    // ignores the click as it would a user's.
    static void ClickPanel(const char* key) { QTest::mouseClick(Panel(key), Qt::LeftButton); }
    // Item 1 is the AC source's link, item 2 the AC switch's.
    static void ClickMenu(int item) { Pulse1->mnuCCommopenclose.value(item)->trigger(); }
    // Index 0 is the picture that switches the supply on, index 1 the one that switches it off.
    static void ClickEut(int index) { QTest::mouseClick(Pulse1->imgEutStatus[index], Qt::LeftButton); }
    static bool Found(const std::shared_ptr<QObject>& driver) { return Get(driver, "InstrumentFound").toBool(); }
    // The driver says the link is lost while its port stays open, so what
    // the window sends still reaches the instrument.
    static void LoseLink(const std::shared_ptr<QObject>& driver)
    {
        automation::CallByName(driver.get(), QStringLiteral("InstrumentFound"), automation::CallType::Let, {false});
    }

    // The same object as `ConfiguredSystem`, so a system type set through this pointer is what the
    // window's code reads at the next click.
    std::shared_ptr<CTavoSYSTEM> system;
    std::function<void()> savedConfigure;
    // How often the window asked for the whole system to be configured; a test with several cases
    // sets it back to 0 for each.
    int configurations = 0;
};

TEST_F(LinkClicksTest, TheMenuItemsCloseAnOpenLinkAndOpenAClosedOne)
{
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    OpenSourceCommunications(QStringLiteral("AC SWITCH"));
    struct Case {
        int item;
        // The captions name what the next click will do, so the caption of a closed link begins
        // with "&Open" and that of an open link with "&Close".
        const char* closed;
        const char* open;
        sim::SimInstrument* instrument;
    };
    const Case cases[] = {
        {1, "&Open AC Source Communications", "&Close AC Source Communications", &simSource},
        {2, "&Open AC Switch Communications", "&Close AC Switch Communications", &simSwitch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ClickMenu(c.item);
        EXPECT_EQ(MenuCaption(c.item), QString::fromLatin1(c.closed));
        // Drops the lines of the opening above and of the close, so an "*IDN?" found below can
        // only come from the second click.
        c.instrument->ClearReceived();
        ClickMenu(c.item);
        EXPECT_EQ(MenuCaption(c.item), QString::fromLatin1(c.open));
        EXPECT_GE(IndexOf(c.instrument->Received(), "*IDN?"), 0) << SourceLines(*c.instrument).toStdString();
    }
    EXPECT_EQ(configurations, 0);
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(LinkClicksTest, TheStatusPanelsToggleTheirLinksAlsoDuringARun)
{
    OpenSourceCommunications(QStringLiteral("AC SWITCH"));
    // The run is marked before the clicks so that the phase check after them shows that neither
    // closing nor reopening the link touched it.
    MarkRunUnderWay();
    ClickPanel("ACSWITCHCOMMS");
    EXPECT_FALSE(Found(Communications->mAcSwitch()));
    EXPECT_EQ(Panel("ACSWITCHCOMMS")->Picture(), 2229);
    ClickPanel("ACSWITCHCOMMS");
    EXPECT_TRUE(Found(Communications->mAcSwitch()));
    EXPECT_EQ(Panel("ACSWITCHCOMMS")->Picture(), 2228);
    EXPECT_EQ(CurrentRunPhase(), RunPhase::UnderWay);

    // The other panels do nothing.
    simSource.ClearReceived();
    simSwitch.ClearReceived();
    for (int index = 1; index <= 4; ++index)
        QTest::mouseClick(Pulse1->Panel(index), Qt::LeftButton);
    EXPECT_TRUE(simSource.Received().isEmpty());
    EXPECT_TRUE(simSwitch.Received().isEmpty());
    EXPECT_TRUE(Found(Communications->mAcSwitch()));
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(LinkClicksTest, WithOnlyTheOtherInstrumentLiveAClickConfiguresTheWholeSystem)
{
    struct Case {
        // A row with a `key` clicks that status panel and ignores `item`; a row without one clicks
        // the menu item. `reconfigures` is true where the system type names only the other
        // instrument as live.
        const char* systemType;
        int item;
        const char* key;
        sim::SimInstrument* instrument;
        bool reconfigures;
    };
    const Case cases[] = {
        {"AC Switch Live", 1, nullptr, &simSource, true},
        {"AC Switch Live", 0, "ACSOURCECOMMS", &simSource, true},
        {"AC Source Live", 2, nullptr, &simSwitch, true},
        {"AC Source Live", 0, "ACSWITCHCOMMS", &simSwitch, true},
        {"AC Source Live", 1, nullptr, &simSource, false},
        {"AC Switch Live", 2, nullptr, &simSwitch, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.systemType) + " " + std::to_string(c.item) + (c.key ? c.key : ""));
        // New drivers, both marked as not found, make each case start from closed links, so the
        // click is a request to open and not to close.
        Communications = std::make_shared<CCommunications>();
        for (const auto& driver : {Communications->mACSource(), Communications->mAcSwitch()})
            LoseLink(driver);
        system->SetSystemType(QString::fromLatin1(c.systemType));
        configurations = 0;
        c.instrument->ClearReceived();
        if (c.key)
            ClickPanel(c.key);
        else
            ClickMenu(c.item);
        EXPECT_EQ(configurations, c.reconfigures ? 1 : 0);
        // Reconfiguring opens no single link; opening one asks who is there.
        EXPECT_EQ(IndexOf(c.instrument->Received(), "*IDN?") >= 0, !c.reconfigures)
            << SourceLines(*c.instrument).toStdString();
    }
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(LinkClicksTest, NonLiveLinksAreRefusedWithTheMessageAndTheSourceStillGetsItsMainsSync)
{
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    OpenSourceCommunications(QStringLiteral("AC SWITCH"));
    // The links are opened first and then only reported lost: with the port still open, the
    // synchronisation line can reach the source although the window takes the link for closed.
    LoseLink(Communications->mACSource());
    LoseLink(Communications->mAcSwitch());
    linkstest::SetSetting(QStringLiteral("AC_SOURCE_MODE"), QStringLiteral("NO"));
    linkstest::SetSetting(QStringLiteral("AC_SWITCH_MODE"), QStringLiteral("NO"));
    SelectType("AC Source Test");
    struct Case {
        const char* key; // nullptr: the menu item
        int item;
        const char* sync; // what the source receives after the message
    };
    const Case cases[] = {
        {"ACSOURCECOMMS", 1, "FREQ:MODE FIX"},
        {nullptr, 1, nullptr},
        {"ACSWITCHCOMMS", 2, nullptr},
        {nullptr, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key ? c.key : "menu ") + std::to_string(c.item));
        ui::TestResponder::Instance().Clear();
        simSource.ClearReceived();
        simSwitch.ClearReceived();
        // The refusal marks the run stopped, so the mark is renewed for each case; otherwise the
        // later cases would pass on what the first one left behind.
        MarkRunUnderWay();
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        if (c.key)
            ClickPanel(c.key);
        else
            ClickMenu(c.item);
        ASSERT_EQ(Shown().size(), 1);
        EXPECT_TRUE(Shown().at(0).prompt.contains(QStringLiteral("non-live mode")));
        EXPECT_TRUE(RunMarkedStopped());
        EXPECT_EQ(IndexOf(simSwitch.Received(), "*IDN?"), -1);
        // Compares the whole received text, so one extra line to the source fails the case as well
        // as a missing one.
        if (c.sync)
            EXPECT_EQ(SourceLines(simSource), QString::fromLatin1(c.sync));
        else
            EXPECT_TRUE(simSource.Received().isEmpty()) << SourceLines(simSource).toStdString();
    }
    EXPECT_EQ(configurations, 0);
}

TEST_F(LinkClicksTest, TheSourcePanelSetsMainsSyncByTheSelectedTestType)
{
    struct Case {
        const char* type;
        const char* sync;
    };
    const Case cases[] = {{"AC Voltage Short Interruptions", "FREQ:MODE SENS"},
                          {"Power Magnetics", "FREQ:MODE FIX"},
                          {"AC Source Test", "FREQ:MODE FIX"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SelectType(c.type);
        // The previous round ended with a closed link; fresh drivers marked as lost give every
        // type the same start, and the first click below opens the link.
        Communications = std::make_shared<CCommunications>();
        LoseLink(Communications->mACSource());
        simSource.ClearReceived();
        ClickPanel("ACSOURCECOMMS");
        const QList<QByteArray> lines = simSource.Received();
        // Must stop the test here, because `last()` may not be called on an empty list.
        ASSERT_FALSE(lines.isEmpty());
        // Opened first, then synchronised.
        EXPECT_GE(IndexOf(lines, "*IDN?"), 0);
        EXPECT_EQ(lines.last().trimmed(), QByteArray(c.sync));
        EXPECT_TRUE(Found(Communications->mACSource()));

        // Closing the link sends no synchronisation.
        simSource.ClearReceived();
        ClickPanel("ACSOURCECOMMS");
        EXPECT_FALSE(Found(Communications->mACSource()));
        EXPECT_EQ(IndexOf(simSource.Received(), "FREQ:MODE"), -1) << SourceLines(simSource).toStdString();
    }
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(LinkClicksTest, SwitchingTheSupplyOnSendsTheNominalOutputBeforeTheOnCommand)
{
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    SelectType("AC Source Test");
    CurrentTest->AddGenParam("UNOM", "V");
    CurrentTest->GenParamItem("UNOM")->SetValue(QStringLiteral("230"));
    CurrentTest->AddGenParam("FREQUENCY", "Hz");
    CurrentTest->GenParamItem("FREQUENCY")->SetValue(QStringLiteral("50"));
    // Puts the source in a range of 150, below the 230 V nominal voltage, so the voltage check
    // further down starts from a range too low for it.
    simSource.Feed("VOLT:RANG 150\n", true);
    simSource.ClearReceived();

    ClickEut(0);
    const QList<QByteArray> lines = simSource.Received();
    const qsizetype mode = IndexOf(lines, ":MODE AC");
    // Each search starts where the previous one hit, which ties the lines to their order. The
    // search for the on command starts at the top instead: had it gone out early, its index would
    // be smaller than `frequency` and the comparison would fail.
    const qsizetype voltage = IndexOf(lines, ":SOUR:VOLT 230.0", mode);
    const qsizetype frequency = IndexOf(lines, ":FREQ", voltage);
    const qsizetype on = IndexOf(lines, ":OUTP 1;*WAI");
    EXPECT_GE(mode, 0) << SourceLines(simSource).toStdString();
    EXPECT_GT(voltage, mode);
    EXPECT_GT(frequency, voltage);
    EXPECT_GT(on, frequency);
    EXPECT_DOUBLE_EQ(simSource.Voltage(1), 230.0);
    EXPECT_EQ(EutLabel(), QStringLiteral("On"));
    EXPECT_TRUE(EutOnShown());

    simSource.ClearReceived();
    ClickEut(1);
    EXPECT_GE(IndexOf(simSource.Received(), ":OUTP 0"), 0) << SourceLines(simSource).toStdString();
    EXPECT_EQ(IndexOf(simSource.Received(), ":MODE AC"), -1);
    EXPECT_EQ(EutLabel(), QStringLiteral("Off"));
    EXPECT_TRUE(EutOffShown());

    // A type that needs no nominal output is only switched on.
    SelectType("AC Voltage Short Interruptions");
    simSource.ClearReceived();
    ClickEut(0);
    EXPECT_EQ(IndexOf(simSource.Received(), ":MODE AC"), -1);
    // Index 0, not just any hit: the on command has to be the very first line the source receives.
    EXPECT_EQ(IndexOf(simSource.Received(), ":OUTP 1;*WAI"), 0) << SourceLines(simSource).toStdString();
    EXPECT_EQ(EutLabel(), QStringLiteral("On"));
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(LinkClicksTest, TheClickItselfShowsTheNewSupplyState)
{
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    SelectType("Power Magnetics");
    // Without the source's reports only the click can change the display.
    simSource.ClearReceived();
    // `disconnect()` without arguments cuts all connections to the driver's signals, while calls
    // into the driver still work, so the commands below still arrive.
    Communications->mACSource()->disconnect();
    ClickEut(0);
    EXPECT_EQ(EutLabel(), QStringLiteral("On"));
    EXPECT_TRUE(EutOnShown());
    EXPECT_GE(IndexOf(simSource.Received(), ":OUTP 1;*WAI"), 0);
    ClickEut(1);
    EXPECT_EQ(EutLabel(), QStringLiteral("Off"));
    EXPECT_TRUE(EutOffShown());
    EXPECT_GE(IndexOf(simSource.Received(), ":OUTP 0"), 0);
}

TEST_F(LinkClicksTest, AMissingNominalVoltageLeavesTheSupplyOff)
{
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    SelectType("AC Source Test");
    // Only the frequency is given. The box must name the missing UNOM, and the prefix ":OUTP 1"
    // below rules out the on command in any form.
    CurrentTest->AddGenParam("FREQUENCY", "Hz");
    CurrentTest->GenParamItem("FREQUENCY")->SetValue(QStringLiteral("50"));
    simSource.ClearReceived();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    ClickEut(0);
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown().at(0).prompt.contains(QStringLiteral("UNOM")));
    EXPECT_EQ(IndexOf(simSource.Received(), ":OUTP 1"), -1) << SourceLines(simSource).toStdString();
    EXPECT_EQ(EutLabel(), QStringLiteral("Off"));
    EXPECT_TRUE(EutOffShown());
}

TEST_F(LinkClicksTest, ShowEUTPowerStatusChangesNothing)
{
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    // Switches on through the driver and not by a click, so the label is already "On" before the
    // call under test, which must keep it and send nothing.
    Call(Communications->mACSource(), "ON_", {1, 1});
    simSource.ClearReceived();
    ShowEUTPowerStatus();
    EXPECT_EQ(EutLabel(), QStringLiteral("On"));
    EXPECT_TRUE(simSource.Received().isEmpty());
}

TEST_F(LinkClicksTest, AClickWithoutTheLinksObjectReportsTheError)
{
    // The menu click then finds no links object; the error has to end in a message box and leave
    // the supply label at "Off".
    Communications.reset();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    ClickMenu(1);
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown().at(0).prompt.startsWith(QStringLiteral("Run-time error '91'")));
    EXPECT_EQ(EutLabel(), QStringLiteral("Off"));
}

// A supply picture held off (no run right, or a test running) switches
// nothing, however the click reaches it.
TEST_F(LinkClicksTest, ADisabledSupplyPictureSendsNothingToTheSource)
{
    const QString settings = platform::profile::ResolvePath(SettingsFileName);
    ASSERT_TRUE(platform::profile::ReplaceFileAtomically(settings, "[GENERAL]\r\nUAM=TRUE\r\n"));
    const QByteArray savedPath = qgetenv("VANTOR_SERVER_PATH");
    // The directory goes in front of the saved path, so it is searched first.
    qputenv("VANTOR_SERVER_PATH", QByteArray(VANTOR_UAM_SERVER_DIR) + ':' + savedPath);
    // A user logged on with these rights.
    const auto logOn = [](const char* rights) {
        // The rights go into the environment before the server object is created, and are applied
        // to the window only once that object is in place.
        qputenv("VANTOR_TEST_UAM_RIGHTS", rights);
        UserAccessServer = automation::CreateObject(QStringLiteral("Dorvam32.uamserver"));
        ApplyUserRights();
    };
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    SelectType("AC Voltage Short Interruptions");
    const QString label = EutLabel();

    logOn("3"); // edit and save, no run
    // Without a server object the silence checked below would say nothing about the rights, so the
    // test ends here.
    ASSERT_TRUE(UserAccessServer);
    simSource.ClearReceived();
    ClickEut(0);
    ClickEut(1);
    EXPECT_TRUE(simSource.Received().isEmpty()) << SourceLines(simSource).toStdString();
    EXPECT_EQ(EutLabel(), label);

    // A running test holds them off too, whatever the rights.
    logOn("7");
    MarkRunUnderWay();
    EnableTestControls(false);
    // Applies the rights once more while the controls are held off: a user who may run tests must
    // not get the pictures back in the middle of a run.
    ApplyUserRights();
    ClickEut(0);
    ClickEut(1);
    EXPECT_TRUE(simSource.Received().isEmpty()) << SourceLines(simSource).toStdString();
    EXPECT_EQ(EutLabel(), label);

    // The run over, the click switches the supply again.
    EnableTestControls(true);
    MarkRunStopped();
    ClickEut(0);
    // The same click now reaches the source, which shows that the silence before came from the
    // disabled pictures and not from a dead link.
    EXPECT_GE(IndexOf(simSource.Received(), ":OUTP 1;*WAI"), 0) << SourceLines(simSource).toStdString();

    // The environment belongs to the whole process and the settings file lies on disk, so both
    // would carry over into later tests.
    UserAccessServer.reset();
    qunsetenv("VANTOR_TEST_UAM_RIGHTS");
    qputenv("VANTOR_SERVER_PATH", savedPath);
    ASSERT_TRUE(platform::profile::ReplaceFileAtomically(settings, "[GENERAL]\r\nUAM=FALSE\r\n"));
}
