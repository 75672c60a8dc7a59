/*
 * Works the shared serial port controls for the transports: opens and closes them, sets the line,
 * waits for input and runs downloads. Every access goes through Port, which can raise an error;
 * most functions swallow it with SkipOnError and report a code or a default, while ReadByte lets
 * it through. A session is no more than the control index that InstrumentInit stores and
 * SessionIndex reads back. The read loops take their end time from ReadDeadline and sleep until
 * then or until input arrives. Because the controls are shared, settings such as InputLen stay as
 * the last user left them.
 */
#include "driverlib/transport/CRS232Routines.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "driverlib/transport/VisaTxRX.h"
#include "driverlib/transport/frmCommsControl.h"
#include "platform/clock/Clock.h"
#include "platform/clock/EventsServedWithin.h"
#include "platform/serial/SerialPortControl.h"

#include <cmath>
#include <limits>

namespace serialtx {

namespace {

constexpr qint64 kLongestCtsPauseMs = 8;

} // namespace

using platform::serial::SerialPortControl;

SerialPortControl& Port(int index)
{
    return frmCommsControl::Instance().comRS232(index);
}

// A session that was never filled converts to 0 and so points at the first control.
int SessionIndex(const QVariant& session)
{
    return numtext::ToInteger(session.toDouble());
}

// A false result alone does not tell a closed port from a failed test; callers that care must pass
// `failed`, which is written in both cases.
bool PortIsOpen(int index, bool* failed)
{
    bool open = false;
    const bool ok = SkipOnError([&] { open = Port(index).PortOpen(); });
    if (failed)
        *failed = !ok;
    return open;
}

qint64 Now()
{
    return platform::CurrentClock().NowMilliseconds();
}

void DoWait(int msecs)
{
    // The condition never holds, so only the clock ends this wait.
    platform::WaitUntil(Now() + msecs, [] { return false; });
}

void DoWaitServingEvents(int msecs, const std::function<bool()>& ended)
{
    // What the events bring (a stop, a client's call) is their own work,
    // not the waiting driver's.
    const platform::EventsServedWithin ownWork;
    platform::WaitUntil(Now() + msecs, ended, platform::WakeOn::Deadline().ServingEvents());
}

qint64 ReadDeadline(qint64 start, double timeoutMs)
{
    // A timeout that is not a number ends the loop after its first pass; a
    // deadline this far covers any timeout a driver sets.
    constexpr double kLongest = 1e15;
    if (std::isnan(timeoutMs))
        return start;
    if (timeoutMs >= kLongest)
        return start + static_cast<qint64>(kLongest);
    // The loops run while elapsed <= timeout, so the deadline lies one millisecond past it: 3000
    // gives start + 3001, 2.5 gives start + 3. Anything below -1 is raised to -1 and gives start
    // itself. Without the extra millisecond a loop could wake with its condition still true.
    return start + static_cast<qint64>(std::floor(qMax(timeoutMs, -1.0))) + 1;
}

void AwaitInput(int index, qint64 deadline)
{
    // Without a control there is nothing to sleep on but the time.
    if (!SkipOnError([&] { Port(index).WaitForInput(deadline); }))
        platform::SleepUntil(deadline);
}

// The stop-bit code is ten times the number of bits. Mind the order: stop bits come before data
// bits in the arguments but last in the text, so 9600, 0, 10, 8 becomes " 9600,N,8,1".
QString SettingsText(int baudRate, int parity, int stopBits, int dataBits)
{
    QString parityText;
    switch (parity) {
    case 0: parityText = QStringLiteral("N"); break;
    case 1: parityText = QStringLiteral("O"); break;
    case 2: parityText = QStringLiteral("E"); break;
    default: break;
    }
    QString stopText;
    switch (stopBits) {
    case 10: stopText = QStringLiteral("1"); break;
    case 15: stopText = QStringLiteral("1.5"); break;
    case 20: stopText = QStringLiteral("2"); break;
    default: break;
    }
    return numtext::SignedText(baudRate) + QLatin1Char(',') + parityText + QLatin1Char(',')
        + QString::number(dataBits) + QLatin1Char(',') + stopText;
}

void SetRS232(int index, int baudRate, int parity, int stopBits, int dataBits)
{
    // A text the control refuses leaves the previous settings in force.
    SkipOnError([&] { Port(index).SetSettings(SettingsText(baudRate, parity, stopBits, dataBits)); });
}

// Waits at most one second, and only when the control uses plain RTS handshaking. It does not tell
// whether the line came up, so the caller goes on either way.
void WaitForCTS(int index)
{
    SkipOnError([&] {
        SerialPortControl& port = Port(index);
        if (port.Handshaking() != platform::serial::comRTS)
            return;
        const qint64 deadline = Now() + 1000;
        // No event tells when a modem line changes: look again after a pause
        // that doubles up to a few milliseconds.
        qint64 pause = 1;
        while (Now() < deadline) {
            bool holding = false;
            // Guarded on its own so that one failed reading counts as not holding and the loop
            // tries again, instead of ending the whole wait.
            SkipOnError([&] { holding = port.CTSHolding(); });
            if (holding)
                return;
            // The pauses run 1, 2, 4, 8, 8 ms and so on; the minimum keeps the last one from
            // passing the deadline.
            platform::SleepUntil(qMin(deadline, Now() + pause));
            pause = qMin<qint64>(pause * 2, kLongestCtsPauseMs);
        }
    });
}

void InstrumentClose(const QVariant& nIndex)
{
    SkipOnError([&] {
        SerialPortControl& port = Port(SessionIndex(nIndex));
        if (port.PortOpen())
            port.SetPortOpen(false);
    });
}

// Failures are gathered rather than returned at once, so the timeout default is still applied when
// opening fails.
QVariant InstrumentInit(const QString& resourceName, QVariant& sesn, int nIndex, int* lTimeout, bool keepOpen)
{
    bool failed = false;
    int portNumber = 0; // a name without a number keeps 0, which the control refuses
    failed |= !SkipOnError([&] { portNumber = numtext::ToInteger(GetPortNumber(resourceName)); });
    bool kept = false;
    // Both conditions are needed: a control open on another port must be closed and reopened, or
    // the session would talk to the wrong instrument.
    if (keepOpen)
        SkipOnError([&] { kept = Port(nIndex).PortOpen() && Port(nIndex).CommPort() == portNumber; });
    if (!kept)
        InstrumentClose(nIndex);
    failed |= !SkipOnError([&] {
        SerialPortControl& port = Port(nIndex);
        // A kept port is still open and skips this block. The port number is set only while the
        // control is closed, which is why the close comes first.
        if (!port.PortOpen()) {
            port.SetCommPort(portNumber);
            port.SetPortOpen(true);
        }
    });
    if (lTimeout && *lTimeout == 0)
        *lTimeout = 1000;
    if (failed)
        return 3;
    // Set only on success, so after a failure the caller's session still holds its old value.
    sesn = nIndex;
    return 0;
}

QVariant GetSlowdown()
{
    const QString text = GetIniString(QStringLiteral("SOURCES.INI"), QStringLiteral("GENERAL"),
                                      QStringLiteral("SLOW_DOWN"));
    return text.isEmpty() ? QVariant() : QVariant(text);
}

int SlowdownMilliseconds(const QVariant& slowdown)
{
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double value = numtext::RoundHalfEven(numtext::Val(slowdown.toString()));
    // Must come before the cast, since converting a NaN to int is undefined. The bounds then hold
    // the result to 16 bits, so 40000 becomes 32767; negative values pass through.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(qBound<double>(std::numeric_limits<qint16>::min(), value,
                                           std::numeric_limits<qint16>::max()));
}

