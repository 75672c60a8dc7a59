/*
 * Checks the exact text KyvQuil writes for its commands, what the calls return, and how entries of
 * the generator's error queue turn into codes, message boxes and signals. One table of commands
 * serves both the GPIB and the serial tests: a row calls one member on a connected driver, and the
 * bytes the simulator received are compared with the row's lines, plus the error query when
 * automatic checking is on. On GPIB, Mark sets the point from which Traffic reports, so it has to
 * come before a call whose output is compared alone. Separate tests cover members that leave this
 * pattern, refused arguments, failed queries and access by name.
 */
#include "GeneratorTestSupport.h"

#include "driverlib/generators/KyvQuil.h"
#include "driverlib/transport/frmCommsControl.h"
#include "platform/automation/Automation.h"
#include "sim/SimKyvQuil.h"
#include "tests/support/ErrorOf.h"

#include <functional>

using namespace gentest;

namespace {

// Text stands for members returning a string, which the table wraps in a variant, and VariantText
// for members returning a variant that holds one. EmptyVariant is an invalid variant returned by
// the member itself, while None marks void members whose lambda supplies one. The tests treat each
// pair alike; the split records the member's return type.
enum class Kind { Text, VariantText, EmptyVariant, None };

struct CommandCase {
    const char* what;
    // Takes the driver as an argument, so the same row can run on a GPIB driver, a serial driver
    // or one with checking switched off.
    std::function<QVariant(KyvQuil&)> call;
    QByteArray lines; // as the generator receives them on GPIB
    Kind kind;
    // An empty text here still means a valid string variant for VariantText, as for setters that
    // get no reply, which differs from the invalid variant of the other two kinds.
    QString result;   // for the text kinds
};

// Gives string-returning members the variant type the table needs. Even an empty string becomes a
// valid variant here, so it cannot be confused with the result of a void member.
QVariant V(const QString& text)
{
    return QVariant(text);
}

// Some rows pin how arguments choose the command. For SelectInstrument an empty text asks, while a
// single blank is sent as a value and leaves two spaces in the line. DeleteSegments trims first,
// so " all " becomes :all and " 3 " becomes SEL 3. SegmentVoltage sends three values when its
// fourth argument is empty, whatever the last two hold: 10, 20, M, "", 5, L gives 10,20,M. With a
// fourth value of 1 and two empty ones after it, the commas stay: 10,20,M,1,,.
const QList<CommandCase>& CommandCases()
{
    // Built on the first call and kept for the rest of the run. The lambdas capture nothing, so no
    // row holds on to a driver from an earlier test. Several rows expect two lines from one call:
    // SelectInstrumentNumber reads the catalogue before it asks for or sets the number, and the
    // two auxiliary signal members that write an OUTP:TYPE line select instrument 001 first.
    static const QList<CommandCase> cases = {
        {"InstrumentIdentify", [](KyvQuil& d) { return V(d.InstrumentIdentify()); }, ":INST:IDEN?\r\n", Kind::Text,
         "VARB,2,SN1102,2.04"},
        {"SystemStatus", [](KyvQuil& d) { return V(d.SystemStatus()); }, "STAT?\r\n", Kind::Text, "IDLE"},
        {"Configuration", [](KyvQuil& d) { return d.Configuration(); }, ":INST:CONF?\r\n", Kind::VariantText,
         "CARRIER,VARB,VARB,NONE,NONE"},
        {"WaveformID", [](KyvQuil& d) { return d.WaveformID(); }, ":MEM:TABL:WFMID?\r\n", Kind::VariantText, "17"},
        {"RepetitionRate", [](KyvQuil& d) { return V(d.RepetitionRate()); }, ":TRIG:TIM:INT?\r\n", Kind::Text, "0.5"},
        {"CurrentLimtFullScale", [](KyvQuil& d) { return V(d.CurrentLimtFullScale()); }, ":SOUR:CURR:LIM:FULL?\r\n",
         Kind::Text, "25"},
        {"SelectInstrument query", [](KyvQuil& d) { return d.SelectInstrument(""); }, ":INST:SEL?\r\n",
         Kind::VariantText, "1"},
        {"SelectInstrument 2", [](KyvQuil& d) { return d.SelectInstrument("2"); }, ":INST:SEL 2\r\n",
         Kind::VariantText, ""},
        {"SelectInstrument blank", [](KyvQuil& d) { return d.SelectInstrument(" "); }, ":INST:SEL  \r\n",
         Kind::VariantText, ""},
        {"SelectInstrumentNumberRun query", [](KyvQuil& d) { return d.SelectInstrumentNumberRun(""); },
         ":INST:NSEL?\r\n", Kind::VariantText, "001"},
        {"SelectInstrumentNumber query", [](KyvQuil& d) { return d.SelectInstrumentNumber(""); },
         ":INST:CAT:FULL?\r\n:INST:NSEL?\r\n", Kind::VariantText, "001"},
        {"SelectInstrumentNumber 3", [](KyvQuil& d) { return d.SelectInstrumentNumber("3"); },
         ":INST:CAT:FULL?\r\n:INST:NSEL 3\r\n", Kind::VariantText, ""},
        {"LEDFlash", [](KyvQuil& d) { return d.LEDFlash("ON"); }, ":CONT:LED:FLASH ON\r\n", Kind::VariantText, ""},
        {"LEDOn", [](KyvQuil& d) { return d.LEDOn("1"); }, ":CONT:LED:IMM 1\r\n", Kind::VariantText, ""},
        {"SelectInstrumentMode", [](KyvQuil& d) { return d.SelectInstrumentMode("DIPS"); },
         ":CONF:MODE:TEST DIPS\r\n", Kind::VariantText, ""},
        {"SelectInstrumentMode empty", [](KyvQuil& d) { return d.SelectInstrumentMode(""); }, "",
         Kind::EmptyVariant, ""},
        {"SetBypassCapacitor", [](KyvQuil& d) { return d.SetBypassCapacitor("ON"); }, ":CONF:REL:CSWCAP ON\r\n",
         Kind::VariantText, ""},
        {"SetAudioTransformer", [](KyvQuil& d) { return d.SetAudioTransformer("OFF"); },
         ":CONF:REL:CSWAT OFF\r\n", Kind::VariantText, ""},
        {"SetDCCalibration", [](KyvQuil& d) { return d.SetDCCalibration("1"); }, ":CONF:REL:CSWCAL 1\r\n",
         Kind::VariantText, ""},
        {"SelectPulseType", [](KyvQuil& d) { return d.SelectPulseType("SQU"); }, ":CONF:MODE:PULS SQU\r\n",
         Kind::VariantText, ""},
        {"Start", [](KyvQuil& d) { d.Start(); return QVariant(); }, ":INIT\r\n", Kind::None, ""},
        {"Start NOCONT", [](KyvQuil& d) { d.Start("NOCONT"); return QVariant(); }, ":INIT:CONT\r\n", Kind::None, ""},
        {"Start cont", [](KyvQuil& d) { d.Start("cont"); return QVariant(); }, ":INIT\r\n", Kind::None, ""},
        {"MultiStart CONT", [](KyvQuil& d) { d.MultiStart("CONT"); return QVariant(); }, ":INIT:ALL:CONT\r\n",
         Kind::None, ""},
        {"MultiStart", [](KyvQuil& d) { d.MultiStart(); return QVariant(); }, ":INIT:ALL\r\n", Kind::None, ""},
        {"MultiStop", [](KyvQuil& d) { d.MultiStop(); return QVariant(); }, ":ABORT:ALL\r\n", Kind::None, ""},
        {"StopTest :ALL", [](KyvQuil& d) { d.StopTest(":ALL"); return QVariant(); }, ":ABORT:ALL\r\n", Kind::None,
         ""},
        {"StopTest", [](KyvQuil& d) { d.StopTest(); return QVariant(); }, ":ABORT\r\n", Kind::None, ""},
        {"Pause", [](KyvQuil& d) { return d.Pause(); }, ":PAUSE\r\n", Kind::EmptyVariant, ""},
        {"ProgramExecute", [](KyvQuil& d) { return d.ProgramExecute(); }, ":PROG:EXEC\r\n", Kind::EmptyVariant, ""},
        {"DeleteSegments all", [](KyvQuil& d) { return d.DeleteSegments(" all "); }, ":PROG:DELETE:all\r\n",
         Kind::EmptyVariant, ""},
        {"DeleteSegments 3", [](KyvQuil& d) { return d.DeleteSegments(" 3 "); }, ":PROG:DELETE:SEL 3\r\n",
         Kind::EmptyVariant, ""},
        {"DeleteSegments empty", [](KyvQuil& d) { return d.DeleteSegments(""); }, ":PROG:DELETE:SEL \r\n",
         Kind::EmptyVariant, ""},
        {"TestDuration -1.5", [](KyvQuil& d) { d.TestDuration("-1.5"); return QVariant(); },
         ":LIST:REP:DWELL -1.5\r\n", Kind::None, ""},
        {"TestDuration 0", [](KyvQuil& d) { d.TestDuration("0"); return QVariant(); }, ":LIST:REP:DWELL 0\r\n",
         Kind::None, ""},
        {"TestDuration empty", [](KyvQuil& d) { d.TestDuration(""); return QVariant(); }, ":LIST:REP:DWELL \r\n",
         Kind::None, ""},
        {"RiseTime", [](KyvQuil& d) { d.setRiseTime("5E-6"); return QVariant(); }, ":PULS:TRAN 5E-6\r\n", Kind::None,
         ""},
        {"Polarity", [](KyvQuil& d) { d.setPolarity("NEG"); return QVariant(); }, ":LIST:PULS:POL NEG\r\n",
         Kind::None, ""},
        {"NoOfEvents", [](KyvQuil& d) { return d.NoOfEvents("10"); }, ":LIST:PULS:COUN 10\r\n", Kind::EmptyVariant,
         ""},
        {"DutyCycle", [](KyvQuil& d) { return d.DutyCycle("50"); }, ":LIST:PULS:DCYC 50\r\n", Kind::EmptyVariant, ""},
        {"WaveDuration", [](KyvQuil& d) { return d.WaveDuration("3"); }, ":LIST:REP:COUNT 3\r\n", Kind::EmptyVariant,
         ""},
        {"SegmentMode", [](KyvQuil& d) { return d.SegmentMode("SWE"); }, ":LIST:MODE SWE\r\n", Kind::EmptyVariant,
         ""},
        {"SegmentType", [](KyvQuil& d) { return d.SegmentType("SIN"); }, ":LIST:FUNC SIN\r\n", Kind::EmptyVariant,
         ""},
        {"SegmentVoltage three", [](KyvQuil& d) { return d.SegmentVoltage("10", "20", "M"); },
         ":LIST:VOLT 10,20,M\r\n", Kind::EmptyVariant, ""},
        {"SegmentVoltage empty offset", [](KyvQuil& d) { return d.SegmentVoltage("10", "20", "M", "", "5", "L"); },
         ":LIST:VOLT 10,20,M\r\n", Kind::EmptyVariant, ""},
        {"SegmentVoltage six", [](KyvQuil& d) { return d.SegmentVoltage("10", "20", "M", "1", "", ""); },
         ":LIST:VOLT 10,20,M,1,,\r\n", Kind::EmptyVariant, ""},
        {"SegmentSweepTime", [](KyvQuil& d) { return d.SegmentSweepTime("2"); }, ":LIST:SWE:TIME 2\r\n",
         Kind::EmptyVariant, ""},
        {"SegmentCycle", [](KyvQuil& d) { return d.SegmentCycle("4"); }, ":LIST:DWEL:CYCL 4\r\n", Kind::EmptyVariant,
         ""},
        {"SegmentFrequency", [](KyvQuil& d) { return d.SegmentFrequency("50", "60", "LIN"); },
         ":LIST:FREQ 50,60,LIN\r\n", Kind::EmptyVariant, ""},
        {"SegmentDuration", [](KyvQuil& d) { return d.SegmentDuration("0.1"); }, ":LIST:DWEL:DUR 0.1\r\n",
         Kind::EmptyVariant, ""},
        {"SegmentRectification", [](KyvQuil& d) { return d.SegmentRectification("POS"); }, ":LIST:POL POS\r\n",
         Kind::EmptyVariant, ""},
        {"SegmentPhase", [](KyvQuil& d) { return d.SegmentPhase("0", "90"); }, ":LIST:PHAS 0,90\r\n",
         Kind::EmptyVariant, ""},
        {"SegmentDutyCycle", [](KyvQuil& d) { return d.SegmentDutyCycle("25"); }, ":LIST:PULS:DCYCLE 25\r\n",
         Kind::EmptyVariant, ""},
        {"SetMainBatteryVoltage", [](KyvQuil& d) { d.SetMainBatteryVoltage("12"); return QVariant(); },
         ":OUTP:VOLT:LEV:IMM 12\r\n", Kind::None, ""},
        {"SetBatteryVoltage", [](KyvQuil& d) { d.SetBatteryVoltage("13.5"); return QVariant(); },
         ":SOUR:VOLT:LEV 13.5\r\n", Kind::None, ""},
        {"SetBatteryCurrentLimit", [](KyvQuil& d) { d.SetBatteryCurrentLimit("20"); return QVariant(); },
         ":SOUR:CURR:LIM 20\r\n", Kind::None, ""},
        {"SetOutputCurrentLimit", [](KyvQuil& d) { d.SetOutputCurrentLimit("30"); return QVariant(); },
         "OUTP:CURR:LIM 30\r\n", Kind::None, ""},
        {"InitialVoltage", [](KyvQuil& d) { d.InitialVoltage("14"); return QVariant(); },
         ":OUTPUT:VOLT:LEV:IMM 14\r\n", Kind::None, ""},
        {"EndTestVoltage", [](KyvQuil& d) { d.EndTestVoltage("0"); return QVariant(); },
         "OUTPUT:VOLT:LEV:END 0\r\n", Kind::None, ""},
        {"DIPS_Voltage", [](KyvQuil& d) { return d.DIPS_Voltage("12", "10", "6", "1"); },
         ":LIST:VOLT 12,10,6,1\r\n", Kind::EmptyVariant, ""},
        {"CI250A_Voltage", [](KyvQuil& d) { return d.CI250A_Voltage("1", "2", "3", "4", "5", "6", "7"); },
         ":LIST:VOLT 1,2,3,4,5,6,7\r\n", Kind::EmptyVariant, ""},
        {"CI260_Voltage", [](KyvQuil& d) { return d.CI260_Voltage("12", "6"); }, ":LIST:VOLT 12,6\r\n",
         Kind::EmptyVariant, ""},
        {"DIPS_PulseWidth", [](KyvQuil& d) { return d.DIPS_PulseWidth("1", "5", "1"); },
         ":LIST:PULS:WIDT 1,5,1\r\n", Kind::EmptyVariant, ""},
        {"CI260_PulseWidth", [](KyvQuil& d) { return d.CI260_PulseWidth("0.2"); }, ":LIST:PULS:WIDT 0.2\r\n",
         Kind::EmptyVariant, ""},
        {"DIPS_PulseInterval", [](KyvQuil& d) { return d.DIPS_PulseInterval("10", "100", "10"); },
         ":LIST:PULS:PER 10,100,10\r\n", Kind::EmptyVariant, ""},
        {"MultiArbMode", [](KyvQuil& d) { return d.MultiArbMode("ON"); }, ":OUTP:TYPE:EXTT ON\r\n",
         Kind::EmptyVariant, ""},
        {"AuxillarySignals", [](KyvQuil& d) { return d.AuxillarySignals("3"); }, ":SYST:SET 3\r\n",
         Kind::EmptyVariant, ""},
        {"AuxillaryModulationSignal", [](KyvQuil& d) { return d.AuxillaryModulationSignal("1"); },
         ":INST:NSEL 001\r\n:OUTP:TYPE:DAC 1\r\n", Kind::EmptyVariant, ""},
        {"AuxillaryDistortionSignal", [](KyvQuil& d) { return d.AuxillaryDistortionSignal("2"); },
         ":INST:NSEL 001\r\n:OUTP:TYPE:EXTM 2\r\n", Kind::EmptyVariant, ""},
    };
    // Returning a reference is sound because the list is static and outlives its callers.
    return cases;
}

} // namespace

