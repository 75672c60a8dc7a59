/*
 * Drives CIEEE against a simulated instrument on a simulated GPIB bus and checks result codes,
 * replies, GPIB errors and waiting times. The fixture's Open puts the device's descriptor into
 * session, and later calls pass that same variable on. A test tells the instrument beforehand what
 * to answer, then compares what the instrument received with what the transport handed back. Waits
 * are measured on a virtual clock, so they can be checked to the millisecond. In these tests a
 * failed open gives 1, while a failed VISASend or VISARead gives -32768.
 */
#include "common/VbError.h"
#include "driverlib/transport/CIEEE.h"
#include "driverlib/transport/TransportErrors.h"
#include "driverlib/transport/frmTXRXLog.h"
#include "platform/automation/Automation.h"
#include "platform/clock/Clock.h"
#include "platform/gpib/Ni488.h"
#include "platform/gpib/SimulatedGpibBus.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "sim/GpibAttachment.h"
#include "sim/SimInstrument.h"

#include <gtest/gtest.h>

namespace {

const QString kResource = QStringLiteral("GPIB0::5::INSTR");

// The order of the members matters: the attachment is built from the bus and the instrument, so
// both stand before it. The transport stands last and is destroyed first, so it can still take its
// device offline while the bus exists.
class CIEEETest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registration and the log window are kept outside the fixture, so what an earlier
        // test left there is cleared before this one starts. VisaInit comes last and runs again in
        // tests that change the settings it reads.
        ResetGPIBGlobalsRegistration();
        if (frmTXRXLog* log = frmTXRXLog::Existing())
            log->cmdClear_Click();
        instrument.SetReplyTerminator("\r\n");
        transport.VisaInit();
    }
    void TearDown() override { ui::TestResponder::Instance().Clear(); }

    // Opens the device at address 5; the session receives its descriptor.
    void Open()
    {
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_EQ(transport.VISAInstrumentInit(kResource, session).toInt(), 0);
    }

    int Send(const QString& text, QString& reply, const QString& label = QString())
    {
        // Copies, so that nothing the call does to these arguments reaches kResource or the
        // caller's text. The session and the reply are passed through, because the tests check
        // what becomes of them.
        QString command = text;
        QString resource = kResource;
        QString name = label;
        return transport.VISASend(command, resource, session, reply, name).toInt();
    }

    QStringList LogLines() const
    {
        // Without a log window there are no lines, so a test can ask before logging was ever
        // switched on.
        frmTXRXLog* log = frmTXRXLog::Existing();
        return log ? log->Lines() : QStringList();
    }

    platform::ScopedVirtualClock time;
    gpib::ScopedSimulatedGpibBus bus;
    sim::SimInstrument instrument;
    sim::GpibAttachment attachment{bus.bus(), 5, instrument};
    QVariant session = 1; // a driver's serial index before the first open
    CIEEE transport;
};

} // namespace

TEST_F(CIEEETest, OpenClearsTheDeviceAndStoresItsDescriptor)
{
    Open();
    EXPECT_TRUE(gpib::DescriptorOpen(session.toInt()));
    EXPECT_EQ(instrument.DeviceClearCount(), 1);
    // Opening brings the read timeout to 1000; after VisaInit alone it is 3000, as
    // SlowDownTextWithoutNumberMeansNoWait checks.
    EXPECT_DOUBLE_EQ(transport.ReadTimeout(), 1000);
    EXPECT_FALSE(gpib::ibsta() & gpib::ERR);
}

TEST_F(CIEEETest, OpenOfAnAbsentDeviceFailsWithNoListenersAndTheBoxSaysSo)
{
    // Only address 5 has an instrument attached, so nobody listens at 7.
    QVariant other = 2;
    EXPECT_EQ(transport.VISAInstrumentInit(QStringLiteral("GPIB0::7::INSTR"), other).toInt(), 1);
    EXPECT_TRUE(gpib::ibsta() & gpib::ERR);
    EXPECT_EQ(gpib::iberr(), gpib::ENOL);

    auto& responder = ui::TestResponder::Instance();
    responder.QueueMsgBoxResult(ui::vbOK);
    ProcessTheIEEEError(1, QStringLiteral("AC Switch"), true, QStringLiteral("7"));
    ASSERT_EQ(responder.Shown().size(), 1);
    EXPECT_EQ(responder.Shown().first().title, QStringLiteral("GPIB Error"));
    EXPECT_TRUE(responder.Shown().first().prompt.startsWith(QStringLiteral(" No Listeners on the GPIB\r\r")));
}

