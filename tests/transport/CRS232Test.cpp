#include "SerialTestSupport.h"

#include "common/VbError.h"
#include "driverlib/transport/CRS232.h"
#include "platform/automation/Automation.h"
#include "platform/serial/SerialPortControl.h"
#include "platform/serial/ServedWaits.h"
#include "platform/serial/SystemClose.h"

#include <QScopeGuard>
#include <QTimer>
#include <memory>

#include <QtTest/QTest>

using namespace transporttest;

namespace {

class CRS232Test : public SerialFixture {
protected:
    static constexpr int kReplyTimeout = 5000;
    static constexpr int kSilenceTimeout = 300;

    void SetUp() override
    {
        SerialFixture::SetUp();
        transport.VisaInit();
    }

    // Opens port 3 on serial index 1. The read timeout is long enough for a
    // reply on a loaded machine; a test that waits for nothing sets a short
    // one.
    void Open(int timeoutMs = kReplyTimeout)
    {
        QVariant session;
        int index = 1;
        ASSERT_EQ(transport.VISAInstrumentInit(Resource(kPort), session, index).toInt(), 0);
        sesn = session;
        SetTimeout(timeoutMs);
    }

    void SetTimeout(int timeoutMs)
    {
        QVariant unused;
        transport.SetTimeout(unused, timeoutMs);
    }

    int Send(QString command, QString& reply, const QString& label = QStringLiteral("AC Source"))
    {
        QString resource = Resource(kPort);
        return transport.VISASend(command, resource, sesn, reply, label).toInt();
    }

    // The source's range and identity queries, whose answers differ in form.
    void AnswerRangeAndIdentity()
    {
        instrument.SetReply("VOLT:RANG?", "230");
        instrument.SetReply("*IDN?", "Harlund,AC Source 9,SN1,FW1");
    }

    // VOLT:RANG? then *IDN?, answered "230" and the identity: each gets its
    // own reply, and none is left unanswered.
    void ExpectEachQueryItsOwnReply()
    {
        QString range;
        QString identity;
        EXPECT_EQ(Send(QStringLiteral("VOLT:RANG?\r\n"), range), 0);
        EXPECT_EQ(Send(QStringLiteral("*IDN?\r\n"), identity), 0);
        EXPECT_EQ(range, "230\r\n");
        EXPECT_EQ(identity, "Harlund,AC Source 9,SN1,FW1\r\n");
        EXPECT_EQ(transport.TakeUnansweredQuery(), QString());
    }

    // The instrument's delays before its replies pass on `clock` at once,
    // with the link handing over every reply due before a read waits.
    void OnTheProgramsClock(testsupport::SkipWaitsClock& clock)
    {
        clock.replyDue = [this] { return instrument.NextOutputAt(); };
        clock.settle = [this] { link->WaitForRepliesGiven(2000); };
    }
    void OnTheProgramsClock(testsupport::SkipSilenceClock& clock)
    {
        OnTheProgramsClock(static_cast<testsupport::SkipWaitsClock&>(clock));
        clock.given = [this] { return link->BytesGiven(); };
    }

    // The switch answers *OPC? "1", loses `lostCount` messages from the
    // `lostFrom`-th on (0: none), and gives its next replies `late`.
    void SwitchLosingOrLate(int lostFrom, int lostCount, const QList<int>& late)
    {
        instrument.SetReply("*OPC?", "1");
        instrument.ClearReceived();
        if (lostFrom > 0)
            instrument.LoseMessages(lostFrom, lostCount);
        if (!late.isEmpty())
            instrument.SetNextReplyDelays(late);
    }

    CRS232 transport;
    QVariant sesn;
};

TEST_F(CRS232Test, OpeningGivesTheIndexAsSessionOrCode3)
{
    struct Case {
        QString resource;
        int index;
        int expected;
    };
    const Case cases[] = {
        {Resource(kPort), 1, 0},
        {Resource(kPort), 2, 0},
        {QStringLiteral("ASRL::INSTR"), 1, 3},  // no port number: port 0 is refused
        {Resource(kPort), 3, 3},                // no third port control
        {QStringLiteral("ASRL99::INSTR"), 1, 3}, // no such device
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource.toStdString() + " index " + std::to_string(c.index));
        QVariant session = QStringLiteral("before");
        int index = c.index;
        int timeout = 0;
        EXPECT_EQ(transport.VISAInstrumentInit(c.resource, session, index, timeout).toInt(), c.expected);
        EXPECT_EQ(timeout, 1000);
        if (c.expected == 0) {
            EXPECT_EQ(session.toInt(), c.index);
            EXPECT_TRUE(serialtx::Port(c.index).PortOpen());
        } else {
            EXPECT_EQ(session.toString(), QStringLiteral("before"));
        }
        CloseAll();
    }
}

TEST_F(CRS232Test, ReopeningClosesFirstAndCloseClosesThePort)
{
    Open();
    Open(); // the port was open: closed and opened again, no error
    EXPECT_TRUE(serialtx::Port(1).PortOpen());
    QVariant index = 1;
    transport.VISAInstrumentClose(index);
    EXPECT_FALSE(serialtx::Port(1).PortOpen());
}

TEST_F(CRS232Test, CommandsAreWrittenWithTheirTerminatorRuleAndNotRead)
{
    Open();
    instrument.SetReply("*RST", "UNEXPECTED");
    struct Case {
        QString command;
        QByteArray onTheLine;
    };
    const Case cases[] = {
        {QStringLiteral("*RST\r\n"), "*RST\r"},
        {QStringLiteral("*RST\n"), "*RST\n"},
        {QStringLiteral("VOLT 5\r\r"), "VOLT 5\r"},
        {QStringLiteral("OUTP ON"), "OUTP ON"},
    };
    QByteArray expected;
    for (const Case& c : cases) {
        QString command = c.command;
        QString resource = Resource(kPort);
        QString reply = QStringLiteral("old");
        EXPECT_EQ(transport.VISASend(command, resource, sesn, reply).toInt(), 0);
        EXPECT_EQ(reply, QString());
        EXPECT_EQ(command.toLatin1(), c.onTheLine); // the caller sees the shortened text
        expected += c.onTheLine;
    }
    QElapsedTimer timer;
    timer.start();
    while (instrument.RawInput().size() < expected.size() && timer.elapsed() < 30000)
        QThread::msleep(1);
    EXPECT_EQ(instrument.RawInput(), expected);
}

