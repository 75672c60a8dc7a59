/*
 * Calls the instrument error and message functions with chosen codes and replies, then checks the
 * box shown, the value returned and the state left behind. Cases() builds a table of expectations,
 * and the first test runs its rows one by one from a known starting state. The tests after it
 * cover what a row cannot hold: the comment on the test record, the DDE command line, the echo
 * flag passed by reference and the reconfiguration hook. The functions work on globals such as
 * CurrentTest, PulseResultText and Communications, so a test sets the ones it reads before it
 * makes the call.
 */
#include "tests/links/FakeDriver.h"
#include "tests/links/LinksBench.h"

#include "vantor/config/ReconfigureSystem.h"
#include "vantor/links/InstrumentErrors.h"
#include "vantor/links/InstrumentLinks.h"
#include "vantor/base/ShellRoutines.h"
#include "tests/support/RunPhases.h"

#include <functional>

namespace {

// One message as the operator sees it and what it leaves behind. The run
// starts running, the test and the pulse result "PASS", the EUT display on.
struct MessageCase {
    // Goes into the failure trace, so a failing check in the shared loop names its row.
    const char* name;
    // Kept as a function because the table is built before any row's starting state is set; the
    // loop runs it only after the reset. QVariant lets calls with different return types share one
    // field.
    std::function<QVariant()> call;
    // Where the function hands the button back, the same number stands again in result: "comms 2
    // retry" queues 4 and expects 4, "comms 2 cancel" queues 2 and expects 2.
    int answer;         // queued answer; 0: no box expected
    // Title, prompt and style are compared only when answer is not 0, so rows without a box leave
    // them empty.
    QString title;
    QString prompt;
    // Sum of the message box's button and icon flags: 53 is 5 (retry and cancel) plus 48
    // (exclamation), 68 is 4 (yes and no) plus 64 (information), and a plain 16 is a lone OK
    // button with the critical icon.
    int style;
    // A 0 or false here is a valid value and is compared, as a number; only {} skips the check.
    QVariant result;    // invalid: not checked
    // The run is under way before the call, so UnderWay means the message left it alone and None
    // means the message ended it.
    RunPhase runPhase;
    // Expected status of the test record; "PASS" means the call did not touch it.
    QString status;
    // Held apart from status because the two can differ: the power rows that show a box expect
    // status "ABORTED" with the pulse result still "PASS", and "class -200 init" expects "FAIL"
    // beside "PASS".
    QString pulseResult;
    // True where the message must switch the display from On to Off; the default lets the other
    // rows leave it out.
    bool eutOff = false;
    // Compared as a whole list, so the empty default also demands that the message made no
    // recorded call on the source driver.
    QStringList driverCalls = {};
};

// Lets a function without a return value fit MessageCase::call. The invalid QVariant it returns
// carries no result, which is why the rows that use it put {} in the result field.
QVariant Void(const std::function<void()>& call)
{
    call();
    return QVariant();
}

// The titles are compared character for character, so each constant has to match the text the
// functions show, spelling included.
const QString kSys = QStringLiteral("Instrument System Error");
const QString kComms = QStringLiteral("Communications Error");
const QString kSetup = QStringLiteral("Test Sequnce Error");
const QString kPower = QStringLiteral("Power Magnetics Error");
// Equal to the value the loop sets before each call, so in a row it reads as "unchanged".
const QString P = QStringLiteral("PASS");
// The status the power rows expect once a box is shown; codes 0 and 6 show none and keep "PASS".
const QString A = QStringLiteral("ABORTED");

// Builds the rows afresh and returns them by value. The fields are filled by position, so a new
// field belongs at the end of MessageCase with a default, or every row has to change. The last two
// fields have defaults and may be left out.
QList<MessageCase> Cases()
{
    // Shared by three rows. One of them passes "115;006" and still expects this text and not the
    // EUT failure text of 115, so 006 wins even when it stands second in the reply.
    const QString interlock = QStringLiteral("Error 006 : INTERLOCK OPEN\n\nThe 'INTERLOCK CIRCUIT' is open\n"
                                             "Press the Interlock Reset button.\nAnd Restart the Test");
    // Rows are grouped by the function they call. Groups also try a code with no message of its
    // own, such as sequence 4, comms 7, setup 10, coil 5 and "-310,999": no box, and the run,
    // status and pulse result stay as they were. A message whose answer matters has one row per
    // button, as "setup 2 yes" and "setup 2 no". In the class rows the reply's leading number
    // decides the result: "-360,x" is expected to come back as -300 and "+7,x" as 0.
    return {
        // ShowSequenceError
        {"sequence 1", [] { return Void([] { ShowSequenceError(1, "Dips"); }); }, 1, kSys,
         "Error 1 : Test Configuration\n\nThe setup information for the TestDips is incorrect\n"
         "Contact your local support office for further details.\n\nYou may continue using the system.\n"
         "But you shall be unable to access the pulseDips",
         16, {}, RunPhase::None, P, P},
        {"sequence 2", [] { return Void([] { ShowSequenceError(2, ""); }); }, 1, kSys,
         "Error 2 : The Pelmar is already running.\n\nThe PELMAR is already running.\n"
         "Only one instance of the PELMAR \nmay be executed at any time.",
         16, {}, RunPhase::None, P, P},
        {"sequence 3", [] { return Void([] { ShowSequenceError(3, "System Details"); }); }, 1, kSys,
         " System Details Error 2 : System Details not available.\n\n", 16, {}, RunPhase::None, P, P},
        {"sequence 4", [] { return Void([] { ShowSequenceError(4, "x"); }); }, 0, {}, {}, 0, {}, RunPhase::UnderWay, P, P},
        // ShowCommsMessage
        {"comms 1", [] { return ShowCommsMessage(1, "x"); }, 4, kComms,
         "Message 1 : Connection Failure\n\nUnable to communicate with the \n"
         "Please check that all connections are correct\nSelect the communications setup option\n"
         "or select connect option to retry.",
         53, 0, RunPhase::None, P, P},
        {"comms 2 retry", [] { return ShowCommsMessage(2, "x"); }, 4, kComms,
         "Message 2 : Communications Error\n\nA communications error has occured\n"
         "Do you wish to retry or cancel the test?",
         37, 4, RunPhase::UnderWay, P, P},
        {"comms 2 cancel", [] { return ShowCommsMessage(2, "x"); }, 2, kComms,
         "Message 2 : Communications Error\n\nA communications error has occured\n"
         "Do you wish to retry or cancel the test?",
         37, 2, RunPhase::UnderWay, P, P},
        {"comms 3", [] { return ShowCommsMessage(3, "7"); }, 1, kComms,
         "Message 3 : Comm Port Setup Failure\n\nAn error occured when setting up the Comm Port.\n"
         "Comm Port 7 is either unsupported or invalid.\nPlease check that Comm Port 7 is available\n"
         "and no other package is currently using it.\n",
         48, 0, RunPhase::UnderWay, P, P},
        {"comms 4", [] { return ShowCommsMessage(4, "3"); }, 1, kComms,
         "Comms Test : Communications Failure\n\nUnable to communicate with the KYV Rask on Comm Port 3.\r\n"
         "Please check that the KYV Rask is connected\nand powered up on Comm Port  3\r",
         64, 0, RunPhase::UnderWay, P, P},
        {"comms 5", [] { return ShowCommsMessage(5, "KYV XYZ"); }, 1, kComms,
         "Comms Test : Incorrect Instrument\n\nThe incorrect instrument is connected.\n"
         "The following message was read\nKYV XYZ\r",
         64, 0, RunPhase::UnderWay, P, P},
        {"comms 6", [] { return ShowCommsMessage(6, ""); }, 1, kComms,
         "Comms Operational Error\r\rCommunications cannot be opened while in non-live mode.\r"
         "Live mode can be selected in System Setup.\r",
         64, 0, RunPhase::None, P, P},
        {"comms 10", [] { return ShowCommsMessage(10, ""); }, 1, kComms,
         "Comms Test : Serial Communications Ok\n\nThe serial communications test has passed.\n"
         "And the KYV Rask Instrument is Connected.\n",
         64, 0, RunPhase::UnderWay, P, P},
        {"comms 7", [] { return ShowCommsMessage(7, "x"); }, 0, {}, {}, 0, 0, RunPhase::UnderWay, P, P},
        // ShowTestSetupWarning
        {"setup 1", [] { return ShowTestSetupWarning(1, "Bad step"); }, 1, kSetup,
         "Message 1 : Invalid Test Setup \r\rThe setup information for the Test is incorrect\rBad step\r", 64, 1, RunPhase::None, P,
         P},
        {"setup 2 yes", [] { return ShowTestSetupWarning(2, "x"); }, 6, kSetup,
         "Message 1 : Invalid Test Setup \r\rThe setup information for the Test is incorrect\rx\r", 68, 6, RunPhase::None, P, P},
        {"setup 2 no", [] { return ShowTestSetupWarning(2, "x"); }, 7, kSetup,
         "Message 1 : Invalid Test Setup \r\rThe setup information for the Test is incorrect\rx\r", 68, 7, RunPhase::None, P, P},
        {"setup 3", [] { return ShowTestSetupWarning(3, "x"); }, 1, kSetup,
         "Message 3 : Zero Step Setup \r\rThe current time setup information produces a total of zero Steps\r"
         "xPlease increase the Test duration to be equal\ror greater than the Rep Rate or Step Duration\r",
         16, 1, RunPhase::None, P, P},
        {"setup 4", [] { return ShowTestSetupWarning(4, "x"); }, 1, kSetup,
         "RepRate must be greater than T1+ T2 + T3\r \rx\r", 16, 1, RunPhase::None, P, P},
        {"setup 5", [] { return ShowTestSetupWarning(5, "x"); }, 1, kSetup,
         "The test will stop within 1 Minute\r \rPlease press Pause or run\rto resume the test", 16, 1, RunPhase::UnderWay, P, P},
        {"setup 6", [] { return ShowTestSetupWarning(6, "x"); }, 1, kSetup,
         "Message 1 : Invalid Test Setup \r\rThe setup information for the Test is incorrect\rx\r", 64, 1, RunPhase::None, P, P},
        {"setup 8", [] { return ShowTestSetupWarning(8, "x"); }, 1, kSetup,
         "An invalid data entry exists.\rThe file will not be saved.\rPlease change the invalid data\r"
         "and retry saving the test.",
         16, 1, RunPhase::None, P, P},
        {"setup 9", [] { return ShowTestSetupWarning(9, "x"); }, 1, kSetup,
         "Message 1 : Invalid Test Setup \r\rThe setup information for the Test is incorrect\rx\r", 16, 1, RunPhase::None, P, P},
        {"setup 10", [] { return ShowTestSetupWarning(10, "x"); }, 0, {}, {}, 0, 0, RunPhase::UnderWay, P, P},
        // ShowPowerMagneticsError: the source goes off first, always
        {"power 0", [] { return ShowPowerMagneticsError(0); }, 0, {}, {}, 0, {}, RunPhase::UnderWay, P, P, false, {"Off(1,1)"}},
        {"power 6", [] { return ShowPowerMagneticsError(6, "a"); }, 0, {}, {}, 0, {}, RunPhase::UnderWay, P, P, false, {"Off(1,1)"}},
        {"power 1", [] { return ShowPowerMagneticsError(1); }, 1, kPower,
         "No Current Reading\r\rNo Current reading available from the source\rPlease check for the following:\r"
         "  1. The source is turned on \r  2. The Coil is connected \r",
         64, {}, RunPhase::None, A, P, false, {"Off(1,1)"}},
        {"power 2", [] { return ShowPowerMagneticsError(2, "12 A", "10 A", "250 V", "150"); }, 1, kPower,
         "Hardware not capable of producing desired Current\r\rYour hardware configuration is incapable\r"
         "of producing the desired current.\rThe current you require is 12 A\r"
         "The software calculates that the Voltage must be approx250 V\r"
         "The max current available in the 150 range is 10 A\r",
         64, {}, RunPhase::None, A, P, false, {"Off(1,1)"}},
        {"power 4", [] { return ShowPowerMagneticsError(4, "a", "b"); }, 1, kPower,
         "Incorrect Voltage Calculation\r\rThe regression test has performed an erroneous calculation \r"
         "Please try and perform the test againa\rPlease contact your local support office if problem persistsb\r",
         64, {}, RunPhase::None, A, P, false, {"Off(1,1)"}},
        {"power 5", [] { return ShowPowerMagneticsError(5, " (L1)"); }, 1, kPower,
         "Coil Voltage Variation error\r\rThe Coil Voltage has varied by 20%\rPlease check the following (L1)\r"
         "1. Check connection to the coil\r2. Check circuit breakers have not tripped.\r"
         "3. Check that the transmit buffer is set to one \rRefer to manual for point 3.\r\r"
         "Please try and perform the test again.\rPlease contact your local support office if problem persists.\r",
         64, {}, RunPhase::None, A, P, false, {"Off(1,1)"}},
        // ShowCoilError
        {"coil 1", [] { return ShowCoilError(1, "Coil A"); }, 1, kSys,
         "Coil Error No 1: Unable to find Coil\r\rUnable to find the coil 'Coil A' used in this test file.\r"
         "The software will default to the first coil in the list.\r",
         64, 1, RunPhase::None, P, P},
        {"coil 2", [] { return ShowCoilError(2, "1.5", "1.6"); }, 1, kSys,
         "Coil Information No 2 : Coil factor changed\r\rThe coil factor has changed for this coil\r"
         "The coil factor when this test was saved was 1.5\rThe coil factor is now 1.6\r\r",
         64, 1, RunPhase::UnderWay, P, P},
        {"coil 4", [] { return ShowCoilError(4, "Coil Factor"); }, 1, kSys,
         "Coil Error No 3: Insufficient Coil Details\r\rThe Coil Factor has not been specified.\r"
         "This is a required field.  Please enter the data",
         64, 1, RunPhase::None, P, P},
        {"coil 5", [] { return ShowCoilError(5, "x"); }, 0, {}, {}, 0, 0, RunPhase::UnderWay, P, P},
        // The device-error chain, handed its replies
        {"device 006", [] { return Void([] { HandleDeviceError("-310,\"Device error 006\""); }); }, 1, kSys,
         interlock, 16, {}, RunPhase::None, "ABORTED : Interlock Open", "ABORTED : Interlock Open", true},
        {"device 006 and 115", [] { return Void([] { HandleDeviceError("-310,\"115;006\""); }); }, 1, kSys,
         interlock, 16, {}, RunPhase::None, "ABORTED : Interlock Open", "ABORTED : Interlock Open", true},
        {"device 106", [] { return Void([] { HandleDeviceError("-310,106"); }); }, 1, kSys,
         "Error 106 : SYNCH. SIGNAL MISSING\n\nThe 'SYNCHRONISATION SIGNAL' needed for synchronous \n"
         "pulse triggering is missing\nSet to Asynchronous mode,\n or Connect EUT AC supply to synch input",
         16, {}, RunPhase::None, "ABORTED : Sync Signal Missing", "ABORTED : Sync Signal Missing"},
        {"device 115", [] { return Void([] { HandleDeviceError("-310,115"); }); }, 1, kSys,
         "Error 115 : EUT FAILURE\n\nThe associated EUT has signalled a fault\nNow ending the test", 16, {}, RunPhase::None, "FAIL",
         "FAIL"},
        {"device 200", [] { return Void([] { HandleDeviceError("-310,200"); }); }, 7, kSys,
         "Error 200 : EUT SEC SWITCH\n\nThe 'EUT SEC' switch is active\nNow ending the test", 20, {}, RunPhase::None,
         "ABORTED : Eut Sec Switch active", "ABORTED : Eut Sec Switch active", true},
        {"device 207", [] { return Void([] { HandleDeviceError("-310,207"); }); }, 6, kSys,
         "Error 207 : CDN FAULT\n\nA CDN Fault has been detected\n"
         "Refer to your CDN manual\nor Contact your local support office.",
         20, {}, RunPhase::None, "ABORTED : CDN Fault detected", "ABORTED : CDN Fault detected"},
        {"device 209", [] { return Void([] { HandleDeviceError("-310,209"); }); }, 1, kSys,
         "Error 209 : NO PULSE NETWORK PRESENT\n\nThe system configuration has changed.\n"
         " All the pulse networks have been removed.\nPlease insert a pulse network.\n",
         16, {}, RunPhase::None, "ABORTED : No Pulse Network Present", "ABORTED : No Pulse Network Present", true},
        {"device 127", [] { return Void([] { HandleDeviceError("-310,127"); }); }, 1, kSys,
         "General Error  : Instrument FAILURE\n\nThe KYV Rask or one of its Pulse Networks has signalled a fault\n"
         "Send The Instrument for Service",
         16, {}, RunPhase::None, "ABORTED : Instrument Failure", "ABORTED : Instrument Failure"},
        {"device 204", [] { return Void([] { HandleDeviceError("-310,204"); }); }, 1, kSys,
         "Instrument Error 201-204  : Instrument FAILURE\n\n"
         "The KYV Rask or one of its Pulse Networks has signalled a fault\n"
         "Contact your local support office for firmware upgrade",
         16, {}, RunPhase::None, "ABORTED : Instrument Failure", "ABORTED : Instrument Failure"},
        {"device 210", [] { return Void([] { HandleDeviceError("-310,210"); }); }, 1, kSys,
         "Error 210 : EXT Trigger Missing\n\nUnable to execute Pulse, due to missing external trigger \n"
         "Either the Ext Trigger is not activated \nor the Ext Trigger was too late.",
         16, {}, RunPhase::None, "ABORTED : Ext Trigger Missing", "ABORTED : Ext Trigger Missing"},
        {"device 211", [] { return Void([] { HandleDeviceError("-310,211"); }); }, 1, kSys,
         "Error 211 : Fault Detected\n\nErroneous behaviour was detected \nwhile generating a pulse\n"
         "Recheck the function. \n If problem persists contact your local support office.",
         16, {}, RunPhase::None, "ABORTED : Fault Detected", "ABORTED : Fault Detected"},
        {"device 122", [] { return Void([] { HandleDeviceError("-310,122"); }); }, 1, kSys,
         "Error 122 : Repetition Rate Too Small.\n\nThe minimum time between the triggering\n"
         "of two pulses is too small.\nDecrease the Repetition Rate and restart the test.\n",
         16, {}, RunPhase::None, "ABORTED : Repetition Rate too small.", "ABORTED : Repetition Rate too small."},
        {"device 212", [] { return Void([] { HandleDeviceError("-310,212"); }); }, 1, kSys,
         "Error 122 : Repetition Rate Too Small.\n\nThe minimum time between the triggering\n"
         "of two pulses is too small.\nRep Rate - TEvent > 1\rDecrease the Repetition Rate and restart the test.\n",
         16, {}, RunPhase::None, "ABORTED : Repetition Rate too small.", "ABORTED : Repetition Rate too small."},
        {"device none", [] { return Void([] { HandleDeviceError("-310,999"); }); }, 0, {}, {}, 0, {}, RunPhase::UnderWay, P, P},
        // Classification of error replies
        {"class -310", [] { bool echo = true; return ClassifyInstrumentError("-310,\"006\"", echo); }, 1, kSys,
         interlock, 16, -310, RunPhase::None, "ABORTED : Interlock Open", "ABORTED : Interlock Open", true},
        {"class -200 stop mode",
         [] { bool echo = true; return ClassifyInstrumentError("-200,\"Device not in stop mode\"", echo); }, 1,
         "Execution Error",
         "Error : DEVICE NOT IN STOP MODE\r\rThis error may be caused by the Instrument\r"
         " being executed in standby mode\rThe software shall attempt to switch on the Instrument\r"
         " Please run the test again. ",
         16, -200, RunPhase::None, "ABORTED : Device not in stop mode", "ABORTED : Device not in stop mode"},
        {"class -200 init", [] { bool echo = true; return ClassifyInstrumentError("-200,Init not executed", echo); },
         0, {}, {}, 0, -200, RunPhase::UnderWay, "FAIL", P},
        {"class -100", [] { bool echo = true; return ClassifyInstrumentError("-100,x", echo); }, 0, {}, {}, 0, -100,
         RunPhase::UnderWay, P, P},
        {"class -300", [] { bool echo = true; return ClassifyInstrumentError("-300,x", echo); }, 0, {}, {}, 0, -300,
         RunPhase::UnderWay, P, P},
        {"class -360", [] { bool echo = true; return ClassifyInstrumentError("-360,x", echo); }, 0, {}, {}, 0, -300,
         RunPhase::UnderWay, P, P},
        {"class 7", [] { bool echo = true; return ClassifyInstrumentError("+7,x", echo); }, 0, {}, {}, 0, 0, RunPhase::UnderWay, P, P},
        // The query function answers nothing here, so the chain ends at once.
        {"check echo", [] { return QVariant(CheckInstrumentError(true).isValid()); }, 0, {}, {}, 0, false, RunPhase::UnderWay, P, P},
        {"eut query", [] { return QVariant(QueryEUTPowerStatus().isValid()); }, 0, {}, {}, 0, false, RunPhase::UnderWay, P, P},
    };
}

} // namespace

