/*
 * Runs the KyvPexa driver against a simulated instrument and compares the exact bytes that
 * instrument receives, the text returned and the errors reported. One table of calls drives both
 * transports: GPIB on virtual time, where long waits can be measured without being spent, and a
 * pseudo-terminal with XON/XOFF framing. The remaining tests pin behaviour that does not fit the
 * table, such as refused arguments, error translation, long replies and the diagnose dialogue. A
 * driver has to be opened before a call, and the current length of the received bytes is noted
 * first, so that a comparison covers only the traffic after that point.
 */
#include "GeneratorTestSupport.h"

#include "driverlib/generators/KyvPexa.h"
#include "platform/automation/Automation.h"
#include "sim/SimKyvPexa.h"
#include "tests/support/FastClock.h"
#include "tests/support/ErrorOf.h"

#include <functional>

using namespace gentest;

namespace {

// One row of the table: a call on an open driver and what the instrument should then have
// received. The text in what is more than a label, because both table tests look for names
// starting with StopTest or PauseTest to treat the 2 s waits separately; renaming such a row
// changes how it is tested.
struct PexaCase {
    const char* what;
    std::function<QVariant(KyvPexa&)> call;
    // Holds the command without the error query, which the tests append themselves. Empty means
    // that the member sends no command of its own, yet with automatic checking on the error query
    // is still expected.
    QByteArray lines; // as received on GPIB
    // When false the returned value is not looked at. Members that can both set and ask, such as
    // SelectInstrument and List, count as true even for a setting and then return empty text.
    bool query;       // a text result
    QString result;
};

// Wraps the text so that the variant has the string type even when the text is empty, which the
// type check on query rows relies on.
QVariant V(const QString& text)
{
    return QVariant(text);
}

// An invalid variant for members that return nothing; rows using it have query set to false.
QVariant None()
{
    return QVariant();
}

// The replies expected from getters are the simulator's own and do not follow the setters: the
// GPIB test runs the table twice on one simulator, and RiseTime must still read 0.000001 in the
// second round although the first one set 2E-6. A new row must therefore not depend on a value set
// by an earlier one.
const QList<PexaCase>& PexaCases()
{
    // Several rows fix how words are matched. Case is ignored, "Pulse Width" and "pulsewidth" are
    // the same parameter, and in "voltage frequency" the voltage wins. "CURRENT" matches nothing,
    // so no command goes out. setPolarity translates positive and negative but passes "normal" on
    // unchanged, while setVoltClampMode turns both empty text and "ON" into CLAMP. "cont" is not
    // enough for a continuous start. The ramp stop commands have no leading colon, unlike their
    // neighbours, and the comparison is byte for byte.
    static const QList<PexaCase> cases = {
        {"InstrumentIdentify", [](KyvPexa& d) { return V(d.InstrumentIdentify()); }, ":INST:IDEN?\r\n", true,
         "PEXA 2,SN0311"},
        {"SelectInstrument query", [](KyvPexa& d) { return d.SelectInstrument(""); }, ":INST:SEL?\r\n", true, "2"},
        {"SelectInstrument 3", [](KyvPexa& d) { return d.SelectInstrument("3"); }, ":INST:SEL 3\r\n", true, ""},
        {"BatterySwitch", [](KyvPexa& d) { d.BatterySwitch("ON"); return None(); }, ":OUTP:OFFS ON\r\n", false, ""},
        {"BatterySwitchMode", [](KyvPexa& d) { d.BatterySwitchMode("AUTO"); return None(); },
         ":OUTP:OFFS:OFFMODE AUTO\r\n", false, ""},
        {"BatterySwitchONDelay", [](KyvPexa& d) { d.BatterySwitchONDelay("5"); return None(); },
         ":OUTP:OFFS:OFFTIME 5\r\n", false, ""},
        {"ParameterMode pulse width", [](KyvPexa& d) { d.ParameterMode("Pulse Width", "ramp"); return None(); },
         ":PULSE:PWIDTH:MODE RAMP\r\n", false, ""},
        {"ParameterRampStart pulse width", [](KyvPexa& d) { d.ParameterRampStart("pulsewidth", "1e-6"); return None(); },
         ":RAMP:PWIDTH:START 1e-6\r\n", false, ""},
        {"ParameterRampStop voltage", [](KyvPexa& d) { d.ParameterRampStop("VOLTAGE", "200"); return None(); },
         "RAMP:VOLT:STOP 200\r\n", false, ""},
        {"ParameterRampStep voltage before frequency",
         [](KyvPexa& d) { d.ParameterRampStep("voltage frequency", "5"); return None(); }, ":RAMP:VOLT:STEP 5\r\n",
         false, ""},
        {"ParameterRampDwellTime repetition before frequency",
         [](KyvPexa& d) { d.ParameterRampDwellTime("REPETITION FREQUENCY", "2"); return None(); },
         ":TRIG:RAMP:TIM:DWELL 2\r\n", false, ""},
        {"ParameterRampDelayTime rep rate", [](KyvPexa& d) { d.ParameterRampDelayTime("Rep Rate", "1"); return None(); },
         ":TRIG:RAMP:TIM:DELAY 1\r\n", false, ""},
        {"ParameterMode burst frequency", [](KyvPexa& d) { d.ParameterMode("BURST FREQUENCY", "fixed"); return None(); },
         ":SOUR:PULS:PER:MODE FIXED\r\n", false, ""},
        {"ParameterRampDwellTime pulse frequency",
         [](KyvPexa& d) { d.ParameterRampDwellTime("PULSE FREQUENCY", "3"); return None(); },
         ":SOUR:RAMP:PPER:DWEL 3\r\n", false, ""},
        {"ParameterRampStop pulse width", [](KyvPexa& d) { d.ParameterRampStop("PULSEWIDTH", "9"); return None(); },
         "RAMP:PWIDTH:STOP 9\r\n", false, ""},
        {"ParameterRampStart frequency", [](KyvPexa& d) { d.ParameterRampStart("FREQUENCY", "9"); return None(); },
         ":SOUR:RAMP:PPERIOD:START 9\r\n", false, ""},
        {"ParameterMode no row", [](KyvPexa& d) { d.ParameterMode("CURRENT", "RAMP"); return None(); }, "", false, ""},
        {"Voltage get", [](KyvPexa& d) { return V(d.Voltage()); }, ":VOLT?\r\n", true, "150"},
        {"Voltage let empty", [](KyvPexa& d) { d.setVoltage(""); return None(); }, ":VOLT \r\n", false, ""},
        {"RiseTime get", [](KyvPexa& d) { return V(d.RiseTime()); }, ":PULSE:TRANS?\r\n", true, "0.000001"},
        {"PulseWidth get", [](KyvPexa& d) { return V(d.PulseWidth()); }, ":PULS:WIDTH?\r\n", true, "50E-6"},
        {"RepetitionRate get", [](KyvPexa& d) { return V(d.RepetitionRate()); }, ":TRIG:TIM:INT?\r\n", true, "1.5"},
        {"RiseTime let", [](KyvPexa& d) { d.setRiseTime("2E-6"); return None(); }, ":PULS:TRAN 2E-6\r\n", false, ""},
        {"Polarity positive", [](KyvPexa& d) { d.setPolarity("Positive"); return None(); },
         ":SOURCE:PULSE:POLARITY NORMAL\r\n", false, ""},
        {"Polarity negative", [](KyvPexa& d) { d.setPolarity("NEGATIVE"); return None(); },
         ":SOURCE:PULSE:POLARITY INVERTED\r\n", false, ""},
        {"Polarity other", [](KyvPexa& d) { d.setPolarity("normal"); return None(); },
         ":SOURCE:PULSE:POLARITY normal\r\n", false, ""},
        {"PulseWidth let", [](KyvPexa& d) { d.setPulseWidth("1E-5"); return None(); }, ":PULS:WIDTH 1E-5\r\n", false,
         ""},
        {"RepetitionRate let", [](KyvPexa& d) { d.setRepetitionRate("2"); return None(); }, ":TRIG:TIM:INT 2\r\n",
         false, ""},
        {"TestCount 0", [](KyvPexa& d) { d.TestCount("0"); return None(); }, ":TRIG:COUNT 0\r\n", false, ""},
        {"TestCount text", [](KyvPexa& d) { d.TestCount("many"); return None(); }, ":TRIG:COUNT many\r\n", false, ""},
        {"TestCount empty", [](KyvPexa& d) { d.TestCount(""); return None(); }, ":TRIG:COUNT \r\n", false, ""},
        {"OutputImpedance", [](KyvPexa& d) { d.OutputImpedance("50"); return None(); }, ":OUTP:IMP 50\r\n", false, ""},
        {"Start", [](KyvPexa& d) { d.Start(); return None(); }, ":INIT\r\n", false, ""},
        {"Start cont", [](KyvPexa& d) { d.Start("cont"); return None(); }, ":INIT\r\n", false, ""},
        {"Start CONTINUOUS", [](KyvPexa& d) { d.Start("CONTINUOUS"); return None(); }, ":INIT:CONT 1\r\n", false, ""},
        {"StopTest", [](KyvPexa& d) { d.StopTest(); return None(); }, ":ABORT\r\n", false, ""},
        {"PauseTest", [](KyvPexa& d) { d.PauseTest(); return None(); }, ":PAUSE\r\n", false, ""},
        {"BurstNumberofPulses", [](KyvPexa& d) { d.BurstNumberofPulses("7"); return None(); },
         ":SOUR:PULS:COUN 7\r\n", false, ""},
        {"BurstFrequency get", [](KyvPexa& d) { return V(d.BurstFrequency()); }, ":PULSE:PERIOD?\r\n", true, "0.2"},
        {"BurstFrequency let", [](KyvPexa& d) { d.setBurstFrequency("0.5"); return None(); },
         ":SOUR:PULS:PER:INT 0.5\r\n", false, ""},
        {"CurrentLimtFullScale get", [](KyvPexa& d) { return V(d.CurrentLimtFullScale()); },
         ":SOUR:CURR:LIM:FULL?\r\n", true, "20"},
        {"CurrentLimtAmplitudeScale get", [](KyvPexa& d) { return V(d.CurrentLimtAmplitudeScale()); },
         ":SOUR:CURR:LIM:AMPL?\r\n", true, "10"},
        {"CurrentLimtFullScale let", [](KyvPexa& d) { d.setCurrentLimtFullScale("30"); return None(); },
         ":SOUR:CURR:LIM:FULL 30\r\n", false, ""},
        {"CurrentLimtAmplitudeScale let", [](KyvPexa& d) { d.setCurrentLimtAmplitudeScale("15"); return None(); },
         ":SOUR:CURR:LIM:AMPL 15\r\n", false, ""},
        {"CurrLimMode get", [](KyvPexa& d) { return V(d.CurrLimMode()); }, ":CURR:LIM:MODE?\r\n", true, "FIXED"},
        {"CurrLimMode let", [](KyvPexa& d) { d.setCurrLimMode("AUTO"); return None(); }, ":CURR:LIM:MODE AUTO\r\n",
         false, ""},
        {"ResYorn get", [](KyvPexa& d) { return V(d.ResYorn()); }, ":RES?\r\n", true, "Y"},
        {"ResYorn let", [](KyvPexa& d) { d.setResYorn("N"); return None(); }, ":RES N\r\n", false, ""},
        {"CurrLim get", [](KyvPexa& d) { return V(d.CurrLim()); }, ":CURR:LIM?\r\n", true, "5"},
        {"CurrLim let empty", [](KyvPexa& d) { d.setCurrLim(""); return None(); }, ":CURR:LIM \r\n", false, ""},
        {"VoltSenseMode get", [](KyvPexa& d) { return V(d.VoltSenseMode()); }, ":VOLT:SENS?\r\n", true, "INT"},
        {"VoltSenseMode let", [](KyvPexa& d) { d.setVoltSenseMode("EXT"); return None(); }, ":VOLT:SENS EXT\r\n",
         false, ""},
        {"List VOLT?", [](KyvPexa& d) { return V(d.List("VOLT?", "")); }, ":LIST:VOLT?\r\n", true, "10,20,30"},
        {"List volt setting", [](KyvPexa& d) { return V(d.List("volt", "10,20,30")); }, ":LIST:VOLT 10,20,30\r\n", true,
         ""},
        {"List DWELLVOLT", [](KyvPexa& d) { return V(d.List("DWELLVOLT", "1")); }, ":LIST:VOLT 1\r\n", true, ""},
        {"List dwell?", [](KyvPexa& d) { return V(d.List("dwell?", "")); }, ":LIST:DWELL?\r\n", true, "1,1,1"},
        {"List COUNT", [](KyvPexa& d) { return V(d.List("COUNT", "4")); }, ":LIST:COUN 4\r\n", true, ""},
        {"List CURR", [](KyvPexa& d) { return V(d.List("CURR", "1")); }, "", true, ""},
        {"VoltWavSel get", [](KyvPexa& d) { return V(d.VoltWavSel()); }, ":SOUR:VOLT:WAV:SEL?\r\n", true, "3"},
        {"VoltWavSel let", [](KyvPexa& d) { d.setVoltWavSel("1"); return None(); }, ":SOUR:VOLT:WAV:SEL 1\r\n", false,
         ""},
        {"VoltClampMode get", [](KyvPexa& d) { return V(d.VoltClampMode()); }, ":SOUR:VOLT:CLAMP:MODE?\r\n", true,
         "CLAMP"},
        {"VoltClampMode noclamp", [](KyvPexa& d) { d.setVoltClampMode("noclamp"); return None(); },
         ":SOUR:VOLT:CLAMP:MODE NOCLAMP\r\n", false, ""},
        {"VoltClampMode empty", [](KyvPexa& d) { d.setVoltClampMode(""); return None(); },
         ":SOUR:VOLT:CLAMP:MODE CLAMP\r\n", false, ""},
        {"VoltClampMode ON", [](KyvPexa& d) { d.setVoltClampMode("ON"); return None(); },
         ":SOUR:VOLT:CLAMP:MODE CLAMP\r\n", false, ""},
        {"VoltClampLevel get", [](KyvPexa& d) { return V(d.VoltClampLevel()); }, ":SOUR:VOLT:CLAMP:LEVEL:AMPL?\r\n",
         true, "400"},
        {"VoltClampLevel let", [](KyvPexa& d) { d.setVoltClampLevel("300"); return None(); },
         ":SOUR:VOLT:CLAMP:LEVEL:AMPL 300\r\n", false, ""},
        {"CalibrateMode", [](KyvPexa& d) { d.setCalibrateMode("ON"); return None(); }, ":CAL:MODE ON\r\n", false, ""},
        {"CalibrateState", [](KyvPexa& d) { d.setCalibrateState("2"); return None(); }, ":CAL:STAT 2\r\n", false, ""},
        {"CalibrateData", [](KyvPexa& d) { d.setCalibrateData("1.01"); return None(); }, ":CAL:DATA 1.01\r\n", false,
         ""},
    };
    // The list is built on the first call and lives until the program ends, so callers may keep
    // the reference.
    return cases;
}

} // namespace

