/*
 * Communication failures are turned into message boxes, and these tests compare the boxes word for
 * word. Serial errors go by an error type, while GPIB errors are read from the global status that
 * gpib::SetStatus plants beforehand. Boxes never reach a screen: the shared TestResponder answers
 * them from its queue and records them for the checks. A simulated bus stands in for the GPIB
 * driver and also decides how registration ends.
 */
#include "driverlib/transport/TransportErrors.h"
#include "platform/gpib/Ni488.h"
#include "platform/gpib/SimulatedGpibBus.h"
#include "platform/ui/Dialogs.h"

#include <gtest/gtest.h>

namespace {

const QString CR = QStringLiteral("\r");
const QString LF = QStringLiteral("\n");
const QString CRLF = QStringLiteral("\r\n");
// Used by the texts of types 1 and 2. Its line ends are bare line feeds even where the text around
// it uses "\r\n", and the comparison is exact.
const QString kCheck = QStringLiteral("Please check the following: \n"
                                      " 1. That all cables are connected and the instruments are turned on.\n"
                                      " 2. The software setup corresponds with your hardware setup.");

// The registration state and the responder outlive a single test, so both are reset in SetUp. The
// bus is a member, so it is in place before SetUp runs and goes only after TearDown.
class TransportErrorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGPIBGlobalsRegistration();
        responder().Clear();
    }
    void TearDown() override { responder().Clear(); }
    static ui::TestResponder& responder() { return ui::TestResponder::Instance(); }

    // Runs `show` expecting exactly one box, and returns it.
    template <typename F>
    ui::DialogRecord OneBox(F show)
    {
        // Tests call this in loops, so boxes of the row before must go first. The answer has to be
        // queued before show() runs, because the box is asked inside it.
        responder().Clear();
        responder().QueueMsgBoxResult(ui::vbOK);
        show();
        EXPECT_EQ(responder().Shown().size(), 1);
        // EXPECT_EQ does not stop the test, so with no box shown an empty record is returned;
        // first() on an empty list would be invalid.
        return responder().Shown().isEmpty() ? ui::DialogRecord() : responder().Shown().first();
    }
    template <typename F>
    void NoBox(F show)
    {
        responder().Clear();
        show();
        EXPECT_TRUE(responder().Shown().isEmpty());
    }

    gpib::ScopedSimulatedGpibBus bus;
};

} // namespace