// Runs each row of Cases() from the same starting state and compares what the call showed,
// returned and changed. Everything a row checks has to be reset at the top of the loop, or a row
// could pass or fail on what the row before it left.
TEST_F(LinksBench, EveryMessageShowsItsTextsAndLeavesItsState)
{
    // Takes the place of the AC source driver and records the calls made on it. One object serves
    // all the rows.
    auto fake = std::make_shared<FakeDriver>();
    Communications->setmACSource(fake);
    linkstest::AddTypeEntry(QStringLiteral("Dips"), 1);
    for (const MessageCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Drops the boxes of the row before; the check for exactly one box would otherwise count
        // them too.
        ui::TestResponder::Instance().Clear();
        // The recorded calls are compared as a whole list, so an "Off(1,1)" left by one power row
        // would break the next.
        fake->calls.clear();
        // A new record per row keeps an "ABORTED" or "FAIL" status from reaching the next row.
        CurrentTest = std::make_shared<CTestInfo>();
        CurrentTest->SetStatus(QStringLiteral("PASS"));
        PulseResultText = QStringLiteral("PASS");
        // Needed for each row because many messages end the run. Without it, a row that expects
        // RunPhase::None could pass on the stop made by an earlier one.
        MarkRunUnderWay();
        // The display starts On so that a message which switches it off makes a visible change.
        ShowEUTPowerState(1);
        // The answer has to be waiting before the call, since the box is answered while the call
        // is still running.
        if (c.answer)
            ui::TestResponder::Instance().QueueMsgBoxResult(c.answer);

        // The row's function runs here, after the whole starting state is in place.
        const QVariant result = c.call();

        if (c.answer) {
            // An ASSERT because the lines below read element 0, which does not exist when no box
            // was shown. It leaves the test at once, so the rows after a failing one are not run.
            ASSERT_EQ(Shown().size(), 1);
            EXPECT_EQ(Shown().at(0).title, c.title);
            EXPECT_EQ(Shown().at(0).prompt, c.prompt);
            EXPECT_EQ(Shown().at(0).buttons, c.style);
        } else {
            // An unknown code or one without a message must stay silent.
            EXPECT_TRUE(Shown().isEmpty());
        }
        // Rows with {} skip this. The others are compared as numbers, so the false of "check echo"
        // is compared as 0.
        if (c.result.isValid()) {
            EXPECT_EQ(result.toInt(), c.result.toInt());
        }
        EXPECT_EQ(CurrentRunPhase(), c.runPhase);
        EXPECT_EQ(CurrentTest->Status(), c.status);
        EXPECT_EQ(PulseResultText, c.pulseResult);
        // The label and the pair of images are checked apart, as each could be updated without the
        // other. Both must agree with the row.
        EXPECT_EQ(c.eutOff, Pulse1->lblEUTStatus->text() == QLatin1String("Off"));
        // Off is image 0 shown and image 1 hidden. isHidden() reads the widget's own flag, so the
        // check does not depend on the window being on screen.
        EXPECT_EQ(c.eutOff, !Pulse1->imgEutStatus[0]->isHidden() && Pulse1->imgEutStatus[1]->isHidden());
        // For the power rows this is the single "Off(1,1)", expected even for codes 0 and 6, which
        // show no box. The other rows expect an empty list.
        EXPECT_EQ(fake->calls, c.driverCalls);
    }
}