class KyvPexaGpib : public GpibBench<sim::SimKyvPexa> {
protected:
    // A second name for the base class's instrument, not another simulator. The base part is
    // constructed first, so the reference is bound to a finished object.
    sim::SimKyvPexa& generator = instrument;
};

TEST_F(KyvPexaGpib, EveryCommandMemberWithAndWithoutErrorQuery)
{
    // Each round opens a new driver, but the simulator and the bus belong to the fixture and carry
    // over from the first round to the second.
    for (const bool autoCheck : {false, true}) {
        KyvPexa driver;
        Open(driver, autoCheck);
        for (const PexaCase& c : PexaCases()) {
            SCOPED_TRACE(std::string(c.what) + (autoCheck ? " (checked)" : ""));
            // Forgets the previous row's bytes, including its error query, so that the comparison
            // below sees this call alone.
            Mark();
            // This reads the fixture's virtual clock, so the difference is the time the driver
            // waited, whatever the speed of the machine.
            const qint64 before = platform::CurrentClock().NowMilliseconds();
            const QVariant result = c.call(driver);
            const qint64 took = platform::CurrentClock().NowMilliseconds() - before;
            // For the row without a matching parameter the expected bytes are empty in the first
            // round and just the error query in the second.
            EXPECT_EQ(Traffic(), c.lines + (autoCheck ? QByteArray(":SYST:ERR?\r\n") : QByteArray()));
            if (c.query) {
                // Comparing the text alone would not tell an empty string from an invalid variant,
                // since both convert to empty text.
                EXPECT_EQ(result.typeId(), QMetaType::QString);
                EXPECT_EQ(result.toString(), c.result);
            }
            // The 150 ms wait before each error query, 2 s after a stop or pause.
            const bool waits = QByteArray(c.what).startsWith("StopTest") || QByteArray(c.what).startsWith("PauseTest");
            // A lower bound, as the exchange itself may take time too. A checked StopTest must
            // take at least 150 + 2000 = 2150 ms, an unchecked getter at least 0.
            EXPECT_GE(took, (autoCheck ? 150 : 0) + (waits ? 2000 : 0));
            EXPECT_EQ(driver.VisaErrorCode(), 0);
        }
        // Checked once per round: none of the calls may have opened a box, as the simulator has no
        // error queued.
        EXPECT_TRUE(Shown().isEmpty());
    }
}