TEST_F(CIEEETest, ReopenTakesOnlyItsOwnPreviousDeviceOffline)
{
    Open();
    const int first = session.toInt();
    // Another transport opened a device whose descriptor is the serial index.
    CIEEE other;
    QVariant otherSession = 2;
    ASSERT_EQ(other.VISAInstrumentInit(kResource, otherSession).toInt(), 0);
    // The session still holds the first descriptor, so this second open has to release that one
    // and store another. The descriptor of the other transport, opened on the same address in
    // between, must survive.
    Open();
    EXPECT_FALSE(gpib::DescriptorOpen(first));
    EXPECT_TRUE(gpib::DescriptorOpen(otherSession.toInt()));
    // Closing a session this object did not open leaves it alone.
    transport.VISAInstrumentClose(otherSession);
    EXPECT_TRUE(gpib::DescriptorOpen(otherSession.toInt()));
}

TEST_F(CIEEETest, ReleasingTheTransportTakesItsDeviceOffline)
{
    QVariant own = 1;
    // Kept outside the inner block, since the descriptor is looked up again after the transport
    // that opened it is gone.
    int ud = -1;
    {
        CIEEE released;
        ASSERT_EQ(released.VISAInstrumentInit(kResource, own).toInt(), 0);
        ud = own.toInt();
        EXPECT_TRUE(gpib::DescriptorOpen(ud));
    }
    EXPECT_FALSE(gpib::DescriptorOpen(ud));
}

TEST_F(CIEEETest, CommandIsSentWithoutReading)
{
    Open();
    // Starts with old text to show that a command empties the reply although it reads nothing. The
    // raw input keeps the line feed, so the text went out unchanged.
    QString reply = QStringLiteral("stale");
    EXPECT_EQ(Send(QStringLiteral("*RST\n"), reply), 0);
    EXPECT_EQ(reply, QString());
    EXPECT_EQ(instrument.RawInput(), QByteArray("*RST\n"));
}

TEST_F(CIEEETest, QueryReplyIsCutAtTheFirstLineEnd)
{
    struct Case {
        const char* wire;
        const char* reply;
    };
    // Carriage return, line feed and the pair each end a reply, whichever comes first: "A\rB\n"
    // gives "A", and "X\nY\n" gives "X".
    const Case cases[] = {{"1.23\r\n", "1.23"}, {"ACME,PS1\n", "ACME,PS1"}, {"A\rB\n", "A"}, {"X\nY\n", "X"}};
    Open();
    // The fixture's "\r\n" is switched off so that each case puts exactly its own line end on the
    // wire.
    instrument.SetReplyTerminator("");
    for (const Case& c : cases) {
        instrument.SetReply("MEAS:VOLT? 1", c.wire);
        QString reply;
        EXPECT_EQ(Send(QStringLiteral("MEAS:VOLT? 1\n"), reply), 0) << c.wire;
        EXPECT_EQ(reply, QString::fromLatin1(c.reply)) << c.wire;
        instrument.ClearOutput(); // what follows the first line end
    }
}

