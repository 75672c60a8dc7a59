/*
 * Checks the drivers' behaviour around a capture: state after creation, identification, error
 * queries and their translation, link faults and the short set-up commands. Most tests open a
 * driver on the simulated bus, change the simulator's identity, replies or link, call a method,
 * and then compare the messages received, the boxes shown and the signals raised. InstrumentFound
 * ties many of them together: identification and link checks change it, and it decides whether a
 * later link check is active. Spies are created after Open where the opening itself must not be
 * counted.
 */
#include "ScopeBench.h"

#include "driverlib/transport/CRS232.h"
#include "platform/automation/Automation.h"
#include "tests/support/ErrorOf.h"

#include <functional>

namespace {

using testsupport::ErrorOf;

// Needs no bench, since nothing is opened: a new driver already holds a serial transport, and its
// texts are empty until they are set or an instrument answers.
TEST(ScopeCreation, ValuesAfterCreation)
{
    std::unique_ptr<ScopeDriver> drivers[] = {std::make_unique<CTektronixTDS620B>(), std::make_unique<CLeCroy>(),
                                              std::make_unique<CPhilips>()};
    for (const auto& driver : drivers) {
        SCOPED_TRACE(driver->metaObject()->className());
        EXPECT_TRUE(qobject_cast<CRS232*>(driver->property("mVisa").value<QObject*>()));
        EXPECT_EQ(driver->LinkHandle(), 2);
        EXPECT_FALSE(driver->property("AutoCheckForErrors").toBool());
        EXPECT_FALSE(driver->property("InstrumentFound").toBool());
        EXPECT_FALSE(driver->property("DownloadingFirmware").toBool());
        EXPECT_EQ(driver->property("VisaError").toInt(), 0);
        for (const char* field : {"CommsType", "VISAInstrumentName", "Manufacturer", "Instrumentname",
                                  "InstrumentSerialNumber", "FirmwareVersion", "Baudrate", "DataBits",
                                  "StopBits", "Parity"})
            EXPECT_EQ(driver->property(field).toString(), QString()) << field;
        // The oscilloscopes have no closing, log closing, reset or
        // communications test of their own.
        for (const char* member : {"CloseComms", "CloseTXRXLOG", "Reset", "TestCommunications"})
            EXPECT_FALSE(automation::HasMember(driver.get(), QString::fromLatin1(member))) << member;
        // indexOfSignal wants the exact normalised signature and gives -1 when there is none, so a
        // changed parameter type fails here as well as a changed name.
        for (const char* event : {"ReflectCommsState(int)", "ReflectCommsTest(int,QString,int)",
                                  "StopTheTest(QString)", "SetFocusBack()", "SendBackComment(QString)"})
            EXPECT_GE(driver->metaObject()->indexOfSignal(event), 0) << event;
    }
}

// The methods of each automation interface from NAME on, in slot order.
TEST(ScopeCreation, MethodsInInterfaceOrder)
{
    // Starts at methodOffset to leave out inherited methods. Neighbours with the same name count
    // once, because Qt lists a method with default arguments several times, once for each shorter
    // form.
    auto names = [](const QMetaObject& meta) {
        QStringList list;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QString name = QString::fromLatin1(meta.method(i).name());
            if (list.isEmpty() || list.back() != name)
                list.append(name);
        }
        return list;
    };
    // The order matters as much as the names: moving a declaration in one of the driver classes
    // makes the comparison fail.
    const QStringList shared{"NAME", "Send", "CheckForTheCorrectInstrument", "SetHeader",
                             "CheckForInstrumentError", "SetDataSource", "GetVoltsPerDivision",
                             "GetVerticalScaleFactor", "QuickGetWaveform"};
    const QStringList tektronix = shared + QStringList{"GetVoltsPerDivValue", "OLDProcessTheData", "ProcessTheData"};
    const QStringList lecroy = shared + QStringList{"GetFileWaveform", "Translate", "GetVoltsPerDivValue",
                                                    "OLDProcessTheData", "ProcessTheData", "ProcessFileData"};
    const QStringList philips = shared + QStringList{"GetVoltsPerDivValue", "ProcessTheData"};
    EXPECT_EQ(names(CTektronixTDS620B::staticMetaObject), tektronix);
    EXPECT_EQ(names(CLeCroy::staticMetaObject), lecroy);
    EXPECT_EQ(names(CPhilips::staticMetaObject), philips);
}