// Automatic checking is on here, so an exchange without an error query shows that the member
// itself leaves it out.
TEST_F(KyvPexaGpib, MembersThatDifferFromTheStandardExchange)
{
    KyvPexa driver;
    Open(driver, true);
    // A count of -1 sends nothing at all, not even the error query. It is recognised by value
    // rather than spelling, as the decimal and the padded form are dropped too, whereas the table
    // shows "0" and "many" being sent.
    for (const char* value : {"-1", "-1.0", "  -1"}) {
        SCOPED_TRACE(value);
        Mark();
        driver.TestCount(QString::fromLatin1(value));
        EXPECT_TRUE(Traffic().isEmpty());
    }
    EXPECT_EQ(driver.Polarity(), QString()) << "no polarity query";
    // There was no new mark since the last count, so this covers that call as well as the polarity
    // read.
    EXPECT_TRUE(Traffic().isEmpty());

    Mark();
    EXPECT_EQ(driver.LoadInstrumentDefinitions().toString(), QStringLiteral("LOADED 4"));
    EXPECT_EQ(Traffic(), QByteArray(":INST:LOAD?\r\n")) << "no error query";

    QString reply;
    Mark();
    driver.CommandSend(QStringLiteral("*IDN?"), reply);
    EXPECT_EQ(reply, QStringLiteral("Kyv,KYVPEXA 2,SN0311,1.75 KEBU 3902"));
    EXPECT_EQ(Traffic(), QByteArray("*IDN?\r\n")) << "no error query";

    // The diagnose dialogue needs the serial transport.
    Mark();
    EXPECT_EQ(testsupport::ErrorOf([&] { driver.DiagnoseSend(QStringLiteral("DIAG?"), reply, true); }), 438);
    EXPECT_EQ(testsupport::ErrorOf([&] { driver.DiagnoseEnd(); }), 438);
    // DiagnoseRead must fail on GPIB as well, but its error number is left open. The check after
    // it shows that none of the three refused calls reached the bus.
    EXPECT_NE(testsupport::ErrorOf([&] { driver.DiagnoseRead(2); }), 0);
    EXPECT_TRUE(Traffic().isEmpty());

    // Send leaves automatic checking alone.
    driver.setAutoCheckForErrors(false);
    Mark();
    EXPECT_EQ(driver.Send(QStringLiteral(":VOLT?")).toString(), QStringLiteral("150"));
    EXPECT_FALSE(driver.AutoCheckForErrors());
    EXPECT_EQ(Traffic(), QByteArray(":VOLT?\r\n"));
}

