#include "SerialTestSupport.h"

#include "driverlib/transport/CRS232Pexa.h"
#include "platform/serial/SerialPortControl.h"

#include <QHostAddress>
#include <QTcpSocket>

using namespace transporttest;

namespace {

// The instrument acknowledges every line: XOFF, the reply line ended by CR
// (and LF), then XON. Time runs five times faster than real time, so waits
// of seconds take a few hundred real milliseconds, while the 3 s in which
// every answer must come still leave a loaded machine over half a real
// second.
class CRS232PexaTest : public SerialFixture {
protected:
    void SetUp() override
    {
        SerialFixture::SetUp();
        instrument.SetXonXoffFraming(true);
        transport.VisaInit();
        QVariant session;
        int index = 1;
        ASSERT_EQ(transport.VISAInstrumentInit(Resource(kPort), session, index).toInt(), 0);
        sesn = session;
    }

    int Send(QString command, QString& reply)
    {
        QString resource = Resource(kPort);
        return transport.VISASend(command, resource, sesn, reply, QStringLiteral("Generator")).toInt();
    }

    FastClock fast{5};
    ScopedClock useFast{fast};
    CRS232Pexa transport;
    QVariant sesn;
};

TEST_F(CRS232PexaTest, QueryGivesTheReplyWithoutTerminatorAndDropsTheLineFeed)
{
    instrument.SetReply("VOLT?", "12");
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("VOLT?\r\n"), reply), 0);
    EXPECT_EQ(reply, QStringLiteral("12"));
    // The next exchange is not disturbed by what followed the CR.
    instrument.SetReply("FREQ?", "50");
    EXPECT_EQ(Send(QStringLiteral("FREQ?\r\n"), reply), 0);
    EXPECT_EQ(reply, QStringLiteral("50"));
}

TEST_F(CRS232PexaTest, FramingOfCommands)
{
    struct Case {
        QString command;
        QByteArray onTheLine;
    };
    const Case cases[] = {
        {QStringLiteral("*RST\r\n"), "*RST\r"},
        {QStringLiteral("*RST\n"), "*RST\n\r"},
        {QStringLiteral("*RST"), "*RST\r"},
        {QStringLiteral("A\rB\r\n"), "A\rB"}, // a CR still inside: written unchanged
    };
    QByteArray expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        QString reply = QStringLiteral("old");
        EXPECT_EQ(Send(c.command, reply), 0);
        EXPECT_EQ(reply, QString());
        expected += c.onTheLine;
    }
    EXPECT_EQ(instrument.RawInput(), expected);
}

TEST_F(CRS232PexaTest, MinusSignInTheReplyCountsAsFailure)
{
    instrument.SetReply("OFFS?", "-0.5");
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("OFFS?\r\n"), reply), 2);
    EXPECT_EQ(reply, QStringLiteral("-0.5"));
}

TEST_F(CRS232PexaTest, XonWithinTwoSecondsIsAccepted)
{
    // XON a second late leaves two seconds of clock time before the count
    // of seconds reaches 4: on the slower clock, a whole real second for a
    // busy machine to hold the link's thread back.
    FastClock slower{2};
    ScopedClock useSlower{slower};
    instrument.SetReply("VOLT?", "12");
    instrument.SetXonXoffFraming(true, 1000);
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("VOLT?\r\n"), reply), 0);
    EXPECT_EQ(reply, QStringLiteral("12"));
}

TEST_F(CRS232PexaTest, LateXonFailsButKeepsTheReply)
{
    instrument.SetReply("VOLT?", "12");
    instrument.SetXonXoffFraming(true, 4500);
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("VOLT?\r\n"), reply), 2);
    EXPECT_EQ(reply, QStringLiteral("12"));
}

TEST_F(CRS232PexaTest, SilentInstrumentFailsTheCommand)
{
    instrument.SetSilent(true);
    QString reply = QStringLiteral("old");
    EXPECT_EQ(Send(QStringLiteral("*RST\r\n"), reply), 2);
    EXPECT_EQ(reply, QString());
}

