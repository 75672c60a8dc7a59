#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace sim {

// A simulated instrument, independent of the link that carries its bytes
// (a simulated GPIB bus, a pseudo-terminal). The controller's bytes are fed
// in, split into messages at the terminator and kept in order; each message
// may produce a reply, which waits in the output until the link takes it.
//
// Every public member locks the instrument, so a link may run on its own
// thread (the pseudo-terminal pump) while the test thread configures and
// inspects it. The lock is recursive: a subclass's Respond may call the
// public members.
// One record of every line that simulated instruments received, in the
// order of arrival, with the instrument's name and the clock time. Several
// instruments may write into the same transcript.
class SimTranscript {
public:
    struct Line {
        QString instrument;
        qint64 at;
        QByteArray line;
    };
    void Record(const QString& instrument, qint64 at, const QByteArray& line);
    QList<Line> Lines() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    QList<Line> lines_;
};

class SimInstrument {
public:
    using Handler = std::function<std::optional<QByteArray>(const QByteArray& message)>;

    // What the instrument answers to a download.
    enum class DownloadAnswer { Ack, ErrorReply, Nothing };

    SimInstrument();
    virtual ~SimInstrument();
    SimInstrument(const SimInstrument&) = delete;
    SimInstrument& operator=(const SimInstrument&) = delete;

    // ---- input framing
    // A message ends where this byte sequence occurs (default "\n"). With
    // SetSplitAtAnyOf instead, any of the given bytes ends a message and a
    // run of them (CR LF) ends just one; empty messages are then not kept.
    void SetTerminator(const QByteArray& terminator);
    void SetSplitAtAnyOf(const QByteArray& bytes);

    // Bytes from the controller. `endOfMessage` (GPIB EOI with the last byte)
    // ends a pending message even without its terminator.
    void Feed(const QByteArray& bytes, bool endOfMessage = false);

    // Every complete message received, oldest first, without terminator.
    QList<QByteArray> Received() const;
    // Every message with the clock time it arrived at.
    struct Stamped {
        qint64 at;
        QByteArray line;
    };
    QList<Stamped> TimedReceived() const;
    // Records every message from now on into the transcript under the name.
    void SetTranscript(std::shared_ptr<SimTranscript> transcript, const QString& name);
    // Told of every message as it is received (sent false) and of every
    // reply as it is queued for the link (sent true), both without their
    // terminators. It is called under the instrument's lock, on the thread
    // that feeds the instrument.
    using LineLog = std::function<void(bool sent, const QByteArray& line)>;
    void SetLineLog(LineLog log);
    // Every byte received, exactly as it came.
    QByteArray RawInput() const;
    void ClearReceived();

    // ---- replies
    // Appended to every reply (default "\n"); "" sends replies as they stand.
    void SetReplyTerminator(const QByteArray& terminator);
    // The reply to exactly this message (compared without terminator).
    void SetReply(const QByteArray& command, const QByteArray& reply);
    // Asked for every message that has no scripted reply; std::nullopt: no
    // reply.
    void SetHandler(Handler handler);
    // Puts a reply into the output as if the instrument had sent it on its
    // own (a stale reply, an unsolicited line). No terminator is added.
    void InjectOutput(const QByteArray& bytes);

    // ---- error queue
    // The query that pops the queue (default ":SYST:ERR?"; compared without
    // regard to case). Answers "code,\"text\"", or 0,"No error" when empty.
    void SetErrorQuery(const QByteArray& query);
    void PushError(int code, const QString& text);
    int ErrorCount() const;

    // ---- faults
    // No replies at all (messages are still received).
    void SetSilent(bool silent);
    // Each reply becomes available this many ms (of the current clock) after
    // the message that caused it.
    void SetReplyDelay(int milliseconds);
    // The next replies come these many ms late, each its own, before the
    // delay above applies again (a slow instrument is late by varying
    // amounts). Replies still leave in the order of their messages.
    void SetNextReplyDelays(const QList<int>& milliseconds);
    // Every reply is replaced by these bytes (empty: off).
    void SetGarbage(const QByteArray& garbage);
    // Every reply is split after `firstPartBytes` bytes: a read gets the
    // first part only, the rest becomes available `gapMs` later, for the
    // next read. 0: off.
    void SetSplitReply(int firstPartBytes, int gapMs = 0);
    // The link is down: input is lost, nothing is sent, the instrument is
    // as absent (a GPIB device no longer listens).
    void SetLinkDropped(bool dropped);
    bool LinkDropped() const;
    // One fault at one line: the `line`-th message received from now on
    // (1 = the next) is refused (not carried out; its error, `code` and
    // `text`, waits in the error queue for the error query, and a query gets
    // no answer), ignored (received and carried out, but not answered), or
    // lost with the link, which stays down from then on. A refused or ignored
    // query sent again right after it (a transport's resend) gets no answer
    // either, and no second error. Setting the fault
    // again (or None) starts the count anew from an empty error queue.
    enum class Fault { None, Refuse, Ignore, Drop };
    // As a hung instrument loses what it is sent: the `first`-th message
    // received from now on (1 = the next) and the `count` - 1 after it are
    // neither carried out nor answered, nor recorded as received.
    void LoseMessages(int first, int count);
    // As a front end that swallows some writes while it answers the rest:
    // the next `count` messages that begin with `start` are lost as
    // LoseMessages loses them; every other message is carried out.
    void LoseMessagesStartingWith(const QByteArray& start, int count);
    // How many messages were lost so, by either member, since the
    // instrument was made.
    int MessagesLost() const;
    // Whether a message was lost so since LoseMessages, while nothing waits
    // to be sent: a wait for a reply then waits in vain until more is sent.
    bool LostAndSilent() const;
    void SetFaultAt(int line, Fault fault, int code = -222, const QString& text = QStringLiteral("Data out of range"));
    // True once the fault has struck, while the instrument owes nothing it
    // will ever send: no answer waits, and no message came after the faulted
    // one (the link is down, or the faulted query is the last one received).
    bool FaultLeftUnanswered() const;
    // XON/XOFF framing: a reply goes out as XOFF (19), reply, XON (17); a
    // message without reply is acknowledged by XOFF, XON. The XON comes
    // `xonDelayMs` after the rest.
    void SetXonXoffFraming(bool on, int xonDelayMs = 0);
    // The next input is a download: every byte goes to DownloadData() (not
    // split into messages) until EndDownload(); the first input is answered
    // once, by ACK (byte 6), by `errorReply`, or not at all.
    void ExpectDownload(DownloadAnswer answer, const QByteArray& errorReply = "2 Error");
    void EndDownload();
    QByteArray DownloadData() const;
    // Raw loader mode: while a loader is set, every byte received (and any
    // input not yet split into messages) goes to it instead of into
    // messages; the bytes it returns are sent back at once. A loader set
    // from Respond takes over right after the message that set it. An empty
    // loader ends the mode.
    using Loader = std::function<QByteArray(const QByteArray& bytes)>;
    void SetRawLoader(Loader loader);

