/*
 * Drives a simulated instrument through its byte interface and checks what comes back. Feed()
 * takes raw input, which is cut into messages at the terminators; scripted replies, a handler or
 * an overridden Respond() supply the answers, and TakeOutput() hands out what is due. Each test
 * starts from a fresh instrument, sets replies and disturbances such as a delay, a split, silence
 * or a lost link, then compares the output with the record of what arrived. Tests that depend on
 * timing install a virtual clock first, so their delays pass only through Advance().
 */
#include "platform/clock/Clock.h"
#include "sim/SimInstrument.h"

#include <gtest/gtest.h>

using sim::SimInstrument;

namespace {

// Everything that is available now, as one read would see it.
QByteArray ReadAll(SimInstrument& instrument)
{
    // The limit is far above the length of any reply here, so a short result means that the rest
    // is not due yet or that a split ended the read.
    return instrument.TakeOutput(100000);
}

} // namespace

TEST(SimInstrument, KeepsMessagesInOrderAndAnswersScriptedReplies)
{
    SimInstrument instrument;
    instrument.SetReply("*IDN?", "ACME,PS1,0,1.0");
    // "*RST" is complete but has no scripted reply, and "*ID" waits for its terminator, so nothing
    // can be read yet.
    instrument.Feed("*RST\n*ID");
    EXPECT_EQ(ReadAll(instrument), QByteArray());
    instrument.Feed("N?\n");
    EXPECT_EQ(instrument.Received(), (QList<QByteArray>{"*RST", "*IDN?"}));
    // The raw input keeps the terminators and ignores how the bytes were cut into feeds;
    // Received() holds the messages without them.
    EXPECT_EQ(instrument.RawInput(), QByteArray("*RST\n*IDN?\n"));
    EXPECT_EQ(ReadAll(instrument), QByteArray("ACME,PS1,0,1.0\n"));
    EXPECT_FALSE(instrument.HasOutput());
}

TEST(SimInstrument, HandlerAnswersWhatIsNotScripted)
{
    SimInstrument instrument;
    instrument.SetReplyTerminator("\r\n");
    instrument.SetHandler([](const QByteArray& message) -> std::optional<QByteArray> {
        // "VOLT 230" lacks the question mark, so it gets nullopt and sends nothing, not even a
        // terminator; only "VOLT?" is answered.
        if (message.startsWith("VOLT?"))
            return QByteArray("230.0");
        return std::nullopt;
    });
    instrument.Feed("VOLT 230\nVOLT?\n");
    EXPECT_EQ(ReadAll(instrument), QByteArray("230.0\r\n"));
}

TEST(SimInstrument, SplitsAtAnyTerminatorByteAndAtEndOfMessage)
{
    SimInstrument instrument;
    instrument.SetSplitAtAnyOf("\r\n");
    // The \n straight after "A\r" ends an empty piece, which is not listed as a message. "D" has
    // no terminator and stays pending, to be joined with the "E" fed next.
    instrument.Feed("A\r\nB\rC\nD");
    EXPECT_EQ(instrument.Received(), (QList<QByteArray>{"A", "B", "C"}));
    instrument.Feed("E", true); // EOI ends the pending message
    EXPECT_EQ(instrument.Received().last(), QByteArray("DE"));
}

TEST(SimInstrument, ErrorQueuePopsOldestFirstThenNoError)
{
    SimInstrument instrument;
    instrument.PushError(-113, "Undefined header");
    instrument.PushError(-222, "Data out of range");
    // The error query is built in, needs no SetReply() and matches in lower case too.
    instrument.Feed(":syst:err?\n");
    EXPECT_EQ(ReadAll(instrument), QByteArray("-113,\"Undefined header\"\n"));
    instrument.Feed(":SYST:ERR?\n");
    EXPECT_EQ(ReadAll(instrument), QByteArray("-222,\"Data out of range\"\n"));
    instrument.Feed(":SYST:ERR?\n");
    EXPECT_EQ(ReadAll(instrument), QByteArray("0,\"No error\"\n"));
    // The third query found the queue empty, and answering it left the count at 0.
    EXPECT_EQ(instrument.ErrorCount(), 0);
}

