/*
 * Talks to an instrument over a serial port, one command line at a time, polling for single
 * characters instead of relying on flow control. The public send calls differ only in the Exchange
 * value they hand to Send, which writes the line, then uses WaitForChar and ReadReply in turn. The
 * reads end in CollectUntil, which gathers characters against a count of seconds, while downloads
 * and ReadByte go to serialtx and use timeout_ in milliseconds. VISAInstrumentInit has to open the
 * port first, since it also fills the session from which the sends take their port index. Queries
 * that got no answer in time are kept in unanswered_ until TakeUnansweredQuery fetches them.
 */
#include "driverlib/transport/CRS232Pexa.h"

#include "common/VbError.h"
#include "driverlib/transport/CRS232Routines.h"
#include "driverlib/transport/frmTXRXLog.h"
#include "platform/clock/Clock.h"
#include "platform/serial/SerialPortControl.h"

#include <QCoreApplication>

namespace {

constexpr int kClosedLink = -1;
constexpr int kCr = 13;

// Counts whole seconds from the first poll: 1 on the first poll, one more
// at each full second after it. Success needs a count below 4; the waits
// give up once it passes their limit.
class SecondCounter {
public:
    // Starts the clock on its first call, so the time counts from the first poll and not from
    // construction. NextStepAt reads start_ and therefore needs one Step before it.
    int Step()
    {
        const qint64 now = serialtx::Now();
        if (!started_) {
            started_ = true;
            start_ = now;
        }
        // Whole seconds by integer division: 0 to 999 ms give 1, 2999 ms gives 3, 3000 ms gives 4
        // and 4000 ms gives 5.
        return 1 + static_cast<int>((now - start_) / 1000);
    }
    // When the count steps up next: the waits need not look before then
    // unless input comes.
    qint64 NextStepAt() const { return start_ + (1 + (serialtx::Now() - start_) / 1000) * 1000; }

private:
    bool started_ = false;
    qint64 start_ = 0;
};

// One character from the port, "" when none waits (or the read failed).
QString TakeOneCharacter(int index)
{
    QString character;
    SkipOnError([&] {
        // The length is set before every read because the control is shared: serialtx::ReadByte
        // leaves it at 0, and Input could then hand back several characters at once.
        auto& port = serialtx::Port(index);
        port.SetInputLen(1);
        character = port.Input();
    });
    return character;
}

void SleepWhenNothingCame(int index, const QString& character, const SecondCounter& seconds)
{
    // After a character the caller polls again at once, so a reply that is already buffered is
    // drained without pauses. An empty poll sleeps until input comes or the count is due to
    // change.
    if (character.isEmpty())
        serialtx::AwaitInput(index, seconds.NextStepAt());
}

// Characters until `terminator` comes or the count of seconds passes
// `limit`; the terminator is dropped when it came within the limit.
// `came`, when given, tells whether the terminator came at all.
QString CollectUntil(int index, int terminator, double limit, bool* came = nullptr)
{
    QString text;
    const QChar end(static_cast<char16_t>(terminator));
    SecondCounter seconds;
    int counter = 0;
    bool ended = false;
    for (;;) {
        counter = seconds.Step();
        const QString character = TakeOneCharacter(index);
        text += character;
        // A failed read gives an empty string, which must not be indexed, hence the size test
        // first.
        ended = character.size() == 1 && character.at(0) == end;
        if (ended || counter > limit)
            break;
        SleepWhenNothingCame(index, character, seconds);
    }
    if (came)
        *came = ended;
    // The loop ends only on the terminator or on a count above the limit, so a count below the
    // limit proves that the last character is the terminator. After a timeout the partial text is
    // returned whole.
    if (counter < limit)
        text.chop(1);
    return text;
}

// A read from a port that is not open (or whose state cannot be read)
// answers "Port Closed".
bool PortClosed(int index, QString& text)
{
    // A test that raised an error counts as closed here, whereas Send goes on in that case and
    // stops only for a port known to be closed.
    bool testFailed = false;
    if (serialtx::PortIsOpen(index, &testFailed) && !testFailed)
        return false;
    text = QStringLiteral("Port Closed");
    return true;
}

} // namespace