class ScopeLink : public ScopeBench {};

TEST_F(ScopeLink, TektronixIdentity)
{
    CTektronixTDS620B driver;
    Open(driver, kTektronix, tek);
    const QString accepted = QStringLiteral("TEKTRONIX,TDS 620B,B010101,CF:91.1CT FV:v2.1 ");
    tek.SetIdentity(accepted.toLatin1());
    // NAME gives the reply back whole, with its trailing blank, while the firmware version is
    // expected without it.
    EXPECT_EQ(driver.NAME(0), accepted);
    EXPECT_EQ(driver.Instrumentname(), QStringLiteral("TDS 620B"));
    EXPECT_EQ(driver.FirmwareVersion(), QStringLiteral("CF:91.1CT FV:v2.1"));
    EXPECT_TRUE(driver.InstrumentFound());

    tek.SetIdentity("TEKTRONIX,MSO 54,C1,FV:1.0");
    // A refused model yields an empty name and clears InstrumentFound, but the maker and model
    // fields still take the values of the refused reply. No box appears, unlike with the other two
    // drivers.
    EXPECT_EQ(driver.NAME(0), QString());
    EXPECT_FALSE(driver.InstrumentFound());
    EXPECT_EQ(driver.Manufacturer(), QStringLiteral("TEKTRONIX"));
    EXPECT_EQ(driver.Instrumentname(), QStringLiteral("MSO 54"));
    EXPECT_EQ(Received(tek), (QStringList{"*IDN?", "*IDN?"}));
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(ScopeLink, LeCroyIdentity)
{
    CLeCroy driver;
    Open(driver, kLeCroy, lecroy);
    lecroy.SetIdentity("LeCroy,WaveRunner 44,LCRY123,6.2");
    EXPECT_EQ(driver.NAME(0), QStringLiteral("LeCroy,WaveRunner 44,LCRY123,6.2"));
    // The reply header is switched off before the identity is asked for.
    EXPECT_EQ(Received(lecroy), (QStringList{"CHDR OFF", "*IDN?"}));
    EXPECT_TRUE(driver.InstrumentFound());

    lecroy.SetIdentity("Acme,Scope 7,1,2");
    // The refusal shows a box naming both the maker found and the one wanted, so an answer has to
    // be waiting.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_EQ(driver.NAME(0), QString());
    EXPECT_FALSE(driver.InstrumentFound());
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown().at(0).prompt.contains(QLatin1String("Acme")));
    EXPECT_TRUE(Shown().at(0).prompt.contains(QLatin1String("LECROY")));
}

TEST_F(ScopeLink, PhilipsIdentity)
{
    CPhilips driver;
    Open(driver, kPhilips, philips);
    philips.SetIdentity("TEKTRONIX,TDS 3012,0,1");
    // A Tektronix maker name is accepted by this driver as long as the rest of the reply suits it.
    EXPECT_EQ(driver.NAME(0), QStringLiteral("TEKTRONIX,TDS 3012,0,1"));
    EXPECT_TRUE(driver.InstrumentFound());

    philips.SetIdentity("PHILIPS,PM3394B,1,2");
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    // The refused reply is still returned in full, where the other two drivers return an empty
    // text. Callers have to look at InstrumentFound to learn of the refusal.
    EXPECT_EQ(driver.NAME(0), QStringLiteral("PHILIPS,PM3394B,1,2"));
    EXPECT_FALSE(driver.InstrumentFound());
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown().at(0).prompt.contains(QLatin1String("PM3394B")));
    EXPECT_TRUE(Shown().at(0).prompt.contains(QLatin1String("KYVPEXA")));
}