class KyvQuilGpib : public GpibBench<sim::SimKyvQuil> {
protected:
    // A second name for the bench's simulator, not a copy, so settings made through it reach the
    // instrument the driver talks to.
    sim::SimKyvQuil& generator = instrument;
};

TEST_F(KyvQuilGpib, EveryCommandMemberWithAndWithoutErrorQuery)
{
    // A new driver is opened for each pass, so the checking mode of the first cannot leak into the
    // second.
    for (const bool autoCheck : {false, true}) {
        KyvQuil driver;
        Open(driver, autoCheck);
        for (const CommandCase& c : CommandCases()) {
            SCOPED_TRACE(std::string(c.what) + (autoCheck ? " (checked)" : ""));
            Mark();
            const QVariant result = c.call(driver);
            // With checking on, STAT? is followed by :SYST:ERR? as a second line. The row for an
            // empty SelectInstrumentMode has no line of its own, so there the error query alone is
            // expected: the member skips its command but not the check.
            const QByteArray expected = c.lines + (autoCheck ? QByteArray(":SYST:ERR?\r\n") : QByteArray());
            EXPECT_EQ(Traffic(), expected);
            switch (c.kind) {
            case Kind::Text:
            case Kind::VariantText:
                // The type is checked as well as the text, because an invalid variant also
                // converts to an empty string and would pass the comparison for setters.
                EXPECT_EQ(result.typeId(), QMetaType::QString);
                EXPECT_EQ(result.toString(), c.result);
                break;
            case Kind::EmptyVariant:
            case Kind::None:
                EXPECT_FALSE(result.isValid());
                break;
            }
            EXPECT_EQ(driver.VisaErrorCode(), 0);
        }
        // The simulator's error queue holds nothing to report, so the queries of the checked pass
        // must not bring up a box either.
        EXPECT_TRUE(Shown().isEmpty());
    }
}