TEST(SimInstrument, SilenceReceivesButNeverAnswers)
{
    SimInstrument instrument;
    instrument.SetReply("*IDN?", "X");
    instrument.SetSilent(true);
    instrument.Feed("*IDN?\n");
    // The query is still recorded, which tells silence from a dropped link, where input is lost as
    // well.
    EXPECT_EQ(instrument.Received().size(), 1);
    EXPECT_EQ(instrument.PendingOutputBytes(), 0);
}

TEST(SimInstrument, LineLogSeesEveryLineInAndEveryReplyOut)
{
    SimInstrument instrument;
    instrument.SetReply("*IDN?", "ACME,PS1,0,1.0");
    QList<QPair<bool, QByteArray>> logged;
    instrument.SetLineLog([&logged](bool sent, const QByteArray& line) { logged.append({sent, line}); });
    instrument.Feed("*RST\n*IDN?\n:SYST:ERR?\n");
    // A reply is logged directly after the query that caused it and before the next line of the
    // same feed. Lines are logged without terminators in both directions.
    const QList<QPair<bool, QByteArray>> expected{{false, "*RST"},
                                                  {false, "*IDN?"},
                                                  {true, "ACME,PS1,0,1.0"},
                                                  {false, ":SYST:ERR?"},
                                                  {true, "0,\"No error\""}};
    EXPECT_EQ(logged, expected);

    // What goes out is what is logged, also when the reply is garbled; a
    // silent instrument sends nothing.
    logged.clear();
    instrument.SetGarbage("#!");
    instrument.Feed("*IDN?\n");
    instrument.SetSilent(true);
    instrument.Feed("*IDN?\n");
    EXPECT_EQ(logged, (QList<QPair<bool, QByteArray>>{{false, "*IDN?"}, {true, "#!"}, {false, "*IDN?"}}));
}

TEST(SimInstrument, LateReplyComesOnVirtualTime)
{
    platform::ScopedVirtualClock time;
    SimInstrument instrument;
    instrument.SetReply("Q?", "7");
    instrument.SetReplyDelay(250);
    instrument.Feed("Q?\n");
    time.clock().Advance(249);
    // At 249 of 250 ms the reply counts neither as output nor as readable; the last millisecond
    // releases it whole.
    EXPECT_FALSE(instrument.HasOutput());
    EXPECT_EQ(ReadAll(instrument), QByteArray());
    time.clock().Advance(1);
    EXPECT_EQ(ReadAll(instrument), QByteArray("7\n"));
}

TEST(SimInstrument, GarbageReplacesEveryReply)
{
    SimInstrument instrument;
    instrument.SetReply("Q?", "7");
    // The garbage goes out exactly as given: the scripted "7" is gone and no terminator is added.
    instrument.SetGarbage("\xff\xfe#!");
    instrument.Feed("Q?\n");
    EXPECT_EQ(ReadAll(instrument), QByteArray("\xff\xfe#!"));
}

TEST(SimInstrument, SplitReplyNeedsTwoReads)
{
    platform::ScopedVirtualClock time;
    SimInstrument instrument;
    instrument.SetReply("Q?", "1.23");
    // The split counts bytes of the finished reply, terminator included: "1.23\n" becomes "1." at
    // once and "23\n" 5 ms later.
    instrument.SetSplitReply(2, 5);
    instrument.Feed("Q?\n");
    EXPECT_EQ(ReadAll(instrument), QByteArray("1."));
    EXPECT_EQ(ReadAll(instrument), QByteArray()); // the rest is 5 ms behind
    time.clock().Advance(5);
    EXPECT_EQ(ReadAll(instrument), QByteArray("23\n"));
}

