/*
 * Runs CPhilips through a whole waveform read-out against a simulated instrument and checks the
 * commands sent, the message box shown and the values and scale factors handed back. A test loads
 * a ramp into the simulator, PhilipsCapture answers the box and makes the call, and ExpectRamp
 * compares the texts that come back. The GPIB tests share the ScopeBench fixture, while the last
 * one goes through a pseudo-terminal with a fixture of its own. The box answer has to be queued
 * before the call, and both fixtures fail at tear-down if an answer is left over.
 */
#include "ScopeBench.h"

#include "platform/profile/Profile.h"
#include "sim/PtyLink.h"
#include "tests/support/ErrorOf.h"

namespace {

using testsupport::ErrorOf;

// The samples run from 1 - count / 2 to count - count / 2: a count of 300 gives -149 to 150, so
// negative values are read back too.
sim::SimScopeWaveform CenteredRamp(int count, const QString& scale)
{
    sim::SimScopeWaveform waveform;
    waveform.scaleText = scale;
    waveform.xIncrement = 4e-6;
    for (int i = 1; i <= count; ++i)
        waveform.samples.append(i - count / 2);
    return waveform;
}

// One Philips read-out: the box answered, the set-up arguments CH1, ASCII,
// 1, 10 and 400.
struct PhilipsCapture {
    // These start values differ from what the tests expect back, so an output that
    // QuickGetWaveform leaves untouched makes a check fail.
    QStringList values{QStringLiteral("old")};
    float fX = -1;
    float fY = -1;
    QString stop = QStringLiteral("400");
    QVariant result;

    void Run(CPhilips& driver)
    {
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        result = driver.QuickGetWaveform(QStringLiteral("CH1"), QStringLiteral("ASCII"), QStringLiteral("1"),
                                         QStringLiteral("10"), stop, values, fX, fY);
    }
};

// Captured values count from 1: element 0 is an empty string and element i holds sample i, hence
// count + 1 entries. The loop asserts, so a long capture stops at its first mismatch.
void ExpectRamp(const PhilipsCapture& capture, int count)
{
    ASSERT_EQ(capture.values.size(), count + 1);
    EXPECT_EQ(capture.values.at(0), QString());
    for (int i = 1; i <= count; ++i)
        ASSERT_EQ(capture.values.at(i).trimmed(), QString::number(i - count / 2)) << i;
}

class PhilipsReadOut : public ScopeBench {};

TEST_F(PhilipsReadOut, BoxThenOneSetUpLineAndTheOlderLayout)
{
    CPhilips driver;
    Open(driver, kPhilips, philips);
    philips.SetWaveform(CenteredRamp(300, QStringLiteral("5.0mV/div")));
    PhilipsCapture capture;
    capture.Run(driver);

    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().at(0).prompt, QStringLiteral("No Philips Scope available"));
    EXPECT_EQ(Shown().at(0).buttons, ui::vbOKOnly);
    // Open has cleared the record, so these three messages are the whole exchange, and the error
    // query goes out although automatic checks are off.
    EXPECT_EQ(Received(philips), (QStringList{"*ESR?;:ALLEV?",
                                              "HEAD 1;:VERB 1;:DAT:SOU CH1;ENC ASCII;WID 1;START 10;STOP 400",
                                              "WAVF?"}));
    EXPECT_EQ(philips.Setting(QStringLiteral("DAT:START")), QStringLiteral("10"));
    EXPECT_EQ(philips.Setting(QStringLiteral("DAT:STOP")), QStringLiteral("400"));
    EXPECT_EQ(capture.stop, QStringLiteral("400"));
    // All 300 samples are expected, beginning with the first, although START is 10 and STOP is
    // 400.
    ExpectRamp(capture, 300);
    EXPECT_EQ(capture.fY, 0.005f);
    EXPECT_EQ(capture.fX, 4e-6f);
    EXPECT_EQ(capture.result.toString(), QString());
    EXPECT_EQ(ProgressWindows(), 0);
}

