// What the drivers hand their transport, call by call: read timeouts, waits,
// serial set-up and the lines, in order. A client may give a driver any
// transport object (mVisa), so a recording one stands in for the link here.
#include "AcSourceTestSupport.h"

#include "common/VbError.h"
#include "platform/profile/Profile.h"

#include <QHash>
#include <functional>

// Prints a list of calls on one line when a comparison fails. It stays outside the unnamed
// namespace because gtest finds it by argument-dependent lookup, which searches the global
// namespace where QStringList lives.
static void PrintTo(const QStringList& lines, std::ostream* os)
{
    *os << "[" << lines.join(QStringLiteral(" | ")).toStdString() << "]";
}

namespace {

// Writes each call down as a short text and answers with success, without any link behind it. A
// driver sees it as a plain QObject, so the invokable members and the property must keep the names
// and argument types of a real transport. As the class is declared in a .cpp file, its moc output
// has to be included at the end.
class RecordingTransport : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool TxRXlogStatus MEMBER log)

public:
    QStringList calls;
    QHash<QString, QString> replies; // by line without its terminator
    bool log = false;

    Q_INVOKABLE QVariant VisaInit()
    {
        calls << QStringLiteral("VisaInit");
        return 0;
    }
    Q_INVOKABLE QVariant VisaClose()
    {
        calls << QStringLiteral("VisaClose");
        return QVariant();
    }
    // The session value is a reference but is left as the driver passed it, so the later calls
    // show the same number: 1 for the source and 2 for the switch.
    Q_INVOKABLE QVariant VISAInstrumentInit(const QString& sInstrument, QVariant& sesn, int& nIndex)
    {
        calls << QStringLiteral("Init %1 %2 %3").arg(sInstrument, sesn.toString()).arg(nIndex);
        return 0;
    }
    Q_INVOKABLE QVariant VISAInstrumentClose(QVariant& sesn)
    {
        calls << QStringLiteral("Close %1").arg(sesn.toString());
        return QVariant();
    }
    // Records the line with its terminators made visible, then looks up a reply by the line
    // without them. "*IDN?" followed by CR LF is recorded as "Send *IDN?<CR><LF>" and looked up as
    // "*IDN?".
    Q_INVOKABLE QVariant VISASend(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer,
                                  const QString& sInstrumentName = QString())
    {
        QString shown = sString;
        shown.replace(QLatin1Char('\r'), QStringLiteral("<CR>")).replace(QLatin1Char('\n'), QStringLiteral("<LF>"));
        calls << QStringLiteral("Send %1").arg(shown);
        // Kept apart from the calls, so that the expected sequences need not repeat the label on
        // every line.
        labels << sInstrumentName;
        Q_UNUSED(sInstrument);
        Q_UNUSED(sesn);
        QString line = sString;
        // A loop, because the number and kind of terminators differ: the source ends a line with
        // LF, while the switch's error query ends with two CRs.
        while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        // A command empties the buffer, so no earlier reply can be read again. A query with no
        // listed reply, such as :SYST:ERR?, gets an empty text, which the drivers accept here
        // without showing a box.
        sBuffer = line.contains(QLatin1Char('?')) ? replies.value(line) : QString();
        return 0;
    }
    Q_INVOKABLE QVariant SetTimeout(QVariant& sesn, int lTimeout, const QString& sInstrument = QString())
    {
        // The instrument name is recorded only when the driver passes one. That tells the drivers'
        // own changes ("Timeout 1 3000") from those a client asks for through ACSetTimeout
        // ("Timeout 1 1234 ASRL3::INSTR").
        calls << (sInstrument.isEmpty() ? QStringLiteral("Timeout %1 %2").arg(sesn.toString()).arg(lTimeout)
                                        : QStringLiteral("Timeout %1 %2 %3").arg(sesn.toString()).arg(lTimeout).arg(sInstrument));
        return QVariant();
    }
    // Only notes the wait and returns at once, so the 4000 ms after a range change cost the test
    // no time.
    Q_INVOKABLE void DoWait(int msecs, bool)
    {
        calls << QStringLiteral("Wait %1").arg(msecs);
    }
    Q_INVOKABLE QVariant VISASetRS232(int nIndex, int nBaudRate, int nParity, int nStopBits, int nDataBits)
    {
        calls << QStringLiteral("RS232 %1 %2 %3 %4 %5").arg(nIndex).arg(nBaudRate).arg(nParity).arg(nStopBits).arg(nDataBits);
        return QVariant();
    }
    Q_INVOKABLE QVariant VISASetRS232Handshaking(int nIndex, int nHandshaking)
    {
        calls << QStringLiteral("Handshaking %1 %2").arg(nIndex).arg(nHandshaking);
        return QVariant();
    }

    // The instrument label passed with each sent line, in order.
    QStringList labels;
};

