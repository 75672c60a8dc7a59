/*
 * Checks the bytes that ACSwitch sends to the simulated switch and what it makes of the answers.
 * One table of calls is run twice, without and with the error query after a command; further tests
 * cover refused values, identity replies, error codes, and the box and kept text after a refusal.
 * The second argument of OpenSwitch turns the error query on, and MarkSwitchTraffic sets the point
 * from which SwitchTraffic counts.
 */
#include "AcSourceTestSupport.h"

#include "common/VbError.h"

#include <QLocale>
#include <clocale>
#include <functional>

namespace {

// The label is more than a trace text: the test with error checking picks out "reset", "complete?"
// and labels starting with "counts" by name, so renaming one of these changes what is expected.
struct CommandCase {
    const char* what;
    std::function<void(ACSwitch&)> call;
    QByteArray bytes; // exactly what the switch receives; empty: nothing
};

const QList<CommandCase>& CommandCases()
{
    // MAINS alone and PHASE A send nothing, whereas "phase c" is taken as C, "three phase" as
    // THREE and an empty phase as SINGLE. Numbers come in two forms: SetInterval writes 0.5
    // plainly and 10 / 3 with fifteen digits, while SetDuration and SetPhaseAngle keep a place for
    // the sign. There 0.02 becomes .02 after an extra blank, and the minus of -30 fills that
    // place.
    static const QList<CommandCase> cases = {
        {"output MAINSON", [](ACSwitch& d) { d.SetOutputConds(1, "MainsOn"); }, ":OUTPUT:POWER MAINS\r\n"},
        {"output NODUTPOWER", [](ACSwitch& d) { d.SetOutputConds(1, "NODUTPOWER"); }, ":OUTPUT:POWER ALLOFF\r\n"},
        {"output ACSOURCE", [](ACSwitch& d) { d.SetOutputConds(1, "acsource"); }, ":OUTPUT:POWER ACSOURCE\r\n"},
        {"output MAINS alone", [](ACSwitch& d) { d.SetOutputConds(1, "MAINS"); }, ""},
        {"disable a", [](ACSwitch& d) { d.SelectPhaseToDisable(1, "a"); }, ":PHASE:DISABLE PHA\r\n"},
        {"disable B", [](ACSwitch& d) { d.SelectPhaseToDisable(1, "B"); }, ":PHASE:DISABLE PHB\r\n"},
        {"disable phase c", [](ACSwitch& d) { d.SelectPhaseToDisable(1, "phase c"); }, ":PHASE:DISABLE PHC\r\n"},
        {"disable ALL", [](ACSwitch& d) { d.SelectPhaseToDisable(1, "ALL"); }, ":PHASE:DISABLE ALLPH\r\n"},
        {"disable PHASE A", [](ACSwitch& d) { d.SelectPhaseToDisable(1, "PHASE A"); }, ""},
        {"enable ALL", [](ACSwitch& d) { d.SelectPhaseToEnable(1, "ALL"); }, ":PHASE:ENABLE ALLPH\r\n"},
        {"enable A", [](ACSwitch& d) { d.SelectPhaseToEnable(1, "A"); }, ":PHASE:ENABLE PHA\r\n"},
        {"enable PHASE A", [](ACSwitch& d) { d.SelectPhaseToEnable(1, "PHASE A"); }, ""},
        {"mode normal", [](ACSwitch& d) { d.SetMode(1, "normal"); }, ":MODE NORMAL\r\n"},
        {"mode INVERSE", [](ACSwitch& d) { d.SetMode(1, "INVERSE"); }, ":MODE INVERSE\r\n"},
        {"mode ALTERNATE", [](ACSwitch& d) { d.SetMode(1, "ALTERNATE"); }, ":MODE ALTERNATE\r\n"},
        {"mode unknown", [](ACSwitch& d) { d.SetMode(1, "BURST"); }, ""},
        {"operation INTERRUPTION", [](ACSwitch& d) { d.SetOperation(1, "INTERRUPTION"); }, ":OPERATION INTERRUPTION\r\n"},
        {"operation DIPS", [](ACSwitch& d) { d.SetOperation(1, "DIPS"); }, ":OPERATION DIPS\r\n"},
        {"operation inrush", [](ACSwitch& d) { d.SetOperation(1, "inrush"); }, ":OPERATION INRUSH\r\n"},
        {"phase THREE", [](ACSwitch& d) { d.SetPhase(1, "three phase"); }, ":POWER:SOURCE THREE\r\n"},
        {"phase empty", [](ACSwitch& d) { d.SetPhase(1, ""); }, ":POWER:SOURCE SINGLE\r\n"},
        {"static MAINS", [](ACSwitch& d) { d.SetStaticConds(1, "MAINS"); }, ":STAICPWR MAINS\r\n"},
        {"static ACSOURCE", [](ACSwitch& d) { d.SetStaticConds(1, "ACSOURCE"); }, ":STAICPWR ACSOURCE\r\n"},
        {"trigger ASYNC", [](ACSwitch& d) { d.SetTrigger(1, "ASYNC"); }, ":TRIG ASYNC\r\n"},
        {"trigger sync", [](ACSwitch& d) { d.SetTrigger(1, "sync"); }, ":TRIG SYNC\r\n"},
        {"start IMMEDIATE", [](ACSwitch& d) { d.Start(1, "IMMEDIATE"); }, ":INIT\r\n"},
        {"start DEFAULT", [](ACSwitch& d) { d.Start(1, "DEFAULT"); }, ":INIT DEFAULT\r\n"},
        {"start CONTINUOUS", [](ACSwitch& d) { d.Start(1, "CONTINUOUS"); }, ":INIT:CONT 1\r\n"},
        {"interval 0.5", [](ACSwitch& d) { d.SetInterval(1, 0.5); }, ":TREP 0.5\r\n"},
        {"interval 10", [](ACSwitch& d) { d.SetInterval(1, 10.0); }, ":TREP 10\r\n"},
        {"interval 1/3", [](ACSwitch& d) { d.SetInterval(1, 10.0 / 3); }, ":TREP 3.33333333333333\r\n"},
        // The count is read back.
        {"counts 5", [](ACSwitch& d) { d.SetNumofCounts(1, 5); }, ":TEST:COUNT 5\r\n:TEST:COUNT?\r\n"},
        {"counts as text", [](ACSwitch& d) { d.SetNumofCounts(1, QStringLiteral(" 12 ")); },
         ":TEST:COUNT 12\r\n:TEST:COUNT?\r\n"},
        {"angle 90", [](ACSwitch& d) { d.SetPhaseAngle(1, 90); }, ":TPHASE  90\r\n"},
        {"angle 0", [](ACSwitch& d) { d.SetPhaseAngle(1, 0); }, ":TPHASE  0\r\n"},
        {"angle -30", [](ACSwitch& d) { d.SetPhaseAngle(1, -30); }, ":TPHASE -30\r\n"},
        {"duration 0.02", [](ACSwitch& d) { d.SetDuration(1, 0.02); }, ":TEVENT  .02\r\n"},
        {"duration 1.5", [](ACSwitch& d) { d.SetDuration(1, 1.5); }, ":TEVENT  1.5\r\n"},
        {"complete?", [](ACSwitch& d) { d.IsSwitchComplete(1); }, "*OPC?\r\n"},
        {"frequency", [](ACSwitch& d) { d.GetFrequency(); }, ":MEASURE:FREQUENCY?\r\n"},
        {"stop", [](ACSwitch& d) { d.StopTest(1); }, ":ABORT\r\n"},
        {"clear", [](ACSwitch& d) { d.Clear(); }, "*CLS\r\n"},
        {"reset", [](ACSwitch& d) { d.Reset(); }, ""},
    };
    return cases;
}

} // namespace