// Checks the comment that codes 1 to 5 write to the test record, which the table does not look at.
// The comment need not match the box: for code 4 the box begins "Incorrect Voltage Calculation"
// while the comment is "Negative Voltage calculation".
TEST_F(LinksBench, PowerMagneticsCommentsFollowTheirCodes)
{
    // The function switches the source off whatever the code is, so a driver has to be in place to
    // take that call.
    auto fake = std::make_shared<FakeDriver>();
    Communications->setmACSource(fake);
    // One record serves all five codes, so each code has to replace the comment of the one before;
    // a comment added to the old text would fail the comparison.
    CurrentTest = std::make_shared<CTestInfo>();
    const struct {
        int code;
        const char* comment;
    } cases[] = {{1, "No Current Reading"},
                 {2, "Hardware not capable of producing desired Current"},
                 {3, "Voltage Setting too large"},
                 {4, "Negative Voltage calculation"},
                 {5, "Coil Voltage Variation error"}};
    for (const auto& c : cases) {
        // One answer is queued per pass, ahead of the call that uses it.
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        // The four texts only fill the optional arguments; the expected comments do not contain
        // them.
        ShowPowerMagneticsError(c.code, "1", "2", "3", "4");
        // The code is added to the failure text because this loop sets no trace of its own.
        EXPECT_EQ(CurrentTest->COMMENTS(), QString::fromLatin1(c.comment)) << c.code;
        EXPECT_EQ(CurrentTest->Status(), QStringLiteral("ABORTED"));
    }
}

