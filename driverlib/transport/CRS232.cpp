#include "driverlib/transport/CRS232.h"

#include "common/VbError.h"
#include "driverlib/transport/CRS232Routines.h"
#include "driverlib/transport/frmTXRXLog.h"
#include "platform/clock/Clock.h"
#include "platform/serial/SerialPortControl.h"
#include "platform/serial/SystemClose.h"
#include "platform/serial/WorkBesideWaits.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <limits>
#include <utility>

CRS232::CRS232(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("CRS232"));
}

void CRS232::DoWait(int msecs, bool)
{
    // A run's fixed wait (a range that settles) holds no one, as its reads
    // hold no one: the program's events are served, and the run's end ends
    // it at once.
    const platform::serial::ExchangeWait wait;
    if (wait.Serves())
        serialtx::DoWaitServingEvents(msecs, [&wait] { return wait.Cut(); });
    else
        serialtx::DoWait(msecs);
}

QVariant CRS232::SetTimeout(QVariant&, int lTimeout, const QString&)
{
    timeout_ = lTimeout;
    return QVariant();
}

int CRS232::SetResends(int resends)
{
    return std::exchange(resends_, qMax(0, resends));
}

int CRS232::SetLongestInStepWait(int milliseconds)
{
    return std::exchange(longestInStepWait_, qMax(-1, milliseconds));
}

int CRS232::SetLongestRead(int milliseconds)
{
    return std::exchange(longestRead_, qMax(-1, milliseconds));
}

QVariant CRS232::VisaClose()
{
    return QVariant();
}

QVariant CRS232::VisaInit()
{
    timeout_ = 3000;
    slowdown_ = serialtx::SlowdownMilliseconds(GetSlowdown());
    return 0;
}

QVariant CRS232::VISAInstrumentClose(QVariant& nIndex)
{
    if (closesHeld_) {
        SkipOnError([&] { heldIndex_ = serialtx::SessionIndex(nIndex); });
        return QVariant();
    }
    heldIndex_ = -1;
    serialtx::InstrumentClose(nIndex);
    return QVariant();
}

bool CRS232::SetClosesHeld(bool held)
{
    return std::exchange(closesHeld_, held);
}

bool CRS232::PortHeldOpen() const
{
    return heldIndex_ >= 0 && serialtx::PortIsOpen(heldIndex_);
}

QVariant CRS232::InstrumentInit(const QString& sInstrument, QVariant& sesn, int nIndex, int* lTimeout)
{
    const bool keepOpen = std::exchange(heldIndex_, -1) == nIndex;
    return serialtx::InstrumentInit(sInstrument, sesn, nIndex, lTimeout, keepOpen);
}

QVariant CRS232::VISAInstrumentInit(const QString& sInstrument, QVariant& sesn)
{
    return InstrumentInit(sInstrument, sesn, 0, nullptr);
}

QVariant CRS232::VISAInstrumentInit(const QString& sInstrument, QVariant& sesn, int& nIndex)
{
    return InstrumentInit(sInstrument, sesn, nIndex, nullptr);
}

QVariant CRS232::VISAInstrumentInit(const QString& sInstrument, QVariant& sesn, int& nIndex, int& lTimeout)
{
    return InstrumentInit(sInstrument, sesn, nIndex, &lTimeout);
}

QVariant CRS232::VISALock(QVariant&)
{
    return QVariant();
}

QVariant CRS232::VISAUnlock(QVariant&)
{
    return QVariant();
}

QVariant CRS232::VISASetAttributes(QVariant&, QString&)
{
    return QVariant();
}

QVariant CRS232::VISASend488(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer,
                             const QString& sInstrumentName)
{
    return Send(sString, sInstrument, sesn, sBuffer, sInstrumentName, false);
}

QVariant CRS232::VISASend(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer,
                          const QString& sInstrumentName)
{
    return Send(sString, sInstrument, sesn, sBuffer, sInstrumentName, true);
}

void CRS232::Write(int index, const QString& text, int* result)
{
    try {
        serialtx::Port(index).Output(text);
        if (result)
            *result = 0;
    } catch (const VbError& error) {
        if (result)
            *result = error.Number();
    }
}

