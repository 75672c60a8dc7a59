#include "platform/gpib/Ni488.h"

#include "common/VbError.h"
#include "platform/clock/Clock.h"
#include "platform/gpib/GpibBus.h"

#include <map>
#include <set>

namespace gpib {
namespace {

struct DeviceDescriptor {
    int pad = 0;
    int tmo = T10s;
    int eot = 1;
    int eos = 0;
};

struct Driver {
    GpibBus* bus = nullptr;
    int sta = 0;
    int err = 0;
    qint32 cntl = 0;
    std::map<int, DeviceDescriptor> devices;
    int boardTmo = T10s;
    std::set<int> listeners;
    int talker = -1;
    int nextUd = 1; // descriptors are not reused, so a stale one never hits a new device
};

Driver& D()
{
    static Driver driver;
    return driver;
}

// Every call ends here: the status of a successful call, or ERR with a number.
int Ok(int extra = 0, qint32 count = 0)
{
    D().sta = CMPL | extra;
    D().cntl = count;
    return D().sta;
}

int Fail(int error, int extra = 0, qint32 count = 0)
{
    D().sta = ERR | CMPL | extra;
    D().err = error;
    D().cntl = count;
    return D().sta;
}

// The bus when the board can be opened; otherwise the call fails with EDVR.
GpibBus* Board()
{
    GpibBus* bus = D().bus;
    return bus && bus->Available() ? bus : nullptr;
}

// The bus for a board-level call: EDVR without an open board, ENEB for any
// board but the one there is.
GpibBus* BoardZero(int board)
{
    GpibBus* bus = Board();
    if (!bus) {
        Fail(EDVR);
        return nullptr;
    }
    if (board != 0) {
        Fail(ENEB);
        return nullptr;
    }
    return bus;
}

// The bus and the open descriptor `ud` for a device-level call; EDVR without
// an open board or for a descriptor that is not open.
struct DeviceCall {
    GpibBus* bus = nullptr;
    DeviceDescriptor* descriptor = nullptr;
    explicit operator bool() const { return descriptor != nullptr; }
};

DeviceCall OpenDevice(int ud)
{
    GpibBus* bus = Board();
    const auto found = D().devices.find(ud);
    if (!bus || found == D().devices.end()) {
        Fail(EDVR);
        return {};
    }
    return {bus, &found->second};
}

GpibDevice* Listener(GpibBus* bus, int pad)
{
    GpibDevice* device = bus->DeviceAt(pad);
    return device && device->Present() ? device : nullptr;
}

// Reads from a talker until EOS, EOI or `count` bytes, waiting at most the
// timeout. Returns the status.
int ReadFrom(GpibBus* bus, int pad, QByteArray& buffer, qint32 count, int eosByte, int tmo)
{
    buffer.clear();
    platform::Clock& clock = platform::CurrentClock();
    const qint64 limit = TimeoutMilliseconds(tmo);
    const qint64 deadline = clock.NowMilliseconds() + (tmo == TNONE ? 1000000 : limit);
    platform::WakeSignal* outputSignal = bus->OutputSignal();
    for (;;) {
        // Marked before the look, so output that comes between the look and
        // the sleep still wakes it.
        const platform::WakeOn wake = outputSignal ? platform::WakeOn::Signal(*outputSignal)
                                                   : platform::WakeOn::Deadline();
        GpibDevice* device = Listener(bus, pad);
        if (device) {
            bool end = false;
            buffer += device->Read(count - static_cast<qint32>(buffer.size()), eosByte, &end);
            const bool eosSeen = eosByte >= 0 && !buffer.isEmpty()
                && static_cast<unsigned char>(buffer.back()) == eosByte;
            if (end || eosSeen)
                return Ok(END, static_cast<qint32>(buffer.size()));
            if (buffer.size() >= count)
                return Ok(0, static_cast<qint32>(buffer.size()));
        }
        if (clock.NowMilliseconds() >= deadline)
            return Fail(EABO, TIMO, static_cast<qint32>(buffer.size()));
        const qint64 due = device ? device->OutputDueAt() : -1;
        clock.SleepUntil(due >= 0 ? qMin(due, deadline) : deadline, wake);
    }
}

int EosByteOf(int eos)
{
    return (eos & REOS) ? (eos & 0xFF) : -1;
}

QList<short> Addresses(const QList<short>& list)
{
    QList<short> result;
    for (short address : list) {
        if (address == NOADDR)
            break;
        result.append(address);
    }
    return result;
}

} // namespace

void InstallBus(GpibBus* bus)
{
    D().bus = bus;
}

GpibBus* InstalledBus()
{
    return D().bus;
}

int ibsta() { return D().sta & 0xFFFF; }
int iberr() { return D().err; }
int ibcnt() { return static_cast<qint16>(D().cntl & 0xFFFF); }
qint32 ibcntl() { return D().cntl; }

void SetStatus(int sta, int err, qint32 cntl)
{
    D().sta = sta;
    D().err = err;
    D().cntl = cntl;
}

qint64 TimeoutMilliseconds(int code)
{
    static const qint64 micro[] = {0, 10, 30, 100, 300, 1000, 3000, 10000, 30000, 100000, 300000,
                                   1000000, 3000000, 10000000, 30000000, 100000000, 300000000,
                                   1000000000};
    if (code < 0 || code > T1000s)
        return 0;
    return micro[code] / 1000;
}

int ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    Q_UNUSED(sad);
    if (!BoardZero(board))
        return -1;
    if (pad < 0 || pad > 30 || tmo < TNONE || tmo > T1000s) {
        Fail(EARG);
        return -1;
    }
    const int ud = D().nextUd++;
    D().devices[ud] = DeviceDescriptor{pad, tmo, eot, eos};
    Ok();
    return ud;
}