// The error query that follows a command when automatic checking is on. The switch ends it with
// two CRs, although its other lines end with CR LF.
const QString kSourceErr = QStringLiteral("Send :SYST:ERR?<LF>");
const QString kSwitchErr = QStringLiteral("Send :SYST:ERR?<CR><CR>");

// A driver opened on the recording transport; the opening calls are forgotten.
template <typename Driver>
void OpenOn(Driver& driver, RecordingTransport& transport, const QString& resourceName)
{
    // The name comes first because assigning it gives the driver a new transport, which would
    // replace the recording one. Initialise comes last, as it already talks through whatever
    // transport is set.
    driver.setVISAInstrumentName(resourceName);
    driver.setmVisa(&transport);
    driver.setAutoCheckForErrors(true);
    driver.Initialise();
    transport.calls.clear();
    transport.labels.clear();
}

// Needs no bus and no simulated instrument, since the recording transport ends the path. A dialog
// box shown during a test fails it, so the sequences below are those of calls that went through
// without a complaint.
class TransportCalls : public ::testing::Test {
protected:
    // The source identifies as a model the shipped SOURCES.INI lists.
    void SetUp() override
    {
        ui::TestResponder::Instance().Clear();
        ASSERT_TRUE(platform::profile::WriteString("SOURCES", "AC SOURCE 3000", "3,SINGLE", "SOURCES.INI"));
    }
    void TearDown() override
    {
        EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty());
        ui::TestResponder::Instance().Clear();
    }
};

} // namespace