QVariant CRS232::Send(QString& sString, const QString& sInstrument, const QVariant& sesn, QString& sBuffer,
                      const QString& sInstrumentName, bool processEvents)
{
    QString reply;
    int index = 0;
    SkipOnError([&] { index = serialtx::SessionIndex(sesn); });

    // The instruments end a line with CR: the driver's CR LF goes out as CR.
    if (sString.contains(QLatin1Char('\r')))
        sString.chop(1);
    LogTheCommands(sString, sInstrument, sInstrumentName, QStringLiteral("OUT"));

    bool testFailed = false;
    firstReadAnswered_ = false;
    lastCut_ = false;
    lost_ = false;
    if (!serialtx::PortIsOpen(index, &testFailed) || testFailed) {
        sBuffer.clear(); // a failed exchange never hands back an older reply
        lost_ = true;
        return 1;
    }
    Overtake(index);
    const bool query = sString.contains(QLatin1Char('?'));
    serialtx::WaitForCTS(index);
    if (slowdown_ > 0)
        serialtx::DoWait(slowdown_);
    int result = 0;
    if (query) {
        result = Exchange(index, sString, sInstrument, sInstrumentName, reply);
        LogTheCommands(reply, sInstrument, sInstrumentName, QStringLiteral("IN"));
    } else {
        Write(index, sString, &result);
    }
    if (result != 0 && !lastCut_)
        lost_ = true;

    serialtx::WaitForCTS(index);
    // A line sent from an event that a waiting query served serves none in
    // its turn: nothing nests deeper than that one wait.
    if (processEvents && !platform::serial::ExchangeWait::AnyWaiting())
        ui::DoEvents();
    sBuffer = reply;
    return result;
}

int CRS232::Exchange(int index, const QString& sString, const QString& sInstrument, const QString& sInstrumentName,
                     QString& reply)
{
    const platform::serial::ExchangeWait wait;
    Waiting waiting;
    waiting.index = index;
    waiting.form = replyform::Of(sString);
    waiting.readMs = longestRead_ < 0 ? timeout_ : qMin(timeout_, double(longestRead_));
    // The system's close, come while the query waits, ends the program: the
    // query is not read further nor sent again. The close-down's own
    // queries, sent after it came, are read as any.
    waiting.cutBySystemClose = !platform::serial::SystemCloseMarked();
    Waiting* const outer = std::exchange(waiting_, &waiting);
    const auto restore = qScopeGuard([&] { waiting_ = outer; });
    reply.clear();
    if (!BringInStep(waiting, wait)) {
        lastCut_ = true;
        return 2;
    }
    // A reply (or its trailing LF) left from an earlier exchange would be
    // taken for this query's reply.
    DropAllEarlier(serialtx::DiscardInput(index));
    int result = 0;
    Write(index, sString, &result);
    waiting.lastSent = serialtx::Now();
    waiting.sends = 1;
    // Everything the line brings in from the first send on: a reply that
    // comes after a read gave up, while the port is reopened for the
    // resend, or only in part before the resend is still the answer.
    ReplyLines taken;
    const double readMs = waiting.readMs;
    result = Read(taken, readMs, waiting, wait);
    firstReadAnswered_ = taken.Count() > 0;
    for (int retry = 0; retry < resends_ && taken.Count() == 0 && !waiting.cut; ++retry) {
        SkipOnError([&] { serialtx::Port(index).Reopen(); });
        if (TakeWaiting(waiting, taken)) {
            result = 0;
            break;
        }
        LogTheCommands(sString, sInstrument, sInstrumentName, QStringLiteral("RETRY"));
        serialtx::WaitForCTS(index);
        Write(index, sString, nullptr);
        waiting.lastSent = serialtx::Now();
        ++waiting.sends;
        serialtx::WaitForCTS(index);
        result = Read(taken, readMs, waiting, wait);
        LogTheCommands(taken.First(), sInstrument, sInstrumentName, QStringLiteral("RETRY"));
    }
    const int sends = waiting.sends;
    if (sends > 1)
        lost_ = true;
    if (waiting.cut && taken.Count() == 0) {
        // Not a silence of the instrument: the wait was ended for it. Its
        // replies may still come, and are no later query's.
        if (!waiting.overtaken)
            CountDue(waiting, 0, Answer::GivenUp);
        lastCut_ = true;
        return 2;
    }
    // A slow instrument is not a failed one: a reply the resend got
    // answers the query. Only a query the resends left unanswered counts.
    if (taken.Count() == 0) {
        unanswered_.Note(sString);
        CountDue(waiting, 0, Answer::GivenUp);
        return result; // partial text is no reply
    }
    if (sends == 1) {
        reply = taken.Text();
        return result;
    }
    // Each send is due a reply of its own. Those of this query's form that
    // came with the answer are the resends'; the others may still come (or
    // were lost with their sends), and are dropped when they do.
    reply = taken.First();
    int answered = 0;
    while (taken.Count() > 0 && replyform::Fits(waiting.form, taken.First())) {
        ++answered;
        taken.DropFirst();
    }
    CountDue(waiting, answered, Answer::Taken);
    return result;
}