TEST_F(KyvPexaGpib, SystemStatusWaitsLongForItsReply)
{
    KyvPexa driver;
    Open(driver, false);
    // 20 s is far beyond the ordinary 3000 ms timeout, so a reply here means that SystemStatus
    // allows more time for its own exchange. On virtual time the test does not really wait that
    // long.
    generator.SetReplyDelay(20000);
    EXPECT_EQ(driver.SystemStatus(), QStringLiteral("READY"));
    EXPECT_EQ(driver.VisaErrorCode(), 0);
    EXPECT_TRUE(driver.InstrumentFound());
    // Afterwards the reply timeout is 3000 ms again: a reply 5 s late is lost.
    generator.SetReplyDelay(5000);
    // A timeout in a getter raises no error: the caller gets empty text and has to look at
    // VisaErrorCode to tell it from an empty reply.
    EXPECT_EQ(driver.Voltage(), QString());
    EXPECT_NE(driver.VisaErrorCode(), 0);
}

TEST_F(KyvPexaGpib, UnsafeArgumentsAreRefused)
{
    KyvPexa driver;
    Open(driver, true);
    // Semicolon, CR, LF and NUL inside an argument are covered, each of which could split or cut a
    // command line. The lambdas hold the driver by reference, so it has to outlive the list.
    const QList<std::function<void()>> calls = {
        [&] { driver.setVoltage(QStringLiteral("1;*RST")); },
        [&] { driver.ParameterRampStart(QStringLiteral("VOLTAGE"), QStringLiteral("1\r")); },
        [&] { driver.List(QStringLiteral("VOLT"), QStringLiteral("1\n2")); },
        [&] { driver.TestCount(QStringLiteral("5;")); },
        [&] { driver.SelectInstrument(QString(QChar(0))); },
        [&] { driver.setCalibrateData(QStringLiteral("1;2")); },
    };
    for (int i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(testsupport::ErrorOf(calls[i]), 5);
        // The mark dates from Open, so this also covers the earlier calls. Refusal comes before
        // anything is written, and no error query follows even though checking is on.
        EXPECT_TRUE(Traffic().isEmpty());
    }
    QString reply;
    // CommandSend takes a whole command line instead of an argument, so the semicolon is allowed
    // and passes through unchanged.
    driver.CommandSend(QStringLiteral("*CLS;*RST"), reply);
    EXPECT_EQ(Traffic(), QByteArray("*CLS;*RST\r\n"));
}