TEST_F(CIEEETest, BareLineFeedReplyIsAskedThreeTimesAndLogged)
{
    Open();
    transport.setTxRXlogStatus(true);
    instrument.SetReplyTerminator("\n");
    // With an empty text and a line feed as terminator, the instrument answers with the bare line
    // feed. That is a reply, not a timeout, so the send still returns 0 once the repeats are used
    // up.
    instrument.SetReply("*IDN?", "");
    QString reply = QStringLiteral("stale");
    EXPECT_EQ(Send(QStringLiteral("*IDN?\n"), reply, QStringLiteral("AC Source")), 0);
    EXPECT_EQ(reply, QString());
    EXPECT_EQ(instrument.Received().size(), 3);
    const QStringList lines = LogLines();
    // One line for the first send, four RETRY lines for the two repeats and one for the final
    // reply, numbered 0 to 5. The last one ends after the label's blanks because there is no text
    // to show.
    ASSERT_EQ(lines.size(), 6);
    const QString ten(10, QLatin1Char(' '));
    const QString six(6, QLatin1Char(' '));
    EXPECT_EQ(lines[0], QStringLiteral("[0]") + ten + QStringLiteral("TX >>") + six + QStringLiteral("IEEE") + six
                  + QStringLiteral("AC Source") + six + QStringLiteral("*IDN?\n"));
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(lines[i].contains(QStringLiteral(" RETRY "))) << lines[i].toStdString();
    EXPECT_EQ(lines[5], QStringLiteral("[5]") + ten + QStringLiteral(" RX <<") + six + QStringLiteral("IEEE")
                  + six + QStringLiteral("AC Source") + six);
}

TEST_F(CIEEETest, LogOffShowsNoWindowAndEmptyLabelLogsTheResource)
{
    Open();
    QString reply;
    Send(QStringLiteral("*RST\n"), reply);
    EXPECT_TRUE(LogLines().isEmpty());
    transport.setTxRXlogStatus(true);
    Send(QStringLiteral("*RST\n"), reply);
    // Only the second send is listed; switching the log on does not add what was sent before. With
    // no label given, the resource stands in the label's place.
    ASSERT_EQ(LogLines().size(), 1);
    EXPECT_TRUE(LogLines().first().contains(QStringLiteral("IEEE      GPIB0::5::INSTR      *RST")));
}

TEST_F(CIEEETest, SilentDeviceFailsAfterTheDeviceTimeoutAndLeavesNoStaleReply)
{
    Open();
    instrument.SetSilent(true);
    QString reply = QStringLiteral("previous reply");
    const qint64 start = time.clock().NowMilliseconds();
    EXPECT_EQ(Send(QStringLiteral("*IDN?\n"), reply), -32768);
    EXPECT_EQ(reply, QString());
    // The device timeout set by the open is 1000 ms, and the whole of it has to pass before the
    // send gives up with EABO.
    EXPECT_GE(time.clock().NowMilliseconds() - start, 1000);
    EXPECT_EQ(gpib::iberr(), gpib::EABO);
}

TEST_F(CIEEETest, LateReplyWithinTheTimeoutArrives)
{
    struct Case {
        int delay;
        int result;
        const char* reply;
    };
    // Both sides of the 1000 ms timeout: a reply after 999 ms still arrives, one after 1500 ms
    // fails and leaves the reply empty.
    const Case cases[] = {{500, 0, "42"}, {999, 0, "42"}, {1500, -32768, ""}};
    Open();
    instrument.SetReply("Q?", "42");
    for (const Case& c : cases) {
        // Drops what an earlier case may have left unread, which would otherwise be taken for this
        // case's reply.
        instrument.ClearOutput();
        instrument.SetReplyDelay(c.delay);
        QString reply;
        EXPECT_EQ(Send(QStringLiteral("Q?\n"), reply), c.result) << c.delay;
        EXPECT_EQ(reply, QString::fromLatin1(c.reply)) << c.delay;
    }
}

TEST_F(CIEEETest, ReplySplitOverTwoReadsIsJoinedAndTheNextQueryGetsItsOwn)
{
    Open();
    instrument.SetReply("A?", "1.23");
    instrument.SetReply("B?", "4.56");
    instrument.SetSplitReply(2, 20);
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("A?\n"), reply), 0);
    EXPECT_EQ(reply, QStringLiteral("1.23"));
    instrument.SetSplitReply(0);
    // Were any part of the first reply left unread, it would turn up here in place of "4.56".
    EXPECT_EQ(Send(QStringLiteral("B?\n"), reply), 0);
    EXPECT_EQ(reply, QStringLiteral("4.56"));
}