TEST_F(CRS232Test, QueryHandsBackTheRawReplyAndLogsIt)
{
    Open();
    transport.SetTxRXlogStatus(true);
    instrument.SetReply("*IDN?", "VANTOR,SIM,1");
    instrument.SetReply("VOLT? 1?2", "230");
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("*IDN?\r\n"), reply), 0);
    EXPECT_EQ(reply, QStringLiteral("VANTOR,SIM,1\r\n"));
    // A "?" anywhere makes a query.
    EXPECT_EQ(Send(QStringLiteral("VOLT? 1?2\r\n"), reply, QString()), 0);
    EXPECT_EQ(reply, QStringLiteral("230\r\n"));

    const QString gap6(6, QLatin1Char(' '));
    const QString gap10(10, QLatin1Char(' '));
    EXPECT_EQ(LogLines(),
              QStringList({QStringLiteral("[0]") + gap10 + "TX >>" + gap6 + "RS232" + gap6 + "AC Source" + gap6 + "*IDN?\r",
                           QStringLiteral("[1]") + gap10 + " RX <<" + gap6 + "RS232" + gap6 + "AC Source" + gap6
                               + "VANTOR,SIM,1\r\n",
                           QStringLiteral("[2]") + gap10 + "TX >>" + gap6 + "RS232" + gap6 + Resource(kPort) + gap6
                               + "VOLT? 1?2\r",
                           QStringLiteral("[3]") + gap10 + " RX <<" + gap6 + "RS232" + gap6 + Resource(kPort) + gap6
                               + "230\r\n"}));
}

TEST_F(CRS232Test, UnansweredQueryIsSentThreeTimesAndReportsTwo)
{
    FastClock fast(10);
    ScopedClock useFast(fast);
    Open(1000); // 100 ms of real time per read
    transport.SetTxRXlogStatus(true);
    instrument.SetSilent(true);
    QString reply = QStringLiteral("stale reply");
    EXPECT_EQ(Send(QStringLiteral("MEAS?\r\n"), reply), 2);
    EXPECT_EQ(reply, QString());
    WaitForMessages(3);
    EXPECT_EQ(instrument.Received(), QList<QByteArray>({"MEAS?", "MEAS?", "MEAS?"}));
    QStringList directions;
    for (const QString& line : LogLines())
        directions << line.mid(line.indexOf(']') + 11, 7).trimmed();
    EXPECT_EQ(directions, QStringList({"TX >>", "RETRY", "RETRY", "RETRY", "RETRY", "RX <<"}));
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("MEAS?\r")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("AC Source      ")));
    EXPECT_TRUE(serialtx::Port(1).PortOpen()); // reopened for each repeat
}

// Whichever query the instrument ignores, and its resends with it, the
// transport keeps for the caller; a command the instrument does not answer
// is no unanswered query. The record is taken once.
TEST_F(CRS232Test, QueryIgnoredThroughItsResendsIsKept)
{
    FastClock fast(10);
    ScopedClock useFast(fast);
    Open(1000); // 100 ms of real time per read
    instrument.SetReply("VOLT?", "230");
    instrument.SetReply("FREQ?", "50");
    const QStringList lines{QStringLiteral("VOLT?\r\n"), QStringLiteral("*RST\r\n"), QStringLiteral("FREQ?\r\n")};
    for (int ignored = 1; ignored <= lines.size(); ++ignored) {
        SCOPED_TRACE("line " + std::to_string(ignored) + " ignored");
        instrument.SetFaultAt(ignored, sim::SimInstrument::Fault::Ignore);
        QStringList replies;
        for (const QString& line : lines) {
            QString reply;
            Send(line, reply);
            replies << reply;
        }
        EXPECT_EQ(replies, QStringList({ignored == 1 ? "" : "230\r\n", "", ignored == 3 ? "" : "50\r\n"}));
        const bool query = lines.at(ignored - 1).contains(QLatin1Char('?'));
        EXPECT_EQ(transport.TakeUnansweredQuery(), query ? lines.at(ignored - 1).trimmed() : QString());
        EXPECT_EQ(transport.TakeUnansweredQuery(), QString());
    }
}

// A slow instrument is not a failed one: a reply that comes after the read
// timeout, to the transport's resend, answers the query. The reply then
// due to the resend is not read as the next query's.
TEST_F(CRS232Test, ReplyTheResendGotAnswersTheQuery)
{
    // Which read a late reply lands in is the program's time alone: a read
    // that nothing answers in time runs out at once, and the clock moves
    // on to a reply due within a read.
    testsupport::SkipSilenceClock skipping;
    OnTheProgramsClock(skipping);
    ScopedClock useSkipping(skipping);
    Open(500);
    AnswerRangeAndIdentity();
    const struct {
        int lateMs;
        int sends; // of each query
    } cases[] = {{300, 1}, {750, 2}, {1250, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE("replies " + std::to_string(c.lateMs) + " ms late");
        instrument.SetReplyDelay(c.lateMs);
        instrument.ClearReceived();
        ExpectEachQueryItsOwnReply();
        EXPECT_EQ(instrument.Received(), QList<QByteArray>(c.sends, "VOLT:RANG?") + QList<QByteArray>(c.sends, "*IDN?"));
    }
}

// A reply that comes just after its read gave up, while the port is closed
// and opened again for the resend or right after, answers the query: the
// reopen keeps what the line brought in. The reply then due to the resend
// is not read as the next query's. Where each reply lands against the
// reopen is the machine's doing; what the program makes of it is the same
// wherever it lands.
TEST_F(CRS232Test, ReplyJustAfterItsReadGaveUpAnswersTheQuery)
{
    testsupport::SkipWaitsClock skipping;
    OnTheProgramsClock(skipping);
    ScopedClock useSkipping(skipping);
    constexpr int kTimeout = 100;
    Open(kTimeout);
    AnswerRangeAndIdentity();
    for (const int aboveMs : {1, 2, 3, 5, 8, 13, 21}) {
        SCOPED_TRACE("replies " + std::to_string(aboveMs) + " ms after the read's timeout");
        instrument.SetReplyDelay(kTimeout + aboveMs);
        ExpectEachQueryItsOwnReply();
    }
}

// A reply whose first part came before its read gave up and whose line end
// came after is the answer, not the line end alone.
TEST_F(CRS232Test, ReplyBegunBeforeTheResendAndEndedAfterItIsTheAnswer)
{
    testsupport::SkipSilenceClock clock;
    OnTheProgramsClock(clock);
    ScopedClock useClock(clock);
    Open(200);
    instrument.SetReply("MEAS?", "1.23");
    instrument.SetReply("FREQ?", "50.0");
    instrument.SetSplitReply(4, 300); // "1.23" at once, its CR LF 300 ms later
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("MEAS?\r\n"), reply), 0);
    EXPECT_EQ(reply, QStringLiteral("1.23\r\n"));
    instrument.SetSplitReply(0);
    EXPECT_EQ(Send(QStringLiteral("FREQ?\r\n"), reply), 0);
    EXPECT_EQ(reply, QStringLiteral("50.0\r\n"));
    EXPECT_EQ(instrument.Received(), QList<QByteArray>({"MEAS?", "MEAS?", "FREQ?"}));
}

