#include "sim/PtyLink.h"
#include "sim/SimInstrument.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <gtest/gtest.h>

namespace {

// The bound of every wait here: it only keeps a broken link from hanging
// the run, and a busy machine never reaches it.
constexpr int kDeadlineMs = 30000;

// Reads until `terminator` arrives.
QByteArray ReadLine(QSerialPort& port, char terminator)
{
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (!got.contains(terminator) && timer.elapsed() < kDeadlineMs) {
        if (port.waitForReadyRead(10) || port.bytesAvailable() > 0)
            got += port.readAll();
    }
    return got;
}

} // namespace

TEST(PtyLink, QSerialPortTalksToTheInstrument)
{
    sim::SimInstrument instrument;
    instrument.SetSplitAtAnyOf("\r\n");
    instrument.SetReplyTerminator("\r\n");
    instrument.SetReply("*IDN?", "ACME,AC SWITCH,0,2.1");
    sim::PtyLink link(instrument);
    ASSERT_TRUE(link.IsOpen()) << link.ErrorText().toStdString();
    ASSERT_FALSE(link.SlavePath().isEmpty());

    QSerialPort port(link.SlavePath());
    port.setBaudRate(115200);
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    port.write("*RST\r*IDN?\r");
    port.waitForBytesWritten(100);
    EXPECT_EQ(ReadLine(port, '\n'), QByteArray("ACME,AC SWITCH,0,2.1\r\n"));
    EXPECT_EQ(instrument.Received(), (QList<QByteArray>{"*RST", "*IDN?"}));
}

TEST(PtyLink, CarriesRawBytesBothWays)
{
    sim::SimInstrument instrument;
    instrument.ExpectDownload(sim::SimInstrument::DownloadAnswer::Ack);
    sim::PtyLink link(instrument);
    ASSERT_TRUE(link.IsOpen());
    QSerialPort port(link.SlavePath());
    ASSERT_TRUE(port.open(QIODevice::ReadWrite));
    const QByteArray data("\x00\x01\x02\x13\x11\xff", 6);
    port.write(data);
    port.waitForBytesWritten(100);
    EXPECT_EQ(ReadLine(port, '\x06'), QByteArray("\x06"));
    QElapsedTimer timer;
    timer.start();
    while (instrument.DownloadData().size() < data.size() && timer.elapsed() < kDeadlineMs)
        port.waitForReadyRead(5);
    EXPECT_EQ(instrument.DownloadData(), data);
}

// The pump sleeps while nothing is due: output that becomes due later, or
// that another thread queues while it sleeps, must still reach the port.
TEST(PtyLink, LateAndInjectedOutputWakeThePump)
{
    sim::SimInstrument instrument;
    instrument.SetReply("*IDN?", "LATE");
    instrument.SetReplyDelay(30);
    sim::PtyLink link(instrument);
    ASSERT_TRUE(link.IsOpen());
    QSerialPort port(link.SlavePath());
    ASSERT_TRUE(port.open(QIODevice::ReadWrite));
    port.write("*IDN?\n");
    port.waitForBytesWritten(100);
    EXPECT_EQ(ReadLine(port, '\n'), QByteArray("LATE\n"));

    port.waitForReadyRead(20); // the pump is asleep again, nothing waits
    instrument.InjectOutput("UNASKED\n");
    EXPECT_EQ(ReadLine(port, '\n'), QByteArray("UNASKED\n"));

    // Output injected while the link is down goes out once it is up again.
    instrument.SetLinkDropped(true);
    instrument.InjectOutput("AFTER\n");
    instrument.SetLinkDropped(false);
    EXPECT_EQ(ReadLine(port, '\n'), QByteArray("AFTER\n"));
}