TEST_F(PhilipsReadOut, BoxOnEveryCallWhateverTheLink)
{
    CPhilips driver; // never opened
    PhilipsCapture capture;
    capture.Run(driver);
    capture.Run(driver);
    EXPECT_EQ(Shown().size(), 2);
    // The old entry is gone and both factors went from -1 to 0, so the outputs are reset even
    // without a link.
    EXPECT_EQ(capture.values, QStringList{QString()});
    EXPECT_EQ(capture.fX, 0.0f);
    EXPECT_EQ(capture.fY, 0.0f);
    EXPECT_EQ(capture.result.toString(), QString());
}

TEST_F(PhilipsReadOut, FortyThousandPoints)
{
    CPhilips driver;
    Open(driver, kPhilips, philips);
    philips.SetWaveform(CenteredRamp(40000, QStringLiteral("1.0V/div")));
    PhilipsCapture capture;
    capture.Run(driver);
    ExpectRamp(capture, 40000);
    EXPECT_EQ(capture.fY, 1.0f);
}

TEST_F(PhilipsReadOut, UnsafeArgumentsAreRefusedBeforeTheBox)
{
    CPhilips driver;
    Open(driver, kPhilips, philips);
    QStringList values;
    float fX = 0;
    float fY = 0;
    EXPECT_EQ(ErrorOf([&] { driver.QuickGetWaveform("CH1", "ASCII", "1", "10", "400;*RST", values, fX, fY); }), 5);
    EXPECT_EQ(ErrorOf([&] { driver.QuickGetWaveform("CH1", "ASCII\n", "1", "10", "400", values, fX, fY); }), 5);
    // The semicolon and the line feed would break up the set-up line, so nothing may be sent. No
    // box answer is queued here either.
    EXPECT_TRUE(Received(philips).isEmpty());
    EXPECT_TRUE(Shown().isEmpty());
}

// The same read-out over a serial link: the simulator on a pseudo-terminal
// reachable as serial port 3, on real time.
class PhilipsSerial : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::TestResponder::Instance().Clear();
        link = std::make_unique<sim::PtyLink>(philips);
        ASSERT_TRUE(link->IsOpen()) << link->ErrorText().toStdString();
        // The profile entry is what leads port number 3 to the pseudo-terminal, so it must exist
        // before QuickInitialise runs.
        ASSERT_TRUE(platform::profile::WriteString("PORTS", "COM3", link->SlavePath(), "SERIAL.INI"));
    }
    void TearDown() override
    {
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
        ui::TestResponder::Instance().Clear();
    }

    sim::SimPhilipsScope philips;
    // Declared after the simulator it is built on, so it is destroyed first.
    std::unique_ptr<sim::PtyLink> link;
};

TEST_F(PhilipsSerial, ReadsTheWaveformOverAPseudoTerminal)
{
    CPhilips driver;
    // These settings are empty texts on a new driver, so they are filled in before the link is
    // opened.
    driver.setBaudrate(QStringLiteral("9600"));
    driver.setDataBits(QStringLiteral("8"));
    driver.setStopBits(QStringLiteral("10"));
    driver.setParity(QStringLiteral("0"));
    driver.QuickInitialise(QStringLiteral("RS232"), QStringLiteral("3"), false, false);
    ASSERT_TRUE(driver.InstrumentFound());
    EXPECT_EQ(driver.NAME(0).trimmed(), QStringLiteral("PHILIPS,TDS PM3394B,SN0815,V1.2"));

    philips.SetWaveform(CenteredRamp(200, QStringLiteral("5.0mV/div")));
    // Drops the identification traffic, which leaves just the read-out to compare below.
    philips.ClearReceived();
    PhilipsCapture capture;
    capture.Run(driver);
    QStringList received;
    for (const QByteArray& message : philips.Received())
        received.append(QString::fromLatin1(message));
    EXPECT_EQ(received, (QStringList{"*ESR?;:ALLEV?", "HEAD 1;:VERB 1;:DAT:SOU CH1;ENC ASCII;WID 1;START 10;STOP 400",
                                     "WAVF?"}));
    ExpectRamp(capture, 200);
    EXPECT_EQ(capture.fY, 0.005f);
    EXPECT_EQ(driver.VisaErrorCode(), 0);
}

} // namespace