TEST_F(CRS232PexaTest, StaleReplyIsDroppedByTheWaitForXoff)
{
    const QByteArray stale("99\r\n\x11", 5);
    instrument.InjectOutput(stale);
    QElapsedTimer timer;
    timer.start();
    while (serialtx::Port(1).InBufferCount() < stale.size() && timer.elapsed() < 30000)
        QThread::msleep(1);
    ASSERT_EQ(serialtx::Port(1).InBufferCount(), stale.size());
    instrument.SetReply("VOLT?", "12");
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("VOLT?\r\n"), reply), 0);
    EXPECT_EQ(reply, QStringLiteral("12"));
}

// A query the generator does not acknowledge fails and is kept for the
// caller, wherever it stood; a command it does not acknowledge fails but is
// no unanswered query. The record is taken once.
TEST_F(CRS232PexaTest, IgnoredQueryIsKeptUntilTaken)
{
    instrument.SetReply("VOLT?", "12");
    instrument.SetReply("FREQ?", "50");
    const QStringList lines{QStringLiteral("VOLT?\r\n"), QStringLiteral("*RST\r\n"), QStringLiteral("FREQ?\r\n")};
    for (int ignored = 1; ignored <= lines.size(); ++ignored) {
        SCOPED_TRACE("line " + std::to_string(ignored) + " ignored");
        instrument.SetFaultAt(ignored, sim::SimInstrument::Fault::Ignore);
        QList<int> results;
        for (const QString& line : lines) {
            QString reply;
            results << Send(line, reply);
        }
        EXPECT_EQ(results, QList<int>({ignored == 1 ? 2 : 0, ignored == 2 ? 2 : 0, ignored == 3 ? 2 : 0}));
        const bool query = lines.at(ignored - 1).contains(QLatin1Char('?'));
        EXPECT_EQ(transport.TakeUnansweredQuery(), query ? lines.at(ignored - 1).trimmed() : QString());
        EXPECT_EQ(transport.TakeUnansweredQuery(), QString());
    }
}

// The generator takes the query (XOFF) but its reply line never comes: the
// query is unanswered, and only the first of two is kept.
TEST_F(CRS232PexaTest, AcknowledgedQueryWithoutReplyLineIsUnanswered)
{
    instrument.SetReply("VOLT?", "12");
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("LIST:VOLT?\r\n"), reply), 2);
    EXPECT_EQ(Send(QStringLiteral("LIST:DWELL?\r\n"), reply), 2);
    EXPECT_EQ(Send(QStringLiteral("VOLT?\r\n"), reply), 0);
    EXPECT_EQ(transport.TakeUnansweredQuery(), QStringLiteral("LIST:VOLT?"));
    EXPECT_EQ(transport.TakeUnansweredQuery(), QString());
}

TEST_F(CRS232PexaTest, DiagnosticExchangeReadsLineByLine)
{
    instrument.SetReplyTerminator("");
    instrument.SetReply("DIAG?", "LINE1\rLINE2\rLINE3\r");
    QString command = QStringLiteral("DIAG?\r\n");
    QString resource = Resource(kPort);
    QString first;
    EXPECT_EQ(transport.DiagnoseVISASend(command, resource, sesn, first).toInt(), 0);
    EXPECT_EQ(first, QStringLiteral("LINE1"));
    int index = 1;
    double limit = 3;
    QString label = QStringLiteral("Generator");
    QVariant line;
    transport.VISARead(index, label, limit, line);
    EXPECT_EQ(line.toString(), QStringLiteral("LINE2"));
    transport.VISARead(index, label, limit, line);
    EXPECT_EQ(line.toString(), QStringLiteral("LINE3"));
    EXPECT_TRUE(transport.WaitForChar(1, 17));
}

TEST_F(CRS232PexaTest, ClosedPortAndClosedLinkMark)
{
    QString reply = QStringLiteral("old");
    sesn = -1; // the driver's mark of a link it closed
    EXPECT_EQ(Send(QStringLiteral("VOLT?\r\n"), reply), 2);
    EXPECT_FALSE(transport.WaitForChar(-1, 17));

    serialtx::InstrumentClose(1);
    sesn = 1;
    EXPECT_EQ(Send(QStringLiteral("VOLT?\r\n"), reply), 1);
    EXPECT_EQ(reply, QString());
    int index = 1;
    double limit = 3;
    QString label = QStringLiteral("Generator");
    QVariant line;
    transport.VISARead(index, label, limit, line);
    EXPECT_EQ(line.toString(), QStringLiteral("Port Closed"));
}