TEST_F(KyvQuilGpib, MembersThatDifferFromTheStandardExchange)
{
    KyvQuil driver;
    Open(driver, true);
    EXPECT_EQ(driver.Reset(), QString());
    EXPECT_EQ(Traffic(), QByteArray("*RST\r\n")) << "no error query after a reset";

    // The value is compared as a number, so -1.0 and a -1 after blanks count as -1 too. Nothing is
    // sent for it, not even the error query, although checking is on; -1.5 in the command table is
    // sent as usual.
    for (const char* value : {"-1", "-1.0", "  -1"}) {
        SCOPED_TRACE(value);
        Mark();
        driver.TestDuration(QString::fromLatin1(value));
        EXPECT_TRUE(Traffic().isEmpty());
    }

    // The catalogue entry of SystemConfiguration's queue read is dropped unshown.
    generator.PushErrorReply("-222,\"Data out of range\"");
    Mark();
    EXPECT_EQ(driver.SystemConfiguration().toString(), QStringLiteral("\"DCS\",1,\"VARB\",2,\"VARB\",3"));
    // The error query goes out and takes the pushed entry off the queue, but no box appears,
    // whereas CheckForInstrumentError shows one for a -222 entry in ErrorTranslation.
    EXPECT_EQ(Traffic(), QByteArray(":INST:NSEL 001\r\n:INST:CAT:FULL?\r\n:SYST:ERR?\r\n"));
    EXPECT_TRUE(Shown().isEmpty());

    // Send without its second argument leaves checking on, with False off.
    Mark();
    EXPECT_EQ(driver.Send(QStringLiteral("*CLS"), false).toString(), QString());
    EXPECT_FALSE(driver.AutoCheckForErrors());
    // The False passed to Send outlasts that call: MultiStop, which takes no such argument, now
    // goes out without an error query.
    driver.MultiStop();
    EXPECT_EQ(Traffic(), QByteArray("*CLS\r\n:ABORT:ALL\r\n"));
    Mark();
    // Leaving out the second argument switches checking back on for this call and the ones after
    // it, so a caller that wants it off has to pass False each time.
    EXPECT_EQ(driver.Send(QStringLiteral(":INST:SEL?")).toString(), QStringLiteral("1"));
    EXPECT_TRUE(driver.AutoCheckForErrors());
    EXPECT_EQ(Traffic(), QByteArray(":INST:SEL?\r\n:SYST:ERR?\r\n"));
}

