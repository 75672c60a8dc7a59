// A GPIB library with the C calls of the system's GPIB library, carried out
// on a simulated bus of its own: tests load it in place of the system
// library (through $VANTOR_GPIB_LIBRARY), attach simulated instruments to
// its bus and see the traffic the program's calls make through dlopen.
// Built without ibclr (GPIB_LIBRARY_WITHOUT_IBCLR) it is a library that
// lacks a call.
#include "platform/gpib/BusGpibDriver.h"
#include "platform/gpib/Gpib488Calls.h"
#include "platform/gpib/Ni488.h"
#include "platform/gpib/SimulatedGpibBus.h"

#include <cstring>

using gpib::calls::Addr4882_t;

namespace {

struct Library {
    Library() { driver.SetBus(&bus); }
    gpib::SimulatedGpibBus bus;
    gpib::BusGpibDriver driver;
};

Library& Instance()
{
    static Library library;
    return library;
}

gpib::BusGpibDriver& Driver()
{
    return Instance().driver;
}

QByteArray Bytes(const void* data, long count)
{
    return QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(qMax(0L, count)));
}

QList<short> Addresses(const Addr4882_t* list)
{
    QList<short> addresses;
    for (; list && *list != static_cast<Addr4882_t>(gpib::NOADDR); ++list)
        addresses.append(static_cast<short>(*list));
    addresses.append(gpib::NOADDR);
    return addresses;
}

void CopyOut(const QByteArray& got, void* buffer, long count)
{
    std::memcpy(buffer, got.constData(), static_cast<size_t>(qMin<long>(got.size(), count)));
}

} // namespace

// The bus the calls run on, for the tests to attach instruments to.
extern "C" gpib::SimulatedGpibBus* TestGpibBus()
{
    return &Instance().bus;
}

// Forgets every descriptor and the status, and opens the board again.
extern "C" void TestGpibReset()
{
    Driver().Reset();
    Instance().bus.SetAvailable(true);
}

namespace gpib::calls {

int ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    return Driver().ibdev(board, pad, sad, tmo, eot, eos);
}

int ibwrt(int ud, const void* data, long count)
{
    return Driver().ibwrt(ud, Bytes(data, count), static_cast<qint32>(count));
}

int ibrd(int ud, void* buffer, long count)
{
    QByteArray got;
    const int status = Driver().ibrd(ud, got, static_cast<qint32>(count));
    CopyOut(got, buffer, count);
    return status;
}

int ibtmo(int ud, int code) { return Driver().ibtmo(ud, code); }
int ibeos(int ud, int value) { return Driver().ibeos(ud, value); }
int ibeot(int ud, int value) { return Driver().ibeot(ud, value); }
#ifndef GPIB_LIBRARY_WITHOUT_IBCLR
int ibclr(int ud) { return Driver().ibclr(ud); }
#endif
int ibonl(int ud, int value) { return Driver().ibonl(ud, value); }

void SendIFC(int board) { Driver().SendIFC(board); }

void SendCmds(int board, const void* commands, long count)
{
    Driver().SendCmds(board, Bytes(commands, count), static_cast<qint32>(count));
}

void SendSetup(int board, const Addr4882_t* addresses) { Driver().SendSetup(board, Addresses(addresses)); }

void SendDataBytes(int board, const void* data, long count, int eotMode)
{
    Driver().SendDataBytes(board, Bytes(data, count), static_cast<qint32>(count), eotMode);
}

void Send(int board, Addr4882_t address, const void* data, long count, int eotMode)
{
    Driver().Send(board, static_cast<short>(address), Bytes(data, count), static_cast<qint32>(count), eotMode);
}

void ReceiveSetup(int board, Addr4882_t address) { Driver().ReceiveSetup(board, static_cast<short>(address)); }

void RcvRespMsg(int board, void* buffer, long count, int termination)
{
    QByteArray got;
    Driver().RcvRespMsg(board, got, static_cast<qint32>(count), termination);
    CopyOut(got, buffer, count);
}

void Receive(int board, Addr4882_t address, void* buffer, long count, int termination)
{
    QByteArray got;
    Driver().Receive(board, static_cast<short>(address), got, static_cast<qint32>(count), termination);
    CopyOut(got, buffer, count);
}

void EnableLocal(int board, const Addr4882_t* addresses) { Driver().EnableLocal(board, Addresses(addresses)); }
void EnableRemote(int board, const Addr4882_t* addresses) { Driver().EnableRemote(board, Addresses(addresses)); }

int ThreadIbsta(void) { return Driver().Status().sta; }
int ThreadIberr(void) { return Driver().Status().err; }
long ThreadIbcntl(void) { return Driver().Status().cntl; }

} // namespace gpib::calls