TEST_F(ScopeLink, ErrorRegistersQueriedPerClassOnlyWithChecksOn)
{
    CTektronixTDS620B tekDriver;
    CLeCroy lecroyDriver;
    CPhilips philipsDriver;
    Open(tekDriver, kTektronix, tek);
    Open(lecroyDriver, kLeCroy, lecroy);
    Open(philipsDriver, kPhilips, philips);

    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        tekDriver.setAutoCheckForErrors(on);
        lecroyDriver.setAutoCheckForErrors(on);
        philipsDriver.setAutoCheckForErrors(on);
        // The casts give the list one common element type. Clearing comes after the switches are
        // set, so that just the calls below are recorded.
        for (auto* instrument : {static_cast<sim::SimInstrument*>(&tek), static_cast<sim::SimInstrument*>(&lecroy),
                                 static_cast<sim::SimInstrument*>(&philips)})
            instrument->ClearReceived();
        // An empty queue translates to 0; with checks off nothing is asked.
        EXPECT_EQ(tekDriver.CheckForInstrumentError(true), on ? QVariant::fromValue<qint16>(0) : QVariant());
        // LeCroy gives an invalid variant in both passes, because it asks the register without
        // translating the answer.
        EXPECT_EQ(lecroyDriver.CheckForInstrumentError(true), QVariant());
        EXPECT_EQ(philipsDriver.CheckForInstrumentError(true), on ? QVariant::fromValue<qint16>(0) : QVariant());
        tekDriver.Send(QStringLiteral("ACQ:STATE RUN"));
        // The first pair comes from the explicit check, and the second from the check that Send
        // makes after its command.
        const QStringList checked{"*ESR?", ":ALLEV?", "ACQ:STATE RUN", "*ESR?", ":ALLEV?"};
        EXPECT_EQ(Received(tek), on ? checked : QStringList{"ACQ:STATE RUN"});
        EXPECT_EQ(Received(lecroy), on ? QStringList{"*ESR?"} : QStringList{});
        EXPECT_EQ(Received(philips), on ? QStringList{":ALLEV?"} : QStringList{});
    }
}

// Each row pushes one event and checks its translation, for example -113 to -300. An untranslated
// code such as 221 gives 0, like an empty queue, but also shows a box, stops the test and returns
// the focus.
TEST_F(ScopeLink, TranslatorTable)
{
    struct Case {
        int code;
        int result;
        bool box;
    };
    const Case cases[] = {{0, 0, false}, {-101, -100, false}, {-102, -200, false}, {-113, -300, false},
                          {-110, -310, false}, {221, 0, true}};
    CTektronixTDS620B driver;
    Open(driver, kTektronix, tek, true);
    QSignalSpy focus(&driver, &DriverSkeleton::SetFocusBack);
    QSignalSpy stops(&driver, &DriverSkeleton::StopTheTest);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        focus.clear();
        stops.clear();
        // Shown grows with each box, so it is emptied for every row to make the counts below apply
        // to that row alone.
        ui::TestResponder::Instance().Clear();
        if (c.box)
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        tek.PushEvent(c.code, QStringLiteral("Settings conflict"));
        const QVariant result = driver.CheckForInstrumentError(true);
        EXPECT_EQ(result.toInt(), c.result);
        // The type is checked apart from the value because toInt would hide a wider integer.
        EXPECT_EQ(result.metaType().id(), QMetaType::Short);
        EXPECT_EQ(Shown().size(), c.box ? 1 : 0);
        EXPECT_EQ(stops.size(), c.box ? 1 : 0);
        EXPECT_EQ(focus.size(), c.box ? 1 : 0);
        if (c.box) {
            // The box and the StopTheTest signal both carry the whole reply, code and quoted
            // message together.
            const QString text = QStringLiteral("221,\"Settings conflict\"");
            EXPECT_EQ(Shown().at(0).prompt, text);
            EXPECT_EQ(Shown().at(0).buttons, ui::vbOKOnly);
            EXPECT_EQ(stops.at(0).at(0).toString(), text);
        }
    }
}