CRS232Pexa::CRS232Pexa(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("CRS232Pexa"));
}

QString CRS232Pexa::TimeOutText()
{
    return QStringLiteral("Time out..Check Tx Protocol settings and Connection");
}

void CRS232Pexa::DoWait(int msecs, bool)
{
    serialtx::DoWait(msecs);
}

// The session and instrument arguments are ignored: one value in milliseconds serves the whole
// object. It governs the downloads and ReadByte, not the line reads, which count seconds against
// their own limits.
QVariant CRS232Pexa::SetTimeout(QVariant&, int lTimeout, const QString&)
{
    timeout_ = lTimeout;
    return QVariant();
}

// Closes no port; that is done per instrument by VISAInstrumentClose.
QVariant CRS232Pexa::VisaClose()
{
    return QVariant();
}

QVariant CRS232Pexa::VisaInit()
{
    // Resets whatever SetTimeout stored, so a driver that wants another value must set it after
    // this call.
    timeout_ = 3000;
    // Read as the other serial transport does; the acknowledge characters
    // pace this one, so it never waits it.
    GetSlowdown();
    return 0;
}

QVariant CRS232Pexa::VISAInstrumentClose(QVariant& nIndex)
{
    serialtx::InstrumentClose(nIndex);
    return QVariant();
}

// Without an index the session is opened on control 0, so two callers of this overload share one
// control.
QVariant CRS232Pexa::VISAInstrumentInit(const QString& sInstrument, QVariant& sesn)
{
    return serialtx::InstrumentInit(sInstrument, sesn, 0, nullptr);
}

QVariant CRS232Pexa::VISAInstrumentInit(const QString& sInstrument, QVariant& sesn, int& nIndex)
{
    return serialtx::InstrumentInit(sInstrument, sesn, nIndex, nullptr);
}

QVariant CRS232Pexa::VISAInstrumentInit(const QString& sInstrument, QVariant& sesn, int& nIndex,
                                        int& lTimeout)
{
    return serialtx::InstrumentInit(sInstrument, sesn, nIndex, &lTimeout);
}

QVariant CRS232Pexa::VISALock(QVariant&)
{
    return QVariant();
}

QVariant CRS232Pexa::VISAUnlock(QVariant&)
{
    return QVariant();
}

QVariant CRS232Pexa::VISASetAttributes(QVariant&, QString&)
{
    return QVariant();
}

QVariant CRS232Pexa::VISASend(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer,
                              const QString& sInstrumentName)
{
    return Send(sString, sInstrument, sesn, sBuffer, sInstrumentName, Exchange::Normal);
}

// Runs the same exchange as VISASend but leaves out the event processing at its end, so no queued
// handler runs before the caller has its reply.
QVariant CRS232Pexa::VISASend488(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer,
                                 const QString& sInstrumentName)
{
    return Send(sString, sInstrument, sesn, sBuffer, sInstrumentName, Exchange::NormalWithoutEvents);
}

QVariant CRS232Pexa::DiagnoseVISASend(QString& sString, QString& sInstrument, QVariant& sesn,
                                      QString& sBuffer, const QString& sInstrumentName)
{
    return Send(sString, sInstrument, sesn, sBuffer, sInstrumentName, Exchange::Diagnose);
}

