#pragma once

#include "platform/gpib/GpibDriver.h"
#include "platform/gpib/Ni488.h"

#include <map>
#include <set>

namespace gpib {

class GpibBus;
class GpibDevice;

// The NI-488.2 calls carried out on a GpibBus: unit descriptors, timeouts,
// end-of-string reads and the board-level addressing kept here, the bytes
// exchanged with the bus's devices. Without a bus, or with a board that
// cannot be opened, every call fails with EDVR.
class BusGpibDriver : public GpibDriver {
public:
    void SetBus(GpibBus* bus) { bus_ = bus; }
    GpibBus* Bus() const { return bus_; }

    int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) override;
    int ibwrt(int ud, const QByteArray& data, qint32 count) override;
    int ibrd(int ud, QByteArray& buffer, qint32 count) override;
    int ibtmo(int ud, int code) override;
    int ibeos(int ud, int value) override;
    int ibeot(int ud, int value) override;
    int ibclr(int ud) override;
    int ibonl(int ud, int value) override;

    void SendIFC(int board) override;
    void SendCmds(int board, const QByteArray& commands, qint32 count) override;
    void SendSetup(int board, const QList<short>& addresses) override;
    void SendDataBytes(int board, const QByteArray& data, qint32 count, int eotMode) override;
    void Send(int board, short address, const QByteArray& data, qint32 count, int eotMode) override;
    void ReceiveSetup(int board, short address) override;
    void RcvRespMsg(int board, QByteArray& buffer, qint32 count, int termination) override;
    void Receive(int board, short address, QByteArray& buffer, qint32 count, int termination) override;
    void EnableLocal(int board, const QList<short>& addresses) override;
    void EnableRemote(int board, const QList<short>& addresses) override;

    int RegisterResult() const override;
    bool DescriptorOpen(int ud) const override;
    void Reset() override;

private:
    struct DeviceDescriptor;
    struct DeviceCall;

    int Ok(int extra = 0, qint32 count = 0);
    int Fail(int error, int extra = 0, qint32 count = 0);
    GpibBus* Board() const;
    GpibBus* BoardZero(int board);
    DeviceCall OpenDevice(int ud);
    GpibDevice* ListeningDevice(int ud, const DeviceDescriptor** descriptor);
    int SetOnDevice(int ud, int DeviceDescriptor::*setting, int value);
    int ReadFrom(GpibBus* bus, int pad, QByteArray& buffer, qint32 count, int eosByte, int tmo);
    void SetRemote(int board, const QList<short>& addresses, bool remote);

    struct DeviceDescriptor {
        int pad = 0;
        int tmo = T10s;
        int eot = 1;
        int eos = 0;
    };

    GpibBus* bus_ = nullptr;
    std::map<int, DeviceDescriptor> devices_;
    int boardTmo_ = T10s;
    std::set<int> listeners_;
    int talker_ = -1;
    int nextUd_ = 1; // descriptors are not reused, so a stale one never hits a new device
};

} // namespace gpib