TEST_F(KyvQuilGpib, UnsafeArgumentsAreRefused)
{
    KyvQuil driver;
    Open(driver, true);
    // A semicolon separates commands and a line end closes a message, so A;*RST passed on
    // unchanged would reach the generator as a mode command and a reset. The calls also cover a
    // null character, a bad value in the fifth of six arguments, and StopTest, whose argument is
    // appended directly to the command word.
    const QList<std::function<void()>> calls = {
        [&] { driver.SegmentMode(QStringLiteral("A;*RST")); },
        [&] { driver.SelectInstrument(QStringLiteral("1\r\n*RST")); },
        [&] { driver.SegmentVoltage("1", "2", "M", "3", QString(QChar(0)), "x"); },
        [&] { driver.setRiseTime(QStringLiteral("1\n")); },
        [&] { driver.SelectInstrumentNumber(QStringLiteral("2;")); },
        [&] { driver.AuxillaryModulationSignal(QStringLiteral("2;")); },
        [&] { driver.StopTest(QStringLiteral(";*RST")); },
    };
    for (int i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        // 5 is the Visual Basic error for an invalid procedure call or argument.
        EXPECT_EQ(testsupport::ErrorOf(calls[i]), 5);
        // Two of these members normally send another line before the one with the argument.
        // Nothing may arrive even from them, so the argument has to be checked before the first
        // write, or the generator would be left with half of the exchange.
        EXPECT_TRUE(Traffic().isEmpty());
    }
    // Send stays raw.
    driver.Send(QStringLiteral("*CLS;*RST"), false);
    EXPECT_EQ(Traffic(), QByteArray("*CLS;*RST\r\n"));
}