TEST_F(ScopeLink, ShortErrorRepliesAreExaminedWhole)
{
    CPhilips philipsDriver;
    CTektronixTDS620B tekDriver;
    Open(philipsDriver, kPhilips, philips, true);
    Open(tekDriver, kTektronix, tek, true);
    // One reply is a bare code and the other has a very short message; both must still be
    // translated, to -300 and -310.
    philips.SetReply(":ALLEV?", "-113");
    tek.SetReply(":ALLEV?", "-110,short");
    EXPECT_EQ(philipsDriver.CheckForInstrumentError(true).toInt(), -300);
    EXPECT_EQ(tekDriver.CheckForInstrumentError(true).toInt(), -310);
    // Send asks the register too, and goes on.
    EXPECT_EQ(ErrorOf([&] { philipsDriver.Send(QStringLiteral("*CLS")); }), 0);
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(ScopeLink, LeCroyNeverTranslates)
{
    CLeCroy driver;
    Open(driver, kLeCroy, lecroy, true);
    // The same code makes the Tektronix driver show a box and stop the test. Here no answer is
    // queued, and the result stays invalid.
    lecroy.SetReply("*ESR?", "221,\"Settings conflict in a reply long enough\"");
    EXPECT_FALSE(driver.CheckForInstrumentError(true).isValid());
    EXPECT_EQ(Received(lecroy), QStringList{"*ESR?"});
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(ScopeLink, FailingSendReportsTheLinkOnceAndKeepsTheHandle)
{
    CTektronixTDS620B driver;
    Open(driver, kTektronix, tek);
    const qint16 handle = driver.LinkHandle();
    QSignalSpy focus(&driver, &DriverSkeleton::SetFocusBack);
    QSignalSpy states(&driver, &DriverSkeleton::ReflectCommsState);

    // A good check returns the focus but does not report the link state, as the empty spy shows.
    EXPECT_EQ(driver.Send(QStringLiteral("*IDN?")).toString(), QString::fromLatin1("TEKTRONIX,TDS 620B,0,CF:91.1CT FV:v2.1"));
    EXPECT_EQ(focus.size(), 1);
    EXPECT_TRUE(states.isEmpty());

    tek.SetLinkDropped(true);
    driver.Send(QStringLiteral("*IDN?"));
    driver.Send(QStringLiteral("*IDN?"));
    EXPECT_NE(driver.VisaErrorCode(), 0);
    // Two sends fail but one report is expected: the first failure clears InstrumentFound, which
    // makes the second check inactive.
    ASSERT_EQ(states.size(), 1);
    EXPECT_EQ(states.at(0).at(0).toInt(), 2);
    EXPECT_FALSE(driver.InstrumentFound());
    EXPECT_EQ(driver.LinkHandle(), handle);
    EXPECT_EQ(focus.size(), 2); // the failed check was active, the next one not
    EXPECT_TRUE(Shown().isEmpty()); // a GPIB fault is shown only when echoed
}

TEST_F(ScopeLink, SetUpAndScaleCommands)
{
    CTektronixTDS620B driver;
    Open(driver, kTektronix, tek);
    // The waveform has no samples, since the commands below ask just for the scale text.
    tek.SetWaveform([] {
        sim::SimScopeWaveform w;
        w.scaleText = QStringLiteral("100.0mV/div");
        return w;
    }());
    EXPECT_FALSE(driver.SetHeader(QString()).isValid());
    driver.SetHeader(QStringLiteral(" OFF"));
    driver.SetHeader(QStringLiteral("ON"));
    driver.SetDataSource(QStringLiteral(" CH2"));
    EXPECT_EQ(driver.GetVoltsPerDivision(QStringLiteral("CH2")).toString(), QStringLiteral("100.0mV/div"));
    EXPECT_EQ(driver.GetVerticalScaleFactor(QStringLiteral("CH2")).toString(), QStringLiteral("100.0mV/div"));
    // The text is appended as it stands, so the caller supplies the separating blank: " OFF" gives
    // HEADER OFF, but "ON" gives HEADERON. Both scale methods send the same query.
    EXPECT_EQ(Received(tek), (QStringList{"HEADER", "HEADER OFF", "HEADERON", "DATA:SOURCE CH2", "CH2:SCALE?",
                                          "CH2:SCALE?"}));
    EXPECT_EQ(tek.Setting(QStringLiteral("DATA:SOURCE")), QStringLiteral("CH2"));

    CLeCroy lecroyDriver;
    Open(lecroyDriver, kLeCroy, lecroy);
    const QString scale = lecroyDriver.GetVoltsPerDivision(QStringLiteral("C1")).toString();
    EXPECT_EQ(scale, QStringLiteral("5_MV/div"));
    // GetVoltsPerDivValue alters its argument, so it gets a copy. The number before the underscore
    // is taken off, and MV counts as milli: 5_MV/div gives 0.005 and leaves MV/div.
    QString text = scale;
    EXPECT_DOUBLE_EQ(lecroyDriver.GetVoltsPerDivValue(text).toDouble(), 0.005);
    EXPECT_EQ(text, QStringLiteral("MV/div"));
    QString tekText = QStringLiteral("2.5mV");
    // The split is at the point and the part before it is the number, so 2.5mV gives 0.002 and 5mV
    // stays behind.
    EXPECT_DOUBLE_EQ(driver.GetVoltsPerDivValue(tekText).toDouble(), 0.002);
    EXPECT_EQ(tekText, QStringLiteral("5mV"));
}

TEST_F(ScopeLink, UnsafeSetUpTextsAreRefusedAndSendStaysRaw)
{
    CTektronixTDS620B driver;
    Open(driver, kTektronix, tek);
    // The zero character is appended separately because a C string literal would end at it and the
    // text would arrive without it.
    const QString bad[] = {" CH1;*RST", " CH1\r\n*RST", QStringLiteral(" CH1") + QChar(0), "\n"};
    for (const QString& text : bad) {
        EXPECT_EQ(ErrorOf([&] { driver.SetHeader(text); }), 5);
        EXPECT_EQ(ErrorOf([&] { driver.SetDataSource(text); }), 5);
        EXPECT_EQ(ErrorOf([&] { driver.GetVoltsPerDivision(text); }), 5);
        EXPECT_EQ(ErrorOf([&] { driver.GetVerticalScaleFactor(text); }), 5);
    }
    // All sixteen calls must fail before anything reaches the instrument.
    EXPECT_TRUE(Received(tek).isEmpty());
    // Send passes a semicolon through unchanged, since joined commands such as this one are a
    // normal use of it.
    driver.Send(QStringLiteral("HEAD 1;:VERB 1"));
    EXPECT_EQ(Received(tek), QStringList{"HEAD 1;:VERB 1"});
}

// A new driver holds the serial transport, and its InstrumentFound is false. The failed send
// therefore sets the error code and returns an empty text, but raises no state signal and shows no
// box.
TEST_F(ScopeLink, SendBeforeInitialiseGoesToTheClosedSerialControl)
{
    CLeCroy driver;
    QSignalSpy states(&driver, &DriverSkeleton::ReflectCommsState);
    EXPECT_EQ(driver.Send(QStringLiteral("*IDN?")).toString(), QString());
    EXPECT_NE(driver.VisaErrorCode(), 0);
    EXPECT_TRUE(states.isEmpty());
    EXPECT_TRUE(Shown().isEmpty());
}

} // namespace

namespace {

TEST_F(ScopeLink, ActiveChecksRaiseFocusBackAndAForcedGoodCheckReportsTheLink)
{
    CPhilips driver;
    Open(driver, kPhilips, philips);
    QSignalSpy focus(&driver, &DriverSkeleton::SetFocusBack);
    QSignalSpy states(&driver, &DriverSkeleton::ReflectCommsState);
    driver.CheckTheVisaError(true);
    driver.CheckTheVisaError(false);
    // Both checks were active and returned the focus, but just the forced one reported the good
    // link, with state 1. A lost link is reported as 2.
    EXPECT_EQ(focus.size(), 2);
    ASSERT_EQ(states.size(), 1);
    EXPECT_EQ(states.at(0).at(0).toInt(), 1);

    // Inactive while the instrument is not found, unless firmware is loading.
    driver.setInstrumentFound(false);
    driver.CheckTheVisaError(true);
    EXPECT_EQ(focus.size(), 2);
    driver.setDownloadingFirmware(true);
    driver.CheckTheVisaError(true);
    EXPECT_EQ(focus.size(), 3);
    // The good check made during the firmware download also sets InstrumentFound again, so later
    // checks are active.
    EXPECT_TRUE(driver.InstrumentFound());
}

} // namespace