TEST(SimInstrument, SplitReplyWithoutGapStillEndsTheFirstRead)
{
    SimInstrument instrument;
    instrument.SetReply("Q?", "1.23");
    // Four bytes leave just the terminator for the second part. Both parts are due at once, yet a
    // read stops at the border between them however much it asks for.
    instrument.SetSplitReply(4);
    instrument.Feed("Q?\n");
    EXPECT_EQ(ReadAll(instrument), QByteArray("1.23"));
    EXPECT_EQ(ReadAll(instrument), QByteArray("\n"));
}

TEST(SimInstrument, DroppedLinkLosesInputAndOutput)
{
    SimInstrument instrument;
    instrument.SetReply("Q?", "1");
    instrument.Feed("Q?\n");
    // The first reply is still unread here. Dropping the link discards it, and the query fed while
    // the link is down is not recorded, so the count stays at 1.
    instrument.SetLinkDropped(true);
    EXPECT_TRUE(instrument.LinkDropped());
    instrument.Feed("Q?\n");
    EXPECT_EQ(instrument.Received().size(), 1);
    EXPECT_EQ(ReadAll(instrument), QByteArray());
    instrument.SetLinkDropped(false);
    instrument.Feed("Q?\n");
    // A single reply shows that neither the discarded one nor an answer to the lost query turns up
    // once the link is back.
    EXPECT_EQ(ReadAll(instrument), QByteArray("1\n"));
}

TEST(SimInstrument, XonXoffFramesRepliesAndAcknowledgesCommands)
{
    platform::ScopedVirtualClock time;
    SimInstrument instrument;
    instrument.SetReplyTerminator("\r");
    instrument.SetReply("MEAS?", "12");
    instrument.SetXonXoffFraming(true, 3500);
    instrument.Feed("MEAS?\n");
    // XOFF (0x13) comes before the reply and XON (0x11) follows 3500 ms later. The literal is in
    // two pieces because "\x1312" would be read as one hex escape.
    EXPECT_EQ(ReadAll(instrument), QByteArray("\x13" "12\r"));
    time.clock().Advance(3499);
    EXPECT_EQ(ReadAll(instrument), QByteArray());
    time.clock().Advance(1);
    EXPECT_EQ(ReadAll(instrument), QByteArray("\x11"));

    instrument.SetXonXoffFraming(true, 0);
    // A command without a reply still gets the XOFF and XON pair, and with a hold of 0 both are
    // ready in the same read.
    instrument.Feed("OUT 1\n");
    EXPECT_EQ(ReadAll(instrument), QByteArray("\x13\x11"));
}

TEST(SimInstrument, DownloadAnswersOnceAndKeepsTheBytes)
{
    struct Case {
        SimInstrument::DownloadAnswer answer;
        QByteArray expected;
    };
    const Case cases[] = {{SimInstrument::DownloadAnswer::Ack, QByteArray("\x06")},
                          {SimInstrument::DownloadAnswer::ErrorReply, QByteArray("2 Error")},
                          {SimInstrument::DownloadAnswer::Nothing, QByteArray()}};
    for (const Case& c : cases) {
        SimInstrument instrument;
        instrument.ExpectDownload(c.answer);
        instrument.Feed(":10000000\n");
        instrument.Feed("0102\n");
        // Two feeds bring one answer, not two, and it carries no reply terminator.
        EXPECT_EQ(ReadAll(instrument), c.expected);
        EXPECT_EQ(instrument.DownloadData(), QByteArray(":10000000\n0102\n"));
        // While a download is expected, input goes to DownloadData() with its newlines and is not
        // taken as messages; EndDownload() brings back normal splitting.
        EXPECT_TRUE(instrument.Received().isEmpty());
        instrument.EndDownload();
        instrument.Feed("X\n");
        EXPECT_EQ(instrument.Received(), QList<QByteArray>{"X"});
    }
}