TEST_F(GpibBench, EachSwitchMemberSendsItsExactLine)
{
    ACSwitch driver;
    OpenSwitch(driver, false);
    for (const CommandCase& c : CommandCases()) {
        SCOPED_TRACE(c.what);
        // One driver serves the whole table, so the mark has to move for each row; otherwise a row
        // would also see the lines of the rows before it.
        MarkSwitchTraffic();
        c.call(driver);
        EXPECT_EQ(SwitchTraffic(), c.bytes);
        EXPECT_EQ(driver.VisaErrorCode(), 0);
    }
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(GpibBench, WithErrorCheckingEveryCheckedMemberQueriesTheErrorQueueWithTwoCarriageReturns)
{
    ACSwitch driver;
    OpenSwitch(driver, true);
    for (const CommandCase& c : CommandCases()) {
        SCOPED_TRACE(c.what);
        MarkSwitchTraffic();
        // The query ends in two carriage returns, while commands end in a carriage return and a
        // line feed. It follows even a call that sends nothing, such as "mode unknown"; "reset" is
        // the exception and causes no query.
        const QByteArray query = ":SYST:ERR?\r\r";
        bool lineOnly = QByteArray(c.what) == "reset";
        if (QByteArray(c.what) == "complete?") {
            // A poll of a busy switch goes on: the queue is read with the
            // answer that ends it.
            lineOnly = driver.IsSwitchComplete(1).toString().toUpper().contains(QStringLiteral("NOT FINISHED"));
        } else {
            c.call(driver);
        }
        // For "counts 5" the text starts as set line, read line, query. The replacement puts one
        // more query ahead of :TEST:COUNT?, which gives set, query, read, query.
        QByteArray expected = lineOnly ? c.bytes : c.bytes + query;
        // A setting read back has its own error query before the read.
        if (QByteArray(c.what).startsWith("counts"))
            expected.replace(":TEST:COUNT?", query + ":TEST:COUNT?");
        EXPECT_EQ(SwitchTraffic(), expected);
    }
}

TEST_F(GpibBench, IntervalUsesAPointUnderACommaLocale)
{
    // A German locale writes 0.25 as 0,25. Both the Qt default and the C locale are changed, so a
    // number formatted through either one would show the comma.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char* cLocale = std::setlocale(LC_NUMERIC, nullptr);
    // The text behind the pointer from setlocale may be overwritten by the next call, so the name
    // is copied before the locale changes.
    const std::string saved = cLocale ? cLocale : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");

    ACSwitch driver;
    OpenSwitch(driver, false);
    driver.SetInterval(1, 0.25);
    driver.SetDuration(1, 0.125);

    // Both settings belong to the whole process and would carry over into later tests, so they are
    // put back before the comparison.
    std::setlocale(LC_NUMERIC, saved.c_str());
    QLocale::setDefault(previous);
    EXPECT_EQ(SwitchTraffic(), QByteArray(":TREP 0.25\r\n:TEVENT  .125\r\n"));
}

TEST_F(GpibBench, ValuesThatAreNoNumbersSendNothingAndFailTheCall)
{
    ACSwitch driver;
    OpenSwitch(driver, false);
    struct Refused {
        const char* what;
        std::function<void()> call;
        int error;
    };
    // The numbers are the classic Visual Basic errors: 13 type mismatch, 6 overflow, 5 invalid
    // call. The angle 40000 is a proper number but exceeds 32767, the largest 16-bit Integer,
    // hence 6. Text such as "5;*RST" must fail as a whole and not pass as 5.
    const QList<Refused> refused = {
        {"count with a command", [&] { driver.SetNumofCounts(1, QStringLiteral("5;*RST")); }, 13},
        {"count with a line end", [&] { driver.SetNumofCounts(1, QStringLiteral("5\r\n:ABORT")); }, 13},
        {"angle word", [&] { driver.SetPhaseAngle(1, QStringLiteral("ninety")); }, 13},
        {"angle out of range", [&] { driver.SetPhaseAngle(1, 40000); }, 6},
        {"interval infinite", [&] { driver.SetInterval(1, std::numeric_limits<double>::infinity()); }, 5},
        {"duration undefined", [&] { driver.SetDuration(1, std::numeric_limits<double>::quiet_NaN()); }, 5},
        {"duration text", [&] { driver.SetDuration(1, QStringLiteral(".02 ;:INIT")); }, 13},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        MarkSwitchTraffic();
        try {
            r.call();
            // Reached when nothing was thrown; without it a call that silently dropped the value
            // would pass.
            ADD_FAILURE() << "the call did not fail";
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number(), r.error);
        }
        EXPECT_TRUE(SwitchTraffic().isEmpty());
    }
}