// The replies due to the resends are counted as replies, not as reads: the
// LF of a reply that came apart from its CR is no reply of its own, so the
// drain does not stop one reply short and leave the last due one to answer
// the next query.
TEST_F(CRS232Test, LateRepliesComingApartAtTheirLineEndNeverAnswerALaterQuery)
{
    testsupport::SkipSilenceClock clock;
    OnTheProgramsClock(clock);
    ScopedClock useClock(clock);
    Open(100);
    AnswerRangeAndIdentity();
    instrument.SetSplitReply(4, 5); // "230\r", then its LF 5 ms later
    // 250 ms late: the third send gets the first one's reply.
    instrument.SetReplyDelay(250);
    QStringList replies;
    for (const char* query : {"VOLT:RANG?\r\n", "*IDN?\r\n", ":SYST:ERR?\r\n"}) {
        QString reply;
        EXPECT_EQ(Send(QString::fromLatin1(query), reply), 0) << query;
        replies << reply.trimmed();
    }
    EXPECT_EQ(replies, QStringList({"230", "Harlund,AC Source 9,SN1,FW1", "0,\"No error\""}));
    EXPECT_EQ(transport.TakeUnansweredQuery(), QString());
}

// Replies that came together in one chunk count as many: the query sent
// three times that got its three replies at once is due nothing more, and the
// transport does not wait for two more (on the program's clock: the wait
// would run to the drain's end, past the reads of the resends again).
TEST_F(CRS232Test, DueRepliesThatCameInOneChunkAreNotWaitedFor)
{
    testsupport::SkipSilenceClock clock;
    OnTheProgramsClock(clock);
    ScopedClock useClock(clock);
    constexpr int kTimeout = 2000;
    Open(kTimeout);
    const auto asked = std::make_shared<int>(0);
    instrument.SetHandler([asked](const QByteArray& message) -> std::optional<QByteArray> {
        if (message == "FREQ?")
            return QByteArray("50");
        // Held through two reads, then the three replies at once.
        if (message == "*OPC?" && ++*asked == 3)
            return QByteArray("1\r\n1\r\n1");
        return std::nullopt;
    });
    const qint64 start = clock.NowMilliseconds();
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("*OPC?\r\n"), reply), 0);
    const qint64 took = clock.NowMilliseconds() - start;
    EXPECT_EQ(reply, QStringLiteral("1\r\n"));
    // Two reads ran out before the third send was answered.
    EXPECT_GE(took, 2 * kTimeout);
    EXPECT_LT(took, 3 * kTimeout);
    EXPECT_EQ(Send(QStringLiteral("FREQ?\r\n"), reply), 0);
    EXPECT_EQ(reply, QStringLiteral("50\r\n"));
    EXPECT_EQ(instrument.Received(), QList<QByteArray>({"*OPC?", "*OPC?", "*OPC?", "FREQ?"}));
}

// Once the system closes the program, the transport does not wait for the
// replies due to a query's resends: the query's answer is handed back at
// once. What is still due is not taken for the next query's answer.
TEST_F(CRS232Test, TheSystemsCloseEndsTheWaitForDueReplies)
{
    testsupport::SkipSilenceClock clock;
    OnTheProgramsClock(clock);
    ScopedClock useClock(clock);
    constexpr int kTimeout = 2000;
    constexpr int kLate = 3000; // the resend gets the first send's reply
    Open(kTimeout);
    AnswerRangeAndIdentity();
    instrument.SetReplyDelay(kLate);
    platform::serial::MarkSystemClose(true);
    const auto unmark = qScopeGuard([] { platform::serial::MarkSystemClose(false); });
    const qint64 start = clock.NowMilliseconds();
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("VOLT:RANG?\r\n"), reply), 0);
    const qint64 took = clock.NowMilliseconds() - start;
    EXPECT_EQ(reply, QStringLiteral("230\r\n"));
    // The resend went after the first read ran out; its reply is due kLate
    // after it.
    EXPECT_GE(took, kLate);
    EXPECT_LT(took, kLate + kTimeout / 2); // the wait would end at kTimeout + kLate
    EXPECT_EQ(Send(QStringLiteral("*IDN?\r\n"), reply), 0);
    EXPECT_EQ(reply, QStringLiteral("Harlund,AC Source 9,SN1,FW1\r\n"));
}

// The system's signal that comes while a query waits for a silent
// instrument ends its wait: the close-down begins at once, with the query
// neither read out nor sent again. A query the close-down sends after the
// signal is read and sent again as any.
TEST_F(CRS232Test, TheSystemsCloseEndsTheWaitOfAQueryItFinds)
{
    // The signal comes in the first wait of the query, and cuts it short as
    // a signal cuts a poll.
    struct SignalInTheFirstWait : testsupport::SkipSilenceClock {
        bool signalled = false;
        void SleepUntil(qint64 deadline, const platform::WakeOn& wake) override
        {
            if (!signalled && wake.kind() == platform::WakeOn::Kind::Readable) {
                signalled = true;
                platform::serial::MarkSystemClose(true);
                return;
            }
            SkipSilenceClock::SleepUntil(deadline, wake);
        }
    } clock;
    OnTheProgramsClock(clock);
    ScopedClock useClock(clock);
    constexpr int kTimeout = 2000;
    Open(kTimeout);
    const auto unmark = qScopeGuard([] { platform::serial::MarkSystemClose(false); });
    QString reply;
    const qint64 start = clock.NowMilliseconds();
    EXPECT_NE(Send(QStringLiteral("*OPC?\r\n"), reply), 0);
    EXPECT_EQ(reply, QString());
    EXPECT_LT(clock.NowMilliseconds() - start, kTimeout);
    // The close-down's own query to the silent instrument: read out and
    // sent again, three sends in all.
    EXPECT_NE(Send(QStringLiteral("*OPC?\r\n"), reply), 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return instrument.Received().size() >= 4; }, 5000));
    EXPECT_EQ(instrument.Received(), QList<QByteArray>({"*OPC?", "*OPC?", "*OPC?", "*OPC?"}));
    EXPECT_GE(clock.NowMilliseconds() - start, 3 * kTimeout);
}