TEST(SimInstrument, StopAfterEndsAReadAtTheEndOfStringByte)
{
    SimInstrument instrument;
    instrument.InjectOutput("old\nnew\n");
    // The stop byte is part of what is returned, and the bytes behind it stay for the next read.
    EXPECT_EQ(instrument.TakeOutput(100, '\n'), QByteArray("old\n"));
    EXPECT_EQ(instrument.TakeOutput(2), QByteArray("ne"));
    // "w\n" is still unread here, so the clear has something to discard.
    instrument.DeviceClear();
    EXPECT_EQ(instrument.PendingOutputBytes(), 0);
    EXPECT_EQ(instrument.DeviceClearCount(), 1);
}

namespace {

// A subclass answers through its own handler.
class Echo : public SimInstrument {
protected:
    // Returns the query without its question mark; the base class adds the terminator, so "ABC?"
    // reads back as "ABC\n". Other messages keep the base behaviour.
    std::optional<QByteArray> Respond(const QByteArray& message) override
    {
        if (message.endsWith('?'))
            return message.chopped(1);
        return SimInstrument::Respond(message);
    }
};

} // namespace

TEST(SimInstrument, SubclassOverridesTheResponse)
{
    Echo instrument;
    instrument.PushError(1, "x");
    instrument.Feed("ABC?\n");
    EXPECT_EQ(instrument.TakeOutput(100), QByteArray("ABC\n"));
}

// The fault at line k of the sweep: refused (not carried out, its error in
// the queue, a query unanswered), ignored (carried out, unanswered) or the
// link lost there; every other line behaves as it always does.
TEST(SimInstrument, AFaultStrikesTheGivenLineOnly)
{
    using Fault = SimInstrument::Fault;
    const struct {
        Fault fault;
        QByteArray answers;          // what the three queries were answered
        QList<QByteArray> received;  // what the instrument kept
        bool unanswered;             // right after the faulted query
        QByteArray errorReply;       // then the error query
    } cases[] = {
        {Fault::Refuse, "1\n2\n", {"A?", "B?", "C?"}, false, "-222,\"Data out of range\"\n"},
        {Fault::Ignore, "1\n3\n", {"A?", "B?", "C?"}, false, "0,\"No error\"\n"},
        {Fault::Drop, "1\n", {"A?"}, true, ""},
    };
    for (const auto& c : cases) {
        SimInstrument instrument;
        instrument.PushError(-100, "left from before");
        int served = 0;
        // The handler numbers the lines it carries out, so the answers show what happened to "B?":
        // refused, it uses no number and "C?" gets 2; ignored, it uses up 2 and "C?" gets 3.
        instrument.SetHandler([&](const QByteArray&) { return QByteArray::number(++served); });
        // Lines count from 1, so the fault strikes "B?". The -100 pushed earlier does not show up
        // in the error query at the end.
        instrument.SetFaultAt(2, c.fault);
        instrument.Feed("A?\n");
        QByteArray answers = ReadAll(instrument);
        EXPECT_FALSE(instrument.FaultLeftUnanswered());
        instrument.Feed("B?\n");
        answers += ReadAll(instrument);
        EXPECT_TRUE(instrument.FaultLeftUnanswered());
        instrument.Feed("C?\n");
        answers += ReadAll(instrument);
        // An answer to "C?" clears the flag. After a drop "C?" never arrives, so the flag stays
        // set.
        EXPECT_EQ(instrument.FaultLeftUnanswered(), c.unanswered);
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(instrument.Received(), c.received);
        EXPECT_EQ(served, c.fault == Fault::Refuse ? 2 : c.fault == Fault::Ignore ? 3 : 1);
        instrument.Feed(":SYST:ERR?\n");
        EXPECT_EQ(ReadAll(instrument), c.errorReply);
        EXPECT_EQ(instrument.LinkDropped(), c.fault == Fault::Drop);
    }
}