// With "/dde" on the command line the EUT failure must be recorded without a box. The table row
// "device 115" sends the same code without that switch and expects the box.
TEST_F(LinksBench, AnEutFailureUnderDdeShowsNoBoxButStillFailsTheTest)
{
    // Has to be set before the reply is handled, as it decides whether a box may appear.
    CommandLine = QStringLiteral("/dde");
    CurrentTest = std::make_shared<CTestInfo>();
    MarkRunUnderWay();
    HandleDeviceError("-310,\"115\"");
    // No answer was queued, in keeping with no box being expected.
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(CurrentTest->Status(), QStringLiteral("FAIL"));
    EXPECT_EQ(PulseResultText, QStringLiteral("FAIL"));
    // The failure also has to reach the window's own indicator, not just the stored results.
    EXPECT_EQ(Pulse1->lblEUTIndicator->text(), QStringLiteral("FAIL"));
    EXPECT_TRUE(RunMarkedStopped());
    EXPECT_TRUE(TestFailed);
    // The flag is global and outlives this test, so it is put back for the tests that follow.
    TestFailed = false;
}

// The echo flag is passed by reference: a reply of class 0 clears it, while class -100 must leave
// it as it was. The sign in "+0" does not hinder the match.
TEST_F(LinksBench, ZeroTurnsTheEchoOffAndOtherClassesLeaveIt)
{
    bool echo = true;
    EXPECT_EQ(ClassifyInstrumentError("+0,\"No error\"", echo), 0);
    EXPECT_FALSE(echo);
    // Set again because the first call cleared it; the second call has to start from true to show
    // that it leaves the flag alone.
    echo = true;
    EXPECT_EQ(ClassifyInstrumentError("-100,\"Command error\"", echo), -100);
    EXPECT_TRUE(echo);
    // The false case gives an invalid result; the table's "check echo" row covers true.
    EXPECT_FALSE(CheckInstrumentError(false).isValid());
}