// A run's query waits for an instrument that does not answer; the run is
// stopped from an event its wait serves. The wait ends at once: the query
// is neither read out nor sent again, and does not count as one the
// instrument left unanswered. Its reply, should it come late, is not the
// next query's. A query that starts once the run has ended (a stop line's)
// is read as any.
TEST_F(CRS232Test, TheEndOfItsRunEndsTheWaitOfAQuery)
{
    testsupport::SkipSilenceClock clock;
    OnTheProgramsClock(clock);
    ScopedClock useClock(clock);
    constexpr int kTimeout = 2000;
    Open(kTimeout);
    bool ended = false;
    const platform::serial::ServedWaits served([&ended] { return ended; });
    const auto opcAsked = std::make_shared<int>(0);
    instrument.SetHandler([opcAsked](const QByteArray& message) -> std::optional<QByteArray> {
        if (message == "*OPC?")
            return ++*opcAsked == 1 ? std::nullopt : std::optional<QByteArray>("1");
        // The first *OPC?'s reply comes late, just before this one's.
        if (message == "FREQ?")
            return QByteArray("1\r\n50");
        return std::nullopt;
    });
    QTimer::singleShot(0, [&ended] { ended = true; });
    QString reply = QStringLiteral("stale");
    EXPECT_EQ(Send(QStringLiteral("*OPC?\r\n"), reply), 2);
    EXPECT_EQ(reply, QString());
    EXPECT_TRUE(transport.LastExchangeCut());
    EXPECT_EQ(transport.TakeUnansweredQuery(), QString());
    EXPECT_EQ(Send(QStringLiteral("FREQ?\r\n"), reply), 0);
    EXPECT_EQ(reply, QStringLiteral("50\r\n"));
    EXPECT_FALSE(transport.LastExchangeCut());
    EXPECT_EQ(instrument.Received(), QList<QByteArray>({"*OPC?", "FREQ?"}));
}

// Lines sent on a link from an event served while a query there waits for
// its reply (a stop line's, in a stop served then) take the place of that
// query: they get their own replies, and the one due to the waiting query
// is dropped when it comes, whether before or with theirs. The waiting
// query then ends, not sent again. Nothing sent while it waits serves
// events in its turn.
TEST_F(CRS232Test, ALineSentWhileAQueryWaitsGetsItsOwnReply)
{
    testsupport::SkipSilenceClock clock;
    OnTheProgramsClock(clock);
    ScopedClock useClock(clock);
    constexpr int kTimeout = 2000;
    Open(kTimeout);
    // The waiting query's reply comes late: as the instrument takes the
    // first line sent meanwhile, or in one chunk with the error query's.
    const struct {
        const char* name;
        QByteArray atAbort;
        QByteArray atErrorQuery;
    } cases[] = {
        {"the late reply on its own", "1", "0,\"No error\""},
        {"the late reply with the error query's", "", "1\r\n0,\"No error\""},
    };
    instrument.SetErrorQuery(QByteArray());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        instrument.ClearReceived();
        const QByteArray atAbort = c.atAbort;
        const QByteArray atErrorQuery = c.atErrorQuery;
        instrument.SetHandler([atAbort, atErrorQuery](const QByteArray& message) -> std::optional<QByteArray> {
            if (message == ":ABORT" && !atAbort.isEmpty())
                return atAbort;
            if (message == ":SYST:ERR?")
                return atErrorQuery;
            return std::nullopt;
        });
        const platform::serial::ServedWaits served([] { return false; });
        QString stopReply;
        int stopResult = -1;
        bool servedInside = false;
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&servedInside] { servedInside = true; });
            QString none;
            Send(QStringLiteral(":ABORT\r\n"), none, QStringLiteral("AC Switch"));
            stopResult = Send(QStringLiteral(":SYST:ERR?\r\n"), stopReply, QStringLiteral("AC Switch"));
            EXPECT_FALSE(servedInside) << "an event was served inside the line sent from the wait";
        });
        QString reply = QStringLiteral("stale");
        EXPECT_EQ(Send(QStringLiteral("*OPC?\r\n"), reply), 2);
        EXPECT_EQ(reply, QString());
        EXPECT_TRUE(transport.LastExchangeCut());
        EXPECT_EQ(stopResult, 0);
        EXPECT_EQ(stopReply, QStringLiteral("0,\"No error\"\r\n"));
        EXPECT_EQ(instrument.Received(), QList<QByteArray>({"*OPC?", ":ABORT", ":SYST:ERR?"}));
        EXPECT_EQ(transport.TakeUnansweredQuery(), QString());
        QTest::qWait(0);
    }
}

TEST_F(CRS232Test, LateReplyWithinTheTimeoutIsTaken)
{
    // 1.5 s late against a 10 s timeout: most of a real second to spare on
    // the fast clock.
    FastClock fast(10);
    ScopedClock useFast(fast);
    Open(10000);
    instrument.SetReply("MEAS?", "1.5");
    instrument.SetReplyDelay(1500);
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("MEAS?\r\n"), reply), 0);
    EXPECT_EQ(reply, QStringLiteral("1.5\r\n"));
    EXPECT_EQ(instrument.Received().size(), 1);
}

TEST_F(CRS232Test, ReplySplitOverTwoReadsIsJoinedUntilItsTerminator)
{
    Open();
    instrument.SetReply("MEAS?", "1.23");
    instrument.SetSplitReply(4, 20); // "1.23", then CR LF
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("MEAS?\r\n"), reply), 0);
    EXPECT_EQ(reply, QStringLiteral("1.23\r\n"));
}

TEST_F(CRS232Test, LeftoverLineFeedDoesNotAnswerTheNextQuery)
{
    Open();
    instrument.SetReplyTerminator("\r");
    instrument.SetReply("A?", "1.23");
    instrument.SetReply("B?", "4.56");
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("A?\r\n"), reply), 0);
    EXPECT_EQ(reply, QStringLiteral("1.23\r"));
    // The LF of that reply comes after the reply was taken at its CR, and
    // waits in the port for the next query.
    instrument.InjectOutput("\n");
    ASSERT_TRUE(QTest::qWaitFor([] { return serialtx::Port(1).InBufferCount() >= 1; }, 30000));
    ASSERT_EQ(serialtx::Port(1).InBufferCount(), 1);
    EXPECT_EQ(Send(QStringLiteral("B?\r\n"), reply), 0);
    EXPECT_EQ(reply, QStringLiteral("4.56\r"));
}

