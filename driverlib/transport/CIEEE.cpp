/*
 * Sends text and bytes to GPIB instruments and reads their replies through NI-488.2 calls.
 * Device-level traffic uses the descriptor that VISAInstrumentInit stores in sesn, while the 488
 * and download paths address board 0 with the primary address taken from the resource name. The
 * text sends log, wait the slowdown, write, and for a query run FirstRead and then
 * RetryEmptyReply, both given the matching reader as a function. The calls share readTimeout_,
 * slowdown_, unanswered_ and the set opened_ of descriptors to take offline. VisaInit loads the
 * slowdown, so it belongs before the first send.
 */
#include "driverlib/transport/CIEEE.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "driverlib/transport/VisaTxRX.h"
#include "driverlib/transport/TransportErrors.h"
#include "driverlib/transport/frmTXRXLog.h"
#include "platform/clock/Clock.h"
#include "platform/gpib/Ni488.h"
#include "platform/ui/Dialogs.h"

namespace {

// The lowest value a qint16 holds, so the cast in Download keeps it unchanged.
constexpr int kFailed = -32768;
constexpr qint32 kReplyBuffer = 50000;
constexpr qint32 kByteBuffer = 20;
constexpr int kEosLineFeed = 0x140A;
// Untalk, unlisten and the terminating 0 of the command list.
const QByteArray kUntalkUnlisten("\x5F\x3F\x00", 3);

// The status word is overwritten by the next GPIB call, so this has to be asked directly after the
// call it judges.
bool Failed()
{
    return (gpib::ibsta() & gpib::ERR) != 0;
}

// The NI-488.2 status variables must be registered before the first call.
void BeforeGpibCall()
{
    if (!GPIBGlobalsRegistered())
        RegisterGPIBGlobals();
}

// Latin-1 gives one byte per character, which is why the senders can pass the text's size() as the
// byte count. An encoding with longer characters would break that.
QByteArray Bytes(const QString& text)
{
    return text.toLatin1();
}

// The first ibcntl characters of what a read returned.
QString Received(const QByteArray& buffer)
{
    return QString::fromLatin1(buffer.left(qMax<qint32>(0, gpib::ibcntl())));
}

int Descriptor(const QVariant& sesn)
{
    // An empty variant converts to 0, which is the board's own number, so the ok flag is needed to
    // turn it into -1 instead.
    bool ok = false;
    const int ud = sesn.toInt(&ok);
    return ok ? ud : -1;
}

// The primary address of a resource name; 0 when the name holds none (the
// failed conversion is skipped, the address keeps its start value).
short PrimaryAddress(const QString& resourceName)
{
    qint16 address = 0;
    SkipOnError([&] { address = numtext::ToInteger(GetPortNumber(resourceName)); });
    return address;
}

// The NI-488.2 calls that take a list read it up to NOADDR, so the list must end with it.
QList<short> AddressList(short address)
{
    return {address, gpib::NOADDR};
}

bool HasLineEnd(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

qint64 Now()
{
    return platform::CurrentClock().NowMilliseconds();
}

// Reads of at most `count` bytes from an open device.
auto DeviceChunks(int ud, qint32 count)
{
    // The descriptor and count are captured by value because the reader outlives this call.
    return [ud, count](QByteArray& buffer) { gpib::ibrd(ud, buffer, count); };
}

// Reads of at most `count` bytes from a primary address at board level: the
// bus is cleared of talkers and listeners and the device made talker first.
auto BoardChunks(short address, qint32 count)
{
    return [address, count](QByteArray& buffer) {
        // This addressing is repeated for each piece, as every call of the reader is a complete
        // board-level receive.
        gpib::SendCmds(0, kUntalkUnlisten, 3);
        // RcvRespMsg reads from whichever device is already addressed to talk, so ReceiveSetup has
        // to precede it.
        gpib::ReceiveSetup(0, address);
        gpib::RcvRespMsg(0, buffer, count, '\n');
    };
}

} // namespace

CIEEE::CIEEE(QObject* parent)
    : QObject(parent)
{
}

CIEEE::~CIEEE()
{
    for (int ud : std::as_const(opened_)) {
        // A descriptor may have been closed in the meantime, so it is checked before it is taken
        // offline.
        if (gpib::DescriptorOpen(ud))
            gpib::ibonl(ud, 0);
    }
}

// Closes nothing: descriptors are released by VISAInstrumentClose or the destructor.
QVariant CIEEE::VisaClose()
{
    return QVariant();
}

void CIEEE::DoWait(qint16& msecs, bool& TurnOffHourGlass)
{
    Q_UNUSED(TurnOffHourGlass);
    // The condition is constantly false, so it cannot end the wait before the deadline.
    platform::WaitUntil(platform::CurrentClock().NowMilliseconds() + msecs, [] { return false; });
}

QVariant CIEEE::GetSlowdown()
{
    const QString value = GetIniString(QStringLiteral("SOURCES.INI"), QStringLiteral("GENERAL"),
                                       QStringLiteral("SLOW_DOWN"));
    // A null text becomes an invalid QVariant, which VisaInit then reads as empty text.
    return value.isNull() ? QVariant() : QVariant(value);
}

void CIEEE::oldLogTheCommands(QString sSendString, QString& sInstrument, QString& sInstrumentName,
                              QString& sDirection)
{
    Q_UNUSED(sInstrument);
    SkipOnError([&] {
        QString word;
        // Any direction other than IN and RETRY, OUT included, is shown as a send.
        if (sDirection == QLatin1String("IN"))
            word = QStringLiteral(" RX <<");
        else if (sDirection == QLatin1String("RETRY"))
            word = QStringLiteral(" RETRY ");
        else
            word = QStringLiteral("TX >>");
        const QString six(6, QLatin1Char(' '));
        frmTXRXLog* window = frmTXRXLog::Instance();
        if (!window->isVisible())
            window->show();
        window->AddLine(word + six + QStringLiteral("IEEE") + six + sInstrumentName + six + sSendString);
    });
}

// Inside the class the free function needs its :: prefix, since the plain name would find this
// member.
void CIEEE::LogTheCommands(QString sSendString, QString& sInstrument, QString& sInstrumentName,
                           QString& sDirection)
{
    ::LogTheCommands(logOn_, QStringLiteral("IEEE"), sSendString, sInstrument, sInstrumentName, sDirection);
}

void CIEEE::Log(const QString& text, const QString& resource, const QString& label, const QString& direction)
{
    ::LogTheCommands(logOn_, QStringLiteral("IEEE"), text, resource, label, direction);
}

void CIEEE::SlowDown()
{
    if (slowdown_ > 0) {
        // DoWait takes its arguments by reference, so it gets a copy and slowdown_ stays out of
        // its reach.
        qint16 wait = slowdown_;
        bool unused = true;
        DoWait(wait, unused);
    }
}

// ---- sending

QVariant CIEEE::VISASend(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer)
{
    return SendText(sString, sInstrument, sesn, sBuffer, QString());
}

QVariant CIEEE::VISASend(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer,
                         QString& sInstrumentName)
{
    return SendText(sString, sInstrument, sesn, sBuffer, sInstrumentName);
}

QVariant CIEEE::SendText(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer,
                         const QString& label)
{
    BeforeGpibCall();
    const int ud = Descriptor(sesn);
    Log(sString, sInstrument, label, QStringLiteral("OUT"));
    SlowDown();
    gpib::ibwrt(ud, Bytes(sString), static_cast<qint32>(sString.size()));
    if (Failed()) {
        // A failed exchange never hands back an earlier reply.
        sBuffer.clear();
        return kFailed;
    }
    // The reply is collected in a local, so sBuffer changes only once the outcome is known. A
    // command without "?" therefore leaves sBuffer empty on success.
    QString reply;
    // The question mark alone decides whether a reply is read; reading after a plain command would
    // wait for text that is not coming.
    if (sString.contains(QLatin1Char('?'))) {
        const auto read = [&](QString& text) { return Read(ud, text); };
        // A first read that fails or times out ends the query here without a resend. Only a read
        // that succeeded with empty text reaches the retries.
        if (FirstRead(sString, read, reply) != 0 || !RetryEmptyReply(sString, sInstrument, label, ud, read, reply)) {
            sBuffer.clear();
            return kFailed;
        }
    }
    // Pending UI events run before sBuffer is set, so a handler that looks at it still finds the
    // earlier content.
    ui::DoEvents();
    sBuffer = reply;
    return 0;
}

QVariant CIEEE::VISASend488(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer)
{
    return Send488(sString, sInstrument, sesn, sBuffer, QString());
}

QVariant CIEEE::VISASend488(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer,
                            QString& sInstrumentName)
{
    return Send488(sString, sInstrument, sesn, sBuffer, sInstrumentName);
}

QVariant CIEEE::Send488(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer,
                        const QString& label)
{
    BeforeGpibCall();
    Log(sString, sInstrument, label, QStringLiteral("OUT"));
    SlowDown();
    const short address = PrimaryAddress(sInstrument);
    const QList<short> list = AddressList(address);
    gpib::EnableRemote(0, list);
    // The order matters: SendIFC clears the interface and makes the board controller in charge,
    // SendSetup then addresses the listener, and SendDataBytes sends only to devices already
    // listening.
    gpib::SendIFC(0);
    gpib::SendCmds(0, kUntalkUnlisten, 3);
    gpib::SendSetup(0, list);
    // NLend adds a line feed with EOI after the text, so callers need not end sString themselves.
    gpib::SendDataBytes(0, Bytes(sString), static_cast<qint32>(sString.size()), gpib::NLend);
    if (Failed()) {
        sBuffer.clear();
        return kFailed;
    }
    QString reply;
    if (sString.contains(QLatin1Char('?'))) {
        // The reads go by primary address, whereas a resend inside RetryEmptyReply writes through
        // the descriptor in sesn.
        const auto read = [&](QString& text) { return Read488(address, text); };
        if (FirstRead(sString, read, reply) != 0
            || !RetryEmptyReply(sString, sInstrument, label, Descriptor(sesn), read, reply)) {
            sBuffer.clear();
            return kFailed;
        }
    }
    gpib::EnableLocal(0, list);
    // Board 0 only: a descriptor numbered like the address may belong to
    // another open device, so that one is left alone.
    gpib::ibonl(0, 0);
    sBuffer = reply;
    return 0;
}

QVariant CIEEE::VISASendLength(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer)
{
    return SendLength(sString, sInstrument, sesn, sBuffer, QString(), 0);
}

QVariant CIEEE::VISASendLength(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer,
                               QString& sInstrumentName)
{
    return SendLength(sString, sInstrument, sesn, sBuffer, sInstrumentName, 0);
}

QVariant CIEEE::VISASendLength(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer,
                               QString& sInstrumentName, qint32& lReadLength)
{
    return SendLength(sString, sInstrument, sesn, sBuffer, sInstrumentName, lReadLength);
}

QVariant CIEEE::SendLength(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer,
                           const QString& label, qint32 readLength)
{
    BeforeGpibCall();
    const int ud = Descriptor(sesn);
    Log(sString, sInstrument, label, QStringLiteral("OUT"));
    SlowDown();
    // With EOI off, the end of this write is not signalled on the bus; only the text itself can
    // tell the device that the message is complete.
    gpib::ibeot(ud, 0);
    gpib::ibwrt(ud, Bytes(sString), static_cast<qint32>(sString.size()));
    if (Failed()) {
        sBuffer.clear();
        return kFailed;
    }
    if (!sString.contains(QLatin1Char('?'))) {
        sBuffer.clear();
        return 0;
    }
    QString reply;
    // The requested length applies to this first read only. Read cuts the reply at its line end,
    // while ReadLength returns everything it received.
    const auto firstRead = [&](QString& text) {
        return readLength > 0 ? ReadLength(ud, text, readLength) : Read(ud, text);
    };
    if (FirstRead(sString, firstRead, reply) != 0) {
        sBuffer.clear();
        return kFailed;
    }
    // EOI is back on before a resend can write. The resends read up to a line end through Read,
    // even when readLength is above 0.
    gpib::ibeot(ud, 1);
    if (!RetryEmptyReply(sString, sInstrument, label, ud, [&](QString& text) { return Read(ud, text); }, reply)) {
        sBuffer.clear();
        return kFailed;
    }
    sBuffer = reply;
    return 0;
}

// The first read of a query's reply. A query whose reply did not come is
// kept as unanswered; one that came empty is asked for again.
int CIEEE::FirstRead(const QString& sString, const std::function<int(QString&)>& read, QString& reply)
{
    const int code = read(reply);
    // Both the timeout code 2 and kFailed count as no reply.
    if (code != 0)
        unanswered_.Note(sString);
    return code;
}

QString CIEEE::TakeUnansweredQuery()
{
    return unanswered_.Take();
}

// An empty reply to a query is asked for again, at most twice; the reply is
// logged once it is in. A reply a resend got answers the query; one still
// empty after the resends, or a read that failed, leaves it unanswered.
// False when a read fails.
bool CIEEE::RetryEmptyReply(const QString& sString, const QString& sInstrument, const QString& label, int ud,
                            const std::function<int(QString&)>& read, QString& reply)
{
    // With empty replies the query goes out three times in all, the caller's own send included. A
    // reply that a resend obtained is logged twice, first as RETRY and then as IN.
    for (int resend = 0; resend < 2 && reply.isEmpty(); ++resend) {
        Log(sString, sInstrument, label, QStringLiteral("RETRY"));
        gpib::ibwrt(ud, Bytes(sString), static_cast<qint32>(sString.size()));
        if (read(reply) != 0) {
            unanswered_.Note(sString);
            return false;
        }
        Log(reply, sInstrument, label, QStringLiteral("RETRY"));
    }
    // The result is still true, so the caller reports 0 with an empty sBuffer; the note in
    // unanswered_ is what tells this case from an answered query.
    if (reply.isEmpty())
        unanswered_.Note(sString);
    Log(reply, sInstrument, label, QStringLiteral("IN"));
    return true;
}

// ---- reading

// Pieces are read until one holds a line end: 0, or 2 (text cleared) when
// the read timeout passed first, kFailed when a read failed.
int CIEEE::ReadLine(const ChunkReader& readChunk, QString& text)
{
    const qint64 start = Now();
    QString got;
    for (;;) {
        // Taken before the read, so at least one read is made and the last one may run past the
        // limit. With a limit of 1000 ms, a read begun at 900 ms is followed by another if it
        // brings no line end.
        const qint64 elapsed = Now() - start;
        QByteArray buffer;
        readChunk(buffer);
        // A driver timeout raises ERR too, so a silent device ends here with kFailed. Code 2 is
        // for text that keeps arriving without a line end. On failure the caller's text is left as
        // it was.
        if (Failed())
            return kFailed;
        got += Received(buffer);
        // The whole text so far is searched, and either a line feed or a carriage return is
        // enough.
        if (HasLineEnd(got))
            break;
        if (elapsed > readTimeout_) {
            text.clear();
            return 2;
        }
    }
    text = got;
    return 0;
}

int CIEEE::ReadWhole(int ud, QString& text)
{
    return ReadLine(DeviceChunks(ud, kReplyBuffer), text);
}

int CIEEE::Read(int ud, QString& reply)
{
    QString got;
    const int code = ReadWhole(ud, got);
    if (code == kFailed)
        return code;
    if (code != 0) {
        reply.clear();
        return code;
    }
    // The line feed is cut first, then a carriage return in what remains: "1.5\r\n" becomes
    // "1.5\r" and then "1.5". A reply that begins with a line end becomes empty, which is what
    // sets off the resends.
    const qsizetype lf = got.indexOf(QLatin1Char('\n'));
    if (lf >= 0)
        got.truncate(lf);
    const qsizetype cr = got.indexOf(QLatin1Char('\r'));
    if (cr >= 0)
        got.truncate(cr);
    reply = got;
    return 0;
}

int CIEEE::Read488(int address, QString& reply)
{
    // Unlike Read, this leaves the line end in the reply.
    return ReadLine(BoardChunks(static_cast<short>(address), kReplyBuffer), reply);
}

int CIEEE::ReadLength(int ud, QString& reply, qint32 readLength)
{
    // The classic read buffer is reused for every read: text of an earlier,
    // longer read stays behind the newest one.
    QByteArray window(kReplyBuffer, ' ');
    QString got;
    qint64 reads = 0;
    for (;;) {
        // Lets UI events run between reads, as this loop can take many of them.
        ui::DoEvents();
        QByteArray buffer;
        gpib::ibrd(ud, buffer, kReplyBuffer);
        if (Failed())
            return kFailed;
        // Kept within the buffer size, so the replacement below never reaches past the end of the
        // window.
        const qint32 count = qBound<qint32>(0, gpib::ibcntl(), kReplyBuffer);
        window.replace(0, count, buffer.left(count));
        got += Received(buffer);
        if (readLength > 0) {
            ++reads;
            // Both conditions must hold. With readLength 20 the fourth read is the first that can
            // end the loop, as 4 * 6 = 24. The quote may come from an earlier read, provided later
            // ones have not overwritten it in the window.
            if (reads * 6 >= readLength && window.contains('"'))
                break;
        } else if (HasLineEnd(got)) {
            break;
        }
    }
    reply = got;
    return 0;
}

QVariant CIEEE::VISARead(qint16& nIndex, QString& sBuffer, QVariant& sesn)
{
    Q_UNUSED(nIndex);
    BeforeGpibCall();
    QString got;
    const int code = ReadWhole(Descriptor(sesn), got);
    // Time out leaves "", a failed read too (never an earlier reply).
    sBuffer = code == 0 ? got : QString();
    return code;
}

// Pieces are read until the text starts with the character `code`; false
// when a read fails or the read timeout passes first.
bool CIEEE::ReadUntilByte(const ChunkReader& readChunk, int code, QString& sReturnStr)
{
    const qint64 start = Now();
    for (;;) {
        const qint64 elapsed = Now() - start;
        QByteArray buffer;
        readChunk(buffer);
        if (Failed())
            return false;
        sReturnStr += Received(buffer);
        // Pieces are appended to what the caller passed in, and only the very first character is
        // compared. Once that character differs, further pieces cannot change the result, and the
        // loop runs on until a read fails or the time is up.
        if (!sReturnStr.isEmpty() && sReturnStr.at(0).unicode() == code)
            return true;
        if (elapsed > readTimeout_)
            return false;
    }
}

bool CIEEE::ReadByte(QVariant nSesn, int code, QString& sReturnStr)
{
    BeforeGpibCall();
    return ReadUntilByte(DeviceChunks(Descriptor(nSesn), kByteBuffer), code, sReturnStr);
}

bool CIEEE::ReadByte488(QVariant nSesn, int code, QString& sReturnStr)
{
    BeforeGpibCall();
    // Here the variant carries a primary address and not a device descriptor; Descriptor only
    // converts it to a number.
    return ReadUntilByte(BoardChunks(static_cast<short>(Descriptor(nSesn)), kByteBuffer), code, sReturnStr);
}

// ---- downloads

qint16 CIEEE::Download(const QByteArray& bytes, QString& sInstrument, QString& sBuffer)
{
    BeforeGpibCall();
    // ReadByte488 appends to this text and tests its first character, so anything left in it would
    // be taken for the device's answer.
    sBuffer.clear();
    const short address = PrimaryAddress(sInstrument);
    gpib::SendIFC(0);
    gpib::SendCmds(0, kUntalkUnlisten, 3);
    gpib::SendSetup(0, AddressList(address));
    // NULLend adds neither a line feed nor EOI, so the device gets exactly the given bytes.
    gpib::SendDataBytes(0, bytes, static_cast<qint32>(bytes.size()), gpib::NULLend);
    if (Failed())
        return static_cast<qint16>(kFailed);
    // An answer starting with character 6 gives 0. A failed read, a timeout or a different first
    // character all give 21.
    return ReadByte488(address, 6, sBuffer) ? 0 : 21;
}

qint16 CIEEE::VISADownload(QByteArray& byteSending, QString& sInstrument, QVariant& sesn, QString& sBuffer)
{
    Q_UNUSED(sesn);
    return Download(byteSending, sInstrument, sBuffer);
}

qint16 CIEEE::VISADownload(QByteArray& byteSending, QString& sInstrument, QVariant& sesn, QString& sBuffer,
                           QString& sInstrumentName)
{
    Q_UNUSED(sesn);
    Q_UNUSED(sInstrumentName);
    return Download(byteSending, sInstrument, sBuffer);
}

qint16 CIEEE::VISADownloadNew(QString& byteSending, QString& sInstrument, QVariant& sesn, QString& sBuffer)
{
    Q_UNUSED(sesn);
    // Characters up to U+00FF each become the byte of the same value, so binary data can be
    // carried in the text.
    return Download(Bytes(byteSending), sInstrument, sBuffer);
}

qint16 CIEEE::VISADownloadNew(QString& byteSending, QString& sInstrument, QVariant& sesn, QString& sBuffer,
                              QString& sInstrumentName)
{
    Q_UNUSED(sesn);
    Q_UNUSED(sInstrumentName);
    return Download(Bytes(byteSending), sInstrument, sBuffer);
}

qint16 CIEEE::VISAQuilCarrierDownload(QString& sBuffer, QString& sInstrument, QVariant& sesn)
{
    Q_UNUSED(sesn);
    BeforeGpibCall();
    // Send addresses the device itself, so no SendSetup is needed. DABend raises EOI with the last
    // byte and adds no line feed.
    gpib::Send(0, PrimaryAddress(sInstrument), Bytes(sBuffer), static_cast<qint32>(sBuffer.size()),
               gpib::DABend);
    return Failed() ? 1 : 0;
}

qint16 CIEEE::VISAQuilRead(QString& sInstrument, QString& readback, QVariant& sesn)
{
    Q_UNUSED(sesn);
    BeforeGpibCall();
    // The single blank is what the caller finds when the read fails and also when it succeeds
    // without a byte.
    readback = QStringLiteral(" ");
    QByteArray buffer;
    gpib::Receive(0, PrimaryAddress(sInstrument), buffer, 1, 0);
    if (Failed())
        return 1;
    if (gpib::ibcntl() > 0)
        readback = Received(buffer);
    return 0;
}

// ---- opening, closing, timeouts

QVariant CIEEE::VISAInstrumentInit(QString sInstrument, QVariant& sesn)
{
    BeforeGpibCall();
    const short address = PrimaryAddress(sInstrument);
    // Only a device this object opened is taken offline: before the first
    // open the variable still holds the driver's serial index.
    const int previous = Descriptor(sesn);
    if (opened_.contains(previous)) {
        gpib::ibonl(previous, 0);
        opened_.remove(previous);
    }
    // Opens the device on board 0 without a secondary address and with EOI on. The 10 s timeout
    // covers the clear below, until ApplyTimeout replaces it.
    const int ud = gpib::ibdev(0, address, 0, gpib::T10s, 1, 0);
    sesn = ud;
    if (Failed())
        return 1;
    // Recorded before the remaining steps, so that a failure in one of them still leaves the
    // descriptor to be released by a later init, a close or the destructor.
    opened_.insert(ud);
    gpib::ibclr(ud);
    if (Failed())
        return 1;
    gpib::ibeos(ud, kEosLineFeed);
    if (Failed())
        return 1;
    // Sets the driver's timeout and readTimeout_ together. A failure here returns kFailed, while
    // the earlier steps return 1.
    ApplyTimeout(sesn, 1000);
    return Failed() ? kFailed : 0;
}

QVariant CIEEE::VISAInstrumentInit(QString sInstrument, QVariant& sesn, qint16& nIndex)
{
    Q_UNUSED(nIndex);
    return VISAInstrumentInit(sInstrument, sesn);
}

QVariant CIEEE::VISAInstrumentInit(QString sInstrument, QVariant& sesn, qint16& nIndex, qint32& lTimeout)
{
    Q_UNUSED(nIndex);
    // The timeout stays at the 1000 ms set by the shared init; another value takes a SetTimeout
    // call afterwards.
    Q_UNUSED(lTimeout);
    return VISAInstrumentInit(sInstrument, sesn);
}

QVariant CIEEE::VISAInstrumentClose(QVariant& sesn)
{
    const int ud = Descriptor(sesn);
    // A second close does nothing, because the number has left opened_. Removing it also keeps the
    // destructor from closing a number the driver has since given to another device.
    if (opened_.contains(ud)) {
        BeforeGpibCall();
        gpib::ibonl(ud, 0);
        opened_.remove(ud);
    }
    return QVariant();
}

QVariant CIEEE::VisaInit()
{
    // Holds until ApplyTimeout next runs, which VISAInstrumentInit does for each device it opens
    // successfully.
    readTimeout_ = 3000;
    const QVariant text = GetSlowdown();
    slowdown_ = numtext::ToInteger(numtext::Val(text.toString()));
    return 0;
}

void CIEEE::ApplyTimeout(const QVariant& sesn, qint32 milliseconds)
{
    BeforeGpibCall();
    // This limit belongs to the object and not to one device, so the latest setting governs the
    // read loops for all of them. It is kept exactly, while the driver gets a rounded step: 2000
    // stays 2000 here but becomes T3s below.
    readTimeout_ = milliseconds;
    gpib::ibtmo(Descriptor(sesn), GetTimeoutConstant(milliseconds));
}

void CIEEE::SetTimeout(QVariant& sesn, qint32 milliseconds)
{
    ApplyTimeout(sesn, milliseconds);
}

void CIEEE::SetTimeout(QVariant& sesn, qint32 milliseconds, QString& sInstrument)
{
    Q_UNUSED(sInstrument);
    ApplyTimeout(sesn, milliseconds);
}

void CIEEE::Timeout(QVariant& sesn, qint32 milliseconds)
{
    ApplyTimeout(sesn, milliseconds);
}

int CIEEE::GetTimeoutConstant(double milliseconds)
{
    struct Step {
        double upTo;
        int code;
    };
    // The steps must stay in ascending order, since the first one that is large enough wins. 5
    // gives T10ms, 1000 gives T1s and 1001 gives T3s; zero and negative values give T10us, the
    // shortest step, and not an unlimited wait.
    static const Step steps[] = {{0, gpib::T10us},    {1, gpib::T1ms},     {3, gpib::T3ms},
                                 {10, gpib::T10ms},   {30, gpib::T30ms},   {100, gpib::T100ms},
                                 {300, gpib::T300ms}, {1000, gpib::T1s},   {3000, gpib::T3s},
                                 {10000, gpib::T10s}, {30000, gpib::T30s}, {100000, gpib::T100s},
                                 {300000, gpib::T300s}};
    for (const Step& step : steps) {
        if (milliseconds <= step.upTo)
            return step.code;
    }
    // Longer than the table: the longest timeout it knows.
    return gpib::T300s;
}
