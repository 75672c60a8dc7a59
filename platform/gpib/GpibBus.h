#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace platform {
class WakeSignal;
}

namespace gpib {

// One instrument on the bus, as the bus sees it.
class GpibDevice {
public:
    virtual ~GpibDevice() = default;
    // False while the device does not take part (switched off, cable out).
    virtual bool Present() const = 0;
    // Bytes addressed to the device as listener; `eoi` came with the last one.
    virtual void Write(const QByteArray& bytes, bool eoi) = 0;
    // What the device has to say now as talker: at most `max` bytes, ending
    // after `eosByte` when >= 0. `*end` tells whether the device asserted EOI
    // with the last byte (nothing more follows for now).
    virtual QByteArray Read(int max, int eosByte, bool* end) = 0;
    // The clock time at which output not yet readable becomes readable
    // (a device that answers late); -1 when none is on its way.
    virtual qint64 OutputDueAt() const { return -1; }
    // Selected device clear.
    virtual void Clear() = 0;
    // Remote enable/go to local.
    virtual void SetRemote(bool remote) = 0;
};

// The wire: the GPIB calls (Ni488.h) run on whichever bus is installed. A
// board driver can be put behind this interface; the tests use
// SimulatedGpibBus.
class GpibBus {
public:
    virtual ~GpibBus() = default;
    // The board can be opened (driver loaded, board configured).
    virtual bool Available() const = 0;
    // What the driver answers when the status variables are registered
    // (0 done, 1 already registered, 2/3 refused).
    virtual int RegisterResult() const = 0;
    // The device at a primary address, or nullptr when none listens there.
    virtual GpibDevice* DeviceAt(int primaryAddress) const = 0;
    // Interface clear.
    virtual void InterfaceClear() = 0;
    // Raised when a device has new output from a thread of its own, so a
    // read sleeping on the bus wakes at once; nullptr: a read sleeps until
    // its timeout or the output a device announced (OutputDueAt).
    virtual platform::WakeSignal* OutputSignal() { return nullptr; }
};

// Installs the bus the GPIB calls use; nullptr: no GPIB driver is installed
// (every call fails with EDVR). The caller keeps ownership.
void InstallBus(GpibBus* bus);
GpibBus* InstalledBus();

} // namespace gpib