TEST_F(CRS232Test, SendOnAClosedPortReportsOneAndHandsBackNoReply)
{
    transport.SetTxRXlogStatus(true);
    sesn = 1; // never opened
    QString reply = QStringLiteral("previous reply");
    EXPECT_EQ(Send(QStringLiteral("*IDN?\r\n"), reply), 1);
    EXPECT_EQ(reply, QString());
    ASSERT_EQ(LogLines().size(), 1);
    EXPECT_TRUE(LogLines().first().contains(QStringLiteral("TX >>")));
    // The port opened afterwards: the instrument's answer to the next
    // question comes after all it was sent, so it has had nothing before.
    instrument.SetReply("*IDN?", "VANTOR,SIM,1");
    Open();
    EXPECT_EQ(Send(QStringLiteral("*IDN?\r\n"), reply), 0);
    EXPECT_TRUE(instrument.RawInput().startsWith("*IDN?\r")) << instrument.RawInput().constData();

    sesn = 7; // a session without a port control
    EXPECT_EQ(Send(QStringLiteral("*IDN?\r\n"), reply), 1);
}

TEST_F(CRS232Test, LoggingOffShowsNoWindow)
{
    Open();
    instrument.SetReply("*IDN?", "X");
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("*IDN?\r\n"), reply), 0);
    EXPECT_EQ(frmTXRXLog::Existing(), nullptr);
}

TEST_F(CRS232Test, DownloadResults)
{
    Open();
    struct Case {
        const char* name;
        sim::SimInstrument::DownloadAnswer answer;
        QByteArray errorReply;
        int expected;
        QString buffer;
    };
    const Case cases[] = {
        {"ACK", sim::SimInstrument::DownloadAnswer::Ack, {}, 0, QStringLiteral("\x06")},
        {"error reply, then ACK", sim::SimInstrument::DownloadAnswer::ErrorReply, "2 Error\x06", 20,
         QStringLiteral("2 Error\x06")},
        {"ACK behind other text", sim::SimInstrument::DownloadAnswer::ErrorReply, "OK\x06", 0, QStringLiteral("OK\x06")},
        {"no answer", sim::SimInstrument::DownloadAnswer::Nothing, {}, 21, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTimeout(c.answer == sim::SimInstrument::DownloadAnswer::Nothing ? kSilenceTimeout : kReplyTimeout);
        instrument.ExpectDownload(c.answer, c.errorReply);
        QByteArray data("\x01\x02:10000000FF\r\n", 16);
        QString resource = Resource(kPort);
        QString buffer = QStringLiteral("old");
        EXPECT_EQ(transport.VISADownload(data, resource, sesn, buffer), c.expected);
        EXPECT_EQ(buffer, c.buffer);
        QElapsedTimer timer;
        timer.start();
        while (instrument.DownloadData().size() < data.size() && timer.elapsed() < 30000)
            QThread::msleep(1);
        EXPECT_EQ(instrument.DownloadData(), data);
        instrument.EndDownload();
    }
    CloseAll();
    QByteArray data("x");
    QString resource = Resource(kPort);
    QString buffer;
    EXPECT_EQ(transport.VISADownload(data, resource, sesn, buffer), 1);
}

TEST_F(CRS232Test, CarrierDownloadWritesRawAndReadsUntilCarriageReturn)
{
    Open();
    instrument.SetReplyTerminator("");
    instrument.SetReply("S1", "OK\r");
    QString record = QStringLiteral("S1\r");
    QString resource = Resource(kPort);
    EXPECT_EQ(transport.VISAQuilCarrierDownload(record, resource, sesn), 0);
    QString readback;
    EXPECT_EQ(transport.VISAQuilRead(resource, readback, sesn), 0);
    EXPECT_EQ(readback, QStringLiteral("OK\r"));
    SetTimeout(kSilenceTimeout);
    EXPECT_EQ(transport.VISAQuilRead(resource, readback, sesn), 2); // nothing more comes
    EXPECT_EQ(readback, QString());
    CloseAll();
    EXPECT_EQ(transport.VISAQuilCarrierDownload(record, resource, sesn), 1);
}

TEST_F(CRS232Test, LineSettingsTextAndRefusedCodes)
{
    EXPECT_EQ(serialtx::SettingsText(9600, 0, 10, 8), QStringLiteral(" 9600,N,8,1"));
    EXPECT_EQ(serialtx::SettingsText(19200, 2, 20, 7), QStringLiteral(" 19200,E,7,2"));
    EXPECT_EQ(serialtx::SettingsText(4800, 1, 15, 8), QStringLiteral(" 4800,O,8,1.5"));
    transport.VISASetRS232(1, 19200, 2, 20, 7);
    EXPECT_EQ(serialtx::Port(1).Settings(), QStringLiteral("19200,E,7,2"));
    transport.VISASetRS232(1, 9600, 3, 10, 8); // parity code 3: refused
    transport.VISASetRS232(1, 9600, 0, 12, 8); // stop-bit code 12: refused
    EXPECT_EQ(serialtx::Port(1).Settings(), QStringLiteral("19200,E,7,2"));
    transport.VISASetRS232(1, 9600, 0, 10, 8);
    EXPECT_EQ(serialtx::Port(1).Settings(), QStringLiteral("9600,N,8,1"));
}

TEST_F(CRS232Test, RtsCtsOnAPseudoTerminalDoesNotHoldTheLine)
{
    transport.VISASetRS232Handshaking(1, 2);
    Open();
    EXPECT_EQ(serialtx::Port(1).Handshaking(), 2);
    EXPECT_TRUE(serialtx::Port(1).CTSHolding());
    instrument.SetReply("*IDN?", "X");
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("*IDN?\r\n"), reply), 0);
    EXPECT_EQ(reply, QStringLiteral("X\r\n"));
    transport.VISASetRS232Handshaking(1, 0);
}