TEST_F(TransportCalls, SourceOpeningSetsUpTheSerialPortAndTheReadTimeout)
{
    // Written before the driver opens, since the value is read back from the opened driver at the
    // end of the loop.
    ASSERT_TRUE(platform::profile::WriteString("GENERAL", "MEASURE_CURRENT_TIMEOUT", "2500", "SOURCES.INI"));
    struct Case {
        const char* name;
        QStringList calls;
    };
    // The port number in the name does not choose the index: ASRL3 and ASRL12 both use port
    // control 1. The serial settings must reach the transport before the instrument is opened.
    // They arrive as numbers in the order baud rate, parity, stop bits, data bits, so "7 bits"
    // becomes 7.
    const QList<Case> cases = {
        {"ASRL3::INSTR",
         {"VisaInit", "RS232 1 19200 2 20 7", "Handshaking 1 2", "Init ASRL3::INSTR 1 1", "Timeout 1 3000"}},
        {"ASRL12::INSTR",
         {"VisaInit", "RS232 1 19200 2 20 7", "Handshaking 1 2", "Init ASRL12::INSTR 1 1", "Timeout 1 3000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the driver, so that it is destroyed after it and the driver never holds
        // a dead transport.
        RecordingTransport transport;
        ACSRC driver;
        driver.setVISAInstrumentName(QString::fromLatin1(c.name));
        driver.setmVisa(&transport);
        driver.setProperty("Baudrate", "19200");
        driver.setProperty("Parity", "2");
        driver.setProperty("StopBits", "20");
        driver.setProperty("DataBits", "7 bits");
        QSignalSpy states(&driver, &DriverFrame::ReflectCommsState);
        driver.Initialise();
        EXPECT_EQ(transport.calls, c.calls);
        // Opening the source reports state 1 twice; the switch reports it once.
        EXPECT_EQ(States(states), (QList<int>{1, 1}));
        EXPECT_EQ(driver.MeasureCurrentTimeout(), 2500);
    }
}

TEST_F(TransportCalls, SwitchOpeningLeavesTheSerialSettingsAlone)
{
    RecordingTransport transport;
    ACSwitch driver;
    driver.setVISAInstrumentName(QStringLiteral("ASRL4::INSTR"));
    driver.setmVisa(&transport);
    driver.setProperty("Baudrate", "19200");
    QSignalSpy states(&driver, &DriverFrame::ReflectCommsState);
    driver.Initialise();
    // The switch uses index 2 and sends no serial settings, handshaking or read timeout when it
    // opens, even though a baud rate was assigned.
    EXPECT_EQ(transport.calls, (QStringList{"VisaInit", "Init ASRL4::INSTR 2 2"}));
    EXPECT_EQ(States(states), QList<int>{1});
}

TEST_F(TransportCalls, SourceMembersSetTheirReadTimeoutsAndWaits)
{
    struct Case {
        const char* what;
        std::function<void(ACSRC&)> call;
        QStringList calls;
    };
    // A member that needs another read timeout sets it first and goes back to 3000 afterwards;
    // SetCurrentLimit is the exception and leaves 5000 in force. NAME probes with 100 ms, sends
    // :SYST:REM, then asks again under 3000. Numbers are formatted differently: 230 is sent as
    // "230.0", while 12.5 goes out with an extra space before it. SetVRange turns "270" into the
    // pair 135/270 and then the range 270.
    const QList<Case> cases = {
        {"NAME", [](ACSRC& d) { d.NAME(1); },
         {"Timeout 1 100", "Send *IDN?<LF>", "Send :SYST:REM<LF>", "Timeout 1 3000", "Send *IDN?<LF>",
          "Send VOLT:RANG?<LF>", kSourceErr}},
        {"Voltage let", [](ACSRC& d) { d.Voltage(1, 1, 230); },
         {"Timeout 1 5000", "Send :SOUR:VOLT 230.0<LF>", kSourceErr, "Timeout 1 3000"}},
        {"SetPhaseVoltage", [](ACSRC& d) { d.SetPhaseVoltage(120, 2); },
         {"Timeout 1 5000", "Send :SOUR:VOLT 120.0<LF>", kSourceErr, "Timeout 1 3000"}},
        {"Current", [](ACSRC& d) { d.Current(1, 1); },
         {"Timeout 1 2500", "Send :MODE?<LF>", "Send :MEAS:CURR?;*WAI<LF>", "Timeout 1 3000"}},
        {"SetCurrentLimit stays at 5 s", [](ACSRC& d) { d.SetCurrentLimit(12.5); },
         {"Timeout 1 5000", "Send SOUR:CURR  12.5<LF>", "Wait 20", kSourceErr, "Send SOUR:CURR?<LF>", kSourceErr}},
        {"ON_", [](ACSRC& d) { d.ON_(1, 1); },
         {"Send :OUTP 1;*WAI<LF>", "Wait 20", kSourceErr, "Send :OUTP?<LF>", kSourceErr}},
        {"ACSetTimeout", [](ACSRC& d) { d.ACSetTimeout(1234); }, {"Timeout 1 1234 ASRL3::INSTR"}},
        {"SetVRange", [](ACSRC& d) { d.SetVRange("270"); },
         {"Send VOLT:RANG?<LF>", "Send VOLT:RANG:PAIR 135/270<LF>", "Send VOLT:RANG 270<LF>", "Wait 4000",
          kSourceErr}},
        {"CloseComms", [](ACSRC& d) { d.CloseComms(); }, {"Send :SYST:LOC<LF>", "Close 1", "VisaClose"}},
    };
    // Has to be in place before OpenOn, because the driver takes it over when it opens; Current
    // then sets 2500 as its timeout.
    ASSERT_TRUE(platform::profile::WriteString("GENERAL", "MEASURE_CURRENT_TIMEOUT", "2500", "SOURCES.INI"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingTransport transport;
        // The range differs from the 270 that SetVRange asks for, so that case has a change to
        // make. The current read back, 12.50, equals the 12.5 set, and the identity names the
        // model SetUp lists.
        transport.replies.insert(QStringLiteral("VOLT:RANG?"), QStringLiteral("300"));
        transport.replies.insert(QStringLiteral("SOUR:CURR?"), QStringLiteral("12.50"));
        transport.replies.insert(QStringLiteral("*IDN?"), QStringLiteral("Harlund,AC SOURCE 3000,1,2"));
        ACSRC driver;
        OpenOn(driver, transport, QStringLiteral("ASRL3::INSTR"));
        c.call(driver);
        EXPECT_EQ(transport.calls, c.calls);
        // Covers the lines a case sent; for a case that sends none, such as ACSetTimeout, the list
        // is empty and there is nothing to compare.
        for (const QString& label : std::as_const(transport.labels))
            EXPECT_EQ(label, QStringLiteral("AC Source"));
    }
}

TEST_F(TransportCalls, SwitchMembersSetTheirReadTimeoutsAndWaits)
{
    struct Case {
        const char* what;
        std::function<void(ACSwitch&)> call;
        QStringList calls;
    };
    // "Wait 2" followed by the error query is the automatic check; a member's own wait comes
    // before it, so SetMode gives "Wait 3" and then "Wait 2". An unknown keyword such as "BURST"
    // sends no command, but the waits and the check still run. Known keywords are translated:
    // "NODUTPOWER" is sent as ALLOFF and "ALL" as ALLPH. SetTrigger restores the read timeout
    // after the check, GetFrequency before it.
    const QList<Case> cases = {
        {"SetTrigger", [](ACSwitch& d) { d.SetTrigger(1, "SYNC"); },
         {"Timeout 2 5000", "Send :TRIG SYNC<CR><LF>", "Wait 2", "Wait 2", kSwitchErr, "Timeout 2 3000"}},
        {"SetTrigger without keyword", [](ACSwitch& d) { d.SetTrigger(1, "LATER"); },
         {"Timeout 2 5000", "Wait 2", "Wait 2", kSwitchErr, "Timeout 2 3000"}},
        {"GetFrequency", [](ACSwitch& d) { d.GetFrequency(); },
         {"Timeout 2 5000", "Send :MEASURE:FREQUENCY?<CR><LF>", "Timeout 2 3000", "Wait 2", kSwitchErr}},
        {"SetMode waits 3 ms", [](ACSwitch& d) { d.SetMode(1, "INVERSE"); },
         {"Send :MODE INVERSE<CR><LF>", "Wait 3", "Wait 2", kSwitchErr}},
        {"SetMode without keyword", [](ACSwitch& d) { d.SetMode(1, "BURST"); }, {"Wait 3", "Wait 2", kSwitchErr}},
        {"SetOutputConds waits 2 ms", [](ACSwitch& d) { d.SetOutputConds(1, "NODUTPOWER"); },
         {"Send :OUTPUT:POWER ALLOFF<CR><LF>", "Wait 2", "Wait 2", kSwitchErr}},
        {"SelectPhaseToEnable does not wait", [](ACSwitch& d) { d.SelectPhaseToEnable(1, "ALL"); },
         {"Send :PHASE:ENABLE ALLPH<CR><LF>", "Wait 2", kSwitchErr}},
        {"SetNumofCounts waits 2 ms", [](ACSwitch& d) { d.SetNumofCounts(1, 4); },
         {"Send :TEST:COUNT 4<CR><LF>", "Wait 2", "Wait 2", kSwitchErr, "Send :TEST:COUNT?<CR><LF>", "Wait 2",
          kSwitchErr}},
        {"SetInterval does not wait", [](ACSwitch& d) { d.SetInterval(1, 2.5); },
         {"Send :TREP 2.5<CR><LF>", "Wait 2", kSwitchErr}},
        {"Start checks the switch took it", [](ACSwitch& d) { d.Start(1, "DEFAULT"); },
         {"Send :INIT DEFAULT<CR><LF>", "Wait 2", kSwitchErr}},
        {"NAME", [](ACSwitch& d) { d.NAME(1); },
         {"Send *CLS<CR><LF>", "Send *IDN?<CR><LF>", "Wait 2", kSwitchErr}},
        {"ACSetTimeout", [](ACSwitch& d) { d.ACSetTimeout(1500); }, {"Timeout 2 1500 ASRL4::INSTR"}},
        {"CloseComms", [](ACSwitch& d) { d.CloseComms(); }, {"Close 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingTransport transport;
        transport.replies.insert(QStringLiteral("*IDN?"), QStringLiteral("Harlund,AC Switch 3,1,2,3"));
        // The same count that SetNumofCounts sends, so the value read back agrees with the one
        // set.
        transport.replies.insert(QStringLiteral(":TEST:COUNT?"), QStringLiteral("4"));
        ACSwitch driver;
        OpenOn(driver, transport, QStringLiteral("ASRL4::INSTR"));
        c.call(driver);
        EXPECT_EQ(transport.calls, c.calls);
        for (const QString& label : std::as_const(transport.labels))
            EXPECT_EQ(label, QStringLiteral("AC Switch"));
    }
}

TEST_F(TransportCalls, MaxCurrentLimitUsesTheRatingAsListed)
{
    // Ratings that a single-precision number does not hold exactly still
    // give the limit of the listed value: 3.3 x 1000 / 150 is 22 A.
    const QList<std::tuple<const char*, const char*, double>> cases = {
        {"3.3", "150", 22.0}, {"4.5", "150", 30.0}, {"13.7", "274", 50.0}, {"0.3", "300", 1.0}};
    for (const auto& [rating, range, limit] : cases) {
        SCOPED_TRACE(rating);
        RecordingTransport transport;
        // The range the instrument reports is the divisor: 13.7 x 1000 / 274 gives 50, and 0.3 x
        // 1000 / 300 gives 1.
        transport.replies.insert(QStringLiteral("VOLT:RANG?"), QString::fromLatin1(range));
        ACSRC driver;
        OpenOn(driver, transport, QStringLiteral("ASRL3::INSTR"));
        driver.setMaxCurrent(QString::fromLatin1(rating));
        // An exact comparison on purpose: 3.3 held in single precision would give about 21.9999997
        // and fail.
        EXPECT_EQ(driver.GetMaxCurrentLimit().toDouble(), limit);
        // The range is asked afresh from the instrument, with one error check after it, and
        // nothing else is sent.
        EXPECT_EQ(transport.calls, (QStringList{"Send VOLT:RANG?<LF>", kSourceErr}));
    }
}

#include "DriverTransportCallsTest.moc"