TEST_F(CIEEETest, VisaReadReturnsTheReplyWithItsTerminator)
{
    Open();
    instrument.InjectOutput("1.23\r\n");
    QString buffer = QStringLiteral("old");
    qint16 index = 1;
    EXPECT_EQ(transport.VISARead(index, buffer, session).toInt(), 0);
    // Unlike VISASend, which cuts at the first line end, VISARead hands on the bytes as they came.
    EXPECT_EQ(buffer, QStringLiteral("1.23\r\n"));
    // Nothing to read: the read fails and hands back no stale text.
    buffer = QStringLiteral("old");
    EXPECT_EQ(transport.VISARead(index, buffer, session).toInt(), -32768);
    EXPECT_EQ(buffer, QString());
}

TEST_F(CIEEETest, TimeoutCodesFollowTheTable)
{
    // A time between two steps takes the longer one: 3000 gives 12, but 3001 already gives 13, the
    // same as 10000. Zero and less give 1, and from 300000 up the code stays at 16.
    const std::pair<double, int> table[] = {{-5, 1},   {0, 1},     {1, 5},     {2, 6},      {3, 6},
                                            {4, 7},    {10, 7},    {11, 8},    {100, 9},    {300, 10},
                                            {1000, 11}, {3000, 12}, {3001, 13}, {10000, 13}, {30000, 14},
                                            {100000, 15}, {300000, 16}, {300001, 16}, {5e6, 16}};
    for (const auto& [ms, code] : table)
        EXPECT_EQ(CIEEE::GetTimeoutConstant(ms), code) << ms;
}

TEST_F(CIEEETest, SetTimeoutChangesHowLongAQueryWaits)
{
    Open();
    instrument.SetSilent(true);
    // Comes after the open, which would otherwise set the timeout back to 1000.
    transport.SetTimeout(session, 3000);
    EXPECT_DOUBLE_EQ(transport.ReadTimeout(), 3000);
    QString reply;
    const qint64 start = time.clock().NowMilliseconds();
    EXPECT_EQ(Send(QStringLiteral("Q?\n"), reply), -32768);
    EXPECT_GE(time.clock().NowMilliseconds() - start, 3000);
    // The upper bound shows that a silent device is waited for once. Three tries, as for an empty
    // reply, would take 9000 ms.
    EXPECT_LT(time.clock().NowMilliseconds() - start, 3100);
}

TEST_F(CIEEETest, SlowDownDelaysOnlyTheFirstWrite)
{
    ASSERT_TRUE(platform::profile::WriteString(QStringLiteral("GENERAL"), QStringLiteral("SLOW_DOWN"),
                                               QStringLiteral("100"), QStringLiteral("SOURCES.INI")));
    // The fixture's own VisaInit ran before the key was written, so it has to run again to read
    // it. The transport keeps the value, and the key can be deleted at once so that later tests do
    // not find it.
    transport.VisaInit();
    platform::profile::DeleteKey(QStringLiteral("GENERAL"), QStringLiteral("SLOW_DOWN"),
                                 QStringLiteral("SOURCES.INI"));
    EXPECT_EQ(transport.Slowdown(), 100);
    Open();
    QList<qint64> arrivals;
    instrument.SetHandler([&](const QByteArray&) -> std::optional<QByteArray> {
        arrivals.append(time.clock().NowMilliseconds());
        return QByteArray(); // a bare terminator: asked again twice
    });
    const qint64 start = time.clock().NowMilliseconds();
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("Q?\n"), reply), 0);
    ASSERT_EQ(arrivals.size(), 3);
    EXPECT_EQ(arrivals[0] - start, 100);
    // The repeats go out without the wait; with it, the third write would come 200 ms after the
    // first.
    EXPECT_LT(arrivals[2] - arrivals[0], 10);
}