TEST_F(KyvQuilGpib, AFailedQueryReturnsTheEmptyText)
{
    KyvQuil driver;
    Open(driver, false);
    // A working exchange first, so the failure below can be put down to the silence and not to the
    // connection.
    EXPECT_EQ(driver.InstrumentIdentify(), QStringLiteral("VARB,2,SN1102,2.04"));
    generator.SetSilent(true);
    AnswerBoxes(0);
    EXPECT_EQ(driver.InstrumentIdentify(), QString());
    // An empty text alone does not tell a failed query from an empty reply; the error code does.
    // One unanswered query is also enough to clear InstrumentFound.
    EXPECT_NE(driver.VisaErrorCode(), 0);
    EXPECT_FALSE(driver.InstrumentFound());
}

TEST_F(KyvQuilGpib, WriteOnlyAndReadOnlyProperties)
{
    KyvQuil driver;
    Open(driver, false);
    using automation::CallType;
    // 438 is the Visual Basic error for a property or method the object does not support. RiseTime
    // and Polarity can only be written and RepetitionRate only read, so the opposite direction has
    // to fail by name.
    EXPECT_EQ(testsupport::ErrorOf([&] { automation::CallByName(&driver, "RiseTime", CallType::Get); }), 438);
    EXPECT_EQ(testsupport::ErrorOf([&] { automation::CallByName(&driver, "Polarity", CallType::Get); }), 438);
    EXPECT_EQ(testsupport::ErrorOf([&] { automation::CallByName(&driver, "RepetitionRate", CallType::Let, {"1"}); }),
              438);
    automation::CallByName(&driver, "RiseTime", CallType::Let, {QStringLiteral("2")});
    // There is no Mark before this, so the single line also shows that the three refused calls
    // wrote nothing.
    EXPECT_EQ(Traffic(), QByteArray(":PULS:TRAN 2\r\n"));
    EXPECT_EQ(automation::CallByName(&driver, "RepetitionRate", CallType::Get).toString(), QStringLiteral("0.5"));
}

