/*
 * Runs the generator drivers' communications test over a simulated GPIB bus and over a
 * pseudo-terminal, and compares the progress lines it signals with an exact expected list. A
 * simulated instrument is given an identity reply, RunTest drives one driver and turns the
 * captured signals into Line values, and GpibLines or SerialLines builds the list for the outcome
 * "pass", "wrong" or "none". The tests also look at what the run leaves behind: link handle, link
 * kind, transport, and the tag or settings of the serial controls. Those controls belong to one
 * shared instance and outlive the drivers, so a port left open matters to the next driver on the
 * same device.
 */
#include "GeneratorTestSupport.h"

#include "driverlib/generators/KyvPexa.h"
#include "driverlib/generators/KyvQuil.h"
#include "driverlib/transport/frmCommsControl.h"
#include "tests/support/ErrorOf.h"

using namespace gentest;

namespace {

// Colours travel as the integer third argument of ReflectCommsTest; the expected lists use red for
// failure lines and black for the rest.
constexpr int kBlack = 0;
constexpr int kRed = 255;

// Index, text and colour all take part in equality, so a right text in the wrong colour or
// position still fails.
struct Line {
    int index;
    QString text;
    int colour;
    bool operator==(const Line& o) const { return index == o.index && text == o.text && colour == o.colour; }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Line;
// without it a mismatch would print raw bytes.
void PrintTo(const Line& line, std::ostream* os)
{
    *os << line.index << " \"" << line.text.toStdString() << "\" " << line.colour;
}

// Arguments are read by position through QVariant, so a changed signal signature shows up as wrong
// values here and not as a build error.
QList<Line> Lines(const QSignalSpy& spy)
{
    QList<Line> lines;
    for (const auto& call : spy)
        lines.append({call.at(0).toInt(), call.at(1).toString(), call.at(2).toInt()});
    return lines;
}

// The address comes with its leading blank, so " 12" gives "Address  12" with two blanks. An
// outcome other than "pass" or "wrong" takes the last branch and yields four lines instead of
// five. Texts are compared character for character, including the blank that ends the last one.
QList<Line> GpibLines(const QString& label, const QString& address, const QString& outcome)
{
    QList<Line> lines{{0, "Setting up the Comms for IEEE : Address " + address, kBlack},
                      {1, "GPIB Card initialisation sucessful", kBlack},
                      {2, "Attempting to talk to the " + label + " at Address " + address, kBlack}};
    if (outcome == "pass")
        lines << Line{3, label + " was Found", kBlack} << Line{4, "Communications Test has Passed", kBlack};
    else if (outcome == "wrong")
        lines << Line{3, label + " was not found", kRed} << Line{4, "Communications Test has Failed", kRed};
    else
        lines << Line{3, "Unable to detect any instrument ", kRed};
    return lines;
}

// Same shape as GpibLines, but the closing lines say "Comms Test" where GPIB says "Communications
// Test", so the two builders cannot be merged without a parameter for that wording.
QList<Line> SerialLines(const QString& label, const QString& port, const QString& outcome)
{
    QList<Line> lines{{0, "Setting up the Comm Port " + port, kBlack},
                      {1, "Comm port initialisation sucessful", kBlack},
                      {2, "Attempting to talk to the " + label + " on Commport " + port, kBlack}};
    if (outcome == "pass")
        lines << Line{3, label + " was Found", kBlack} << Line{4, "Comms Test has Passed", kBlack};
    else if (outcome == "wrong")
        lines << Line{3, label + " was not found", kRed} << Line{4, "Comms Test has Failed", kRed};
    else
        lines << Line{3, "Unable to detect any instrument ", kRed};
    return lines;
}

template <typename Driver>
QList<Line> RunTest(Driver& driver, const QString& name, const QString& kind)
{
    // Both spies must be attached before the call, since the signals are raised while it runs.
    QSignalSpy lines(&driver, &DriverSkeleton::ReflectCommsTest);
    QSignalSpy states(&driver, &DriverSkeleton::ReflectCommsState);
    driver.TestCommunications(name, QStringLiteral("9600"), QStringLiteral("8"), QStringLiteral("10"),
                              QStringLiteral("0"), kind);
    // These hold for "wrong" and "none" too: InstrumentFound is true even when the lines report a
    // failure, so the verdict has to be read from the lines.
    EXPECT_TRUE(states.isEmpty());
    EXPECT_TRUE(driver.InstrumentFound());
    return Lines(lines);
}

} // namespace

// ------------------------------------------------------------------ GPIB, address 12 shown as " 12"

class CommsTestGpib : public ResponderTest {
protected:
    void SetUp() override
    {
        ResponderTest::SetUp();
        instrument.SetSplitAtAnyOf("\r\n");
        attachment = std::make_unique<sim::GpibAttachment>(bus.bus(), 12, instrument);
    }
    void TearDown() override
    {
        // The attachment was made from the bus and the instrument, so it goes first. The member
        // order below gives the same sequence, as members are destroyed in reverse.
        attachment.reset();
        ResponderTest::TearDown();
    }
    platform::ScopedVirtualClock clock;
    gpib::ScopedSimulatedGpibBus bus;
    sim::SimInstrument instrument;
    std::unique_ptr<sim::GpibAttachment> attachment;
};

TEST_F(CommsTestGpib, BothClasses)
{
    // quil and pexa name the outcome expected from each driver class for the same identity, in the
    // words GpibLines takes.
    struct Case {
        const char* what;
        QByteArray identity; // empty: no answer
        QString kind;
        QString quil;
        QString pexa;
    };
    const QList<Case> cases = {
        {"newer generator", "Kyv,KyvQuil 4,1,2", "IEEE", "pass", "wrong"},
        {"older generator", "Kyv,KYVPEXA 2,1,2", "IEEE", "wrong", "pass"},
        {"qox in lower case", "Kyv,qox 1,1,2", "IEEE", "pass", "pass"},
        {"lower-case kind runs the GPIB steps", "Kyv,KYVPEXA 2,1,2", "ieee", "wrong", "pass"},
        {"no answer", "", "IEEE", "none", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set on each pass, so that a case with an identity also lifts a silence left by an
        // earlier one.
        instrument.SetSilent(c.identity.isEmpty());
        instrument.SetReply("*IDN?", c.identity);
        {
            KyvQuil driver;
            // A kind other than the tested one, so the checks below can tell a restored link kind
            // and transport from ones the test left switched to GPIB.
            driver.setCommsType(QStringLiteral("RS232"));
            const QString transportBefore = TransportClass(driver.mVisa());
            EXPECT_EQ(RunTest(driver, "GPIB0::12::INSTR", c.kind), GpibLines("KYVQUIL", " 12", c.quil));
            EXPECT_EQ(driver.CommsType(), QStringLiteral("RS232")) << "the link kind is put back";
            EXPECT_EQ(TransportClass(driver.mVisa()), transportBefore);
            // The handle is the number of the class's serial control, 2 here and 1 for KyvPexa,
            // although the exchange went over GPIB.
            EXPECT_EQ(driver.LinkHandle(), 2);
            EXPECT_EQ(frmCommsControl::Instance().comRS232(2).Tag(), QStringLiteral("KYVQUIL"));
        }
        {
            KyvPexa driver;
            EXPECT_EQ(RunTest(driver, "GPIB0::12::INSTR", c.kind), GpibLines("KYVPEXA", " 12", c.pexa));
            EXPECT_EQ(driver.LinkHandle(), 1);
            EXPECT_EQ(frmCommsControl::Instance().comRS232(1).Tag(), QStringLiteral("KYVPEXA"));
        }
        EXPECT_TRUE(instrument.Received().isEmpty() || instrument.Received().last() == "*IDN?");
        EXPECT_TRUE(Shown().isEmpty());
    }
}

TEST_F(CommsTestGpib, NoInstrumentAtTheAddress)
{
    KyvQuil driver;
    driver.setCommsType(QStringLiteral("RS232"));
    QSignalSpy lines(&driver, &DriverSkeleton::ReflectCommsTest);
    driver.TestCommunications(QStringLiteral("GPIB0::3::INSTR"), "", "", "", "", QStringLiteral("IEEE"));
    const QList<Line> expected{{0, "Setting up the Comms for IEEE : Address  3", kBlack}};
    // The simulated bus opens any address; the identity exchange then fails.
    ASSERT_GE(Lines(lines).size(), 1);
    // first() and last() need a non-empty list, which the assertion above ensures; the lines in
    // between are left open.
    EXPECT_EQ(Lines(lines).first(), expected.first());
    EXPECT_EQ(Lines(lines).last().colour, kRed);
}

// "ASRL::INSTR" has nothing between the prefix and the colons, so no port number can be read.
TEST(CommsTestNames, AnAddressThatIsNotANumberFailsBeforeAnyLine)
{
    KyvQuil driver;
    QSignalSpy lines(&driver, &DriverSkeleton::ReflectCommsTest);
    EXPECT_EQ(testsupport::ErrorOf([&] {
                  driver.TestCommunications(QStringLiteral("ASRL::INSTR"), "9600", "8", "10", "0",
                                            QStringLiteral("RS232"));
              }),
              13);
    EXPECT_TRUE(lines.isEmpty());
}

// ------------------------------------------------------------------ serial over a pseudo-terminal

class CommsTestSerial : public PtyGeneratorBench {};

TEST_F(CommsTestSerial, BothClasses)
{
    // The older generator's transport reads a reply up to its CR.
    instrument.SetReplyTerminator("\r");
    // pexaOld is the outcome of OLDTestCommunications, which differs from TestCommunications in
    // the "qox" row: "wrong" against "pass".
    struct Case {
        const char* what;
        QByteArray identity;
        QString quil;
        QString pexa;
        QString pexaOld;
    };
    const QList<Case> cases = {
        {"newer generator", "Kyv,KYVQUIL 4,1,2", "pass", "wrong", "wrong"},
        {"older generator", "Kyv,KYVPEXA 2,1,2", "wrong", "pass", "pass"},
        {"qox", "Kyv,qox 2,1,2", "pass", "pass", "wrong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        instrument.SetReply("*IDN?", c.identity);
        {
            KyvQuil driver;
            EXPECT_EQ(RunTest(driver, "ASRL7::INSTR", "RS232"), SerialLines("KYVQUIL", " 7", c.quil));
            EXPECT_EQ(driver.LinkHandle(), 2) << "the handle is put back";
            // Built from the texts RunTest passes: "9600" baud, "0" as N, "8" data bits and "10"
            // as 1 stop bit.
            EXPECT_EQ(frmCommsControl::Instance().comRS232(2).Settings(), QStringLiteral("9600,N,8,1"));
            // The test leaves its port open; the older generator's control
            // needs the same device.
            frmCommsControl::Instance().comRS232(2).SetPortOpen(false);
        }
        // Framing is on just for the two KyvPexa blocks and must be off again before the next case
        // starts with KyvQuil.
        instrument.SetXonXoffFraming(true);
        {
            KyvPexa driver;
            EXPECT_EQ(RunTest(driver, "ASRL7::INSTR", "RS232"), SerialLines("KYVPEXA", " 7", c.pexa));
        }
        {
            KyvPexa driver;
            // OLDTestCommunications takes no kind argument, so the link kind is set on the driver
            // beforehand.
            driver.setCommsType(QStringLiteral("RS232"));
            QSignalSpy lines(&driver, &DriverSkeleton::ReflectCommsTest);
            driver.OLDTestCommunications(QStringLiteral("ASRL7::INSTR"), "9600", "8", "10", "0");
            EXPECT_EQ(Lines(lines), SerialLines("KYVPEXA", " 7", c.pexaOld));
            frmCommsControl::Instance().comRS232(1).SetPortOpen(false);
        }
        instrument.SetXonXoffFraming(false);
        EXPECT_TRUE(Shown().isEmpty());
    }
    // The serial transport drops the LF of CR LF.
    EXPECT_TRUE(instrument.RawInput().endsWith("*IDN?\r"));
}

TEST_F(CommsTestSerial, NoAnswerAndNoPort)
{
    platform::ScopedVirtualClock clock;
    instrument.SetSilent(true);
    {
        KyvQuil driver;
        EXPECT_EQ(RunTest(driver, "ASRL7::INSTR", "RS232"), SerialLines("KYVQUIL", " 7", "none"));
        EXPECT_EQ(driver.LinkHandle(), 2);
        frmCommsControl::Instance().comRS232(2).SetPortOpen(false);
    }
    {
        KyvPexa driver;
        // Differs from the tested kind, so the checks at the end show which of the two remained.
        driver.setCommsType(QStringLiteral("IEEE"));
        // A port that cannot be opened ends the test after two lines, while a silent instrument on
        // an open port gets as far as the fourth.
        const QList<Line> expected{{0, "Setting up the Comm Port  8", kBlack},
                                   {1, "Unable to Initialize the comm port", kRed}};
        EXPECT_EQ(RunTest(driver, "ASRL8::INSTR", "RS232"), expected);
        // Not reached: the tested kind stays.
        EXPECT_EQ(driver.CommsType(), QStringLiteral("RS232"));
        EXPECT_EQ(TransportClass(driver.mVisa()), QStringLiteral("CRS232Pexa"));
    }
    EXPECT_TRUE(Shown().isEmpty());
}
