#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>

namespace platform::serial {
class SerialPortControl;
}

// What the two serial transports (CRS232 and CRS232Pexa) share: the port
// controls of frmCommsControl, opening and closing, line settings, the
// clear-to-send wait, the downloads and the waits. Every wait and read loop
// runs on the current clock; an empty turn sleeps on the port until input
// comes or the loop's time is up, never in fixed slices.
namespace serialtx {

constexpr int kXon = 17;
constexpr int kXoff = 19;
constexpr int kAck = 6;

// The control of a serial index (error 340 when the form has none).
platform::serial::SerialPortControl& Port(int index);
// The serial index a session holds, rounded to a whole number.
int SessionIndex(const QVariant& session);
// True when the port of the index is open; `failed` is set when the test
// itself raised an error (no such control).
bool PortIsOpen(int index, bool* failed = nullptr);

qint64 Now();
// Waits `msecs` milliseconds without processing window events; a wait of 0
// or less returns at once.
void DoWait(int msecs);
// Waits `msecs` milliseconds serving the program's events, and ends as soon
// as `ended` holds (asked first and after each event).
void DoWaitServingEvents(int msecs, const std::function<bool()>& ended);
// The first clock reading at which a read loop begun at `start`, which runs
// while the elapsed time is at most `timeoutMs`, has run out of time.
qint64 ReadDeadline(qint64 start, double timeoutMs);
// Sleeps until input reaches the port of the index or the clock reads
// `deadline`; processes no window events.
void AwaitInput(int index, qint64 deadline);

// The settings text of the classic control: " 9600,N,8,1". An unknown
// parity or stop-bit code leaves its field empty.
QString SettingsText(int baudRate, int parity, int stopBits, int dataBits);
void SetRS232(int index, int baudRate, int parity, int stopBits, int dataBits);
void WaitForCTS(int index);

// Opens the port of a resource name on control nIndex (closing it first,
// unless `keepOpen` and it is open on that port already): 0, or 3 when any
// step failed (sesn unchanged then). lTimeout, when given and 0, becomes
// 1000.
QVariant InstrumentInit(const QString& resourceName, QVariant& sesn, int nIndex, int* lTimeout,
                        bool keepOpen = false);
void InstrumentClose(const QVariant& nIndex);

// SLOW_DOWN of [GENERAL] in SOURCES.INI: the text, or empty when absent.
QVariant GetSlowdown();
// Its leading number as whole milliseconds.
int SlowdownMilliseconds(const QVariant& slowdown);

// Drops input left from earlier exchanges (a late reply, a lone LF) and
// hands back what it dropped.
QString DiscardInput(int index);

// Collects input into sReturnStr until a chunk holds `code` (anywhere in
// it) or the timeout passes; true when the code came in time. Errors are
// passed on.
bool ReadByte(int index, int code, QString& sReturnStr, double timeoutMs);

// Writes the bytes (or the text) and waits for ACK: 0, 1 port not open,
// 20 the answer began with "2", 21 no ACK in time. sBuffer gets the answer.
int Download(int index, const QByteArray& bytes, QString& sBuffer, double timeoutMs);

} // namespace serialtx