    // ---- output side (the link)
    // Takes at most `max` bytes that are available now (current clock). A
    // read never runs past a split point of a split reply; with
    // `stopAfter` >= 0 it also stops after that byte (GPIB end-of-string).
    QByteArray TakeOutput(int max, int stopAfter = -1);
    // True when some output is available now.
    bool HasOutput() const;
    // The clock time at which the next waiting output is (or was) available;
    // -1 when nothing waits.
    qint64 NextOutputAt() const;
    // Bytes still waiting, available or not.
    int PendingOutputBytes() const;
    // Told whenever output is queued, so a link that sleeps can look again;
    // called under the instrument's lock, on the thread that queued it.
    void SetOutputListener(std::function<void()> listener);
    void ClearOutput();

    // Device clear (GPIB selected device clear): drops pending output and a
    // partial message. Counted for tests.
    void DeviceClear();
    int DeviceClearCount() const;

protected:
    // The reply to one message; the default answers the error query, the
    // scripted replies and the handler. The returned bytes get the reply
    // terminator. Subclasses (the AC switch, the AC source) override it.
    virtual std::optional<QByteArray> Respond(const QByteArray& message);

    // Lock for subclasses that keep their own state.
    std::recursive_mutex& Mutex() const { return mutex_; }

    // Called from Respond: the reply to the message being handled is not
    // available before this clock time (work the instrument does before it
    // answers, such as a measurement).
    void ReplyNotBefore(qint64 clockMs);

private:
    struct Chunk {
        QByteArray bytes;
        qint64 availableAt = 0;
        bool separateRead = false; // a read ends before this chunk
    };

    void HandleMessage(const QByteArray& message);
    void Record(const QByteArray& message);
    bool StrikeFault(const QByteArray& message);
    void Queue(const QByteArray& bytes, qint64 availableAt, bool separateRead = false);
    void QueueReply(const QByteArray& reply, bool hasReply);
    void SplitInput();
    qint64 Now() const;

    mutable std::recursive_mutex mutex_;
    QByteArray terminator_ = "\n";
    QByteArray splitAnyOf_;
    QByteArray pending_;
    QByteArray raw_;
    QList<QByteArray> received_;
    QList<Stamped> timed_;
    std::shared_ptr<SimTranscript> transcript_;
    QString transcriptName_;
    LineLog lineLog_;

    QByteArray replyTerminator_ = "\n";
    QMap<QByteArray, QByteArray> replies_;
    Handler handler_;

    QByteArray errorQuery_ = ":SYST:ERR?";
    QList<QPair<int, QString>> errors_;

    bool silent_ = false;
    int replyDelay_ = 0;
    QList<int> nextReplyDelays_;
    int loseAt_ = 0;
    int loseLeft_ = 0;
    int loseSeen_ = 0;
    QByteArray loseStart_;
    int loseStartLeft_ = 0;
    int lost_ = 0;
    bool lossStruck_ = false;
    qint64 replyNotBefore_ = 0;
    QByteArray garbage_;
    int splitFirst_ = 0;
    int splitGap_ = 0;
    bool dropped_ = false;
    Fault fault_ = Fault::None;
    int faultLine_ = 0;
    int faultCount_ = 0;
    int faultCode_ = 0;
    QString faultText_;
    bool faultStruck_ = false;
    bool messageSinceFault_ = false;
    bool faultOwesReply_ = false;
    QByteArray faultedQuery_; // the refused or ignored query, while its repeats follow
    bool xonXoff_ = false;
    int xonDelay_ = 0;

    bool downloading_ = false;
    bool downloadAnswered_ = false;
    DownloadAnswer downloadAnswer_ = DownloadAnswer::Ack;
    QByteArray downloadError_;
    QByteArray downloadData_;

    Loader loader_;

    std::deque<Chunk> output_;
    std::function<void()> outputListener_;
    int clears_ = 0;
};

} // namespace sim