TEST_F(KyvPexaGpib, WriteOnlyCalibrationProperties)
{
    KyvPexa driver;
    Open(driver, false);
    using automation::CallType;
    for (const char* name : {"CalibrateMode", "CalibrateState", "CalibrateData"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(testsupport::ErrorOf([&] { automation::CallByName(&driver, name, CallType::Get); }), 438);
    }
    automation::CallByName(&driver, "CalibrateMode", CallType::Let, {QStringLiteral("1")});
    // Counted from Open, so it also shows that the three failed reads sent nothing.
    EXPECT_EQ(Traffic(), QByteArray(":CAL:MODE 1\r\n"));
}

// NAME clears, identifies and then asks for errors twice. Of the two queued entries the first is
// read and dropped without a box, and only the second is shown, which is why one answer is queued.
// The entries survive the *CLS because the simulator keeps pushed replies. The name and the
// firmware version are the second and fourth comma-separated fields of the identification.
TEST_F(KyvPexaGpib, NameReadsTwoErrorEntries)
{
    KyvPexa driver;
    Open(driver, true);
    QSignalSpy focus(&driver, &DriverSkeleton::SetFocusBack);
    generator.PushErrorReply("-222,\"first\"");
    generator.PushErrorReply("-223,\"second\"");
    AnswerBoxes(1);
    EXPECT_EQ(driver.NAME(0), QStringLiteral("Kyv,KYVPEXA 2,SN0311,1.75 KEBU 3902"));
    EXPECT_EQ(Traffic(), QByteArray("*CLS\r\n*IDN?\r\n:SYST:ERR?\r\n:SYST:ERR?\r\n"));
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().at(0).prompt, QStringLiteral("-223,\"second\""));
    EXPECT_EQ(driver.Instrumentname(), QStringLiteral("KYVPEXA 2"));
    EXPECT_EQ(driver.FirmwareVersion(), QStringLiteral("1.75 KEBU 3902"));
    EXPECT_GE(focus.size(), 1);
}