TEST_F(GpibBench, QueriesReturnTheSwitchReplies)
{
    ACSwitch driver;
    OpenSwitch(driver, true);
    // The replies now carry flow-control characters, so the exact comparisons below also prove
    // that the driver strips them.
    simSwitch.SetFlowCharactersInReplies(true);
    simSwitch.SetFrequencyText("49.98");
    EXPECT_EQ(driver.GetFrequency().toString(), QStringLiteral("49.98"));
    EXPECT_EQ(driver.IsSwitchComplete(1).toString(), QStringLiteral("FINISHED"));
    EXPECT_EQ(driver.SelectPhaseToDisable(1, "A").toString(), QString());
    EXPECT_EQ(driver.SetMode(1, "NORMAL").toString(), QString());
    EXPECT_EQ(simSwitch.Mode(), QStringLiteral("NORMAL"));
    EXPECT_FALSE(simSwitch.EnabledPhases().contains(QStringLiteral("PHA")));
}

TEST_F(GpibBench, NameFillsTheIdentityFields)
{
    struct IdentityCase {
        QByteArray reply;
        QString manufacturer, model, serial, hardware, firmware;
    };
    // The reply is split at commas, and " FW1.4 " is stored without its blanks although NAME
    // returns the reply untouched. With four parts the firmware stays empty; parts after the fifth
    // are ignored, so the last row ends with firmware 3.
    const QList<IdentityCase> cases = {
        {"Harlund,AC Switch 3,SN1001,HW2, FW1.4 ", "Harlund", "AC Switch 3", "SN1001", "HW2", "FW1.4"},
        {"Harlund,KYV SWITCH,SN7,HW9", "Harlund", "KYV SWITCH", "SN7", "HW9", ""},
        {"Harlund,switch,1,2,3,4,5", "Harlund", "switch", "1", "2", "3"},
    };
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(c.reply.constData());
        // A new driver for each row: firmware left over from the first row would spoil the empty
        // one expected in the second.
        ACSwitch driver;
        OpenSwitch(driver, false);
        simSwitch.SetIdentity(c.reply);
        EXPECT_EQ(driver.NAME(1).toString(), QString::fromLatin1(c.reply));
        EXPECT_EQ(SwitchTraffic(), QByteArray("*CLS\r\n*IDN?\r\n"));
        EXPECT_EQ(driver.property("Manufacturer").toString(), c.manufacturer);
        EXPECT_EQ(driver.property("Instrumentname").toString(), c.model);
        EXPECT_EQ(driver.property("InstrumentSerialNumber").toString(), c.serial);
        EXPECT_EQ(driver.property("HardwareVersion").toString(), c.hardware);
        EXPECT_EQ(driver.property("FirmwareVersion").toString(), c.firmware);
        EXPECT_TRUE(driver.InstrumentFound());
    }
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(GpibBench, NameOfAnotherInstrumentShowsTheWrongInstrumentBoxOnce)
{
    ACSwitch driver;
    OpenSwitch(driver, false);
    QSignalSpy states(&driver, &DriverFrame::ReflectCommsState);
    simSwitch.SetIdentity("Harlund,AC Source 5,SN1,FW2");
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);

    EXPECT_EQ(driver.NAME(1).toString(), QStringLiteral("Harlund,AC Source 5,SN1,FW2"));
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().at(0).title, QStringLiteral("Communications Error"));
    EXPECT_TRUE(Shown().at(0).prompt.contains(QStringLiteral("Incorrect Instrument")));
    EXPECT_TRUE(Shown().at(0).prompt.contains(QStringLiteral("AC Source 5")));
    EXPECT_TRUE(Shown().at(0).prompt.contains(QStringLiteral("AC Switch")));
    // NAME returned the reply in full, yet the driver gives the instrument up: no name is stored
    // and ReflectCommsState is not sent.
    EXPECT_FALSE(driver.InstrumentFound());
    EXPECT_TRUE(driver.property("Instrumentname").toString().isEmpty());
    EXPECT_TRUE(states.isEmpty());

    // Not found any more: NAME sends nothing.
    MarkSwitchTraffic();
    EXPECT_FALSE(driver.NAME(1).isValid());
    EXPECT_TRUE(SwitchTraffic().isEmpty());
}

