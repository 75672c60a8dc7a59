/*
 * Carries out GPIB calls against the devices of a GpibBus. Device-level calls such as ibwrt and
 * ibrd take a descriptor from ibdev that holds address, timeout and end settings; board-level
 * calls such as Send and Receive work on the listener set and talker kept in this object. Both
 * kinds of read meet in ReadFrom, which waits on the program's clock. Results are left in status_,
 * so a call made of several steps checks ERR after one step before taking the next.
 */
#include "platform/gpib/BusGpibDriver.h"

#include "common/VbError.h"
#include "platform/clock/Clock.h"
#include "platform/gpib/GpibBus.h"

namespace gpib {
namespace {

GpibDevice* Listener(GpibBus* bus, int pad)
{
    GpibDevice* device = bus->DeviceAt(pad);
    return device && device->Present() ? device : nullptr;
}

// The low byte counts as an end byte only with the REOS bit set: REOS | 0x0A gives 10, while plain
// 0x0A gives -1, which ReadFrom takes as no end byte.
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

// The bus and the open descriptor `ud` of a device-level call.
struct BusGpibDriver::DeviceCall {
    GpibBus* bus = nullptr;
    DeviceDescriptor* descriptor = nullptr;
    explicit operator bool() const { return descriptor != nullptr; }
};

// Every call ends here: the status of a successful call, or ERR with a number.
int BusGpibDriver::Ok(int extra, qint32 count)
{
    // The err field keeps its earlier value here, so it has meaning only while sta has ERR set.
    status_.sta = CMPL | extra;
    status_.cntl = count;
    return status_.sta;
}

int BusGpibDriver::Fail(int error, int extra, qint32 count)
{
    status_.sta = ERR | CMPL | extra;
    status_.err = error;
    status_.cntl = count;
    return status_.sta;
}

// The bus when the board can be opened; otherwise the call fails with EDVR.
GpibBus* BusGpibDriver::Board() const
{
    return bus_ && bus_->Available() ? bus_ : nullptr;
}

// The bus for a board-level call: EDVR without an open board, ENEB for any
// board but the one there is.
GpibBus* BusGpibDriver::BoardZero(int board)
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

// EDVR without an open board or for a descriptor that is not open.
BusGpibDriver::DeviceCall BusGpibDriver::OpenDevice(int ud)
{
    GpibBus* bus = Board();
    const auto found = devices_.find(ud);
    if (!bus || found == devices_.end()) {
        Fail(EDVR);
        return {};
    }
    return {bus, &found->second};
}

// Sets one setting of an open device: the status of the call.
int BusGpibDriver::SetOnDevice(int ud, int DeviceDescriptor::*setting, int value)
{
    const DeviceCall call = OpenDevice(ud);
    if (!call)
        return status_.sta;
    call.descriptor->*setting = value;
    return Ok();
}

// Reads from a talker until EOS, EOI or `count` bytes, waiting at most the
// timeout. Returns the status.
int BusGpibDriver::ReadFrom(GpibBus* bus, int pad, QByteArray& buffer, qint32 count, int eosByte, int tmo)
{
    buffer.clear();
    platform::Clock& clock = platform::CurrentClock();
    const qint64 limit = TimeoutMilliseconds(tmo);
    // TNONE is bounded too: 1000000 ms on the clock, a little under 17 minutes.
    const qint64 deadline = clock.NowMilliseconds() + (tmo == TNONE ? 1000000 : limit);
    platform::WakeSignal* outputSignal = bus->OutputSignal();
    for (;;) {
        // Marked before the look, so output that comes between the look and
        // the sleep still wakes it.
        const platform::WakeOn wake = outputSignal ? platform::WakeOn::Signal(*outputSignal)
                                                   : platform::WakeOn::Deadline();
        // Looked up afresh on each turn, so no device pointer is kept across a sleep. With nobody
        // at the address the loop waits out the timeout instead of failing with ENOL.
        GpibDevice* device = Listener(bus, pad);
        if (device) {
            bool end = false;
            buffer += device->Read(count - static_cast<qint32>(buffer.size()), eosByte, &end);
            const bool eosSeen = eosByte >= 0 && !buffer.isEmpty()
                && static_cast<unsigned char>(buffer.back()) == eosByte;
            // Tested before the full buffer, so a message that ends exactly at count still reports
            // END.
            if (end || eosSeen)
                return Ok(END, static_cast<qint32>(buffer.size()));
            if (buffer.size() >= count)
                return Ok(0, static_cast<qint32>(buffer.size()));
        }
        // Checked after the look, so output that is ready at the deadline is still taken. On a
        // timeout the bytes read so far stay in buffer and are counted.
        if (clock.NowMilliseconds() >= deadline)
            return Fail(EABO, TIMO, static_cast<qint32>(buffer.size()));
        const qint64 due = device ? device->OutputDueAt() : -1;
        // With the deadline at 5000, output due at 1200 means a sleep to 1200; a negative due time
        // means a sleep to 5000 unless the signal ends it.
        clock.SleepUntil(due >= 0 ? qMin(due, deadline) : deadline, wake);
    }
}

// Returns a descriptor, or -1 with the reason in status_. Presence is not checked here: a missing
// device shows later, as ENOL on a write or a timeout on a read.
int BusGpibDriver::ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    Q_UNUSED(sad);
    if (!BoardZero(board))
        return -1;
    if (pad < 0 || pad > 30 || tmo < TNONE || tmo > T1000s) {
        Fail(EARG);
        return -1;
    }
    // Numbers are not reused before Reset, so one closed by ibonl fails with EDVR instead of
    // reaching a device opened later.
    const int ud = nextUd_++;
    devices_[ud] = DeviceDescriptor{pad, tmo, eot, eos};
    Ok();
    return ud;
}

// The listening device behind an open descriptor; nullptr when the call
// failed (EDVR, or ENOL when nobody listens at the address).
GpibDevice* BusGpibDriver::ListeningDevice(int ud, const DeviceDescriptor** descriptor)
{
    const DeviceCall call = OpenDevice(ud);
    if (!call)
        return nullptr;
    GpibDevice* device = Listener(call.bus, call.descriptor->pad);
    if (!device)
        Fail(ENOL);
    if (descriptor)
        *descriptor = call.descriptor;
    return device;
}

int BusGpibDriver::ibwrt(int ud, const QByteArray& data, qint32 count)
{
    const DeviceDescriptor* descriptor = nullptr;
    GpibDevice* device = ListeningDevice(ud, &descriptor);
    if (!device)
        return status_.sta;
    // A negative count sends no bytes, and one past the end sends what there is: 5 bytes with
    // count 8 are reported as 5.
    const QByteArray bytes = data.left(qMax(0, count));
    device->Write(bytes, descriptor->eot != 0);
    return Ok(0, static_cast<qint32>(bytes.size()));
}

int BusGpibDriver::ibrd(int ud, QByteArray& buffer, qint32 count)
{
    const DeviceCall call = OpenDevice(ud);
    if (!call)
        return status_.sta;
    // A copy, so the address and settings of this read stay the same however long it waits.
    const DeviceDescriptor descriptor = *call.descriptor;
    return ReadFrom(call.bus, descriptor.pad, buffer, count, EosByteOf(descriptor.eos), descriptor.tmo);
}

int BusGpibDriver::ibtmo(int ud, int code)
{
    if (!Board())
        return Fail(EDVR);
    if (code < TNONE || code > T1000s)
        return Fail(EARG);
    // Descriptors count up from 1 after Reset, which leaves 0 to mean the board. Its timeout
    // governs RcvRespMsg; a descriptor's own governs ibrd.
    if (ud == 0) {
        boardTmo_ = code;
        return Ok();
    }
    return SetOnDevice(ud, &DeviceDescriptor::tmo, code);
}

int BusGpibDriver::ibeos(int ud, int value)
{
    return SetOnDevice(ud, &DeviceDescriptor::eos, value);
}

int BusGpibDriver::ibeot(int ud, int value)
{
    return SetOnDevice(ud, &DeviceDescriptor::eot, value);
}

int BusGpibDriver::ibclr(int ud)
{
    GpibDevice* device = ListeningDevice(ud, nullptr);
    if (!device)
        return status_.sta;
    device->Clear();
    return Ok();
}

int BusGpibDriver::ibonl(int ud, int value)
{
    if (!Board())
        return Fail(EDVR);
    if (ud == 0) {
        // Board offline: the board-level addressing starts afresh.
        listeners_.clear();
        talker_ = -1;
        return Ok();
    }
    if (!OpenDevice(ud))
        return status_.sta;
    if (value == 0)
        devices_.erase(ud);
    return Ok();
}

void BusGpibDriver::SendIFC(int board)
{
    GpibBus* bus = BoardZero(board);
    if (!bus)
        return;
    bus->InterfaceClear();
    listeners_.clear();
    talker_ = -1;
    Ok();
}

void BusGpibDriver::SendCmds(int board, const QByteArray& commands, qint32 count)
{
    if (!BoardZero(board))
        return;
    const QByteArray bytes = commands.left(qMax(0, count));
    // Order matters: 0x3F then 0x25 leaves 5 as the one listener, the reverse leaves none. 0x45
    // makes 5 the talker. Other bytes change nothing but are still counted.
    for (char c : bytes) {
        const int command = static_cast<unsigned char>(c);
        if (command == 0x3F)
            listeners_.clear();
        else if (command == 0x5F)
            talker_ = -1;
        else if (command >= 0x20 && command <= 0x3E)
            listeners_.insert(command - 0x20);
        else if (command >= 0x40 && command <= 0x5E)
            talker_ = command - 0x40;
    }
    Ok(0, static_cast<qint32>(bytes.size()));
}

void BusGpibDriver::SendSetup(int board, const QList<short>& addresses)
{
    GpibBus* bus = BoardZero(board);
    if (!bus)
        return;
    // Absent addresses are entered too, and one present listener is enough for success. After ENOL
    // the new set stays in place.
    listeners_.clear();
    bool anyone = false;
    for (short address : Addresses(addresses)) {
        listeners_.insert(address);
        anyone = anyone || Listener(bus, address);
    }
    if (!anyone) {
        Fail(ENOL);
        return;
    }
    Ok();
}

void BusGpibDriver::SendDataBytes(int board, const QByteArray& data, qint32 count, int eotMode)
{
    GpibBus* bus = BoardZero(board);
    if (!bus)
        return;
    QByteArray bytes = data.left(qMax(0, count));
    // Added after the cut to count, so it comes on top: 5 data bytes are sent and reported as 6.
    if (eotMode == NLend)
        bytes += '\n';
    QList<GpibDevice*> targets;
    for (int address : listeners_) {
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

void BusGpibDriver::Send(int board, short address, const QByteArray& data, qint32 count, int eotMode)
{
    // Untalk and unlisten. This also leaves talker_ at -1, so a RcvRespMsg after a Send fails with
    // EADR until a talker is set again.
    SendCmds(board, QByteArray("\x5F\x3F", 2), 2);
    if (status_.sta & ERR)
        return;
    SendSetup(board, {address, NOADDR});
    if (status_.sta & ERR)
        return;
    SendDataBytes(board, data, count, eotMode);
}

void BusGpibDriver::ReceiveSetup(int board, short address)
{
    if (!BoardZero(board))
        return;
    // Not checked against the bus: a talker that is absent shows as a timeout in ReadFrom.
    talker_ = address;
    Ok();
}

void BusGpibDriver::RcvRespMsg(int board, QByteArray& buffer, qint32 count, int termination)
{
    GpibBus* bus = BoardZero(board);
    if (!bus)
        return;
    if (talker_ < 0) {
        Fail(EADR);
        return;
    }
    // With STOPend no byte value ends the read, just the device's end mark or the count. Otherwise
    // the low byte does, so 0x0A stops at a newline.
    const int eos = termination == STOPend ? -1 : (termination & 0xFF);
    ReadFrom(bus, talker_, buffer, count, eos, boardTmo_);
}

void BusGpibDriver::Receive(int board, short address, QByteArray& buffer, qint32 count, int termination)
{
    ReceiveSetup(board, address);
    if (status_.sta & ERR)
        return;
    RcvRespMsg(board, buffer, count, termination);
}

void BusGpibDriver::SetRemote(int board, const QList<short>& addresses, bool remote)
{
    GpibBus* bus = BoardZero(board);
    if (!bus)
        return;
    // Absent addresses are passed over and the call still succeeds, unlike SendSetup.
    for (short address : Addresses(addresses)) {
        if (GpibDevice* device = Listener(bus, address))
            device->SetRemote(remote);
    }
    Ok();
}

void BusGpibDriver::EnableLocal(int board, const QList<short>& addresses)
{
    SetRemote(board, addresses, false);
}

void BusGpibDriver::EnableRemote(int board, const QList<short>& addresses)
{
    SetRemote(board, addresses, true);
}

int BusGpibDriver::RegisterResult() const
{
    // Tests bus_ itself, not Board(), so a bus that is not available is still asked. Having none
    // raises an error and leaves status_ alone.
    if (!bus_)
        throw VbError(48, QStringLiteral("Error in loading DLL"));
    return bus_->RegisterResult();
}

bool BusGpibDriver::DescriptorOpen(int ud) const
{
    return devices_.count(ud) != 0;
}

void BusGpibDriver::Reset()
{
    status_ = GpibStatus{};
    devices_.clear();
    boardTmo_ = T10s;
    listeners_.clear();
    talker_ = -1;
    // Numbers start over, so a descriptor kept from before may come to name a newly opened device;
    // holders must drop theirs.
    nextUd_ = 1;
}

} // namespace gpib
