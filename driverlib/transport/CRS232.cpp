#include "driverlib/transport/CRS232.h"

#include "common/VbError.h"
#include "driverlib/transport/CRS232Routines.h"
#include "driverlib/transport/frmTXRXLog.h"
#include "platform/clock/Clock.h"
#include "platform/serial/SerialPortControl.h"
#include "platform/serial/SystemClose.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NoOneToAnswer.h"

#include <QCoreApplication>
#include <utility>

namespace {

} // namespace

CRS232::CRS232(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("CRS232"));
}

void CRS232::DoWait(int msecs, bool)
{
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
    serialtx::InstrumentClose(nIndex);
    return QVariant();
}

QVariant CRS232::VISAInstrumentInit(const QString& sInstrument, QVariant& sesn)
{
    return serialtx::InstrumentInit(sInstrument, sesn, 0, nullptr);
}

QVariant CRS232::VISAInstrumentInit(const QString& sInstrument, QVariant& sesn, int& nIndex)
{
    return serialtx::InstrumentInit(sInstrument, sesn, nIndex, nullptr);
}

QVariant CRS232::VISAInstrumentInit(const QString& sInstrument, QVariant& sesn, int& nIndex, int& lTimeout)
{
    return serialtx::InstrumentInit(sInstrument, sesn, nIndex, &lTimeout);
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
    if (!serialtx::PortIsOpen(index, &testFailed) || testFailed) {
        sBuffer.clear(); // a failed exchange never hands back an older reply
        return 1;
    }
    Overtake(index);
    const bool query = sString.contains(QLatin1Char('?'));
    serialtx::WaitForCTS(index);
    if (slowdown_ > 0)
        serialtx::DoWait(slowdown_);
    // A reply (or its trailing LF) left from an earlier exchange would be
    // taken for this query's reply.
    if (query) {
        ReplyLines stale;
        stale.Add(serialtx::DiscardInput(index));
        DropOwed(stale);
    }
    int result = 0;
    Write(index, sString, &result);

    if (query) {
        result = Exchange(index, sString, sInstrument, sInstrumentName, reply);
        LogTheCommands(reply, sInstrument, sInstrumentName, QStringLiteral("IN"));
    }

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
    const qint64 firstSent = serialtx::Now();
    qint64 lastSent = firstSent;
    const platform::serial::ExchangeWait wait;
    Waiting waiting;
    waiting.index = index;
    waiting.sends = 1;
    // The system's close, come while the query waits, ends the program: the
    // query is not read further nor sent again. The close-down's own
    // queries, sent after it came, are read as any.
    waiting.cutBySystemClose = !platform::serial::SystemCloseMarked();
    Waiting* const outer = std::exchange(waiting_, &waiting);
    // Everything the line brings in from the first send on: a reply that
    // comes after a read gave up, while the port is reopened for the
    // resend, or only in part before the resend is still the answer.
    ReplyLines taken;
    int result = Read(taken, timeout_, waiting, wait);
    firstReadAnswered_ = taken.Count() > 0;
    for (int retry = 0; retry < resends_ && taken.Count() == 0 && !waiting.cut; ++retry) {
        SkipOnError([&] { serialtx::Port(index).Reopen(); });
        if (TakeWaiting(index, taken)) {
            result = 0;
            break;
        }
        LogTheCommands(sString, sInstrument, sInstrumentName, QStringLiteral("RETRY"));
        serialtx::WaitForCTS(index);
        Write(index, sString, nullptr);
        lastSent = serialtx::Now();
        ++waiting.sends;
        serialtx::WaitForCTS(index);
        result = Read(taken, timeout_, waiting, wait);
        LogTheCommands(taken.First(), sInstrument, sInstrumentName, QStringLiteral("RETRY"));
    }
    waiting_ = outer;
    const int sends = waiting.sends;
    if (waiting.cut && taken.Count() == 0) {
        // Not a silence of the instrument: the wait was ended for it. Its
        // replies may still come, and are no later query's.
        if (!waiting.overtaken)
            Owe(sends);
        lastCut_ = true;
        reply.clear();
        return 2;
    }
    // A slow instrument is not a failed one: a reply the resend got
    // answers the query. Only a query the resends left unanswered counts.
    if (taken.Count() == 0) {
        unanswered_.Note(sString);
        reply.clear(); // partial text is no reply
        return result;
    }
    if (sends == 1) {
        reply = taken.Text();
        return result;
    }
    // The reply that came was most likely the first send's, late: each send
    // is owed a reply of its own, as late after it. Those in hand are the
    // resends' already; the rest are taken off the line, so the next query
    // does not read one of them as its own.
    reply = taken.First();
    owed_ = qMax(0, sends - taken.Count());
    owedUntil_ = lastSent + (serialtx::Now() - firstSent) + static_cast<qint64>(timeout_);
    DropLateReplies(index);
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
    Owe(waiting_->sends);
}

void CRS232::Owe(int sends)
{
    if (owed_ > 0 && serialtx::Now() > owedUntil_)
        owed_ = 0;
    owed_ += sends;
    owedUntil_ = qMax(owedUntil_, serialtx::Now() + static_cast<qint64>(timeout_));
}

// Each owed reply may come as late again as the answer did. The close-down
// on a signal does not wait for them: what is still owed is dropped from
// the next query's input instead.
void CRS232::DropLateReplies(int index)
{
    ReplyLines late;
    while (owed_ > 0 && !platform::serial::SystemCloseMarked()) {
        if (serialtx::Now() >= owedUntil_) {
            owed_ = 0;
            return;
        }
        try {
            auto& port = serialtx::Port(index);
            if (port.PortOpen())
                port.WaitForInput(owedUntil_);
            late.Add(port.Input());
        } catch (const VbError&) {
            return;
        }
        DropOwed(late);
    }
}

void CRS232::DropOwed(ReplyLines& lines)
{
    if (owed_ > 0 && serialtx::Now() > owedUntil_)
        owed_ = 0;
    for (; owed_ > 0 && lines.Count() > 0; --owed_)
        lines.DropFirst();
}

bool CRS232::TakeWaiting(int index, ReplyLines& taken)
{
    SkipOnError([&] {
        auto& port = serialtx::Port(index);
        if (port.PortOpen())
            taken.Add(port.Input());
    });
    DropOwed(taken);
    return taken.Count() > 0;
}

int CRS232::Read(ReplyLines& taken, double timeoutMs, Waiting& waiting, const platform::serial::ExchangeWait& wait)
{
    const qint64 start = serialtx::Now();
    const qint64 deadline = serialtx::ReadDeadline(start, timeoutMs);
    qint64 elapsed = 0;
    do {
        elapsed = serialtx::Now() - start;
        QString chunk;
        try {
            // The reply is never there as soon as the query has gone: the
            // port is slept on first, and read once it holds something.
            auto& port = serialtx::Port(waiting.index);
            if (port.PortOpen()) {
                if (wait.Serves()) {
                    // What the events bring (the stop's own questions) is
                    // not this exchange's to answer.
                    const ui::BoxTakersAside ownBoxes;
                    port.WaitForInputServingEvents(deadline);
                } else {
                    port.WaitForInput(deadline);
                }
            }
            chunk = port.Input();
        } catch (const VbError& error) {
            // The port an event closed while the query waited is left so.
            if (Cut(waiting, wait))
                return 2;
            return error.Number();
        }
        if (!chunk.isEmpty()) {
            taken.Add(chunk);
            DropOwed(taken);
            if (taken.Count() > 0)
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