bool CRS232::Cut(Waiting& waiting, const platform::serial::ExchangeWait& wait)
{
    if ((waiting.cutBySystemClose && platform::serial::SystemCloseMarked()) || waiting.overtaken || wait.Cut())
        waiting.cut = true;
    return waiting.cut;
}

void CRS232::Overtake(int index)
{
    if (!waiting_ || waiting_->index != index || waiting_->overtaken)
        return;
    waiting_->overtaken = true;
    CountDue(*waiting_, 0, Answer::GivenUp);
}

void CRS232::CountDue(const Waiting& waiting, int answered, Answer answer)
{
    // Waited for no longer than the read the sends had after the last of
    // them: an instrument that hung lost them, and a query of another form
    // tells them from its answer whenever they come. A read shorter than
    // the link's timeout (a stop's question, while a run's step had set a
    // longer one) gave up on them sooner, and so do the queries after it.
    const qint64 waitedUntil = waiting.lastSent + static_cast<qint64>(waiting.readMs);
    for (int send = answered; send < waiting.sends; ++send)
        due_.append(DueReply{waiting.form, waitedUntil, answer == Answer::GivenUp});
}

bool CRS232::BringInStep(Waiting& waiting, const platform::serial::ExchangeWait& wait)
{
    const qint64 limit = longestInStepWait_ < 0 ? std::numeric_limits<qint64>::max()
                                                : serialtx::Now() + longestInStepWait_;
    for (;;) {
        qint64 deadline = 0;
        for (const DueReply& due : std::as_const(due_))
            if (replyform::Overlap(due.form, waiting.form))
                deadline = qMax(deadline, due.waitedUntil);
        bool open = false;
        SkipOnError([&] { open = serialtx::Port(waiting.index).PortOpen(); });
        if (!open || serialtx::Now() >= deadline)
            return true;
        if (serialtx::Now() >= limit)
            return false;
        if (Await(waiting, wait, qMin(deadline, limit)) != 0)
            return !waiting.cut;
        SkipOnError([&] { DropAllEarlier(serialtx::Port(waiting.index).Input()); });
        if (Cut(waiting, wait))
            return false;
        // What is past due was lost with its send, or is too late to wait
        // for: a later reply that could be the query's is then taken as its
        // own, unless another comes with it.
        if (serialtx::Now() >= deadline)
            return true;
    }
}

int CRS232::Await(Waiting& waiting, const platform::serial::ExchangeWait& wait, qint64 deadline)
{
    try {
        // The reply is never there as soon as the query has gone: the
        // port is slept on first, and read once it holds something.
        auto& port = serialtx::Port(waiting.index);
        if (port.PortOpen()) {
            if (wait.Serves())
                port.WaitForInputServingEvents(deadline);
            else
                port.WaitForInput(deadline);
        }
    } catch (const VbError& error) {
        // The port an event closed while the query waited is left so.
        if (Cut(waiting, wait))
            return 2;
        return error.Number();
    }
    return 0;
}

void CRS232::DropEarlier(const QString& line)
{
    for (qsizetype i = 0; i < due_.size(); ++i) {
        if (replyform::Fits(due_.at(i).form, line)) {
            due_.remove(0, i + 1);
            return;
        }
    }
    if (!due_.isEmpty())
        due_.removeFirst();
}

void CRS232::DropAllEarlier(const QString& text)
{
    ReplyLines lines;
    lines.Add(text);
    for (; lines.Count() > 0; lines.DropFirst())
        DropEarlier(lines.First());
}

bool CRS232::DueFits(const QString& line) const
{
    for (const DueReply& due : due_)
        if (replyform::Fits(due.form, line))
            return true;
    return false;
}

bool CRS232::TakeOwn(ReplyLines& lines, replyform::Form form)
{
    for (; lines.Count() > 0; lines.DropFirst()) {
        const QString line = lines.First();
        // Of two replies that came together, the first is an earlier
        // send's when one is due that it can be. A reply of another form
        // is always an earlier send's, due or given up on.
        const bool earlier = lines.Count() > 1 && DueFits(line);
        if (replyform::Fits(form, line) && !earlier) {
            // Replies come in the order of their sends: what was due
            // before this answer is not coming any more, lost with its
            // send or its reply. Only a send given up on may have taken
            // later lines with it: the answered exchange that left the
            // rest due was heard after their loss.
            for (const DueReply& due : std::as_const(due_))
                if (due.givenUp)
                    lost_ = true;
            due_.clear();
            return true;
        }
        DropEarlier(line);
    }
    return false;
}

bool CRS232::TakeWaiting(const Waiting& waiting, ReplyLines& taken)
{
    SkipOnError([&] {
        auto& port = serialtx::Port(waiting.index);
        if (port.PortOpen())
            taken.Add(port.Input());
    });
    return TakeOwn(taken, waiting.form);
}

