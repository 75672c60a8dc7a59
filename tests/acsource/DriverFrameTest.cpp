// The frame both drivers share: the transport a link type or resource name
// gives, the resource names QuickInitialise builds, the log switch living in
// the transport, a driver used before it was opened, and the source's own
// communications test.
#include "AcSourceTestSupport.h"

#include "driverlib/transport/frmCommsControl.h"
#include "platform/automation/Automation.h"
#include "platform/profile/Profile.h"

#include <functional>

namespace {

// Asks the transport's meta-object for its class name, so the tests can tell transports apart
// without including their headers. A driver with no transport gives an empty string, which matches
// none of the names the tests expect.
QString TransportClass(const DriverFrame& driver)
{
    return driver.mVisa() ? QString::fromLatin1(driver.mVisa()->metaObject()->className()) : QString();
}

// Reads the flag from the transport object itself, by property name, because that is where
// SetTXRXLOG leaves it. The driver must have a transport: unlike TransportClass, there is no test
// for null here.
bool LogSwitch(const DriverFrame& driver)
{
    return automation::CallByName(driver.mVisa(), QStringLiteral("TxRXlogStatus"), automation::CallType::Get)
        .toBool();
}

} // namespace

TEST(DriverFrame, CommsTypeAndResourceNameChooseTheTransport)
{
    struct Case {
        const char* what;
        std::function<void(DriverFrame&)> assign;
        QString commsType;
        QString transport;
    };
    // With setCommsType only the exact text "IEEE" gives CIEEE; the other types tried fall to
    // CRS232, and the text is kept as it was given. A resource name works the other way round:
    // "gpib0::5::INSTR" sets the type to "IEEE" as well as choosing the transport, and there
    // letter case does not count.
    const QList<Case> cases = {
        {"type RS232", [](DriverFrame& d) { d.setCommsType("RS232"); }, "RS232", "CRS232"},
        {"type IEEE", [](DriverFrame& d) { d.setCommsType("IEEE"); }, "IEEE", "CIEEE"},
        {"type ieee (letter case counts)", [](DriverFrame& d) { d.setCommsType("ieee"); }, "ieee", "CRS232"},
        {"type empty", [](DriverFrame& d) { d.setCommsType(""); }, "", "CRS232"},
        {"type naming both", [](DriverFrame& d) { d.setCommsType("IEEE/RS232"); }, "IEEE/RS232", "CRS232"},
        {"GPIB name in any case", [](DriverFrame& d) { d.setVISAInstrumentName("gpib0::5::INSTR"); }, "IEEE",
         "CIEEE"},
        {"serial name", [](DriverFrame& d) { d.setVISAInstrumentName("ASRL3::INSTR"); }, "RS232", "CRS232"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both drivers go through each case because the choice belongs to the frame they share. A
        // fresh driver for each pass keeps an earlier assignment from deciding the result.
        for (int kind = 0; kind < 2; ++kind) {
            std::unique_ptr<DriverFrame> driver;
            if (kind == 0)
                driver = std::make_unique<ACSRC>();
            else
                driver = std::make_unique<ACSwitch>();
            EXPECT_EQ(TransportClass(*driver), QStringLiteral("CRS232")); // a new driver
            c.assign(*driver);
            EXPECT_EQ(driver->CommsType(), c.commsType);
            EXPECT_EQ(TransportClass(*driver), c.transport);
        }
    }
}

TEST(DriverFrame, ANewTransportDropsTheLogSwitch)
{
    ACSwitch driver;
    driver.SetTXRXLOG(true);
    EXPECT_TRUE(LogSwitch(driver));
    // A new driver is on CRS232 already, so this assignment does not change the kind of transport.
    // The flag is lost all the same, which shows that a new object is put in even for the same
    // type.
    driver.setCommsType(QStringLiteral("RS232"));
    EXPECT_FALSE(LogSwitch(driver));
    // Set again, so that the last check passes only if assigning a resource name replaces the
    // transport too.
    driver.SetTXRXLOG(true);
    driver.setVISAInstrumentName(QStringLiteral("ASRL2::INSTR"));
    EXPECT_FALSE(LogSwitch(driver));
}

TEST_F(GpibBench, QuickInitialiseBuildsTheResourceName)
{
    // A GPIB name always gets the GPIB transport, whatever the letter case
    // of the type it came with.
    struct Case {
        QString type;
        QString address;
        QString name;
        QString transport;
        bool found;
    };
    // The name is built from type and address: "Ieee488" with "5" gives GPIB0::5::INSTR, "rs232"
    // with "8" gives ASRL8::INSTR. The transport follows that name, while CommsType keeps the
    // caller's spelling. So "ieee" ends on CIEEE here, though setCommsType alone would give it
    // CRS232.
    const QList<Case> cases = {
        {"IEEE", "5", "GPIB0::5::INSTR", "CIEEE", true},
        {"ieee", "5", "GPIB0::5::INSTR", "CIEEE", true},
        {"Ieee488", "5", "GPIB0::5::INSTR", "CIEEE", true},
        {"rs232", "8", "ASRL8::INSTR", "CRS232", false},
    };
    // COM8 is mapped to a device that does not exist, so the serial case fails to open on every
    // machine, whatever ports it has.
    ASSERT_TRUE(platform::profile::WriteString("PORTS", "COM8", "/nonexistent/ttyNone", "SERIAL.INI"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        ACSwitch driver;
        if (!c.found)
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK); // the port cannot be opened
        // The last two arguments switch on automatic error checking and the transport's log. Both
        // are read back below, and must hold even for the port that failed to open.
        driver.QuickInitialise(c.type, c.address, true, true);
        EXPECT_EQ(driver.VISAInstrumentName(), c.name);
        EXPECT_EQ(driver.CommsType(), c.type);
        EXPECT_EQ(TransportClass(driver), c.transport);
        EXPECT_TRUE(driver.AutoCheckForErrors());
        EXPECT_TRUE(LogSwitch(driver));
        EXPECT_EQ(driver.InstrumentFound(), c.found);
        if (c.found) {
            driver.NAME(1);
            EXPECT_EQ(driver.property("Instrumentname").toString(), QStringLiteral("AC Switch 3"));
        }
        driver.CloseComms();
    }
}

TEST(DriverFrame, ACommandBeforeOpeningIsReportedOnceBySourceOnly)
{
    ui::TestResponder::Instance().Clear();
    // Port control 1 and 2 closed: nothing has opened them here.
    for (int index : {1, 2}) {
        // The port controls belong to one shared instance, so a port opened by an earlier test in
        // the same process could still be open.
        auto& port = frmCommsControl::Instance().comRS232(index);
        if (port.PortOpen())
            port.SetPortOpen(false);
    }

    // The switch driver drops commands on an unopened link without a box or a state change; only
    // VisaErrorCode tells that they failed.
    ACSwitch switchDriver;
    QSignalSpy switchStates(&switchDriver, &DriverFrame::ReflectCommsState);
    switchDriver.SetMode(1, QStringLiteral("NORMAL"));
    switchDriver.StopTest(1);
    EXPECT_TRUE(switchStates.isEmpty());
    EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty());
    EXPECT_NE(switchDriver.VisaErrorCode(), 0);

    ACSRC source;
    QSignalSpy sourceStates(&source, &DriverFrame::ReflectCommsState);
    // One answer is queued for two commands: between them they may show one box and report state 2
    // once. A second box would break the count below.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    source.Off(1, 1);
    source.StopTest(1);
    EXPECT_EQ(States(sourceStates), QList<int>{2});
    ASSERT_EQ(ui::TestResponder::Instance().Shown().size(), 1);
    EXPECT_EQ(ui::TestResponder::Instance().Shown().at(0).title, QStringLiteral("Communications Error"));
    EXPECT_FALSE(source.InstrumentFound());
    EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
    ui::TestResponder::Instance().Clear();
}