TEST_F(CIEEETest, SlowDownTextWithoutNumberMeansNoWait)
{
    platform::profile::WriteString(QStringLiteral("GENERAL"), QStringLiteral("SLOW_DOWN"), QStringLiteral("abc"),
                                   QStringLiteral("SOURCES.INI"));
    // Read again for the changed key: a text that holds no number counts as 0 and does not make
    // the start fail.
    transport.VisaInit();
    platform::profile::DeleteKey(QStringLiteral("GENERAL"), QStringLiteral("SLOW_DOWN"),
                                 QStringLiteral("SOURCES.INI"));
    EXPECT_EQ(transport.Slowdown(), 0);
    // No device has been opened here, so this is the timeout VisaInit leaves.
    EXPECT_DOUBLE_EQ(transport.ReadTimeout(), 3000);
}

TEST_F(CIEEETest, BoardThatCannotBeOpenedFailsEveryCall)
{
    // The bus is still installed but its board is not available. That gives EDVR, where an absent
    // device on a working board gives ENOL.
    bus.bus().SetAvailable(false);
    EXPECT_EQ(transport.VISAInstrumentInit(kResource, session).toInt(), 1);
    EXPECT_EQ(gpib::iberr(), gpib::EDVR);
    QString reply = QStringLiteral("previous");
    EXPECT_EQ(Send(QStringLiteral("*IDN?\n"), reply), -32768);
    EXPECT_EQ(reply, QString());
    EXPECT_TRUE(gpib::ibsta() & gpib::ERR);
    EXPECT_EQ(gpib::iberr(), gpib::EDVR);
}

TEST_F(CIEEETest, MissingGpibDriverIsReportedOnceAndCallsFail)
{
    // Takes the whole bus away, as on a machine without the driver.
    gpib::InstallBus(nullptr);
    auto& responder = ui::TestResponder::Instance();
    responder.QueueMsgBoxResult(ui::vbOK);
    EXPECT_EQ(transport.VISAInstrumentInit(kResource, session).toInt(), 1);
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("*IDN?\n"), reply), -32768);
    // Two calls failed, but the message came up just once.
    ASSERT_EQ(responder.Shown().size(), 1);
    EXPECT_EQ(responder.Shown().first().title, QStringLiteral("Trelix32"));
    EXPECT_EQ(responder.Shown().first().buttons, ui::vbOKOnly);
    EXPECT_TRUE(responder.Shown().first().prompt.startsWith(
        QStringLiteral("Please install IEEE drivers and verify that the card is configured correctly\r")));
    // Puts the fixture's bus back before the transport and the attachment are torn down.
    gpib::InstallBus(&bus.bus());
}

TEST_F(CIEEETest, Send488TalksBoardLevelAndReturnsTheWholeReply)
{
    Open();
    instrument.SetReply("FREQ?", "50.0");
    QString command = QStringLiteral("FREQ?");
    QString resource = kResource;
    QString reply;
    EXPECT_EQ(transport.VISASend488(command, resource, session, reply).toInt(), 0);
    // The board-level exchange keeps the reply's line end, which VISASend would cut off.
    EXPECT_EQ(reply, QStringLiteral("50.0\r\n"));
    // The command was passed without a line end; the last six raw bytes show that the exchange
    // added one.
    EXPECT_EQ(instrument.RawInput().right(6), QByteArray("FREQ?\n"));
    EXPECT_EQ(bus.bus().InterfaceClearCount(), 1);
    EXPECT_FALSE(attachment.Remote());
    EXPECT_EQ(attachment.RemoteChanges(), 2); // remote for the exchange, local after it
    // Only the board went offline: the device stays usable.
    EXPECT_TRUE(gpib::DescriptorOpen(session.toInt()));
}

TEST_F(CIEEETest, DownloadResultFollowsTheAcknowledgement)
{
    struct Case {
        sim::SimInstrument::DownloadAnswer answer;
        int result;
    };
    // An error reply and no reply at all give the same 21, so the result alone does not tell them
    // apart.
    const Case cases[] = {{sim::SimInstrument::DownloadAnswer::Ack, 0},
                          {sim::SimInstrument::DownloadAnswer::Nothing, 21},
                          {sim::SimInstrument::DownloadAnswer::ErrorReply, 21}};
    Open();
    for (const Case& c : cases) {
        instrument.ExpectDownload(c.answer);
        QByteArray bytes(":100000000102\r\n");
        QString resource = kResource;
        QString buffer = QStringLiteral("old");
        EXPECT_EQ(transport.VISADownload(bytes, resource, session, buffer), c.result);
        // The data must arrive unchanged whatever the answer, including the line end within it.
        EXPECT_EQ(instrument.DownloadData(), bytes);
        // Ends the download and drops unread output, so that the next case starts with an
        // instrument that expects nothing.
        instrument.EndDownload();
        instrument.ClearOutput();
    }
}