int CRS232::Read(ReplyLines& taken, double timeoutMs, Waiting& waiting, const platform::serial::ExchangeWait& wait)
{
    const qint64 start = serialtx::Now();
    const qint64 deadline = serialtx::ReadDeadline(start, timeoutMs);
    // Work that need not wait for this instrument goes on beside its
    // silence once its scope's grace is over; a reply that came meanwhile
    // is taken on the next pass.
    const auto beside = platform::serial::WorkBesideWaits::ForRead();
    qint64 elapsed = 0;
    do {
        elapsed = serialtx::Now() - start;
        if (const int failed = Await(waiting, wait, deadline); failed != 0)
            return failed;
        // What came while another exchange had the link is that one's, or
        // due to this one's sends: none of it is this read's answer.
        if (waiting.overtaken && Cut(waiting, wait))
            return 2;
        QString chunk;
        try {
            chunk = serialtx::Port(waiting.index).Input();
        } catch (const VbError& error) {
            if (Cut(waiting, wait))
                return 2;
            return error.Number();
        }
        if (!chunk.isEmpty()) {
            taken.Add(chunk);
            if (TakeOwn(taken, waiting.form))
                return 0;
        }
        // The signal wakes the wait; the rest of the read is not waited out.
        // So does the end of the run, or a line sent on this link meanwhile.
        if (Cut(waiting, wait))
            return 2;
    } while (elapsed <= timeoutMs);
    return 2;
}

QVariant CRS232::VISASetRS232(int nIndex, int nBaudRate, int nParity, int nStopBits, int nDataBits)
{
    serialtx::SetRS232(nIndex, nBaudRate, nParity, nStopBits, nDataBits);
    return QVariant();
}

QVariant CRS232::VISASetRS232Handshaking(int nIndex, int nHandshaking)
{
    serialtx::Port(nIndex).SetHandshaking(nHandshaking);
    return QVariant();
}

QVariant CRS232::VISASetLastResort(const QString& sLines, QVariant& sesn)
{
    int index = 0;
    SkipOnError([&] { index = serialtx::SessionIndex(sesn); });
    // As Send puts each line on the wire: its CR LF goes out as CR.
    QString wire = sLines;
    wire.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    SkipOnError([&] { serialtx::Port(index).SetLastResortOutput(wire.toLatin1()); });
    return 0;
}

int CRS232::VISAQuilCarrierDownload(QString& sBuffer, QString&, QVariant& sesn)
{
    int index = 0;
    SkipOnError([&] { index = serialtx::SessionIndex(sesn); });
    bool testFailed = false;
    if (!serialtx::PortIsOpen(index, &testFailed) || testFailed)
        return 1;
    SkipOnError([&] { serialtx::Port(index).Output(sBuffer); });
    return 0;
}

int CRS232::VISAQuilRead(QString&, QString& readback, QVariant& sesn)
{
    int index = 0;
    SkipOnError([&] { index = serialtx::SessionIndex(sesn); });
    QString text;
    const qint64 start = serialtx::Now();
    const qint64 deadline = serialtx::ReadDeadline(start, timeout_);
    qint64 elapsed = 0;
    do {
        elapsed = serialtx::Now() - start;
        bool took = false;
        SkipOnError([&] {
            auto& port = serialtx::Port(index);
            if (port.PortOpen() && port.InBufferCount() > 0) {
                text += port.Input();
                took = true;
            }
        });
        if (text.contains(QLatin1Char('\r'))) {
            readback = text;
            return 0;
        }
        if (!took)
            serialtx::AwaitInput(index, deadline);
    } while (elapsed <= timeout_);
    readback.clear();
    return 2;
}

void CRS232::LogTheCommands(const QString& sSendString, const QString& sInstrument,
                            const QString& sInstrumentName, const QString& sDirection)
{
    ::LogTheCommands(logOn_, QStringLiteral("RS232"), sSendString, sInstrument, sInstrumentName, sDirection);
}

void CRS232::WaitForCTS(int nIndex)
{
    serialtx::WaitForCTS(nIndex);
}

QString CRS232::TakeUnansweredQuery()
{
    return unanswered_.Take();
}

QVariant CRS232::GetSlowdown()
{
    return serialtx::GetSlowdown();
}

int CRS232::VISADownload(QByteArray& byteSending, QString&, QVariant& sesn, QString& sBuffer, const QString&)
{
    int index = 0;
    SkipOnError([&] { index = serialtx::SessionIndex(sesn); });
    return serialtx::Download(index, byteSending, sBuffer, timeout_);
}

bool CRS232::ReadByte(int nIndex, int code, QString& sReturnStr)
{
    return serialtx::ReadByte(nIndex, code, sReturnStr, timeout_);
}