// ------------------------------------------------------------------ error translation

namespace {

// One entry of the error queue with everything the driver is expected to do about it. The outcomes
// are independent: an entry can give a code without a box, a box without stopping the test, or a
// comment alone.
struct ErrorCase {
    const char* what;
    QByteArray entry;
    int result;
    QString box;      // empty: no box
    QString title;
    // Icon bits of the message box only: 16 is the critical icon, 0 means no icon.
    int icon;
    bool focusBack;
    QString stop;     // empty: no StopTheTest
    QString comment;  // empty: no SendBackComment
};

} // namespace

// Feeds one queue entry at a time to CheckForInstrumentError and compares the code, the box and
// three signals. A single driver serves all cases, so whatever a case leaves in the responder or
// the spies has to be cleared before the next.
TEST_F(KyvQuilGpib, ErrorTranslation)
{
    const QString system = QStringLiteral("Stelvar System Error");
    const QString lib = QStringLiteral("Trelix32");
    const QString reset = QStringLiteral("\rA hardware reset (Power Off & On) is required.");
    // Builds the box text as a title line, two carriage returns and the explanation. The hardware
    // errors 307, 308, 309 and 311 append the reset advice after it.
    auto heading = [](const char* h, const char* d) {
        return QString::fromLatin1(h) + QStringLiteral("\r\r") + QString::fromLatin1(d);
    };
    // "No error" is matched in any case and wins over the number, so -222,nO eRRor here gives 0
    // and no box. -101, -102 and -113 become -100, -200 and -300 silently. For -310 the text
    // selects the box: an entry with both 301 and 306 must report the interlock, so 306 has to be
    // looked for first, and an entry with no known token is shown as it came. Other numbers mostly
    // show the raw entry under the library title and return 0; XON and XOFF are stripped before
    // that, and a NO ACK text shows the box without stopping the test.
    const QList<ErrorCase> cases = {
        {"no error", "0,\"No error\"", 0, {}, {}, 0, false, {}, {}},
        {"no error in mixed case", "-222,nO eRRor here", 0, {}, {}, 0, false, {}, {}},
        {"dut failure", "-500,\"Dut Failure\"", 0, {}, {}, 0, false, {}, "DUT Fail : "},
        {"-101", "-101,\"Invalid character\"", -100, {}, {}, 0, false, {}, {}},
        {"-102", "-102,\"Syntax error\"", -200, {}, {}, 0, false, {}, {}},
        {"-113", "-113,\"Undefined header\"", -300, {}, {}, 0, false, {}, {}},
        {"-360 silent", "-360,\"Comm error\"", 0, {}, {}, 0, false, {}, {}},
        {"-110 shown", "-110,\"Command header error\"", 0, "-110,\"Command header error\"", lib, 0, true,
         "-110,\"Command header error\"", {}},
        {"no ack: no stop", "-400,\"NO ACK from card\"", 0, "-400,\"NO ACK from card\"", lib, 0, true, {}, {}},
        {"number only", "-222", 0, "-222", lib, 0, true, "-222", {}},
        {"XON and XOFF removed", "\x13-222,\"Range\"\x11", 0, "-222,\"Range\"", lib, 0, true, "-222,\"Range\"", {}},
        {"first field not a number", "abc,\"what\"", 0, {}, {}, 0, false, {}, {}},
        {"306 before 301", "-310,\"301 306\"", -310, heading("Error 306 : Interlock Open", "Please check the Interlock."),
         system, 16, false, "-310,\"301 306\"", {}},
        {"301", "-310,\"301\"", -310, heading("Error 301 : Invalid Module ID", "The Instrument ID is invalid."), system,
         16, false, "-310,\"301\"", {}},
        {"302", "-310,\"302\"", -310,
         heading("Error 302 : No Module Found", "No module has been detected in the system."), system, 16, false,
         "-310,\"302\"", {}},
        {"303", "-310,\"303\"", -310,
         heading("Error 303 : Output Voltage is overlimit", "The output Voltage has exceeded the specified limits."),
         system, 16, false, "-310,\"303\"", {}},
        {"304", "-310,\"304\"", -310,
         heading("Error 304 : Output Current is overlimit", "The output current has exceeded the specified limits."),
         system, 16, false, "-310,\"304\"", {}},
        {"305", "-310,\"305\"", -310, heading("Error 305 : DUT Failure Error", "A DUT failure error has been detected."),
         system, 16, false, "-310,\"305\"", {}},
        {"307", "-310,\"307\"", -310,
         heading("Error 307 : DCS Overcurrent", "A DCSSefa overcurrent error has been detected.") + reset, system, 16,
         false, "-310,\"307\"", {}},
        {"308", "-310,\"308\"", -310,
         heading("Error 308 : DCS OverVoltage", "A DCSSefa overvoltage error has been detected.") + reset, system, 16,
         false, "-310,\"308\"", {}},
        {"309", "-310,\"309\"", -310,
         heading("Error 309 : DCS OverTemperature", "A DCSSefa overtemperature error has been detected.") + reset,
         system, 16, false, "-310,\"309\"", {}},
        {"311", "-310,\"311\"", -310,
         heading("Error 310 : PA OverTemperature", "An AMPTibo overtemperature error has been detected.") + reset,
         system, 16, false, "-310,\"311\"", {}},
        {"no token", "-310,\"other\"", -310, "-310,\"other\"", system, 16, false, "-310,\"other\"", {}},
    };
    KyvQuil driver;
    Open(driver, true);
    // The spies are attached once, before the loop, and record each emission with its arguments.
    QSignalSpy focus(&driver, &DriverSkeleton::SetFocusBack);
    QSignalSpy stops(&driver, &DriverSkeleton::StopTheTest);
    QSignalSpy comments(&driver, &DriverSkeleton::SendBackComment);
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        ui::TestResponder::Instance().Clear();
        focus.clear();
        stops.clear();
        comments.clear();
        // An answer is queued just for cases that should raise a box.
        if (!c.box.isEmpty())
            AnswerBoxes(1);
        // The entry has to be in the queue before the check, which fetches it with its own error
        // query.
        generator.PushErrorReply(c.entry);
        const QVariant code = driver.CheckForInstrumentError(true);
        // The code is a 16-bit integer, the size of a Visual Basic Integer, and not a plain int;
        // callers by name see that type.
        EXPECT_EQ(code.typeId(), QMetaType::Short);
        EXPECT_EQ(code.toInt(), c.result);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(Shown().isEmpty());
        } else {
            // The asserts on sizes guard the at(0) calls that follow. A failed one leaves the
            // whole test, so the cases after it are not run.
            ASSERT_EQ(Shown().size(), 1);
            EXPECT_EQ(Shown().at(0).prompt, c.box);
            EXPECT_EQ(Shown().at(0).title, c.title);
            // The mask 0x70 keeps the icon and drops the button set in the low bits: 16 with OK
            // and Cancel is 17, and 17 & 0x70 is 16 again.
            EXPECT_EQ(Shown().at(0).buttons & 0x70, c.icon);
        }
        EXPECT_EQ(focus.size(), c.focusBack ? 1 : 0);
        ASSERT_EQ(stops.size(), c.stop.isEmpty() ? 0 : 1);
        if (!c.stop.isEmpty()) {
            // The signal carries the raw entry even when the box shows a translated text: for 303
            // the box explains the output voltage while the signal says -310,"303".
            EXPECT_EQ(stops.at(0).at(0).toString(), c.stop);
        }
        ASSERT_EQ(comments.size(), c.comment.isEmpty() ? 0 : 1);
        if (!c.comment.isEmpty()) {
            EXPECT_EQ(comments.at(0).at(0).toString(), c.comment);
        }
    }
}