TEST_F(KyvPexaGpib, ErrorTranslation)
{
    // One queued error entry with the code returned for it and the text of the box, if there is
    // one.
    struct Case {
        const char* what;
        QByteArray entry;
        int result;
        QString shown; // empty: no box, no StopTheTest
    };
    // There are three outcomes. Known numbers return a negative code quietly, for example -113
    // gives -300. Other non-zero numbers return 0 but show the entry and raise StopTheTest. Zero,
    // or text that does not start with a number, returns 0 quietly. A return of 0 alone therefore
    // does not mean that the instrument had no error. Only the first four characters count as the
    // number, so -4000 is taken as -400, which has no translation and is shown in full.
    const QList<Case> cases = {
        {"0", "0,\"No error\"", 0, {}},
        {"-101", "-101,\"x\"", -100, {}},
        {"-102", "-102,\"x\"", -200, {}},
        {"-113", "-113,\"Undefined header\"", -300, {}},
        {"-110 silent", "-110,\"Command header\"", -310, {}},
        {"-360", "-360,\"Comm\"", -300, {}},
        {"-4000 read as -400", "-4000,\"Big\"", 0, "-4000,\"Big\""},
        {"letters first", "No error", 0, {}},
        {"XON and XOFF removed", "\x13-222,\"Range\"\x11", 0, "-222,\"Range\""},
        {"number only", "-222", 0, "-222"},
    };
    KyvPexa driver;
    Open(driver, true);
    QSignalSpy focus(&driver, &DriverSkeleton::SetFocusBack);
    QSignalSpy stops(&driver, &DriverSkeleton::StopTheTest);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Boxes and signals add up over the loop, while the checks below expect the counts of a
        // single case.
        ui::TestResponder::Instance().Clear();
        stops.clear();
        focus.clear();
        if (!c.shown.isEmpty())
            AnswerBoxes(1);
        generator.PushErrorReply(c.entry);
        const QVariant code = driver.CheckForInstrumentError(true);
        // The code comes back as a 16-bit integer in the variant, and callers may depend on that
        // type as well as on the value.
        EXPECT_EQ(code.typeId(), QMetaType::Short);
        EXPECT_EQ(code.toInt(), c.result);
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(Shown().isEmpty());
            EXPECT_TRUE(stops.isEmpty());
        } else {
            // An assertion that ends the test, because reading the first record of an empty list
            // below would be out of bounds.
            ASSERT_EQ(Shown().size(), 1);
            EXPECT_EQ(Shown().at(0).prompt, c.shown);
            EXPECT_EQ(Shown().at(0).title, QStringLiteral("Trelix32"));
            EXPECT_EQ(Shown().at(0).buttons, 0);
            ASSERT_EQ(stops.size(), 1);
            EXPECT_EQ(stops.at(0).at(0).toString(), c.shown);
        }
        // The link check that ends the query raises SetFocusBack; the
        // translation itself raises none.
        EXPECT_EQ(focus.size(), 1);
    }
}