// Returns 1 when the port is closed, 2 when XOFF or XON did not come in time, and otherwise the
// status of the reply, or 0 for a plain command. The caller's sString is changed: it comes back
// without its line end.
QVariant CRS232Pexa::Send(QString& sString, const QString& sInstrument, const QVariant& sesn,
                          QString& sBuffer, const QString& sInstrumentName, Exchange exchange)
{
    int index = 0;
    // A session that cannot be read leaves index 0, so the exchange then runs on the first
    // control.
    SkipOnError([&] { index = serialtx::SessionIndex(sesn); });

    // The driver's CR LF goes: the instrument wants a line ended by CR.
    for (int pass = 0; pass < 2; ++pass)
        if (sString.contains(QLatin1Char('\r')))
            sString.chop(1);
    // Logged before the port is tested, so the log also shows lines that were never written.
    LogTheCommands(sString, sInstrument, sInstrumentName, QStringLiteral("OUT"));

    bool testFailed = false;
    const bool open = serialtx::PortIsOpen(index, &testFailed);
    if (!open && !testFailed) {
        sBuffer.clear();
        return 1;
    }
    // "FREQ?" with CR LF loses LF in the first pass and CR in the second, and goes out here as
    // "FREQ?" plus one CR.
    const QString line = sString.contains(QLatin1Char('\r')) ? sString : sString + QLatin1Char('\r');
    // A failed write is not reported here; it shows as a missing XOFF and gives 2 below.
    SkipOnError([&] { serialtx::Port(index).Output(line); });
    sBuffer.clear();

    // A question mark anywhere in the line makes it a query. This decides both whether a reply is
    // read and whether a missed XOFF is noted as unanswered.
    const bool query = sString.contains(QLatin1Char('?'));
    // XOFF has to be consumed before the reply is read, or it would become part of the reply text.
    // The wait also drops other characters ahead of it, such as an XON left by an earlier
    // exchange.
    if (!WaitForChar(index, serialtx::kXoff)) {
        if (query)
            unanswered_.Note(sString);
        return 2;
    }
    // Reads a reply even without a question mark and returns without waiting for XON. That XON
    // stays in the input until a later wait skips it.
    if (exchange == Exchange::Diagnose) {
        const int status = ReadReply(index, sString, sBuffer);
        LogTheCommands(sBuffer, sInstrument, sInstrumentName, QStringLiteral("IN"));
        return status;
    }
    int status = 0;
    if (query) {
        status = ReadReply(index, sString, sBuffer);
        LogTheCommands(sBuffer, sInstrument, sInstrumentName, QStringLiteral("IN"));
    }
    // A missed XON replaces the status of the read with 2, but sBuffer keeps the reply already
    // collected.
    if (!WaitForChar(index, serialtx::kXon))
        return 2;
    // Handlers run here may start another exchange, so this must stay behind the last read of the
    // current one.
    if (exchange == Exchange::Normal)
        QCoreApplication::processEvents();
    return status;
}

// Characters other than the awaited one are taken from the port and lost, so call this only when
// nothing before that character matters.
bool CRS232Pexa::WaitForChar(int nIndex, int nCode)
{
    if (nIndex == kClosedLink)
        return false;
    const QString awaited(QChar(static_cast<char16_t>(nCode)));
    SecondCounter seconds;
    int counter = 0;
    for (;;) {
        counter = seconds.Step();
        const QString character = TakeOneCharacter(nIndex);
        if (character == awaited || counter > 4)
            break;
        SleepWhenNothingCame(nIndex, character, seconds);
    }
    // A character found 2500 ms after the first poll has count 3 and succeeds. From 3000 ms on the
    // count is 4 and the result is false, although polling lasts until the count reaches 5 at 4000
    // ms.
    return counter < 4;
}

// The reply line of `line`; a reply whose line end did not come in time
// leaves `line` as unanswered.
int CRS232Pexa::ReadReply(int index, const QString& line, QString& text)
{
    // Starts as true because CommRead returns early for a closed link or port without setting it;
    // such a query was not left unanswered by the instrument and is not noted.
    bool came = true;
    const int status = CommRead(index, text, &came);
    if (!came)
        unanswered_.Note(line);
    return status;
}

// A closed link gives 0 and leaves the text alone, a closed port gives 1 and puts "Port Closed" in
// it. A reply cut off by the time limit is told through lineCame, with the part received in the
// text.
int CRS232Pexa::CommRead(int index, QString& text, bool* lineCame)
{
    if (index == kClosedLink)
        return 0;
    if (PortClosed(index, text))
        return 1;
    text = GetString(index, kCr, lineCame);
    if (text == TimeOutText() || text.contains(QLatin1Char('-')))
        return 2;
    return 0;
}

QString CRS232Pexa::GetString(int index, int terminator, bool* came)
{
    if (index == kClosedLink)
        return QString();
    // The limit of 4 makes the read give up 4000 ms after its first poll, whatever SetTimeout was
    // given.
    return CollectUntil(index, terminator, 4, came);
}