TEST(ACSwitchTranslation, ErrorQueueCodesMapToTheTable)
{
    // Translating needs no connection, so there is no bench, and the shared responder has to be
    // cleared by hand for the check at the end.
    ui::TestResponder::Instance().Clear();
    ACSwitch driver;
    // Codes are not simply passed through: -360 becomes -300, while -113 and -222 give 0, so a 0
    // does not prove that the switch had no error. Control characters 19 and 17 around a reply are
    // skipped, and text without a number gives 0.
    const QList<QPair<QString, int>> table = {
        {"0,\"No error\"", 0},
        {"-100,\"Command error\"", -100},
        {"-200,\"Execution error\"", -200},
        {"-300,\"Device-specific error\"", -300},
        {"-310,\"System error\"", -310},
        {"-360,\"Communication error\"", -300},
        {"-113,\"Undefined header\"", 0},
        {"-222,\"Data out of range\"", 0},
        {QString(QChar(19)) + "-310,x" + QChar(17), -310},
        {"garbage", 0},
    };
    for (const auto& [reply, code] : table) {
        SCOPED_TRACE(reply.toStdString());
        EXPECT_EQ(driver.TranslateInstrumentErrorCode(reply), code);
    }
    EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty());
}

// A start the switch refuses is checked at once: the execution-error box,
// and the refusal kept for the caller with the switch's own text.
TEST_F(GpibBench, MissingZeroCrossShowsTheExecutionErrorBox)
{
    ACSwitch driver;
    OpenSwitch(driver, true);
    simSwitch.SetZeroCrossMissing(true);
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    driver.Start(1, "IMMEDIATE");
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().at(0).title, QStringLiteral("Execution Error"));
    EXPECT_EQ(Shown().at(0).prompt,
              QStringLiteral("Error : No Zero Cross signal Detected.\r\rPlease check that the Mains input at "
                             "the rear of the\rAC Switch is connected and restart the software again.\r"));
    EXPECT_EQ(Shown().at(0).buttons, ui::vbCritical | ui::vbOKOnly);
    EXPECT_TRUE(driver.InstrumentFound());
    // The kept text is the command without its line end, in quotes, followed by the queue entry.
    // Taking it also clears it, so the second call returns an empty text.
    EXPECT_EQ(driver.TakeRefusedCommand().toStdString(),
              "\":INIT\": -200,\"Execution error; NO ZEROCROSS SIGNAL DETECTED\"");
    EXPECT_EQ(driver.TakeRefusedCommand(), QString());
}

