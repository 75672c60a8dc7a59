#pragma once

// The C calls of a system GPIB library (linux-gpib's libgpib.so.0 offers
// them), as this program calls them: the NI-488.2 device and board routines
// and the per-thread status variables. Nothing links such a library: these
// declarations give the types of what is looked up in it at run time, and a
// library that offers the calls defines them with these types.
namespace gpib::calls {

// A 488.2 address: the primary address in the low byte, the secondary
// address (0 for none) in the high byte; an address list ends with 0xFFFF.
using Addr4882_t = unsigned short;

extern "C" {
int ibdev(int board, int pad, int sad, int tmo, int eot, int eos);
int ibwrt(int ud, const void* data, long count);
int ibrd(int ud, void* buffer, long count);
int ibtmo(int ud, int code);
int ibeos(int ud, int value);
int ibeot(int ud, int value);
int ibclr(int ud);
int ibonl(int ud, int value);

void SendIFC(int board);
void SendCmds(int board, const void* commands, long count);
void SendSetup(int board, const Addr4882_t* addresses);
void SendDataBytes(int board, const void* data, long count, int eotMode);
void Send(int board, Addr4882_t address, const void* data, long count, int eotMode);
void ReceiveSetup(int board, Addr4882_t address);
void RcvRespMsg(int board, void* buffer, long count, int termination);
void Receive(int board, Addr4882_t address, void* buffer, long count, int termination);
void EnableLocal(int board, const Addr4882_t* addresses);
void EnableRemote(int board, const Addr4882_t* addresses);

// The status word, error number and 32-bit count of this thread's last call.
int ThreadIbsta(void);
int ThreadIberr(void);
long ThreadIbcntl(void);
}

} // namespace gpib::calls
