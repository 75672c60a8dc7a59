#include "SerialTestSupport.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <signal.h>

using namespace transporttest;

namespace {

class LogLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CloseLogWindow();
        qputenv("VANTOR_LOG_LINK_PORT", "0"); // any free port
        control().ResetLogLink();
        platform::profile::DeleteKey("PATHS", "MIRTELPATH", "STELVAR.INI");
    }
    void TearDown() override
    {
        control().ResetLogLink();
        qunsetenv("VANTOR_LOG_LINK_PORT");
        CloseLogWindow();
    }

    static frmCommsControl& control() { return frmCommsControl::Instance(); }

    static void Pump(const std::function<bool()>& done, int limitMs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // A viewer connects; returns what it received once the link accepted it.
    QByteArray ConnectViewer(QTcpSocket& viewer)
    {
        viewer.connectToHost(QHostAddress::LocalHost, control().LogLinkPort());
        EXPECT_TRUE(viewer.waitForConnected(30000));
        Pump([] { return control().Winsock1State() == frmCommsControl::sckConnected; });
        return ReadFor(viewer, 19);
    }

    static QByteArray ReadFor(QTcpSocket& viewer, int bytes)
    {
        QByteArray received;
        QElapsedTimer timer;
        timer.start();
        while (received.size() < bytes && timer.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            viewer.waitForReadyRead(5);
            received += viewer.readAll();
        }
        return received;
    }
};

TEST_F(LogLinkTest, ViewerIsGreetedThenGetsOneCrLfLinePerMessage)
{
    EXPECT_EQ(InitialiseMirtel32(), 0); // no viewer configured
    ASSERT_EQ(control().Winsock1State(), frmCommsControl::sckListening);
    QTcpSocket viewer;
    EXPECT_EQ(ConnectViewer(viewer), QByteArray("Vantor is Connected"));

    QString plain = QStringLiteral("TX >>      RS232      GEN      VOLT?");
    LogtoMirtel(plain);
    EXPECT_EQ(plain, QStringLiteral("TX >>      RS232      GEN      VOLT?\r\n")); // the caller's text too
    QString withLineFeed = QStringLiteral("reply\n");
    LogtoMirtel(withLineFeed);
    QString longest = QString(497, QLatin1Char('a')); // 499 with CR LF: sent
    LogtoMirtel(longest);
    QString tooLong = QString(498, QLatin1Char('b')); // 500 with CR LF: not sent
    LogtoMirtel(tooLong);
    QString last = QStringLiteral("end");
    LogtoMirtel(last);
    const QByteArray expected = "TX >>      RS232      GEN      VOLT?\r\nreply\r\n" + QByteArray(497, 'a') + "\r\nend\r\n";
    EXPECT_EQ(ReadFor(viewer, expected.size()), expected);
    EXPECT_EQ(frmTXRXLog::Existing(), nullptr);
}

TEST_F(LogLinkTest, OneViewerAtATimeAndListeningAgainAfterItLeaves)
{
    {
        QTcpServer probe; // finds a free port for the link to use again and again
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        qputenv("VANTOR_LOG_LINK_PORT", QByteArray::number(probe.serverPort()));
    }
    ASSERT_TRUE(control().ListenLogLink());
    const quint16 port = control().LogLinkPort();
    QTcpSocket first;
    EXPECT_EQ(ConnectViewer(first), QByteArray("Vantor is Connected"));

    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(second.waitForConnected(500)); // nobody listens while one is connected

    first.disconnectFromHost();
    Pump([] { return control().Winsock1State() == frmCommsControl::sckListening; });
    ASSERT_EQ(control().Winsock1State(), frmCommsControl::sckListening);
    ASSERT_EQ(control().LogLinkPort(), port);
    QTcpSocket third;
    EXPECT_EQ(ConnectViewer(third), QByteArray("Vantor is Connected"));
}

TEST_F(LogLinkTest, NotReachableOnOtherAddressesOfTheMachine)
{
    ASSERT_TRUE(control().ListenLogLink());
    QHostAddress outside;
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            outside = address;
    if (outside.isNull())
        GTEST_SKIP() << "this machine has no non-loopback IPv4 address";
    QTcpSocket stranger;
    stranger.connectToHost(outside, control().LogLinkPort());
    EXPECT_FALSE(stranger.waitForConnected(1000));
    EXPECT_EQ(control().Winsock1State(), frmCommsControl::sckListening);
}

TEST_F(LogLinkTest, PortThatCannotBeBoundIsReportedInTheLogWindow)
{
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, 0));
    qputenv("VANTOR_LOG_LINK_PORT", QByteArray::number(occupant.serverPort()));
    EXPECT_FALSE(control().ListenLogLink());
    EXPECT_EQ(control().Winsock1State(), frmCommsControl::sckClosed);
    ASSERT_NE(frmTXRXLog::Existing(), nullptr);
    EXPECT_TRUE(frmTXRXLog::Existing()->Lines().first().contains(
        QStringLiteral("port %1").arg(occupant.serverPort())));
    // With the link unusable, log lines stay where the user sees them.
    QString line = QStringLiteral("TX >>      RS232      GEN      *RST");
    LogtoMirtel(line);
    EXPECT_EQ(frmTXRXLog::Existing()->Lines().last(), QStringLiteral("TX >>      RS232      GEN      *RST"));
}

class ViewerStartTest : public LogLinkTest {
protected:
    void WriteViewer(bool executable)
    {
        const QString program = folder.filePath("mirtel32.exe");
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho started >> \"$(dirname \"$0\")/starts.txt\"\nexec sleep 30\n");
        file.close();
        file.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                       : QFile::ReadOwner | QFile::WriteOwner);
        platform::profile::WriteString("PATHS", "MIRTELPATH", folder.path() + "/", "STELVAR.INI");
    }
    int Starts()
    {
        QFile file(folder.filePath("starts.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return file.readAll().count('\n');
    }
    QTemporaryDir folder;
};

TEST_F(ViewerStartTest, ViewerIsStartedOnceWhileItRuns)
{
    WriteViewer(true);
    const qint32 handle = InitialiseMirtel32();
    ASSERT_NE(handle, 0);
    EXPECT_EQ(control().Winsock1State(), frmCommsControl::sckListening);
    EXPECT_EQ(InitialiseMirtel32(), handle); // alive: not started again
    QElapsedTimer timer;
    timer.start();
    while (Starts() < 1 && timer.elapsed() < 30000)
        QThread::msleep(5);
    QThread::msleep(50);
    EXPECT_EQ(Starts(), 1);
    // Leave no viewer behind: stop the one this test started, and remove
    // its file so that the next call cannot start another.
    QFile::remove(folder.filePath("mirtel32.exe"));
    ::kill(handle, SIGTERM);
    timer.restart();
    while (InitialiseMirtel32() != 0 && timer.elapsed() < 30000)
        QThread::msleep(5);
    EXPECT_EQ(InitialiseMirtel32(), 0);
}

TEST_F(ViewerStartTest, FileThatMayNotRunIsNotStarted)
{
    WriteViewer(false);
    EXPECT_EQ(InitialiseMirtel32(), 0);
    QThread::msleep(50);
    EXPECT_EQ(Starts(), 0);
}

} // namespace