void CRS232Pexa::ReadString(int index, int terminator, double limit, QString& text)
{
    if (index == kClosedLink)
        return;
    if (PortClosed(index, text))
        return;
    text = CollectUntil(index, terminator, limit);
}

QVariant CRS232Pexa::VISARead(int& nIndex, QString& sInstrument, double& dTimeout, QVariant& sReturn)
{
    return VISARead(nIndex, sInstrument, dTimeout, sReturn, QString());
}

QVariant CRS232Pexa::VISARead(int& nIndex, QString& sInstrument, double& dTimeout, QVariant& sReturn,
                              const QString& sInstrumentName)
{
    // Starts from the caller's value because ReadString leaves the text untouched for a closed
    // link, and sReturn is overwritten in any case.
    QString text = sReturn.toString();
    // dTimeout is a count of seconds, not milliseconds: with 5 the read gives up when the count
    // reaches 6, 5000 ms after the first poll.
    ReadString(nIndex, kCr, dTimeout, text);
    LogTheCommands(text, sInstrument, sInstrumentName, QStringLiteral("IN"));
    sReturn = text;
    return QVariant();
}

QVariant CRS232Pexa::VISASetRS232(int nIndex, int nBaudRate, int nParity, int nStopBits, int nDataBits)
{
    serialtx::SetRS232(nIndex, nBaudRate, nParity, nStopBits, nDataBits);
    return QVariant();
}

QVariant CRS232Pexa::VISASetRS232Handshaking(int nIndex, int)
{
    // The acknowledge characters must reach the transport: no flow control,
    // whatever the driver asks for. Like every member of this class that
    // touches a port, a failure is skipped.
    SkipOnError([&] { serialtx::Port(nIndex).SetHandshaking(platform::serial::comNone); });
    return QVariant();
}

void CRS232Pexa::LogTheCommands(const QString& sSendString, const QString& sInstrument,
                                const QString& sInstrumentName, const QString& sDirection)
{
    if (!logOn_)
        return;
    // Building and writing the entry is guarded as a whole, so a log that fails cannot break the
    // exchange that called it.
    SkipOnError([&] {
        const QString six(6, QLatin1Char(' '));
        // The instrument name is preferred; the resource string stands in when the name is empty,
        // as in the VISARead overload without one.
        QString line = LogDirectionWord(sDirection) + six + QStringLiteral("RS232") + six
            + (sInstrumentName.isEmpty() ? sInstrument : sInstrumentName) + six + sSendString;
        LogtoMirtel(line);
    });
}

void CRS232Pexa::WaitForCTS(int nIndex)
{
    serialtx::WaitForCTS(nIndex);
}

QString CRS232Pexa::TakeUnansweredQuery()
{
    return unanswered_.Take();
}

QVariant CRS232Pexa::GetSlowdown()
{
    return serialtx::GetSlowdown();
}

int CRS232Pexa::VISADownload(QByteArray& byteSending, QString&, QVariant& sesn, QString& sBuffer,
                             const QString&)
{
    int index = 0;
    SkipOnError([&] { index = serialtx::SessionIndex(sesn); });
    return serialtx::Download(index, byteSending, sBuffer, timeout_);
}

// Same download as VISADownload for text: each character becomes one Latin-1 byte, so characters
// outside that set do not survive.
int CRS232Pexa::VISADownloadNew(QString& byteSending, QString&, QVariant& sesn, QString& sBuffer,
                                const QString&)
{
    int index = 0;
    SkipOnError([&] { index = serialtx::SessionIndex(sesn); });
    return serialtx::Download(index, byteSending.toLatin1(), sBuffer, timeout_);
}

bool CRS232Pexa::ReadByte(int nIndex, int code, QString& sReturnStr)
{
    bool found = false;
    // serialtx::ReadByte passes port errors on; here they end as false, the same result as a
    // timeout, and sReturnStr may already hold part of the input.
    SkipOnError([&] { found = serialtx::ReadByte(nIndex, code, sReturnStr, timeout_); });
    return found;
}