TEST_F(CRS232PexaTest, HandshakingIsAlwaysTurnedOff)
{
    serialtx::Port(1).SetHandshaking(1);
    transport.VISASetRS232Handshaking(1, 2);
    EXPECT_EQ(serialtx::Port(1).Handshaking(), 0);
}

TEST_F(CRS232PexaTest, DownloadsAsTextAndBytes)
{
    instrument.ExpectDownload(sim::SimInstrument::DownloadAnswer::Ack);
    QString text = QStringLiteral(":10000000\r\n");
    QString resource = Resource(kPort);
    QString buffer;
    EXPECT_EQ(transport.VISADownloadNew(text, resource, sesn, buffer), 0);
    instrument.EndDownload();
    instrument.ExpectDownload(sim::SimInstrument::DownloadAnswer::Nothing);
    QVariant unused;
    transport.SetTimeout(unused, 1000);
    EXPECT_EQ(transport.VISADownloadNew(text, resource, sesn, buffer), 21);
    instrument.EndDownload();
    EXPECT_EQ(instrument.DownloadData(), text.toLatin1());
}

TEST_F(CRS232PexaTest, LogLinesGoToTheLogLink)
{
    qputenv("VANTOR_LOG_LINK_PORT", "0");
    frmCommsControl& control = frmCommsControl::Instance();
    control.ResetLogLink();
    ASSERT_TRUE(control.ListenLogLink());
    QTcpSocket viewer;
    viewer.connectToHost(QHostAddress::LocalHost, control.LogLinkPort());
    ASSERT_TRUE(viewer.waitForConnected(30000));
    QElapsedTimer timer;
    timer.start();
    while (control.Winsock1State() != frmCommsControl::sckConnected && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(control.Winsock1State(), frmCommsControl::sckConnected);

    transport.SetTxRXlogStatus(true);
    instrument.SetReply("VOLT?", "12");
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("VOLT?\r\n"), reply), 0);

    QByteArray received;
    const QByteArray six(6, ' ');
    const QByteArray expected = "Vantor is Connected" "TX >>" + six + "RS232" + six + "Generator" + six + "VOLT?\r\n"
        + " RX <<" + six + "RS232" + six + "Generator" + six + "12\r\n";
    timer.restart();
    while (received.size() < expected.size() && timer.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        viewer.waitForReadyRead(5);
        received += viewer.readAll();
    }
    EXPECT_EQ(received, expected);
    EXPECT_EQ(frmTXRXLog::Existing(), nullptr); // nothing in the window
    control.ResetLogLink();
    qunsetenv("VANTOR_LOG_LINK_PORT");
}

} // namespace

namespace {

TEST_F(CRS232PexaTest, ReplyWhoseCarriageReturnComesAtTheFourthSecondKeepsIt)
{
    // "12" at once, CR LF 3.5 s later: the CR arrives while the second
    // counter stands at 4, so it stays in the reply. The window is one
    // second wide: run this test's clock slower, so a busy machine cannot
    // move the CR out of it.
    FastClock slower{2};
    ScopedClock useSlower{slower};
    instrument.SetReply("VOLT?", "12");
    instrument.SetSplitReply(2, 3500);
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("VOLT?\r\n"), reply), 0);
    EXPECT_EQ(reply, QStringLiteral("12\r"));
}

TEST_F(CRS232PexaTest, LineSettingMembersIgnoreAMissingPortControl)
{
    EXPECT_NO_THROW(transport.VISASetRS232Handshaking(3, 2));
    EXPECT_NO_THROW(transport.VISASetRS232Handshaking(-1, 1));
    EXPECT_NO_THROW(transport.VISASetRS232(3, 9600, 0, 10, 8));
    QVariant index = 3;
    EXPECT_NO_THROW(transport.VISAInstrumentClose(index));
}

} // namespace
