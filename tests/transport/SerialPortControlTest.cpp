#include "SerialTestSupport.h"

#include "common/VbError.h"
#include "platform/serial/SerialPortControl.h"
#include "tests/support/ErrorOf.h"

#include <QFile>
#include <QTemporaryDir>

using namespace transporttest;
using platform::serial::SerialPortControl;

namespace {

using testsupport::ErrorOf;

class SerialPortControlTest : public SerialFixture {};

TEST_F(SerialPortControlTest, PortNumbersMapThroughSerialIni)
{
    EXPECT_EQ(SerialPortControl::DevicePath(kPort), link->SlavePath());
    EXPECT_EQ(SerialPortControl::DevicePath(7), QStringLiteral("/dev/ttyS6"));
}

TEST_F(SerialPortControlTest, ErrorsCarryTheControlsNumbers)
{
    SerialPortControl port;
    EXPECT_EQ(ErrorOf([&] { port.SetCommPort(0); }), 8002);
    EXPECT_EQ(ErrorOf([&] { port.Input(); }), 8012);
    EXPECT_EQ(ErrorOf([&] { port.Output(QStringLiteral("x")); }), 8012);
    EXPECT_EQ(ErrorOf([&] { port.InBufferCount(); }), 8012);
    EXPECT_EQ(ErrorOf([&] { port.SetSettings(QStringLiteral("9600,X,8,1")); }), 380);
    EXPECT_EQ(ErrorOf([&] { port.SetSettings(QStringLiteral(" 9600,N,8,")); }), 380);
    EXPECT_EQ(ErrorOf([&] { port.SetHandshaking(4); }), 380);
    EXPECT_EQ(port.Settings(), QStringLiteral("9600,n,8,1"));

    port.SetCommPort(kPort);
    port.SetPortOpen(true);
    EXPECT_EQ(ErrorOf([&] { port.SetPortOpen(true); }), 8005);
    EXPECT_EQ(ErrorOf([&] { port.SetCommPort(1); }), 8000);
    port.SetPortOpen(false);
    port.SetPortOpen(false); // closing a closed port is no error

    SerialPortControl missing;
    missing.SetCommPort(9); // /dev/ttyS8 is not there
    const int openError = ErrorOf([&] { missing.SetPortOpen(true); });
    EXPECT_NE(openError, 0);
    EXPECT_FALSE(missing.PortOpen());
}

TEST_F(SerialPortControlTest, InputHonoursInputLenAndCountsWaitingCharacters)
{
    SerialPortControl port;
    port.SetCommPort(kPort);
    port.SetPortOpen(true);
    instrument.InjectOutput("ABC");
    QElapsedTimer timer;
    timer.start();
    while (port.InBufferCount() < 3 && timer.elapsed() < 30000)
        QThread::msleep(1);
    EXPECT_EQ(port.InBufferCount(), 3);
    port.SetInputLen(1);
    EXPECT_EQ(port.Input(), QStringLiteral("A"));
    port.SetInputLen(0);
    EXPECT_EQ(port.Input(), QStringLiteral("BC"));
    EXPECT_EQ(port.Input(), QString());
    port.Output(QByteArray("\x06\x11\x13\xff", 4)); // every byte value passes unchanged
    timer.restart();
    while (instrument.RawInput().size() < 4 && timer.elapsed() < 30000)
        QThread::msleep(1);
    EXPECT_EQ(instrument.RawInput(), QByteArray("\x06\x11\x13\xff", 4));
}

// The shipped SERIAL.INI lands in an empty settings directory at the first
// start, explains the map to whoever opens it, and maps no port.
TEST(SerialIniDefault, InstalledOnFirstStartAndMapsNothing)
{
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("VANTOR_HOME");
    qputenv("VANTOR_HOME", home.path().toUtf8());
    platform::profile::InstallDefaultFiles();
    QFile installed(home.path() + QStringLiteral("/SERIAL.INI"));
    const bool opened = installed.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(installed.readAll());
    const QStringList keys = platform::profile::KeyNames(QStringLiteral("PORTS"), QStringLiteral("SERIAL.INI"));
    QStringList devices;
    for (int port = 1; port <= 3; ++port)
        devices << SerialPortControl::DevicePath(port);
    qputenv("VANTOR_HOME", savedHome);

    ASSERT_TRUE(opened);
    EXPECT_TRUE(text.contains(QStringLiteral("[PORTS]")));
    EXPECT_TRUE(text.contains(QStringLiteral("COM<n>")));
    EXPECT_TRUE(text.contains(QStringLiteral("/dev/ttyS<n-1>")));
    EXPECT_TRUE(text.contains(QStringLiteral(";COM1=/dev/ttyUSB0")));
    EXPECT_TRUE(keys.isEmpty()) << keys.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(devices, QStringList({"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2"}));
}

} // namespace