TEST_F(TransportErrorsTest, CommunicationErrorBoxesByType)
{
    struct Case {
        int type;
        QString instrument;
        QString extra;
        int icon;
        QString text;
    };
    const QString dl = QStringLiteral(" Firmware Download has been Aborted. \n");
    // The meaning of `extra` depends on the type: for type 3 it is the port number, for type 5 the
    // instrument that was expected. Type 5 also chooses its text by the `instrument` string: the
    // row holding both FIRMWARE NOT LOADED and ZEROCROSS gets the firmware text, "zerocross"
    // matches in lower case too, and other text is reported as the reading of a wrong instrument.
    const Case cases[] = {
        {1, "AC Source", "1", ui::vbExclamation,
         "Error No 1 : AC Source\r\n\r\nUnable to communicate with the AC Source.\r\n" + kCheck + CRLF},
        {2, "AC Switch", "2", ui::vbExclamation,
         "Error No 2 : AC Switch Communications Error\n\nA communications error has occured\n" + kCheck},
        {3, "AC Source", "5", ui::vbExclamation,
         "Error No 3 : AC Source Comm Port Setup Failure\n\nAn error occured when setting up the Comm Port.\n"
         "Comm Port 5 is either unsupported or invalid.\nPlease check that Comm Port 5 is available\n"
         "and no other package is currently using it.\n"},
        {4, "AC Switch", "AC Switch", ui::vbInformation,
         "Comms Test : Communications Failure\n\nUnable to communicate with the AC Switchon Comm Port .\r\n"
         "Please check that the  AC Switchis connected\nand powered up on Comm Port  \r"},
        {10, "AC Source", "", ui::vbInformation,
         "Comms Test : Serial Communications Ok\n\nThe serial communications test has passed.\n"
         "And the  AC Source is Connected.\n"},
        {20, "KYVQUIL", "", ui::vbExclamation,
         "Error No 20 : KYVQUIL\r\n\r\n" + dl + "Incompatible firmware version. \nYou must use version 1.47 or later.\n\r\n"},
        {21, "KYVQUIL", "", ui::vbExclamation, "Error No 21 : KYVQUIL\r\n\r\n" + dl + "No ACK received.\n\r\n"},
        {22, "KYVQUIL", "", ui::vbExclamation,
         "Error No 22 : KYVQUIL\r\n\r\n" + dl + "Error returned from the instrument.\r\n"},
        {5, "FIRMWARE NOT LOADED ZEROCROSS", "KYVQUIL", ui::vbInformation,
         "The software has detected no firmware in your KYVQUIL\r\rAllow the software to continue loading.\r"
         "Then select firmware download center and download the firmware to your KYVQUIL\r"},
        {5, "zerocross", "AC Switch", ui::vbInformation,
         "Error No 5 : No Zero Cross signal Detected\r\rPlease check that the Mains input at the rear of the AC "
         "Switch.\rThe software will now start with just the AC Source options.\rPlease connect the Mains input "
         "and restart the software to enable to AC Switch Options.\r"},
        {5, "KYVULVI-45", "AC Switch", ui::vbInformation,
         "Error No 5 : Incorrect Instrument\r\rThe software will not work with this instrument\r"
         "The reading from the instrument was KYVULVI-45.\rThe software expected an AC Switch"},
    };
    for (const Case& c : cases) {
        const auto box = OneBox([&] { ErrCommunicationErrors(c.type, c.instrument, c.extra); });
        EXPECT_EQ(box.title, QStringLiteral("Communications Error")) << c.type;
        EXPECT_EQ(box.buttons, ui::vbOKOnly | c.icon) << c.type;
        EXPECT_EQ(box.prompt, c.text) << c.type << " " << c.instrument.toStdString();
    }
}

TEST_F(TransportErrorsTest, TypesWithoutARowShowNothing)
{
    // These are the gaps between the handled types, values outside them and the lowest 16-bit
    // integer.
    for (int type : {0, 6, 7, 30, -32768})
        NoBox([&] { ErrCommunicationErrors(type, QStringLiteral("AC Source"), QString()); });
}

TEST_F(TransportErrorsTest, SerialErrorsShowWhateverTheEchoSwitchSays)
{
    // The third argument is the echo switch. It is off here and on in the next call, and a box
    // must come both times.
    const auto box = OneBox([] { ProcessTheRS232Error(2, QStringLiteral("AC Switch"), false, QStringLiteral("2")); });
    EXPECT_TRUE(box.prompt.startsWith(QStringLiteral("Error No 2 : AC Switch Communications Error\n")));
    const auto port = OneBox([] { ProcessTheRS232Error(3, QStringLiteral("AC Source"), true, QStringLiteral("5")); });
    // The port number comes from the last argument, and the text names it twice.
    EXPECT_EQ(port.prompt.count(QStringLiteral("Comm Port 5 ")), 2);
}

