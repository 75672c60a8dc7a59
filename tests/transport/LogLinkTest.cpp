#include "SerialTestSupport.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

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

// A viewer the program starts runs detached from it. This process takes the
// viewers in as their reaper while a test runs, so each one the program
// started is its child the moment the start returns: what was started is
// known at once, and a viewer's own line about its start is waited for,
// never a while.
class ViewerStartTest : public LogLinkTest {
protected:
    void SetUp() override
    {
        LogLinkTest::SetUp();
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        before_ = Children();
    }
    void TearDown() override
    {
        // Leave no viewer behind.
        for (const pid_t viewer : Viewers()) {
            ::kill(viewer, SIGTERM);
            ::waitpid(viewer, nullptr, 0);
        }
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        LogLinkTest::TearDown();
    }

    void WriteViewer(bool executable)
    {
        const QString program = folder.filePath("mirtel32.exe");
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho $$ >> \"$(dirname \"$0\")/starts.txt\"\nexec sleep 30\n");
        file.close();
        file.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                       : QFile::ReadOwner | QFile::WriteOwner);
        platform::profile::WriteString("PATHS", "MIRTELPATH", folder.path() + "/", "STELVAR.INI");
    }

    static QSet<pid_t> Children()
    {
        QSet<pid_t> children;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile list(tasks.filePath(task + QStringLiteral("/children")));
            if (!list.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& pid : list.readAll().split(' '))
                if (!pid.trimmed().isEmpty())
                    children.insert(static_cast<pid_t>(pid.trimmed().toLongLong()));
        }
        return children;
    }
    // The processes started since the test began that are still there.
    QSet<pid_t> Viewers() const { return Children() - before_; }

    // The viewers that told of their start, each by its process id, once
    // every viewer started has told of its own.
    QList<qint64> Started() const
    {
        QList<qint64> told;
        const auto read = [&] {
            told.clear();
            QFile file(folder.filePath("starts.txt"));
            if (file.open(QIODevice::ReadOnly))
                for (const QByteArray& line : file.readAll().split('\n'))
                    if (!line.isEmpty())
                        told << line.toLongLong();
            for (const pid_t viewer : Viewers())
                if (!told.contains(viewer))
                    return false;
            return true;
        };
        EXPECT_TRUE(QTest::qWaitFor(read, 30000)) << "a viewer never told of its start";
        return told;
    }

    QTemporaryDir folder;

private:
    QSet<pid_t> before_;
};

TEST_F(ViewerStartTest, ViewerIsStartedOnceWhileItRuns)
{
    WriteViewer(true);
    const qint32 handle = InitialiseMirtel32();
    ASSERT_NE(handle, 0);
    EXPECT_EQ(control().Winsock1State(), frmCommsControl::sckListening);
    EXPECT_EQ(InitialiseMirtel32(), handle); // alive: not started again
    EXPECT_EQ(Viewers(), QSet<pid_t>{handle});
    EXPECT_EQ(Started(), QList<qint64>{handle});
    // Once the viewer has ended, the next call may start one again: remove
    // its file so that it cannot.
    QFile::remove(folder.filePath("mirtel32.exe"));
    ::kill(handle, SIGTERM);
    EXPECT_EQ(::waitpid(handle, nullptr, 0), handle);
    EXPECT_EQ(InitialiseMirtel32(), 0);
    EXPECT_EQ(Viewers(), QSet<pid_t>{});
}

TEST_F(ViewerStartTest, FileThatMayNotRunIsNotStarted)
{
    WriteViewer(false);
    EXPECT_EQ(InitialiseMirtel32(), 0);
    EXPECT_EQ(Viewers(), QSet<pid_t>{});
    EXPECT_EQ(Started(), QList<qint64>{});
}

} // namespace
