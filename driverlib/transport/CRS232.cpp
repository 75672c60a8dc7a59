#include "driverlib/transport/CRS232.h"

#include "common/VbError.h"
#include "driverlib/transport/CRS232Routines.h"
#include "driverlib/transport/frmTXRXLog.h"
#include "platform/clock/Clock.h"
#include "platform/serial/SerialPortControl.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <utility>

namespace {

bool HasLineEnd(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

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
    if (!serialtx::PortIsOpen(index, &testFailed) || testFailed) {
        sBuffer.clear(); // a failed exchange never hands back an older reply
        return 1;
    }
    const bool query = sString.contains(QLatin1Char('?'));
    serialtx::WaitForCTS(index);
    if (slowdown_ > 0)
        serialtx::DoWait(slowdown_);
    // A reply (or its trailing LF) left from an earlier exchange would be
    // taken for this query's reply.
    if (query)
        serialtx::DiscardInput(index);
    int result = 0;
    Write(index, sString, &result);

    if (query) {
        const qint64 firstSent = serialtx::Now();
        qint64 lastSent = firstSent;
        int sends = 1;
        result = Read(index, reply, timeout_);
        firstReadAnswered_ = !reply.isEmpty();
        for (int retry = 0; retry < resends_ && reply.isEmpty(); ++retry) {
            SkipOnError([&] {
                auto& port = serialtx::Port(index);
                if (port.PortOpen())
                    port.SetPortOpen(false);
            });
            SkipOnError([&] {
                auto& port = serialtx::Port(index);
                if (!port.PortOpen())
                    port.SetPortOpen(true);
            });
            LogTheCommands(sString, sInstrument, sInstrumentName, QStringLiteral("RETRY"));
            serialtx::WaitForCTS(index);
            Write(index, sString, nullptr);
            lastSent = serialtx::Now();
            ++sends;
            serialtx::WaitForCTS(index);
            result = Read(index, reply, timeout_);
            LogTheCommands(reply, sInstrument, sInstrumentName, QStringLiteral("RETRY"));
        }
        // A slow instrument is not a failed one: a reply the resend got
        // answers the query. Only a query the resends left unanswered counts.
        if (reply.isEmpty())
            unanswered_.Note(sString);
        else if (sends > 1)
            DropLateReplies(index, sends - 1, lastSent + (serialtx::Now() - firstSent));
        LogTheCommands(reply, sInstrument, sInstrumentName, QStringLiteral("IN"));
    }

    serialtx::WaitForCTS(index);
    if (processEvents)
        ui::DoEvents();
    sBuffer = reply;
    return result;
}

// The reply that came was most likely the first send's, late: each resend
// is then owed a reply of its own, as late after its send. Those replies
// are taken off the line, so the next query does not read one of them as its
// own; each may come as late again as a reply may.
void CRS232::DropLateReplies(int index, int owed, qint64 due)
{
    const qint64 deadline = due + static_cast<qint64>(timeout_);
    for (int late = 0; late < owed; ++late) {
        QString dropped;
        const qint64 left = deadline - serialtx::Now();
        if (left < 0 || Read(index, dropped, static_cast<double>(left)) != 0)
            return;
    }
}

int CRS232::Read(int index, QString& reply, double timeoutMs)
{
    reply.clear();
    const qint64 start = serialtx::Now();
    const qint64 deadline = serialtx::ReadDeadline(start, timeoutMs);
    qint64 elapsed = 0;
    do {
        elapsed = serialtx::Now() - start;
        QString chunk;
        try {
            // The reply is never there as soon as the query has gone: the
            // port is slept on first, and read once it holds something.
            auto& port = serialtx::Port(index);
            if (port.PortOpen())
                port.WaitForInput(deadline);
            chunk = port.Input();
        } catch (const VbError& error) {
            return error.Number();
        }
        if (!chunk.isEmpty()) {
            reply += chunk;
            if (HasLineEnd(reply))
                return 0;
        }
    } while (elapsed <= timeoutMs);
    reply.clear(); // partial text is no reply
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
