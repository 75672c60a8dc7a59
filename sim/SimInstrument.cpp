/*
 * Turns bytes fed by a transport into messages and queues timed replies for it to take back. Feed
 * hands the bytes to a raw loader, a download buffer or SplitInput, which cuts messages for
 * HandleMessage. There losses and faults come first, then Respond finds the answer and QueueReply
 * puts it into the output as chunks with a due time. TakeOutput hands out the chunks in order once
 * the current clock reaches them. One recursive mutex guards the state, so handlers, loaders and
 * listeners, which run while it is held, can call back in on the same thread.
 */
#include "sim/SimInstrument.h"

#include "platform/clock/Clock.h"

#include <algorithm>

namespace sim {
namespace {

constexpr char kXon = 17;
constexpr char kXoff = 19;
constexpr char kAck = 6;

} // namespace

using Lock = std::lock_guard<std::recursive_mutex>;

SimInstrument::SimInstrument() = default;
SimInstrument::~SimInstrument() = default;

qint64 SimInstrument::Now() const
{
    return platform::CurrentClock().NowMilliseconds();
}

void SimInstrument::SetTerminator(const QByteArray& terminator)
{
    Lock lock(mutex_);
    terminator_ = terminator;
    // The byte set takes precedence in SplitInput, so it must be emptied for the terminator to
    // have effect.
    splitAnyOf_.clear();
}

void SimInstrument::SetSplitAtAnyOf(const QByteArray& bytes)
{
    Lock lock(mutex_);
    splitAnyOf_ = bytes;
}

void SimInstrument::Feed(const QByteArray& bytes, bool endOfMessage)
{
    Lock lock(mutex_);
    // Bytes sent over a dropped link are lost and do not appear in the raw input either.
    if (dropped_)
        return;
    raw_ += bytes;
    if (loader_) {
        // A copy: the loader may end the mode from inside.
        const Loader loader = loader_;
        const QByteArray reply = loader(bytes);
        if (!reply.isEmpty())
            Queue(reply, Now());
        return;
    }
    if (downloading_) {
        downloadData_ += bytes;
        // One answer per download: the first block that is not empty triggers it, and later blocks
        // are just collected.
        if (!downloadAnswered_ && !bytes.isEmpty()) {
            downloadAnswered_ = true;
            if (downloadAnswer_ == DownloadAnswer::Ack)
                Queue(QByteArray(1, kAck), Now());
            else if (downloadAnswer_ == DownloadAnswer::ErrorReply)
                Queue(downloadError_, Now());
        }
        return;
    }
    pending_ += bytes;
    SplitInput();
    // A transport that marks the end of a message needs no terminator. The buffer is emptied
    // before the call, so that code run by the message does not meet the same bytes again.
    if (endOfMessage && !pending_.isEmpty()) {
        const QByteArray message = pending_;
        pending_.clear();
        HandleMessage(message);
    }
}

void SimInstrument::SplitInput()
{
    for (;;) {
        if (!splitAnyOf_.isEmpty()) {
            qsizetype end = -1;
            for (qsizetype i = 0; i < pending_.size(); ++i) {
                if (splitAnyOf_.contains(pending_.at(i))) {
                    end = i;
                    break;
                }
            }
            if (end < 0)
                return;
            // A run of separators ends one message: with CR and LF in the set, "A", CR, CR, LF,
            // "B", CR gives "A" and "B". An LF that arrives in a later feed than its CR yields an
            // empty message, which is dropped below.
            qsizetype next = end;
            while (next < pending_.size() && splitAnyOf_.contains(pending_.at(next)))
                ++next;
            const QByteArray message = pending_.left(end);
            pending_.remove(0, next);
            if (!message.isEmpty())
                HandleMessage(message);
            // The message may have switched to raw loading; what follows then belongs to the
            // loader and must not be cut into messages.
            if (loader_)
                return;
            continue;
        }
        // With neither separators nor terminator, a message ends just where Feed is told so.
        if (terminator_.isEmpty())
            return;
        const qsizetype end = pending_.indexOf(terminator_);
        if (end < 0)
            return;
        const QByteArray message = pending_.left(end);
        pending_.remove(0, end + terminator_.size());
        // Unlike the separator mode, empty messages are handled here: two terminators in a row
        // give one.
        HandleMessage(message);
        if (loader_)
            return;
    }
}

void SimInstrument::SetRawLoader(Loader loader)
{
    Lock lock(mutex_);
    loader_ = std::move(loader);
    // Bytes that came in the same feed behind the switching command are already buffered, so the
    // loader gets them now. An empty loader ends the mode and leaves the buffer alone.
    if (loader_ && !pending_.isEmpty()) {
        const QByteArray rest = pending_;
        pending_.clear();
        const Loader loader = loader_;
        const QByteArray reply = loader(rest);
        if (!reply.isEmpty())
            Queue(reply, Now());
    }
}

QList<QByteArray> SimInstrument::Received() const
{
    Lock lock(mutex_);
    return received_;
}

QByteArray SimInstrument::RawInput() const
{
    Lock lock(mutex_);
    return raw_;
}

// The time-stamped list behind TimedReceived is kept.
void SimInstrument::ClearReceived()
{
    Lock lock(mutex_);
    received_.clear();
    raw_.clear();
}

void SimInstrument::SetReplyTerminator(const QByteArray& terminator)
{
    Lock lock(mutex_);
    replyTerminator_ = terminator;
}

void SimInstrument::SetReply(const QByteArray& command, const QByteArray& reply)
{
    Lock lock(mutex_);
    // The command must match the message byte for byte, and a second reply for it replaces the
    // first.
    replies_[command] = reply;
}

void SimInstrument::SetHandler(Handler handler)
{
    Lock lock(mutex_);
    handler_ = std::move(handler);
}

void SimInstrument::InjectOutput(const QByteArray& bytes)
{
    Lock lock(mutex_);
    Queue(bytes, Now());
}

void SimInstrument::SetErrorQuery(const QByteArray& query)
{
    Lock lock(mutex_);
    errorQuery_ = query;
}

void SimInstrument::PushError(int code, const QString& text)
{
    Lock lock(mutex_);
    errors_.append({code, text});
}

int SimInstrument::ErrorCount() const
{
    Lock lock(mutex_);
    return static_cast<int>(errors_.size());
}

void SimInstrument::SetSilent(bool silent)
{
    Lock lock(mutex_);
    silent_ = silent;
}

void SimInstrument::SetReplyDelay(int milliseconds)
{
    Lock lock(mutex_);
    replyDelay_ = milliseconds;
}

void SimInstrument::SetNextReplyDelays(const QList<int>& milliseconds)
{
    Lock lock(mutex_);
    nextReplyDelays_ = milliseconds;
}

void SimInstrument::SetGarbage(const QByteArray& garbage)
{
    Lock lock(mutex_);
    garbage_ = garbage;
}

void SimInstrument::SetSplitReply(int firstPartBytes, int gapMs)
{
    Lock lock(mutex_);
    splitFirst_ = firstPartBytes;
    splitGap_ = gapMs;
}

void SimInstrument::SetLinkDropped(bool dropped)
{
    Lock lock(mutex_);
    dropped_ = dropped;
    // Going down discards untaken output and a half-received message. InjectOutput still queues
    // while the link is down, which is why output can be waiting when it returns.
    if (dropped) {
        output_.clear();
        pending_.clear();
    } else if (!output_.empty() && outputListener_) {
        // Output injected while the link was down is there to send again.
        outputListener_();
    }
}

bool SimInstrument::LinkDropped() const
{
    Lock lock(mutex_);
    return dropped_;
}

void SimInstrument::SetXonXoffFraming(bool on, int xonDelayMs)
{
    Lock lock(mutex_);
    xonXoff_ = on;
    xonDelay_ = xonDelayMs;
}

void SimInstrument::ExpectDownload(DownloadAnswer answer, const QByteArray& errorReply)
{
    Lock lock(mutex_);
    // Arms a new download and discards the data of the last one. EndDownload keeps the data, so it
    // can be read until the next call here.
    downloading_ = true;
    downloadAnswered_ = false;
    downloadAnswer_ = answer;
    downloadError_ = errorReply;
    downloadData_.clear();
}

void SimInstrument::EndDownload()
{
    Lock lock(mutex_);
    downloading_ = false;
}

QByteArray SimInstrument::DownloadData() const
{
    Lock lock(mutex_);
    return downloadData_;
}

// The error query wins over a scripted reply, and that over the handler. Errors leave oldest
// first, one per query, in the form -113,"Undefined header". No value means no reply is owed,
// which differs from an empty reply: that one still gets its terminator.
std::optional<QByteArray> SimInstrument::Respond(const QByteArray& message)
{
    if (!errorQuery_.isEmpty() && message.trimmed().toUpper() == errorQuery_.toUpper()) {
        if (errors_.isEmpty())
            return QByteArray("0,\"No error\"");
        const auto error = errors_.takeFirst();
        return QByteArray::number(error.first) + ",\"" + error.second.toUtf8() + "\"";
    }
    const auto scripted = replies_.constFind(message);
    if (scripted != replies_.constEnd())
        return scripted.value();
    if (handler_)
        return handler_(message);
    return std::nullopt;
}

void SimInstrument::SetFaultAt(int line, Fault fault, int code, const QString& text)
{
    Lock lock(mutex_);
    fault_ = fault;
    faultLine_ = line;
    // Lines count from 1 starting at this call. The error queue is emptied too, so errors found
    // later date from after it.
    faultCount_ = 0;
    faultCode_ = code;
    faultText_ = text;
    faultStruck_ = false;
    faultOwesReply_ = false;
    messageSinceFault_ = false;
    faultedQuery_.clear();
    errors_.clear();
}

bool SimInstrument::FaultLeftUnanswered() const
{
    Lock lock(mutex_);
    // After a strike this holds while the link is down, or while a faulted query is the latest
    // message and no output waits.
    return faultStruck_ && (dropped_ || (faultOwesReply_ && !messageSinceFault_ && output_.empty()));
}

void SimInstrument::Record(const QByteArray& message)
{
    received_.append(message);
    timed_.append({Now(), message});
    if (transcript_)
        transcript_->Record(transcriptName_, Now(), message);
    if (lineLog_)
        lineLog_(false, message);
}

// The faulted line: true when the fault took it over.
bool SimInstrument::StrikeFault(const QByteArray& message)
{
    // A refused or ignored query asked again at once stays unanswered: the
    // transport's resends get no answer either.
    if (faultStruck_ && !faultedQuery_.isEmpty() && message == faultedQuery_) {
        Record(message);
        return true;
    }
    // Another message ends the resends, so the same query sent after it is handled as usual.
    faultedQuery_.clear();
    if (faultStruck_)
        messageSinceFault_ = true;
    if (fault_ == Fault::None || faultStruck_ || ++faultCount_ != faultLine_)
        return false;
    faultStruck_ = true;
    // A refused or ignored command that is not a query owes no answer: the
    // waits after it are for the messages that follow.
    faultOwesReply_ = message.contains('?');
    if (fault_ == Fault::Drop) {
        // The dropped line is not recorded, as it did not reach the instrument.
        SetLinkDropped(true);
        return true;
    }
    if (faultOwesReply_)
        faultedQuery_ = message;
    Record(message);
    // A refused line has no effect but its error. With the remaining fault the line is carried
    // out, set-up changes included, and its reply is thrown away.
    if (fault_ == Fault::Refuse)
        PushError(faultCode_, faultText_);
    else
        Respond(message);
    return true;
}

void SimInstrument::LoseMessages(int first, int count)
{
    Lock lock(mutex_);
    // First 3 and count 2 lose the third and fourth messages from this call on.
    loseAt_ = first;
    loseLeft_ = count;
    loseSeen_ = 0;
    lossStruck_ = false;
}

void SimInstrument::LoseMessagesStartingWith(const QByteArray& start, int count)
{
    Lock lock(mutex_);
    loseStart_ = start;
    loseStartLeft_ = count;
}

int SimInstrument::MessagesLost() const
{
    Lock lock(mutex_);
    return lost_;
}

bool SimInstrument::LostAndSilent() const
{
    Lock lock(mutex_);
    return lossStruck_ && output_.empty();
}

void SimInstrument::HandleMessage(const QByteArray& message)
{
    // Losses come before the fault check, so a lost message is neither recorded nor counted
    // towards the faulted line.
    if (loseLeft_ > 0 && ++loseSeen_ >= loseAt_) {
        lossStruck_ = true;
        --loseLeft_;
        ++lost_;
        return;
    }
    if (loseStartLeft_ > 0 && message.startsWith(loseStart_)) {
        --loseStartLeft_;
        ++lost_;
        return;
    }
    if (StrikeFault(message))
        return;
    Record(message);
    // Reset before Respond, so that a time set through ReplyNotBefore during it holds for this
    // message alone.
    replyNotBefore_ = 0;
    const std::optional<QByteArray> reply = Respond(message);
    // A silent instrument still records and carries out the message; just the answer is withheld.
    if (silent_)
        return;
    if (lineLog_ && reply)
        lineLog_(true, garbage_.isEmpty() ? *reply : garbage_);
    QueueReply(reply ? *reply + replyTerminator_ : QByteArray(), reply.has_value());
}

void SimInstrument::ReplyNotBefore(qint64 clockMs)
{
    replyNotBefore_ = std::max(replyNotBefore_, clockMs);
}

void SimInstrument::Queue(const QByteArray& bytes, qint64 availableAt, bool separateRead)
{
    // The chunk goes in before the listener is told, so a listener that reads at once can find it.
    output_.push_back({bytes, availableAt, separateRead});
    if (outputListener_)
        outputListener_();
}

void SimInstrument::QueueReply(const QByteArray& replyIn, bool hasReply)
{
    // Messages without a reply do not use up the list of next delays; they take the general one.
    const int delay = hasReply && !nextReplyDelays_.isEmpty() ? nextReplyDelays_.takeFirst() : replyDelay_;
    // At clock 1000, with a reply not before 1200 and a delay of 50, the reply is due at 1250.
    const qint64 at = std::max(Now(), replyNotBefore_) + delay;
    if (!hasReply) {
        // With framing on, a command without a reply still gets its XOFF and XON pair.
        if (xonXoff_) {
            Queue(QByteArray(1, kXoff), at);
            Queue(QByteArray(1, kXon), at + xonDelay_);
        }
        return;
    }
    // Garbage stands in for the whole reply, terminator included.
    const QByteArray reply = garbage_.isEmpty() ? replyIn : garbage_;
    if (xonXoff_)
        Queue(QByteArray(1, kXoff), at);
    // "ABCDE" with a first part of 2 and a gap of 30 goes out as "AB" now and "CDE" 30 ms later,
    // in a read of its own. A first part as long as the reply or longer leaves it whole.
    if (splitFirst_ > 0 && splitFirst_ < reply.size()) {
        Queue(reply.left(splitFirst_), at);
        Queue(reply.mid(splitFirst_), at + splitGap_, true);
    } else {
        Queue(reply, at);
    }
    if (xonXoff_)
        Queue(QByteArray(1, kXon), at + xonDelay_);
}

QByteArray SimInstrument::TakeOutput(int max, int stopAfter)
{
    Lock lock(mutex_);
    QByteArray taken;
    if (dropped_)
        return taken;
    const qint64 now = Now();
    while (!output_.empty() && taken.size() < max) {
        Chunk& chunk = output_.front();
        // Order is kept: a chunk not yet due holds back those behind it, even if they are due
        // sooner.
        if (chunk.availableAt > now)
            break;
        // Ends the read here so that the second part of a split reply is not joined to the first.
        if (!taken.isEmpty() && chunk.separateRead)
            break;
        qsizetype count = qMin<qsizetype>(chunk.bytes.size(), max - taken.size());
        if (stopAfter >= 0) {
            // The stop byte is included in the read: "12", LF, "34" with LF as stop gives "12" and
            // LF, and "34" stays for the next read.
            const qsizetype at = chunk.bytes.left(count).indexOf(static_cast<char>(stopAfter));
            if (at >= 0)
                count = at + 1;
        }
        taken += chunk.bytes.left(count);
        chunk.bytes.remove(0, count);
        // Once part of a chunk is taken, its rest may be joined with what follows.
        chunk.separateRead = false;
        // Compared as unsigned, since a plain char above 127 may be negative and would not equal a
        // stop value of 128 to 255.
        const bool stopped = stopAfter >= 0 && !taken.isEmpty()
            && static_cast<unsigned char>(taken.back()) == static_cast<unsigned>(stopAfter);
        if (chunk.bytes.isEmpty())
            output_.pop_front();
        if (stopped)
            break;
    }
    return taken;
}

bool SimInstrument::HasOutput() const
{
    Lock lock(mutex_);
    return !dropped_ && !output_.empty() && output_.front().availableAt <= Now();
}

qint64 SimInstrument::NextOutputAt() const
{
    Lock lock(mutex_);
    // The time may already be past; -1 means nothing is to come or the link is down.
    return dropped_ || output_.empty() ? -1 : output_.front().availableAt;
}

int SimInstrument::PendingOutputBytes() const
{
    Lock lock(mutex_);
    int total = 0;
    // Counts chunks that are not yet due as well.
    for (const Chunk& chunk : output_)
        total += static_cast<int>(chunk.bytes.size());
    return total;
}

void SimInstrument::SetOutputListener(std::function<void()> listener)
{
    Lock lock(mutex_);
    outputListener_ = std::move(listener);
}

void SimInstrument::ClearOutput()
{
    Lock lock(mutex_);
    output_.clear();
}

void SimInstrument::DeviceClear()
{
    Lock lock(mutex_);
    // Errors, recorded messages and scripted replies outlive a device clear.
    output_.clear();
    pending_.clear();
    ++clears_;
}

int SimInstrument::DeviceClearCount() const
{
    Lock lock(mutex_);
    return clears_;
}

} // namespace sim

namespace sim {

void SimTranscript::Record(const QString& instrument, qint64 at, const QByteArray& line)
{
    // A transcript has its own mutex because several instruments can share one, each calling in
    // under its own lock. Lines stand in the order they were recorded.
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.append({instrument, at, line});
}

QList<SimTranscript::Line> SimTranscript::Lines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

void SimTranscript::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

QList<SimInstrument::Stamped> SimInstrument::TimedReceived() const
{
    Lock lock(mutex_);
    return timed_;
}

void SimInstrument::SetTranscript(std::shared_ptr<SimTranscript> transcript, const QString& name)
{
    Lock lock(mutex_);
    transcript_ = std::move(transcript);
    transcriptName_ = name;
}

void SimInstrument::SetLineLog(LineLog log)
{
    Lock lock(mutex_);
    lineLog_ = std::move(log);
}

} // namespace sim