TEST_F(CRS232Test, SlowDownFromSourcesIni)
{
    struct Case {
        QString value;
        bool present;
        int milliseconds;
    };
    const Case cases[] = {
        {QString(), false, 0},
        {QStringLiteral("250"), true, 250},
        {QStringLiteral("abc"), true, 0},
        {QStringLiteral("2.5 ms"), true, 2},
        {QStringLiteral("3.5"), true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        if (c.present)
            platform::profile::WriteString("GENERAL", "SLOW_DOWN", c.value, "SOURCES.INI");
        else
            platform::profile::DeleteKey("GENERAL", "SLOW_DOWN", "SOURCES.INI");
        const QVariant slowdown = transport.GetSlowdown();
        EXPECT_EQ(slowdown.isValid(), c.present);
        EXPECT_EQ(serialtx::SlowdownMilliseconds(slowdown), c.milliseconds);
    }
    platform::profile::DeleteKey("GENERAL", "SLOW_DOWN", "SOURCES.INI");
}

TEST_F(CRS232Test, ReachedByNameThroughAutomationWithArgumentsWrittenBack)
{
    auto object = automation::CreateObject(QStringLiteral("Trelix32.CRS232"));
    ASSERT_TRUE(object);
    using automation::CallType;
    automation::CallByName(object.get(), "VisaInit", CallType::Method);
    EXPECT_EQ(automation::CallByName(object.get(), "Timeout", CallType::Get).toDouble(), 3000.0);
    QVariantList open{Resource(kPort), QVariant(), 2, 0};
    EXPECT_EQ(automation::CallByName(object.get(), "VISAInstrumentInit", CallType::Method, open).toInt(), 0);
    EXPECT_EQ(open[1].toInt(), 2);
    EXPECT_EQ(open[3].toInt(), 1000);

    instrument.SetReply("*IDN?", "SIM");
    QVariantList send{QStringLiteral("*IDN?\r\n"), Resource(kPort), 2, QString(), QStringLiteral("AC Switch")};
    EXPECT_EQ(automation::CallByName(object.get(), "VISASend", CallType::Method, send).toInt(), 0);
    EXPECT_EQ(send[0].toString(), QStringLiteral("*IDN?\r"));
    EXPECT_EQ(send[3].toString(), QStringLiteral("SIM\r\n"));

    // The oscilloscope drivers' GPIB-style Timeout(session, ms) is no member here.
    EXPECT_THROW(automation::CallByName(object.get(), "Timeout", CallType::Method, QVariantList{2, 500}), VbError);
    EXPECT_EQ(automation::CallByName(object.get(), "Timeout", CallType::Get).toDouble(), 3000.0);
}

} // namespace

namespace {

TEST_F(CRS232Test, ReadOnAPortThatCouldNotBeReopenedReportsItsError)
{
    Open(100);
    instrument.SetSilent(true);
    // The device goes away: the reopen before the first repeat fails, so the
    // port is closed when the repeat reads.
    ASSERT_TRUE(platform::profile::WriteString(QStringLiteral("PORTS"), QStringLiteral("COM%1").arg(kPort),
                                               QStringLiteral("/dev/vantor-no-such-device"),
                                               QStringLiteral("SERIAL.INI")));
    QString reply = QStringLiteral("previous reply");
    const int result = Send(QStringLiteral("MEAS?\r\n"), reply);
    EXPECT_NE(result, 0);
    EXPECT_NE(result, 2);
    EXPECT_EQ(result, 8012); // the device is not open
    EXPECT_EQ(reply, QString());
    EXPECT_FALSE(serialtx::Port(1).PortOpen());
}

} // namespace

// A slow instrument answers each query late by its own amount. The first
// query of each case, on its short read, is answered only to its resend, by
// the reply due to its first send; the reply due to the resend comes later:
// while the next query waits for its own answer (of another form, or of one
// it could pass for), or while the driver waits before its next query. Each
// query still returns its own answer.
TEST_F(CRS232Test, EachQueryTakesTheReplyOfItsOwnFormFromAnInstrumentLateByVaryingAmounts)
{
    testsupport::SkipSilenceClock clock;
    OnTheProgramsClock(clock);
    // Which read a late reply falls in is the program's time alone.
    clock.MoveOnlyInWaits();
    ScopedClock useClock(clock);
    instrument.SetReply("*IDN?", "Harlund,AC Source 9,SN1,FW1");
    instrument.SetReply("MEAS:VOLT?", "230.5");
    instrument.SetReply("*OPC?", "1");
    instrument.SetReply(":OUTP?", "0");
    constexpr int kShort = 300;
    struct Step {
        const char* query;
        int timeoutMs;
        const char* answer;
        // The driver's fixed wait before the query (a range that settles).
        int idleBeforeMs = 0;
    };
    const struct {
        const char* name;
        QList<int> late;
        QList<Step> steps;
        QList<QByteArray> received;
    } cases[] = {
        {"the identity's second reply comes while a measurement waits",
         {400, 500, 600},
         {{"*IDN?", kShort, "Harlund,AC Source 9,SN1,FW1"},
          {"MEAS:VOLT?", kReplyTimeout, "230.5"},
          {":SYST:ERR?", kReplyTimeout, "0,\"No error\""}},
         {"*IDN?", "*IDN?", "MEAS:VOLT?", ":SYST:ERR?"}},
        {"the error query's second reply comes while an *OPC? waits",
         {400, 500, 600},
         {{":SYST:ERR?", kShort, "0,\"No error\""}, {"*OPC?", kReplyTimeout, "1"}, {":OUTP?", kReplyTimeout, "0"}},
         {":SYST:ERR?", ":SYST:ERR?", "*OPC?", ":OUTP?"}},
        {"the *OPC?'s second reply, which :OUTP? could take for its own, comes after :OUTP? could go",
         {400, 200, 300},
         {{"*OPC?", kShort, "1"}, {":OUTP?", kReplyTimeout, "0"}, {":SYST:ERR?", kReplyTimeout, "0,\"No error\""}},
         {"*OPC?", "*OPC?", ":OUTP?", ":SYST:ERR?"}},
        {"the *OPC?'s second reply comes while the driver waits before :OUTP?",
         {400, 500, 100},
         {{"*OPC?", kShort, "1"}, {":OUTP?", kReplyTimeout, "0", 1000}, {"MEAS:VOLT?", kReplyTimeout, "230.5"}},
         {"*OPC?", "*OPC?", ":OUTP?", "MEAS:VOLT?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(kShort);
        instrument.ClearReceived();
        instrument.SetNextReplyDelays(c.late);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.query);
            if (step.idleBeforeMs > 0) {
                transport.DoWait(step.idleBeforeMs, false);
                // What the instrument gave meanwhile is in the port.
                ASSERT_TRUE(link->WaitForRepliesGiven(5000));
                EXPECT_TRUE(QTest::qWaitFor([] { return serialtx::Port(1).InBufferCount() > 0; }, 5000));
            }
            SetTimeout(step.timeoutMs);
            QString reply;
            EXPECT_EQ(Send(QString::fromLatin1(step.query) + QStringLiteral("\r\n"), reply), 0);
            EXPECT_EQ(reply, QString::fromLatin1(step.answer) + QStringLiteral("\r\n"));
        }
        // The first query went twice: its resend's reply was the late one.
        EXPECT_EQ(instrument.Received(), c.received);
        EXPECT_EQ(transport.TakeUnansweredQuery(), QString());
        CloseAll();
    }
}

