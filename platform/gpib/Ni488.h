#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// The NI-488.2 calls the GPIB transport uses, with the driver's status
// variables. Names and arguments are the driver's; byte buffers are
// QByteArrays. Board-level routines take board 0.
//
// The calls go to the system's GPIB library when ChooseGpibDriver found one
// at start-up, else to the installed GpibBus (the simulated bus of the tests);
// with neither every call fails with EDVR.
namespace gpib {

// ibsta bits.
enum StatusBits : int {
    ERR = 0x8000, TIMO = 0x4000, END = 0x2000, SRQI = 0x1000, RQS = 0x0800,
    CMPL = 0x0100, LOK = 0x0080, REM = 0x0040, CIC = 0x0020, ATN = 0x0010,
    TACS = 0x0008, LACS = 0x0004, DTAS = 0x0002, DCAS = 0x0001,
};

// iberr values.
enum ErrorNumbers : int {
    EDVR = 0, ECIC = 1, ENOL = 2, EADR = 3, EARG = 4, ESAC = 5, EABO = 6, ENEB = 7,
    EDMA = 8, EOIP = 10, ECAP = 11, EFSO = 12, EBUS = 14, ESTB = 15, ESRQ = 16, ETAB = 20,
};

// Timeout codes (ibtmo, ibdev).
enum TimeoutCodes : int {
    TNONE = 0, T10us, T30us, T100us, T300us, T1ms, T3ms, T10ms, T30ms, T100ms, T300ms,
    T1s, T3s, T10s, T30s, T100s, T300s, T1000s,
};

// End modes of the 488.2 send routines; STOPend ends a receive on EOI only.
constexpr int NULLend = 0x00;
constexpr int NLend = 0x01;
constexpr int DABend = 0x02;
constexpr int STOPend = 0x0100;
constexpr short NOADDR = -1;

// ibeos bits.
constexpr int REOS = 0x0400;
constexpr int XEOS = 0x0800;
constexpr int BIN = 0x1000;

// Status left by the last call.
int ibsta();            // 16-bit status word
int iberr();            // error number
int ibcnt();            // bytes transferred, low 16 bits as a signed value
qint32 ibcntl();        // bytes transferred, 32-bit
// Sets the status variables directly (the registration routine does).
void SetStatus(int sta, int err, qint32 cntl);

// Device level. ibdev returns the unit descriptor, or -1 (ERR).
int ibdev(int board, int pad, int sad, int tmo, int eot, int eos);
int ibwrt(int ud, const QByteArray& data, qint32 count);
int ibrd(int ud, QByteArray& buffer, qint32 count);
int ibtmo(int ud, int code);
int ibeos(int ud, int value);
int ibeot(int ud, int value);
int ibclr(int ud);
int ibonl(int ud, int value);

// Board level (IEEE-488.2 routines).
void SendIFC(int board);
void SendCmds(int board, const QByteArray& commands, qint32 count);
void SendSetup(int board, const QList<short>& addresses);
void SendDataBytes(int board, const QByteArray& data, qint32 count, int eotMode);
void Send(int board, short address, const QByteArray& data, qint32 count, int eotMode);
void ReceiveSetup(int board, short address);
void RcvRespMsg(int board, QByteArray& buffer, qint32 count, int termination);
void Receive(int board, short address, QByteArray& buffer, qint32 count, int termination);
void EnableLocal(int board, const QList<short>& addresses);
void EnableRemote(int board, const QList<short>& addresses);

// Registration of the status variables with the driver. Raises VbError 48
// when the GPIB driver cannot be loaded (no bus installed).
int RegisterGpibGlobalsForThread();
int UnregisterGpibGlobalsForThread();

// The time a timeout code stands for, in milliseconds (0 for the codes
// under 1 ms; TNONE: no limit).
qint64 TimeoutMilliseconds(int code);

// Decides where the calls go, once at start-up: to the library named by
// $VANTOR_GPIB_LIBRARY, else to libgpib.so.0 when it can be loaded; with
// $VANTOR_GPIB_LIBRARY "none", or without libgpib.so.0, to the installed bus.
// A library that was named or found but cannot be used is not replaced by
// the bus: its calls fail with EDVR. Returns the communications-log line
// that says which it is.
QString ChooseGpibDriver();
// The line of the last choice; empty while none was made.
QString GpibDriverLine();
// Back to the state before any choice: the installed bus, no line (tests).
void ForgetGpibDriverChoice();

// Forgets every descriptor and resets the status (tests).
void ResetDriver();
// Whether a unit descriptor is open (online) now.
bool DescriptorOpen(int ud);

} // namespace gpib