QString DiscardInput(int index)
{
    // Kept outside the guarded block, so what was read before an error is still handed back.
    QString dropped;
    SkipOnError([&] {
        SerialPortControl& port = Port(index);
        if (!port.PortOpen())
            return;
        // Whatever InputLen another transport left, take it all.
        for (int turn = 0; turn < 1000; ++turn) {
            // The number of turns is bounded so that a device that keeps sending cannot hold the
            // caller here. With InputLen at 1 each turn takes a single character.
            const QString chunk = port.Input();
            if (chunk.isEmpty())
                break;
            dropped += chunk;
        }
    });
    return dropped;
}

// Appends to sReturnStr without clearing it, and looks for the code only in newly read input, so a
// code already in the string does not count.
bool ReadByte(int index, int code, QString& sReturnStr, double timeoutMs)
{
    SerialPortControl& port = Port(index);
    const QChar awaited(static_cast<char16_t>(code));
    const qint64 start = Now();
    const qint64 deadline = ReadDeadline(start, timeoutMs);
    qint64 elapsed = 0;
    bool found = false;
    do {
        // Taken before the read, so when the sleep ends at the deadline the buffer is still looked
        // at once more before the loop stops.
        elapsed = Now() - start;
        if (port.PortOpen() && port.InBufferCount() > 0) {
            // With length 0 Input takes the whole buffer; CRS232Pexa leaves 1 on the same control.
            port.SetInputLen(0);
            const QString chunk = port.Input();
            sReturnStr += chunk;
            // The awaited byte counts wherever it stands in the new input.
            found = chunk.contains(awaited);
        } else {
            port.WaitForInput(deadline);
        }
    } while (elapsed <= timeoutMs && !found);
    return found;
}

// The answer is judged only once ACK has come: "2" followed by ACK gives 20, while "2" alone runs
// into the timeout and gives 21. The ACK itself stays in sBuffer.
int Download(int index, const QByteArray& bytes, QString& sBuffer, double timeoutMs)
{
    sBuffer.clear();
    bool testFailed = false;
    if (!PortIsOpen(index, &testFailed) || testFailed)
        return 1;
    // Must come before the write: an ACK left from an earlier exchange would otherwise be taken as
    // the answer to these bytes.
    DiscardInput(index);
    // A failed write is not reported separately; no ACK follows, so it ends as 21.
    SkipOnError([&] { Port(index).Output(bytes); });
    bool acknowledged = false;
    SkipOnError([&] { acknowledged = ReadByte(index, kAck, sBuffer, timeoutMs); });
    if (!acknowledged)
        return 21;
    if (!sBuffer.isEmpty() && sBuffer.at(0) == QLatin1Char('2'))
        return 20;
    return 0;
}

} // namespace serialtx