// The configuration changed under the running test: the window hides while
// the system is configured anew and comes back afterwards.
TEST_F(LinksBench, AChangedConfigurationReconfiguresAndShowsTheWindowAgain)
{
    // Kept so that the hook can be put back at the end. The hooks set in the loop refer to local
    // variables and must not outlive this test.
    const auto savedHook = ConfigureSystemHook;
    ApplicationLoaded = true;
    // The window must be on screen first, or "hidden while configuring" would be true without
    // anything having hidden it.
    Pulse1->show();
    struct Case {
        const char* reply;
        bool running;
        QString prompt;
        QString status;
        // Code 206 switches the EUT display off, while 208 leaves it On.
        bool eutOff;
    };
    // Two codes, each with a running and an idle test. The status is the same for both run states;
    // only the prompt changes.
    const Case cases[] = {
        {"-310,206", true,
         "Error 206 : SYSTEM CONFIGURATION HAS CHANGED\n\nThe system configuration has changed.\n"
         " Either a pulse network has been removed or inserted\n"
         "Shall I end the current test and rerun the Autoconfiguration",
         "ABORTED : System Configuration changed", true},
        {"-310,206", false,
         "Error 206 : SYSTEM CONFIGURATION HAS CHANGED\n\nThe system configuration has changed.\n"
         " Either a pulse network has been removed or inserted\nShall I rerun the Autoconfiguration",
         "ABORTED : System Configuration changed", true},
        {"-310,208", true,
         "Error 208 : THE CDN HAS CHANGED\n\nThe CDN has changed.\n"
         "Shall I end the current test and rerun the Autoconfiguration",
         "ABORTED : CDN Changed", false},
        {"-310,208", false, "Error 208 : THE CDN HAS CHANGED\n\nThe CDN has changed.\nShall I rerun the Autoconfiguration",
         "ABORTED : CDN Changed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reply) + (c.running ? " running" : " idle"));
        ui::TestResponder::Instance().Clear();
        CurrentTest = std::make_shared<CTestInfo>();
        // Starts On so that the Off of 206 and the unchanged On of 208 can be told apart.
        ShowEUTPowerState(1);
        // Set in both directions for each case, since handling the case before has already stopped
        // the run.
        c.running ? MarkRunUnderWay() : MarkRunFinished();
        int configurations = 0;
        bool hiddenWhileConfiguring = false;
        // Takes the place of the real configuration and looks at the state in the middle of
        // HandleDeviceError. It captures this pass's locals by reference, so it has to be assigned
        // anew on each pass.
        ConfigureSystemHook = [&] {
            ++configurations;
            // Only the hook can see the window hidden; by the time HandleDeviceError returns, it
            // is shown again.
            hiddenWhileConfiguring = !Pulse1->isVisible();
            // The run has to be stopped before the configuration starts, not after it.
            EXPECT_TRUE(RunMarkedStopped());
        };
        // Button style 16 offers only OK, so this is the one answer the box can give, and the
        // configuration follows in all four cases.
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        HandleDeviceError(QString::fromLatin1(c.reply));
        ASSERT_EQ(Shown().size(), 1);
        EXPECT_EQ(Shown().at(0).prompt, c.prompt);
        EXPECT_EQ(Shown().at(0).buttons, 16);
        // Counted rather than flagged, so that a second configuration for one reply would be
        // noticed.
        EXPECT_EQ(configurations, 1);
        EXPECT_TRUE(hiddenWhileConfiguring);
        EXPECT_TRUE(Pulse1->isVisible());
        EXPECT_EQ(CurrentTest->Status(), c.status);
        // Unlike the power errors, these codes write the same text to the status and the pulse
        // result.
        EXPECT_EQ(PulseResultText, c.status);
        EXPECT_EQ(Pulse1->lblEUTStatus->text() == QLatin1String("Off"), c.eutOff);
    }

    // A configuration that fails is reported once; the window comes back.
    ui::TestResponder::Instance().Clear();
    // The exception must be caught inside the handling of the reply; if it got out, the test would
    // fail at the HandleDeviceError call.
    ConfigureSystemHook = [] { throw VbError(429); };
    // Two answers for two boxes: the first for the 208 message, the second for the report of the
    // failed configuration.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    HandleDeviceError("-310,208");
    // Guards the reads of element 1 below, the second box.
    ASSERT_EQ(Shown().size(), 2);
    EXPECT_EQ(Shown().at(1).title, QStringLiteral("System Configuration"));
    // Only the error number is required in the text; the rest of the wording is left open.
    EXPECT_TRUE(Shown().at(1).prompt.contains(QStringLiteral("429")));
    // The window has to come back on the failure path too, or the operator would be left without
    // it.
    EXPECT_TRUE(Pulse1->isVisible());
    // The failed configuration must not replace the reason for the abort.
    EXPECT_EQ(CurrentTest->Status(), QStringLiteral("ABORTED : CDN Changed"));

    // Puts back the hook saved at the start, so later tests do not meet the one that throws.
    ConfigureSystemHook = savedHook;
    ApplicationLoaded = false;
}