// The switch loses a *OPC? and answers again just as the run is stopped:
// the stop's error query, sent from an event the waiting *OPC? served, is
// answered at once, and that answer is its own (no late *OPC? reply), on
// its first send.
TEST_F(CRS232Test, TheAnswerToAStopLineAsTheInstrumentReturnsIsItsOwn)
{
    testsupport::SkipSilenceClock clock;
    OnTheProgramsClock(clock);
    ScopedClock useClock(clock);
    constexpr int kTimeout = 3000;
    Open(kTimeout);
    instrument.SetHandler([](const QByteArray&) -> std::optional<QByteArray> { return std::nullopt; });
    const platform::serial::ServedWaits served([] { return false; });
    QString stopReply;
    int stopResult = -1;
    bool onFirstSend = false;
    qint64 stopTook = -1;
    QTimer::singleShot(0, [&] {
        const qint64 start = clock.NowMilliseconds();
        QString none;
        Send(QStringLiteral(":ABORT\r\n"), none, QStringLiteral("AC Switch"));
        stopResult = Send(QStringLiteral(":SYST:ERR?\r\n"), stopReply, QStringLiteral("AC Switch"));
        onFirstSend = transport.LastReplyOnFirstRead();
        stopTook = clock.NowMilliseconds() - start;
    });
    QString reply;
    EXPECT_EQ(Send(QStringLiteral("*OPC?\r\n"), reply, QStringLiteral("AC Switch")), 2);
    EXPECT_EQ(stopResult, 0);
    EXPECT_EQ(stopReply, QStringLiteral("0,\"No error\"\r\n"));
    EXPECT_TRUE(onFirstSend);
    EXPECT_LT(stopTook, kTimeout);
    EXPECT_EQ(instrument.Received(), QList<QByteArray>({"*OPC?", ":ABORT", ":SYST:ERR?"}));
}

// The switch hung and lost the first sends of a *OPC?; the last was
// answered. The replies due to the lost sends never come: the query
// returns its answer without waiting for them, and the next query they
// could pass for (another *OPC?) waits for them no longer than one read
// timeout after the last send, serving the program's events meanwhile. The
// end of its run, come from such an event, ends that wait at once, and the
// query is then not sent.
TEST_F(CRS232Test, TheWaitForRepliesOfLostSendsIsShortServedAndEndedByTheRun)
{
    testsupport::SkipSilenceClock clock;
    OnTheProgramsClock(clock);
    ScopedClock useClock(clock);
    constexpr int kTimeout = 2000;
    Open(kTimeout);
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "the run ends in the wait" : "the wait runs out");
        instrument.ClearReceived();
        const auto asked = std::make_shared<int>(0);
        instrument.SetHandler([asked](const QByteArray& message) -> std::optional<QByteArray> {
            if (message == "*OPC?" && ++*asked >= 3)
                return QByteArray("FINISHED");
            return std::nullopt;
        });
        const qint64 start = clock.NowMilliseconds();
        QString reply;
        EXPECT_EQ(Send(QStringLiteral("*OPC?\r\n"), reply, QStringLiteral("AC Switch")), 0);
        EXPECT_EQ(reply, QStringLiteral("FINISHED\r\n"));
        const qint64 answeredAt = clock.NowMilliseconds();
        // Two reads ran out; nothing more was waited for after the answer.
        EXPECT_GE(answeredAt - start, 2 * kTimeout);
        EXPECT_LT(answeredAt - start, 3 * kTimeout);

        bool ended = false;
        bool served = false;
        const platform::serial::ServedWaits waits([&ended] { return ended; });
        QTimer::singleShot(0, [&] {
            served = true;
            ended = stopped;
        });
        QString next;
        const int result = Send(QStringLiteral("*OPC?\r\n"), next, QStringLiteral("AC Switch"));
        const qint64 took = clock.NowMilliseconds() - answeredAt;
        EXPECT_TRUE(served);
        if (stopped) {
            EXPECT_EQ(result, 2);
            EXPECT_TRUE(transport.LastExchangeCut());
            EXPECT_EQ(next, QString());
            EXPECT_EQ(instrument.Received(), QList<QByteArray>(3, "*OPC?"));
            // This clock moves on to the end of a wait once it has served
            // the events waiting: never past one read timeout, then no read.
            EXPECT_LT(took, kTimeout + kTimeout / 2);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(next, QStringLiteral("FINISHED\r\n"));
            EXPECT_TRUE(transport.LastReplyOnFirstRead());
            EXPECT_EQ(instrument.Received(), QList<QByteArray>(4, "*OPC?"));
            // At most one read timeout after the last send, then its answer
            // at once.
            EXPECT_LT(took, kTimeout + kTimeout / 2);
        }
        EXPECT_EQ(transport.TakeUnansweredQuery(), QString());
    }
}

// A run started from an event that a waiting query served (the operator's
// GO while a question for owed lines waits on a silent instrument) serves
// the program's events in its own queries' waits: its stop, come meanwhile,
// ends its wait at once, and the query is not sent again.
TEST_F(CRS232Test, ARunStartedFromAServedWaitServesItsOwnWaits)
{
    testsupport::SkipSilenceClock clock;
    OnTheProgramsClock(clock);
    ScopedClock useClock(clock);
    constexpr int kTimeout = 2000;
    Open(kTimeout);
    instrument.SetHandler([](const QByteArray&) -> std::optional<QByteArray> { return std::nullopt; });
    instrument.SetErrorQuery(QByteArray());
    const platform::serial::ServedWaits question([] { return false; });
    int runResult = -1;
    bool runCut = false;
    QTimer::singleShot(0, [&] {
        bool stopped = false;
        const platform::serial::ServedWaits run([&stopped] { return stopped; });
        QTimer::singleShot(0, [&stopped] { stopped = true; });
        QString reply;
        runResult = Send(QStringLiteral("*OPC?\r\n"), reply, QStringLiteral("AC Switch"));
        runCut = transport.LastExchangeCut();
    });
    QString answer;
    EXPECT_EQ(Send(QStringLiteral(":SYST:ERR?\r\n"), answer, QStringLiteral("AC Switch")), 2);
    EXPECT_EQ(runResult, 2);
    EXPECT_TRUE(runCut);
    EXPECT_EQ(instrument.Received(), QList<QByteArray>({":SYST:ERR?", "*OPC?"}));
}