TEST_F(GpibBench, SourceCommunicationsTestLines)
{
    // The driver writes the address with a leading space, so the expected text has two spaces
    // before the 6.
    const QString port = QStringLiteral(" 6");
    const QList<Line> opening = {
        {0, "Setting up the Comms for IEEE : Address " + port, 0},
        {1, "GPIB Card initialisation sucessful", 0},
        {2, "Attempting to talk to the AC Source at Address " + port, 0}};
    struct Case {
        QByteArray identity;
        QList<Line> verdict;
    };
    const QList<Case> cases = {
        {"Harlund,AC SOURCE 3000,1,2", {{3, "AC Source was Found", 0}, {4, "Communications Test has Passed", 0}}},
        {"Kyv,KyvUlvi-45,1,2", {{3, "AC Source was Found", 0}, {4, "Communications Test has Passed", 0}}},
        {"Harlund,AC Switch 3,1,2",
         {{3, "AC Source was not found", 255}, {4, "Communications Test has Failed", 255}}},
        {"", {{3, "Unable to detect any instrument ", 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identity.constData());
        // One simulated source serves all the cases, so its silence, reply and received bytes are
        // set anew on each pass.
        simSource.SetSilent(c.identity.isEmpty());
        simSource.SetReply("*IDN?\r", c.identity); // the line ends CR LF
        simSource.ClearReceived();
        ACSRC driver;
        // Starts on a type other than the one under test, so that the checks at the end can see
        // the driver's own type being put back.
        driver.setCommsType(QStringLiteral("RS232"));
        QSignalSpy lines(&driver, &DriverFrame::ReflectCommsTest);
        QSignalSpy states(&driver, &DriverFrame::ReflectCommsState);
        driver.TestCommunications(QStringLiteral("GPIB0::6::INSTR"), "9600", "8", "10", "0", QStringLiteral("IEEE"));
        EXPECT_EQ(Lines(lines), opening + c.verdict);
        EXPECT_TRUE(states.isEmpty());
        // The flag reads true after all four cases, the silent one included, so a caller learns
        // the verdict from the reported lines and not from here.
        EXPECT_TRUE(driver.InstrumentFound());
        EXPECT_EQ(simSource.RawInput(), QByteArray("*IDN?\r\n"));
        // Back on the driver's own link type, on a new transport.
        EXPECT_EQ(driver.CommsType(), QStringLiteral("RS232"));
        EXPECT_EQ(TransportClass(driver), QStringLiteral("CRS232"));
        EXPECT_EQ(driver.LinkIndex().toInt(), 1);
    }
    EXPECT_TRUE(Shown().isEmpty());
}