// ------------------------------------------------------------------ the same lines on a serial link

class KyvQuilSerial : public PtyBench<sim::SimKyvQuil> {
protected:
    sim::SimKyvQuil& generator = instrument;
};

TEST_F(KyvQuilSerial, EveryCommandMemberEndsWithCr)
{
    KyvQuil driver;
    // Error checking is switched on here by the third argument, which is why the error query is
    // added to every expected text below.
    driver.QuickInitialise(QStringLiteral("RS232"), QStringLiteral("7"), true, false);
    ASSERT_TRUE(driver.InstrumentFound());
    for (const CommandCase& c : CommandCases()) {
        SCOPED_TRACE(c.what);
        // The raw input keeps growing over the whole test, so its size before the call marks where
        // this row's bytes begin.
        const qsizetype mark = generator.RawInput().size();
        const QVariant result = c.call(driver);
        // The serial transport sends a line ended by CR LF with CR alone.
        QByteArray expected = c.lines + ":SYST:ERR?\r\n";
        // For Start this turns :INIT and :SYST:ERR?, both ended by CR LF, into the same two lines
        // each ended by a single CR. Rows with two lines of their own are converted in the same
        // step.
        expected.replace("\r\n", "\r");
        EXPECT_EQ(generator.RawInput().mid(mark), expected);
        // A serial reply keeps its line end.
        if ((c.kind == Kind::Text || c.kind == Kind::VariantText) && !c.result.isEmpty()) {
            // STAT? gives IDLE with a line feed here but plain IDLE on GPIB, so code that compares
            // replies must allow for both. Setters are left out of this check because no reply
            // arrives whose line end could be kept.
            EXPECT_EQ(result.toString(), c.result + QStringLiteral("\n"));
        }
        EXPECT_EQ(driver.VisaErrorCode(), 0);
    }
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(KyvQuilGpib, SendRawGoesPastTheTransport)
{
    KyvQuil driver;
    Open(driver, false);
    driver.SetTXRXLOG(true);
    driver.SendRaw(0, kAddress, QStringLiteral("*TRG"), 2); // EOI with the last byte
    // No CR LF is added, unlike the lines of the command table, so the caller decides the exact
    // bytes and the last argument how the message ends.
    EXPECT_EQ(Traffic(), QByteArray("*TRG"));
    Mark();
    driver.SendRaw(0, kAddress, QStringLiteral("*TRG"), 1); // a line feed after it
    EXPECT_EQ(Traffic(), QByteArray("*TRG\n"));
    // The raw path must leave the driver's error code at zero when it succeeds, just as the normal
    // members do.
    EXPECT_EQ(driver.VisaErrorCode(), 0);
}