TEST_F(CIEEETest, DownloadToAnAbsentDeviceFails)
{
    QString text = QStringLiteral("DATA");
    QString resource = QStringLiteral("GPIB0::9::INSTR");
    QString buffer;
    EXPECT_EQ(transport.VISADownloadNew(text, resource, session, buffer), -32768);
    EXPECT_EQ(gpib::iberr(), gpib::ENOL);
}

TEST_F(CIEEETest, CarrierDownloadAndOneByteRead)
{
    Open();
    // Answers whatever arrives with "K", and the empty terminator below makes that the only byte
    // to read. The download leaves it waiting for VISAQuilRead.
    instrument.SetHandler([](const QByteArray&) -> std::optional<QByteArray> { return QByteArray("K"); });
    instrument.SetReplyTerminator("");
    QString carrier = QStringLiteral("CARRIER");
    QString resource = kResource;
    EXPECT_EQ(transport.VISAQuilCarrierDownload(carrier, resource, session), 0);
    EXPECT_EQ(instrument.Received().last(), QByteArray("CARRIER"));
    QString readback;
    EXPECT_EQ(transport.VISAQuilRead(resource, readback, session), 0);
    EXPECT_EQ(readback, QStringLiteral("K"));
    QString absent = QStringLiteral("GPIB0::9::INSTR");
    // The session is still open on address 5, yet the call fails: the address is taken from the
    // resource text.
    EXPECT_EQ(transport.VISAQuilCarrierDownload(carrier, absent, session), 1);
}

TEST_F(CIEEETest, SendLengthReadsLinesUntilTheCountAndAQuote)
{
    Open();
    instrument.SetReplyTerminator("");
    // Hands the reply over line by line, so that one read cannot fetch both lines.
    instrument.SetSplitAtAnyOf("\r\n");
    // The first line holds no quote, so reading has to go on to the second, which ends with one.
    // The line feeds stay in the reply, where VISASend would stop at the first.
    instrument.SetReply("WAVE?", "1,2,3,4,5,6\n7,8,9,10,11,12\"\n");
    QString command = QStringLiteral("WAVE?\r\n");
    QString resource = kResource;
    QString reply;
    QString label = QStringLiteral("LeCroy");
    qint32 length = 12;
    EXPECT_EQ(transport.VISASendLength(command, resource, session, reply, label, length).toInt(), 0);
    EXPECT_EQ(reply, QStringLiteral("1,2,3,4,5,6\n7,8,9,10,11,12\"\n"));
}

TEST_F(CIEEETest, ReachableByNameWithInOutArguments)
{
    std::unique_ptr<QObject> object(new CIEEE);
    // This object is made apart from the fixture's transport, so it needs its own VisaInit.
    automation::CallByName(object.get(), QStringLiteral("VisaInit"), automation::CallType::Method);
    // In-out arguments come back in the list itself: after the call, element 1 holds the
    // descriptor in place of the starting 1. VISASend below returns its reply the same way in
    // element 3.
    QVariantList open{kResource, 1, 1};
    EXPECT_EQ(automation::CallByName(object.get(), QStringLiteral("VISAInstrumentInit"),
                                     automation::CallType::Method, open).toInt(),
              0);
    EXPECT_TRUE(gpib::DescriptorOpen(open.value(1).toInt()));
    instrument.SetReply("*IDN?", "ACME");
    QVariantList send{QStringLiteral("*IDN?\n"), kResource, open.value(1), QString(), QStringLiteral("AC Source")};
    EXPECT_EQ(automation::CallByName(object.get(), QStringLiteral("VISASend"), automation::CallType::Method, send)
                  .toInt(),
              0);
    EXPECT_EQ(send.value(3).toString(), QStringLiteral("ACME"));
    // A serial-only member is missing here.
    QVariantList serial{1, 9600, 0, 1, 8};
    EXPECT_THROW(automation::CallByName(object.get(), QStringLiteral("VISASetRS232"),
                                        automation::CallType::Method, serial),
                 VbError);
}