// ------------------------------------------------------------------ serial, XON/XOFF

class KyvPexaSerial : public PtyBench<sim::SimKyvPexa> {
protected:
    void SetUp() override
    {
        // Framing is switched on before the base class connects the simulator to the
        // pseudo-terminal, so it applies from the first byte exchanged.
        instrument.SetXonXoffFraming(true);
        PtyBench<sim::SimKyvPexa>::SetUp();
    }
    sim::SimKyvPexa& generator = instrument;
};

// The dialogue has a fixed order: DiagnoseSend writes the command and returns the first line,
// DiagnoseRead fetches one further line per call, and DiagnoseEnd returns the link to ordinary
// exchanges.
TEST_F(KyvPexaSerial, CommandsAndTheDiagnoseDialogue)
{
    KyvPexa driver;
    driver.QuickInitialise(QStringLiteral("RS232"), QString::number(kPort), false, false);
    ASSERT_TRUE(driver.InstrumentFound());
    EXPECT_EQ(driver.Voltage(), QStringLiteral("150"));
    EXPECT_EQ(driver.VisaErrorCode(), 0);
    driver.setVoltage(QStringLiteral("200"));
    EXPECT_EQ(driver.VisaErrorCode(), 0);

    QString first;
    driver.DiagnoseSend(QStringLiteral("DIAG?"), first, true);
    EXPECT_EQ(first, QStringLiteral("DIAG 1"));
    EXPECT_EQ(driver.VisaErrorCode(), 0);
    EXPECT_EQ(driver.DiagnoseRead(2), QStringLiteral("DIAG 2"));
    EXPECT_EQ(driver.DiagnoseRead(2), QStringLiteral("DIAG 3"));
    EXPECT_EQ(driver.VisaErrorCode(), 0);
    driver.DiagnoseEnd();
    // The next ordinary exchange is framed as usual.
    EXPECT_EQ(driver.RiseTime(), QStringLiteral("0.000001"));
    // The serial transport ends every line with CR alone.
    const QByteArray raw = generator.RawInput();
    // Looks for a run of bytes inside the whole input because the opening exchange comes first.
    // DIAG? being followed directly by the rise time query shows that neither DiagnoseRead nor
    // DiagnoseEnd sends anything.
    EXPECT_TRUE(raw.contains(":VOLT?\r:VOLT 200\rDIAG?\r:PULSE:TRANS?\r")) << raw.toStdString();
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(KyvPexaSerial, EveryCommandMemberOverXonXoff)
{
    // The 150 ms wait before each error query takes no time; each reply
    // keeps its real timeout.
    testsupport::SkipWaitsClock skipping;
    // Declared after the clock it installs, so it is destroyed first and the clock is never in use
    // after its own end.
    testsupport::ScopedClock scoped(skipping);
    KyvPexa driver;
    driver.QuickInitialise(QStringLiteral("RS232"), QString::number(kPort), true, false);
    ASSERT_TRUE(driver.InstrumentFound());
    for (const PexaCase& c : PexaCases()) {
        if (QByteArray(c.what).startsWith("StopTest") || QByteArray(c.what).startsWith("PauseTest"))
            continue; // their 2 s waits are shown on GPIB
        SCOPED_TRACE(c.what);
        const qsizetype mark = generator.RawInput().size();
        const QVariant result = c.call(driver);
        // The table holds the GPIB form, so the line ends are converted after the error query is
        // added: ":VOLT?" is expected as ":VOLT?\r:SYST:ERR?\r".
        QByteArray expected = c.lines + ":SYST:ERR?\r\n";
        expected.replace("\r\n", "\r");
        EXPECT_EQ(generator.RawInput().mid(mark), expected);
        if (c.query) {
            EXPECT_EQ(result.toString(), c.result);
        }
        EXPECT_EQ(driver.VisaErrorCode(), 0);
    }
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(KyvPexaGpib, Send488ReopensTheLink)
{
    KyvPexa driver;
    Open(driver, false);
    // Attached after Open, so the states reported while opening are not counted and the single 1
    // at the end belongs to Send488.
    QSignalSpy states(&driver, &DriverSkeleton::ReflectCommsState);
    // The IEEE-488.2 routines end the write with their own LF and keep the
    // reply's CR.
    EXPECT_EQ(driver.Send488(QStringLiteral(":VOLT?")).toString(), QStringLiteral("150\r"));
    // Only the start is compared, which leaves room for traffic caused by reopening the link after
    // the query.
    EXPECT_TRUE(Traffic().startsWith(":VOLT?\r\n"));
    EXPECT_TRUE(driver.InstrumentFound());
    EXPECT_EQ(States(states), QList<int>{1}) << "the forced check after the reopening";
}