TEST_F(TransportErrorsTest, GpibReportByErrorNumber)
{
    struct Case {
        int sta;
        int err;
        QString text;
    };
    // Errors 2, 0 and 14 get advice to the user in place of the raw status. The other rows print
    // ibsta as upper-case hex after "&H" and iberr in decimal with its short name, which stays
    // empty ("<>") for the numbers 9 and 25 that have no text. Each status holds the error bit
    // 0x8000, without which no report appears.
    const Case cases[] = {
        {0x8100, 2,
         " No Listeners on the GPIB\r\r Please check the following :\r 1. The Instrument address is set to 1.\r"
         " 2. Check your cable connections and make sure at least\r    two-thirds of your instruments are powered on.\r"},
        {0x8100, 0,
         " Windows Error\r\r Please check the following :\r 1. Your GPIB software is installed correctly.\r"
         " 2. Run the GPIB diagnostics to ensure your card is setup and configured correctly."},
        {0xC100, 6, " I/O operation aborted\r\ribsta = &HC100\riberr = 6 <EABO>\r\r"},
        {0x8000, 12, " File system Error\r\ribsta = &H8000\riberr = 12 <EFSO>\r"},
        {0x8000, 14,
         "AC Source GPIB bus error\r\r Please check the following :\r 1. The Instrument is operating correctly \r"
         " 2. Check for loose or faulty cabling or several powered-off instruments on the GPIB\r"},
        {0x8000, 9, "\ribsta = &H8000\riberr = 9 <>"},
        {0x8000, 20, " Table problem\r\ribsta = &H8000\riberr = 20 <ETAB>\r\r"},
        {0x8000, 25, "\ribsta = &H8000\riberr = 25 <>"},
    };
    for (const Case& c : cases) {
        // The report takes its error number from this global status, not from the arguments, so it
        // must be set before each call.
        gpib::SetStatus(c.sta, c.err, 0);
        const auto box = OneBox([] { ProcessTheIEEEError(1, QStringLiteral("AC Source"), true, QStringLiteral("5")); });
        EXPECT_EQ(box.title, QStringLiteral("GPIB Error")) << c.err;
        EXPECT_EQ(box.buttons, ui::vbOKOnly | ui::vbCritical) << c.err;
        EXPECT_EQ(box.prompt, c.text) << c.err;
    }
}

TEST_F(TransportErrorsTest, GpibReportNeedsEchoAndTheErrorBit)
{
    // Each call lacks just one condition: 0x8100 has the error bit but echo is off, then 0x0100
    // lacks the bit while echo is on.
    gpib::SetStatus(0x8100, 2, 0);
    NoBox([] { ProcessTheIEEEError(1, QStringLiteral("AC Source"), false, QString()); });
    gpib::SetStatus(0x0100, 2, 0);
    NoBox([] { ProcessTheIEEEError(1, QStringLiteral("AC Source"), true, QString()); });
    // Download results are shown whatever the status says.
    for (int type : {20, 21, 22}) {
        // Echo is off and the status is still 0x0100, so neither condition for a GPIB report
        // holds. The title shows that these types take the path of the communications errors
        // instead.
        const auto box = OneBox([&] { ProcessTheIEEEError(type, QStringLiteral("KYVPEXA"), false, QString()); });
        EXPECT_EQ(box.title, QStringLiteral("Communications Error"));
        EXPECT_TRUE(box.prompt.startsWith(QStringLiteral("Error No %1 : KYVPEXA").arg(type)));
    }
}

TEST_F(TransportErrorsTest, RegistrationResults)
{
    struct Case {
        int result;
        bool registered;
        bool errorStatus;
    };
    // Results 0 and 1 both count as registered; 2, 3 and a value beyond them, 7, count as
    // failures.
    const Case cases[] = {{0, true, false}, {1, true, false}, {2, false, true}, {3, false, true}, {7, false, true}};
    for (const Case& c : cases) {
        // Registration and status are put back for each row, so what is checked below comes from
        // this row's call and not from the one before.
        ResetGPIBGlobalsRegistration();
        gpib::SetStatus(0, 0, 0);
        bus.bus().SetRegisterResult(c.result);
        RegisterGPIBGlobals();
        EXPECT_EQ(GPIBGlobalsRegistered(), c.registered) << c.result;
        EXPECT_EQ((gpib::ibsta() & gpib::ERR) != 0, c.errorStatus) << c.result;
        // A failed registration is reported through the same status variables as a failed bus
        // call, so code that tests ERR notices it. The cast is needed because 0xDEAD37F0 does not
        // fit a signed 32-bit number and would compare as negative.
        if (c.errorStatus) {
            EXPECT_EQ(gpib::iberr(), gpib::EDVR);
            EXPECT_EQ(static_cast<quint32>(gpib::ibcntl()), 0xDEAD37F0u);
        }
    }
}