TEST_F(CIEEETest, ReadByteDecidesByTheFirstCharacterOfWhatItCollected)
{
    struct Case {
        const char* incoming;
        bool result;
    };
    // The awaited character is 6. "OK" followed by it fails, although it was received, because
    // something else came first.
    const Case cases[] = {{"\x06", true}, {"\x06" "OK", true}, {"OK\x06", false}, {"", false}};
    Open();
    for (const Case& c : cases) {
        instrument.ClearOutput();
        instrument.InjectOutput(c.incoming);
        QString collected = QStringLiteral("");
        EXPECT_EQ(transport.ReadByte(session, 6, collected), c.result) << c.incoming;
        // What was read is handed back whether or not the character matched. For the empty case
        // this holds for any text, so there only the result is tested.
        EXPECT_TRUE(collected.startsWith(QString::fromLatin1(c.incoming))) << c.incoming;
    }
}

TEST_F(CIEEETest, TimeoutMethodSetsTheReadTimeoutAndTheDeviceTimeout)
{
    Open();
    instrument.SetSilent(true);
    // One call sets both values: the stored read timeout and the time the device is waited for.
    // 300 is a step of its own in the timeout table, so the wait is not rounded up.
    transport.Timeout(session, 300);
    EXPECT_DOUBLE_EQ(transport.ReadTimeout(), 300);
    QString reply;
    const qint64 start = time.clock().NowMilliseconds();
    EXPECT_EQ(Send(QStringLiteral("Q?\n"), reply), -32768);
    EXPECT_GE(time.clock().NowMilliseconds() - start, 300);
    EXPECT_LT(time.clock().NowMilliseconds() - start, 400);
}

TEST_F(CIEEETest, SlowDownAlsoPrecedesTheBoardLevelAndLengthSends)
{
    ASSERT_TRUE(platform::profile::WriteString(QStringLiteral("GENERAL"), QStringLiteral("SLOW_DOWN"),
                                               QStringLiteral("100"), QStringLiteral("SOURCES.INI")));
    transport.VisaInit();
    platform::profile::DeleteKey(QStringLiteral("GENERAL"), QStringLiteral("SLOW_DOWN"),
                                 QStringLiteral("SOURCES.INI"));
    Open();
    QList<qint64> arrivals;
    instrument.SetHandler([&](const QByteArray&) -> std::optional<QByteArray> {
        arrivals.append(time.clock().NowMilliseconds());
        // No answer at all; neither text below is a query, so both sends succeed without one.
        return std::nullopt;
    });
    QString resource = kResource;
    QString reply;
    QString label;
    qint64 start = time.clock().NowMilliseconds();
    QString command = QStringLiteral("OUTP ON");
    EXPECT_EQ(transport.VISASend488(command, resource, session, reply).toInt(), 0);
    ASSERT_EQ(arrivals.size(), 1);
    EXPECT_EQ(arrivals[0] - start, 100);
    // Taken anew, so that the second wait is measured from its own send and not from the first.
    start = time.clock().NowMilliseconds();
    command = QStringLiteral("CONF\n");
    EXPECT_EQ(transport.VISASendLength(command, resource, session, reply, label).toInt(), 0);
    ASSERT_EQ(arrivals.size(), 2);
    EXPECT_EQ(arrivals[1] - start, 100);
}