int ibwrt(int ud, const QByteArray& data, qint32 count)
{
    const DeviceCall call = OpenDevice(ud);
    if (!call)
        return D().sta;
    GpibDevice* device = Listener(call.bus, call.descriptor->pad);
    if (!device)
        return Fail(ENOL);
    const QByteArray bytes = data.left(qMax(0, count));
    device->Write(bytes, call.descriptor->eot != 0);
    return Ok(0, static_cast<qint32>(bytes.size()));
}

int ibrd(int ud, QByteArray& buffer, qint32 count)
{
    const DeviceCall call = OpenDevice(ud);
    if (!call)
        return D().sta;
    const DeviceDescriptor descriptor = *call.descriptor;
    return ReadFrom(call.bus, descriptor.pad, buffer, count, EosByteOf(descriptor.eos), descriptor.tmo);
}

int ibtmo(int ud, int code)
{
    if (!Board())
        return Fail(EDVR);
    if (code < TNONE || code > T1000s)
        return Fail(EARG);
    if (ud == 0) {
        D().boardTmo = code;
        return Ok();
    }
    const DeviceCall call = OpenDevice(ud);
    if (!call)
        return D().sta;
    call.descriptor->tmo = code;
    return Ok();
}

int ibeos(int ud, int value)
{
    const DeviceCall call = OpenDevice(ud);
    if (!call)
        return D().sta;
    call.descriptor->eos = value;
    return Ok();
}

int ibeot(int ud, int value)
{
    const DeviceCall call = OpenDevice(ud);
    if (!call)
        return D().sta;
    call.descriptor->eot = value;
    return Ok();
}

int ibclr(int ud)
{
    const DeviceCall call = OpenDevice(ud);
    if (!call)
        return D().sta;
    GpibDevice* device = Listener(call.bus, call.descriptor->pad);
    if (!device)
        return Fail(ENOL);
    device->Clear();
    return Ok();
}

int ibonl(int ud, int value)
{
    if (!Board())
        return Fail(EDVR);
    if (ud == 0) {
        // Board offline: the board-level addressing starts afresh.
        D().listeners.clear();
        D().talker = -1;
        return Ok();
    }
    if (!OpenDevice(ud))
        return D().sta;
    if (value == 0)
        D().devices.erase(ud);
    return Ok();
}