// Every checked member keeps the first refusal only, with the line it
// refused; a line the switch takes keeps none.
TEST_F(GpibBench, TheSwitchKeepsItsFirstRefusal)
{
    ACSwitch driver;
    OpenSwitch(driver, true);
    driver.SetMode(1, "NORMAL");
    EXPECT_EQ(driver.TakeRefusedCommand(), QString());
    // With no code given the switch uses -222, as the text expected at the end shows. The second
    // refusal has -224 so that the two can be told apart.
    simSwitch.SetFaultAt(1, sim::SimInstrument::Fault::Refuse);
    driver.SetInterval(1, 0.5);
    simSwitch.SetFaultAt(1, sim::SimInstrument::Fault::Refuse, -224, QStringLiteral("Illegal parameter value"));
    driver.SetDuration(1, 0.02);
    EXPECT_EQ(driver.TakeRefusedCommand().toStdString(), "\":TREP 0.5\": -222,\"Data out of range\"");
    EXPECT_EQ(driver.TakeRefusedCommand(), QString());
}

TEST_F(GpibBench, ErrorQueryWithoutEchoTakesTheEntryAndShowsNothing)
{
    ACSwitch driver;
    OpenSwitch(driver, true);
    // After a refused start an entry like this brings up a box. Checked with false it is still
    // taken from the queue, so the count falls to 0, but no box appears.
    simSwitch.PushError(-200, "no zerocross signal detected");
    EXPECT_FALSE(driver.CheckForInstrumentError(false).isValid());
    EXPECT_EQ(simSwitch.ErrorCount(), 0);
    EXPECT_TRUE(Shown().isEmpty());

    // With automatic checking off, even a check with true sends no query: the entry stays in the
    // queue and the count stays 1.
    driver.setAutoCheckForErrors(false);
    simSwitch.PushError(-100, "Command error");
    MarkSwitchTraffic();
    EXPECT_FALSE(driver.CheckForInstrumentError(true).isValid());
    EXPECT_TRUE(SwitchTraffic().isEmpty());
    EXPECT_EQ(simSwitch.ErrorCount(), 1);
}