// A query the instrument leaves unanswered is kept for the caller, whichever
// exchange it went by and wherever it stood; a command it does not answer is
// no unanswered query. The record is taken once.
TEST_F(CIEEETest, UnansweredQueryIsKeptUntilTaken)
{
    using Exchange = std::function<int(QString line)>;
    QString resource = kResource;
    QString label = QStringLiteral("AC Source");
    QString reply;
    // One entry for each way of sending, called alike with a line. The lambdas take the line by
    // value because the transport's calls want a variable of their own.
    const struct {
        const char* member;
        Exchange send;
    } exchanges[] = {
        {"VISASend", [&](QString line) { return transport.VISASend(line, resource, session, reply, label).toInt(); }},
        // The board-level send ends the line itself.
        {"VISASend488",
         [&](QString line) {
             line = line.trimmed();
             return transport.VISASend488(line, resource, session, reply, label).toInt();
         }},
        {"VISASendLength",
         [&](QString line) { return transport.VISASendLength(line, resource, session, reply, label).toInt(); }},
    };
    // A query at each end and a command between them, so that the ignored line can be a query with
    // sends after it, a command, or the last query.
    const QStringList lines{QStringLiteral("VOLT?\n"), QStringLiteral("*RST\n"), QStringLiteral("FREQ?\n")};
    Open();
    instrument.SetReply("VOLT?", "230");
    instrument.SetReply("FREQ?", "50");
    for (const auto& exchange : exchanges) {
        for (int ignored = 1; ignored <= lines.size(); ++ignored) {
            SCOPED_TRACE(std::string(exchange.member) + ", line " + std::to_string(ignored) + " ignored");
            // The position counts afresh from here, since each round passes 1 to 3 again.
            instrument.SetFaultAt(ignored, sim::SimInstrument::Fault::Ignore);
            QList<int> results;
            for (const QString& line : lines)
                results << exchange.send(line);
            const bool query = lines.at(ignored - 1).contains(QLatin1Char('?'));
            EXPECT_EQ(results, QList<int>({query && ignored == 1 ? -32768 : 0, 0, query && ignored == 3 ? -32768 : 0}));
            EXPECT_EQ(transport.TakeUnansweredQuery(), query ? lines.at(ignored - 1).trimmed() : QString());
            // The first call has emptied the record.
            EXPECT_EQ(transport.TakeUnansweredQuery(), QString());
        }
    }
}

// An empty reply is asked for again: a reply the repeat gets answers the
// query; one that stays empty through the repeats leaves it unanswered.
TEST_F(CIEEETest, EmptyReplyAnsweredOnTheRepeatIsAnswered)
{
    Open();
    int asked = 0;
    instrument.SetHandler([&asked](const QByteArray& line) -> std::optional<QByteArray> {
        // Empty the first time and "IDLE" from then on, so that a single repeat is enough. OUTP?
        // stays empty each time.
        if (line == "TRIG:STAT?")
            return ++asked == 1 ? QByteArray() : QByteArray("IDLE");
        return line == "OUTP?" ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
    });
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("TRIG:STAT?\n"), reply), 0);
    EXPECT_EQ(reply, QStringLiteral("IDLE"));
    EXPECT_EQ(instrument.Received(), QList<QByteArray>({"TRIG:STAT?", "TRIG:STAT?"}));
    EXPECT_EQ(transport.TakeUnansweredQuery(), QString());
    EXPECT_EQ(Send(QStringLiteral("OUTP?\n"), reply), 0);
    // The list runs on from the first query: two sends of TRIG:STAT?, then OUTP? once and its two
    // repeats.
    EXPECT_EQ(instrument.Received(), QList<QByteArray>({"TRIG:STAT?", "TRIG:STAT?", "OUTP?", "OUTP?", "OUTP?"}));
    // The send returned 0, so the record is what tells the caller that no answer came.
    EXPECT_EQ(transport.TakeUnansweredQuery(), QStringLiteral("OUTP?"));
    EXPECT_EQ(transport.TakeUnansweredQuery(), QString());
    // A query answered at once leaves nothing.
    instrument.SetHandler([](const QByteArray&) -> std::optional<QByteArray> { return QByteArray("1"); });
    EXPECT_EQ(Send(QStringLiteral("OUTP?\n"), reply), 0);
    EXPECT_EQ(transport.TakeUnansweredQuery(), QString());
}