void SendIFC(int board)
{
    GpibBus* bus = BoardZero(board);
    if (!bus)
        return;
    bus->InterfaceClear();
    D().listeners.clear();
    D().talker = -1;
    Ok();
}

void SendCmds(int board, const QByteArray& commands, qint32 count)
{
    if (!BoardZero(board))
        return;
    const QByteArray bytes = commands.left(qMax(0, count));
    for (char c : bytes) {
        const int command = static_cast<unsigned char>(c);
        if (command == 0x3F)
            D().listeners.clear();
        else if (command == 0x5F)
            D().talker = -1;
        else if (command >= 0x20 && command <= 0x3E)
            D().listeners.insert(command - 0x20);
        else if (command >= 0x40 && command <= 0x5E)
            D().talker = command - 0x40;
    }
    Ok(0, static_cast<qint32>(bytes.size()));
}

void SendSetup(int board, const QList<short>& addresses)
{
    GpibBus* bus = BoardZero(board);
    if (!bus)
        return;
    D().listeners.clear();
    bool anyone = false;
    for (short address : Addresses(addresses)) {
        D().listeners.insert(address);
        anyone = anyone || Listener(bus, address);
    }
    if (!anyone) {
        Fail(ENOL);
        return;
    }
    Ok();
}

void SendDataBytes(int board, const QByteArray& data, qint32 count, int eotMode)
{
    GpibBus* bus = BoardZero(board);
    if (!bus)
        return;
    QByteArray bytes = data.left(qMax(0, count));
    if (eotMode == NLend)
        bytes += '\n';
    QList<GpibDevice*> targets;
    for (int address : D().listeners) {
        if (GpibDevice* device = Listener(bus, address))
            targets.append(device);
    }
    if (targets.isEmpty()) {
        Fail(ENOL);
        return;
    }
    for (GpibDevice* device : targets)
        device->Write(bytes, eotMode != NULLend);
    Ok(0, static_cast<qint32>(bytes.size()));
}

void Send(int board, short address, const QByteArray& data, qint32 count, int eotMode)
{
    SendCmds(board, QByteArray("\x5F\x3F", 2), 2);
    if (ibsta() & ERR)
        return;
    SendSetup(board, {address, NOADDR});
    if (ibsta() & ERR)
        return;
    SendDataBytes(board, data, count, eotMode);
}

void ReceiveSetup(int board, short address)
{
    if (!BoardZero(board))
        return;
    D().talker = address;
    Ok();
}

void RcvRespMsg(int board, QByteArray& buffer, qint32 count, int termination)
{
    GpibBus* bus = BoardZero(board);
    if (!bus)
        return;
    if (D().talker < 0) {
        Fail(EADR);
        return;
    }
    const int eos = termination == STOPend ? -1 : (termination & 0xFF);
    ReadFrom(bus, D().talker, buffer, count, eos, D().boardTmo);
}

void Receive(int board, short address, QByteArray& buffer, qint32 count, int termination)
{
    ReceiveSetup(board, address);
    if (ibsta() & ERR)
        return;
    RcvRespMsg(board, buffer, count, termination);
}

static void SetRemote(int board, const QList<short>& addresses, bool remote)
{
    GpibBus* bus = BoardZero(board);
    if (!bus)
        return;
    for (short address : Addresses(addresses)) {
        if (GpibDevice* device = Listener(bus, address))
            device->SetRemote(remote);
    }
    Ok();
}

void EnableLocal(int board, const QList<short>& addresses)
{
    SetRemote(board, addresses, false);
}

void EnableRemote(int board, const QList<short>& addresses)
{
    SetRemote(board, addresses, true);
}

int RegisterGpibGlobalsForThread()
{
    if (!D().bus)
        throw VbError(48, QStringLiteral("Error in loading DLL"));
    return D().bus->RegisterResult();
}

int UnregisterGpibGlobalsForThread()
{
    return 0;
}

void ResetDriver()
{
    GpibBus* bus = D().bus;
    D() = Driver{};
    D().bus = bus;
}

bool DescriptorOpen(int ud)
{
    return D().devices.count(ud) != 0;
}

} // namespace gpib