// What each query of the switch reads, how many times each went out and
// how long each took on the program's clock, when the switch loses sends
// (the first, the second, all but the last) or answers a send only after
// its read gave up. A reply that cannot be a query's is an earlier send's
// and is dropped; a later query that such a reply could pass for waits for
// it at most one read timeout after that send went out.
TEST_F(CRS232Test, RepliesOfLostAndLateSendsNeverAnswerAnotherQuery)
{
    constexpr int kTimeout = 1000;
    struct Query {
        const char* line;
        const char* reads;
        int sends;           // of this query, as the switch received them
        qint64 atLeast;      // the query's time on the program's clock
        qint64 lessThan;
    };
    const struct {
        const char* name;
        int lostFrom; // 0: nothing lost
        int lostCount;
        QList<int> late;
        QList<Query> queries;
    } cases[] = {
        {"the first send lost", 1, 1, {},
         {{"*OPC?", "1", 1, kTimeout, kTimeout + kTimeout / 2},
          // Replies come in the order of their sends: once the error query
          // is answered, the lost send's reply is known never to come.
          {":SYST:ERR?", "0,\"No error\"", 1, 0, kTimeout / 2},
          {"*OPC?", "1", 1, 0, kTimeout / 2}}},
        // The lost send's reply could be the next one's: it is waited for
        // until one timeout after the resend, then the query goes out.
        {"the first send lost, then the same query", 1, 1, {},
         {{"*OPC?", "1", 1, kTimeout, kTimeout + kTimeout / 2},
          {"*OPC?", "1", 1, kTimeout / 2, kTimeout + kTimeout / 2},
          {":SYST:ERR?", "0,\"No error\"", 1, 0, kTimeout / 2}}},
        {"the second send lost", 2, 1, {},
         {{"*OPC?", "1", 1, 0, kTimeout / 2},
          {":SYST:ERR?", "0,\"No error\"", 1, kTimeout, kTimeout + kTimeout / 2},
          // An error pair is no reply of this form: nothing to wait for.
          {"*OPC?", "1", 1, 0, kTimeout / 2}}},
        {"all sends but the last lost", 1, 2, {},
         {{"*OPC?", "1", 1, 2 * kTimeout, 2 * kTimeout + kTimeout / 2},
          {"*OPC?", "1", 1, kTimeout / 2, kTimeout + kTimeout / 2},
          {":SYST:ERR?", "0,\"No error\"", 1, 0, kTimeout / 2}}},
        // The first reply comes half a timeout after its read gave up: it
        // answers the query, and the resend's own reply, come after it, is
        // dropped by the error query, whose answer it cannot be.
        {"the first reply late past its read", 0, 0, {kTimeout + kTimeout / 2},
         {{"*OPC?", "1", 2, kTimeout + kTimeout / 2, 2 * kTimeout},
          {":SYST:ERR?", "0,\"No error\"", 1, 0, kTimeout / 2},
          {"*OPC?", "1", 1, 0, kTimeout + kTimeout / 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::SkipSilenceClock clock;
        OnTheProgramsClock(clock);
        ScopedClock useClock(clock);
        Open(kTimeout);
        SwitchLosingOrLate(c.lostFrom, c.lostCount, c.late);
        QList<QByteArray> received;
        for (const Query& q : c.queries) {
            SCOPED_TRACE(q.line);
            const qint64 start = clock.NowMilliseconds();
            QString reply;
            EXPECT_EQ(Send(QString::fromLatin1(q.line) + QStringLiteral("\r\n"), reply, QStringLiteral("AC Switch")), 0);
            const qint64 took = clock.NowMilliseconds() - start;
            EXPECT_EQ(reply, QString::fromLatin1(q.reads) + QStringLiteral("\r\n"));
            EXPECT_GE(took, q.atLeast);
            EXPECT_LT(took, q.lessThan);
            for (int send = 0; send < q.sends; ++send)
                received.append(q.line);
        }
        EXPECT_EQ(instrument.Received(), received);
        EXPECT_EQ(transport.TakeUnansweredQuery(), QString());
    }
}

// Whether the link lost something in each exchange: a send that got no
// reply, a resend, or a reply due to an earlier send that never came and
// that the answer taken ends the wait for, when that send's exchange was
// given up on. A reply that came late, and was dropped when it did, lost
// nothing; nor did the reply of a send lost before a query's answer, which
// was heard after that loss.
TEST_F(CRS232Test, EachExchangeTellsWhetherTheLinkLostSomethingInIt)
{
    constexpr int kTimeout = 1000;
    struct Exchange {
        const char* line;
        int result;
        bool lost;
    };
    const struct {
        const char* name;
        int lostFrom; // 0: nothing lost
        int lostCount;
        QList<int> late;
        QList<Exchange> exchanges;
    } cases[] = {
        {"nothing lost", 0, 0, {}, {{"*OPC?", 0, false}, {":ABORT", 0, false}, {":SYST:ERR?", 0, false}}},
        {"the first send lost", 1, 1, {},
         {{"*OPC?", 0, true}, {":SYST:ERR?", 0, false}, {"*OPC?", 0, false}}},
        {"the first send lost, then a stop line", 1, 1, {},
         {{"*OPC?", 0, true}, {":ABORT", 0, false}, {":SYST:ERR?", 0, false}}},
        {"two sends lost, then the same query and a stop line", 1, 2, {},
         {{"*OPC?", 0, true}, {"*OPC?", 0, false}, {":ABORT", 0, false}, {":SYST:ERR?", 0, false}}},
        // Given up on, then answered on its resend: that answer comes after
        // the loss, and vouches for the lines after it.
        {"a query given up on, then one answered on its resend", 1, 4, {},
         {{"*OPC?", 2, true}, {"*OPC?", 0, true}, {":ABORT", 0, false}, {":SYST:ERR?", 0, false}}},
        {"the first reply late past its read", 0, 0, {kTimeout + kTimeout / 2},
         {{"*OPC?", 0, true}, {":SYST:ERR?", 0, false}, {"*OPC?", 0, false}}},
        // The stop line is written as any line; the answer after the
        // instrument's return ends the wait for the lost sends' replies.
        {"every send of a query lost, then a stop line", 1, 4, {},
         {{"*OPC?", 2, true}, {":ABORT", 0, false}, {":SYST:ERR?", 0, true}, {":SYST:ERR?", 0, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::SkipSilenceClock clock;
        OnTheProgramsClock(clock);
        ScopedClock useClock(clock);
        Open(kTimeout);
        SwitchLosingOrLate(c.lostFrom, c.lostCount, c.late);
        for (const Exchange& e : c.exchanges) {
            SCOPED_TRACE(e.line);
            QString reply;
            EXPECT_EQ(Send(QString::fromLatin1(e.line) + QStringLiteral("\r\n"), reply, QStringLiteral("AC Switch")),
                      e.result);
            EXPECT_EQ(transport.LastExchangeLost(), e.lost);
        }
        transport.TakeUnansweredQuery();
    }
}
